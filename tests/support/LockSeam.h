#pragma once
// flock as some shares give it, for as long as a LockRefusal lives in the test.
#include <QString>

class LockRefusal
{
public:
    enum Kind {
        Nfs,     // an exclusive lock only on a descriptor open for writing (EBADF otherwise)
        NoLocks, // no lock at all (ENOLCK)
    };
    // Only files under folder when one is given: a share mounted there.
    explicit LockRefusal(Kind kind, const QString &folder = QString());
    ~LockRefusal();
    LockRefusal(const LockRefusal &) = delete;
    LockRefusal &operator=(const LockRefusal &) = delete;
};
