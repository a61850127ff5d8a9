// Quenrith: shows one saying at a time from the collection beside the
// executable. Everything starts from the splash; the program ends when its
// last window is gone. The terminal options print and end without a window;
// nothing else on the command line keeps the window from opening.

#include "app/running_copy.h"
#include "app/standard_streams.h"
#include "core/next_tip.h"
#include "core/user_paths.h"
#include "forms/common/arabic_font.h"
#include "forms/common/artwork.h"
#include "forms/common/user_warning.h"
#include "forms/frmTip/frmTip.h"
#include "forms/start/later_start.h"
#include "forms/start/program_start.h"
#include "lifetime/session_end.h"
#include "settings/settings.h"
#include "startup/registry_launcher.h"
#include "terminal/command_line.h"
#include "terminal/print_mode.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

int runInTerminal(const quenrith::CommandLine &commandLine)
{
    quenrith::TipRandom random;
    random.seedFromClock();
    return quenrith::runInTerminal(commandLine, quenrith::programFolder(), quenrith::outputStream(),
                                   quenrith::errorStream(), [&random] { return random.next(); });
}

// Lines for the user: on the error output, or in a message box where no one
// would see that (a Windows program started from Explorer).
void tellUser(const QStringList &lines)
{
    if (quenrith::errorOutputIsSeen()) {
        for (const QString &line : lines)
            quenrith::writeText(quenrith::errorStream(), line + u'\n');
        return;
    }
#ifdef Q_OS_WIN
    const std::wstring text = lines.join(u'\n').toStdWString();
    MessageBoxW(nullptr, text.c_str(), L"Quenrith", MB_OK | MB_ICONWARNING);
#endif
}

int commandLineError(const quenrith::CommandLine &commandLine)
{
    QStringList lines;
    for (const QString &problem : commandLine.problems)
        lines << QStringLiteral("quenrith: ") + problem;
    lines << QStringLiteral("Try 'quenrith --help'.");
    tellUser(lines);
    return 1;
}

// The window opens without them.
void reportIgnored(const quenrith::CommandLine &commandLine)
{
    QStringList lines;
    for (const QString &problem : commandLine.problems)
        lines << QStringLiteral("quenrith: %1 It is ignored.").arg(problem);
    if (!lines.isEmpty())
        tellUser(lines);
}


QtMessageHandler g_qtMessages = nullptr;

// While the application object is made: Qt gives up with an abort when it
// finds no display to show windows on. Said plainly instead, with an exit
// code and no core dump.
void startupMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fputs("quenrith: no graphical session was found (no X display or Wayland compositor "
                   "could be reached); Quenrith needs one to show its windows.\n",
                   quenrith::errorStream());
        std::fflush(quenrith::errorStream());
        std::_Exit(1);
    }
    if (g_qtMessages)
        g_qtMessages(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    quenrith::makeStandardStreamsValid();

    // Read before any display is opened, so that a mistake is told as one
    // with or without a display; the toolkit's own options are passed over.
    const QStringList arguments = quenrith::argumentsFromNative(argc, argv);
    const quenrith::CommandLine commandLine = quenrith::parseCommandLine(arguments);
    if (commandLine.mode == quenrith::CommandLine::Mode::Error)
        return commandLineError(commandLine);
    if (quenrith::runsInTerminal(commandLine.mode)) {
        QCoreApplication app(argc, argv);
        return runInTerminal(commandLine);
    }
    reportIgnored(commandLine);

    g_qtMessages = qInstallMessageHandler(startupMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_qtMessages);
    // Where the system has no package for the Arabic face (Windows), it is
    // shipped beside the program.
    quenrith::arabic_font::loadShipped(QCoreApplication::applicationDirPath());

    // A second start brings the running copy forward, with the collection
    // it names, and ends.
    QString guardProblem;
    const QString guardName =
        quenrith::RunningCopy::serverName(quenrith::Settings::applicationName(), &guardProblem);
    quenrith::RunningCopy runningCopy(guardName, guardProblem);
    quenrith::RunningCopy::Request request;
    if (!commandLine.collection.isEmpty())
        request.collection = QFileInfo(commandLine.collection).absoluteFilePath();
    const quenrith::RunningCopy::Claim claim = runningCopy.claim(request);
    if (claim == quenrith::RunningCopy::Claim::AlreadyThere)
        return 0;
    if (claim == quenrith::RunningCopy::Claim::Refused) {
        tellUser({QStringLiteral("quenrith: %1").arg(runningCopy.problem())});
        return 1;
    }
    // The error output only: no box in the way of the window.
    if (!runningCopy.problem().isEmpty())
        quenrith::writeText(quenrith::errorStream(), QStringLiteral("quenrith: %1\n").arg(runningCopy.problem()));
    QObject::connect(&runningCopy, &quenrith::RunningCopy::raiseRequested, &app, &quenrith::bringProgramForward);
    QObject::connect(&runningCopy, &quenrith::RunningCopy::collectionRequested, &app,
                     &quenrith::showCollectionFromLaterStart);

    quenrith::frmTip::setCommandLineDataFile(commandLine.collection);
    // Windows that exist, seen or not, keep the program running; see
    // ProgramLifetime.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(quenrith::artwork::programIcon());
    // The installed launcher's name, so a desktop shows its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUENRITH_APP_ID));
    // The registry editor ends after the windows are up: what it came to is
    // told then.
    quenrith::setStartupOutcomeReceiver([](quenrith::RegistrationMode mode,
                                           const quenrith::StartupResult &result) {
        if (result.ok)
            return;
        quenrith::warnUser(nullptr, (mode == quenrith::RegistrationMode::Register
                                         ? QStringLiteral("Quenrith could not set itself to start at login: %1")
                                         : QStringLiteral("Quenrith could not stop starting at login: %1"))
                                        .arg(result.error));
    });
    // A signal, a logout or a quit closes the windows the normal way.
    quenrith::installSessionEnd(app);

    quenrith::ProgramStart start;
    start.start();
    return app.exec();
}
