/*
 * Takes an flock lock, calling again whenever a signal interrupts the wait.
 */
#include "platform/FileLock.h"

#include <cerrno>
#include <sys/file.h>

namespace FileLock {

int take(int fd, int operation)
{
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

}
