#include "app/standard_streams.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace quenrith {

namespace {

std::FILE *g_output = nullptr;
std::FILE *g_errors = nullptr;

#ifdef Q_OS_WIN
// A stream of its own on the console: the C library's stdout cannot be
// pointed there once the program started without one (its freopen fails on
// a stream that had no handle).
std::FILE *consoleStream()
{
    const HANDLE handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    const int fd = _open_osfhandle(intptr_t(handle), _O_TEXT);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE *stream = _fdopen(fd, "w");
    if (!stream)
        _close(fd);
    return stream;
}
#endif

} // namespace

void makeStandardStreamsValid()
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
    // The console of the program that started this one; Wine gives a
    // windowed program its starter's console outright.
    if ((out && err) || (GetConsoleWindow() == nullptr && !AttachConsole(ATTACH_PARENT_PROCESS)))
        return;
    if (!out)
        g_output = consoleStream();
    if (!err && (g_errors = consoleStream()))
        std::setvbuf(g_errors, nullptr, _IONBF, 0);
#endif
}

std::FILE *outputStream()
{
    return g_output ? g_output : stdout;
}
std::FILE *errorStream()
{
    return g_errors ? g_errors : stderr;
}

bool errorOutputIsSeen()
{
#ifdef Q_OS_WIN
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return (handle != nullptr && handle != INVALID_HANDLE_VALUE) || GetConsoleWindow() != nullptr;
#else
    return true;
#endif
}

} // namespace quenrith
