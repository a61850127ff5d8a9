#include "std_streams.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quenrith {

void MakeStandardStreamsValid()
{
#ifdef Q_OS_UNIX
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Not closed on exec: a program started from here gets valid
        // streams too.
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened < 0)
            return;
        // The lowest free number, so `fd` itself while those below are open.
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
#endif
}

} // namespace quenrith
