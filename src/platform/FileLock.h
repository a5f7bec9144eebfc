#pragma once
// flock for every lock the program takes on a file or a folder.

namespace FileLock {

// flock(fd, operation), taken again when a signal interrupts it: 0, or the errno of the refusal
// (EWOULDBLOCK: another holds it). On NFS an exclusive lock is a byte-range lock over the whole file,
// which the file must be open for writing to take (EBADF otherwise); a share without locks says ENOLCK.
int take(int fd, int operation);

}
