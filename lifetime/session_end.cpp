#include "lifetime/session_end.h"

#include <QApplication>
#include <QSessionManager>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quenrith {

namespace {

bool g_ending = false;

void closeWindows()
{
    g_ending = true;
    // Closed as the window manager's close box would, but not refused.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->isWindow())
            w->close();
    }
    g_ending = false;
}

#ifdef Q_OS_UNIX
// A signal only writes a byte here; the event loop does the rest.
int g_signalPipe[2] = {-1, -1};

extern "C" void onEndSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

void watchSignals(QApplication &app)
{
    if (::pipe(g_signalPipe) != 0)
        return;
    for (const int fd : g_signalPipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char bytes[16];
        while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        endSession();
    });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        // Ignored by whoever started the program (nohup, trap '' INT): it
        // was meant to outlive that signal, and keeps doing so.
        struct sigaction before {};
        if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(sig, &action, nullptr);
    }
}
#endif

} // namespace

bool sessionEnding()
{
    return g_ending;
}

void endSession()
{
    closeWindows();
    QCoreApplication::exit(0);
}

void installSessionEnd(QApplication &app)
{
#ifdef Q_OS_UNIX
    watchSignals(app);
#endif
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager &) { endSession(); });
#endif
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, &closeWindows);
}

} // namespace quenrith
