#pragma once
// fsync as a failing disk gives it for folders, for as long as a FolderSyncFailure lives in the test.
#include <QString>

class FolderSyncFailure
{
public:
    // Every sync of a folder under folder (or of folder itself) fails with errorNumber: EIO from the sync
    // itself, any other (ENOENT, EMFILE) from the open of the folder for its sync.
    FolderSyncFailure(const QString &folder, int errorNumber);
    ~FolderSyncFailure();
    FolderSyncFailure(const FolderSyncFailure &) = delete;
    FolderSyncFailure &operator=(const FolderSyncFailure &) = delete;
    // How many syncs it refused.
    static int refused();
};
