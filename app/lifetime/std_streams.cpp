#include "std_streams.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <cstdio>
#include <windows.h>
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
#ifdef Q_OS_WIN
    const auto given = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    };
    // Streams redirected to a file or a pipe are kept as they are.
    const bool out = given(STD_OUTPUT_HANDLE), err = given(STD_ERROR_HANDLE);
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!out && std::freopen("CONOUT$", "w", stdout))
        std::setvbuf(stdout, nullptr, _IOLBF, 4096);
    if (!err && std::freopen("CONOUT$", "w", stderr))
        std::setvbuf(stderr, nullptr, _IONBF, 0);
#endif
}

bool ErrorOutputIsSeen()
{
#ifdef Q_OS_WIN
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return (handle != nullptr && handle != INVALID_HANDLE_VALUE) || GetConsoleWindow() != nullptr;
#else
    return true;
#endif
}

} // namespace quenrith
