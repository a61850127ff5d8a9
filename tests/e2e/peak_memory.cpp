// Runs a command and writes its peak resident memory, in bytes, to a file:
// the kernel's own figure for the process (wait4's ru_maxrss), however the
// command ends. A SIGTERM or SIGINT sent to this runner goes on to the
// command, so that a test can close a window program the normal way.
//   e2e_peak_memory <file> <command> [arguments...]
// Exits as the command does (128 + the signal when a signal ended it).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

volatile pid_t g_child = 0;

void passOn(int signal)
{
    if (g_child > 0)
        ::kill(g_child, signal);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <file> <command> [arguments...]\n", argv[0]);
        return 2;
    }
    struct sigaction pass {};
    pass.sa_handler = passOn;
    sigemptyset(&pass.sa_mask);
    ::sigaction(SIGTERM, &pass, nullptr);
    ::sigaction(SIGINT, &pass, nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        ::execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        ::_exit(127);
    }
    g_child = child;
    int status = 0;
    struct rusage usage {};
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return 2;
    }
    std::FILE *out = std::fopen(argv[1], "w");
    if (!out || std::fprintf(out, "%lld\n", static_cast<long long>(usage.ru_maxrss) * 1024) < 0
        || std::fclose(out) != 0)
        return 2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
