// Quenrith: shows one saying at a time from the collection beside the
// executable. Everything starts from the splash; the program ends when its
// last window is gone.

#include "artwork.h"
#include "program_start.h"
#include "session_end.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler g_qtMessages = nullptr;

// While the application object is made: Qt gives up with an abort when it
// finds no display to show windows on. Said plainly instead, with an exit
// code and no core dump.
void startupMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fputs("quenrith: no graphical session was found (no X display or Wayland compositor "
                   "could be reached); Quenrith needs one to show its windows.\n",
                   stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (g_qtMessages)
        g_qtMessages(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    g_qtMessages = qInstallMessageHandler(startupMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_qtMessages);
    // Windows that exist, seen or not, keep the program running; see
    // ProgramLifetime.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(quenrith::artwork::programIcon());
    // The installed launcher's name, so a desktop shows its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUENRITH_APP_ID));
    // A signal, a logout or a quit closes the windows the normal way.
    quenrith::InstallSessionEnd(app);

    quenrith::ProgramStart start;
    start.start();
    return app.exec();
}
