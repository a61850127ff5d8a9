#include "running_copy.h"

#include "frmSplash.h"
#include "frmTip.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QWidget>
#include <QWindow>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace quenrith {

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
constexpr int kConnectMs = 1000;

#ifdef Q_OS_UNIX
// The display this copy shows its windows on, fit for a file name: ":0" and
// ":0.0" are the same display.
QString displayPart()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) {
        display = qEnvironmentVariable("DISPLAY");
        display.remove(QRegularExpression(QStringLiteral("\\.\\d+$")));
    }
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return display.isEmpty() ? QStringLiteral("none") : display;
}
#endif

void raise(QWidget *window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    // Asked of the window itself: activateWindow() does nothing while one
    // of the program's other windows (help, about) has the focus.
    if (QWindow *handle = window->windowHandle())
        handle->requestActivate();
    else
        window->activateWindow();
}

} // namespace

RunningCopy::RunningCopy(const QString &name, QObject *parent)
    : QObject(parent), m_name(name.isEmpty() ? serverName() : name)
{
}

RunningCopy::~RunningCopy() = default;

QString RunningCopy::serverName()
{
    const QString app = Settings::applicationName();
#ifdef Q_OS_UNIX
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(app + u'-' + displayPart());
    return QDir(QDir::tempPath())
        .filePath(app + u'-' + QString::number(::getuid()) + u'-' + displayPart());
#else
    QString user = qEnvironmentVariable("USERNAME");
    user.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return app + u'-' + user;
#endif
}

bool RunningCopy::askRunningCopy()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    socket.write(kRaise);
    const bool sent = socket.waitForBytesWritten(kConnectMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectMs);
    return sent;
}

QString RunningCopy::lockPath() const
{
#ifdef Q_OS_WIN
    // A pipe's name is not a path: its lock lies in the temporary folder.
    return QDir(QDir::tempPath()).filePath(m_name + QStringLiteral(".lock"));
#else
    return m_name + QStringLiteral(".lock");
#endif
}

bool RunningCopy::nameIsOurs() const
{
#ifdef Q_OS_UNIX
    // In a shared temporary folder someone else may have put a socket or a
    // file under our name: never talk to it, never remove it.
    const QFileInfo there(m_name);
    if (there.isSymLink())
        return false;
    return !there.exists() || there.ownerId() == ::getuid();
#else
    return true;
#endif
}

RunningCopy::Claim RunningCopy::claim()
{
#ifdef Q_OS_WIN
    // Not on Windows yet: there a pipe name can be listened on twice, and a
    // second copy was not told apart from the first under test. Each start
    // opens its own window, as it always did.
    return Claim::Unavailable;
#endif
    if (!nameIsOurs())
        return Claim::Unavailable;
    // Two copies started at once must not both find the name free: the check
    // and the listen happen under a lock (one whose holder died is taken over).
    QLockFile lock(lockPath());
    const bool locked = lock.tryLock(5000);

    if (askRunningCopy())
        return Claim::AlreadyThere;

    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        // Nothing answered on the name, so what is there is left over from a
        // copy that ended without closing it.
        QLocalServer::removeServer(m_name);
        if (!server->listen(m_name)) {
            delete server;
            return Claim::Unavailable;
        }
    }
    if (locked)
        lock.unlock();
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &RunningCopy::onNewConnection);
    return Claim::First;
}

void RunningCopy::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // The line may have come with the connection.
        readRequest(socket);
    }
}

void RunningCopy::readRequest(QLocalSocket *socket)
{
    // One short line; anything longer is not a copy of this program.
    if (socket->bytesAvailable() > 64) {
        socket->abort();
        return;
    }
    if (!socket->canReadLine())
        return;
    if (socket->readLine() == kRaise)
        emit raiseRequested();
    socket->disconnectFromServer();
}

void BringProgramForward()
{
    if (frmTip *main = frmTip::existing()) {
        raise(main);
        return;
    }
    if (frmSplash *splash = frmSplash::existing()) {
        raise(splash);
        return;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->isVisible()) {
            raise(w);
            return;
        }
    }
}

} // namespace quenrith
