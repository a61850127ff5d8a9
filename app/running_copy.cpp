#include "running_copy.h"

#include "frmSplash.h"
#include "frmTip.h"
#include "native_path.h"
#include "program_lifetime.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace quenrith {

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kCollection = QByteArrayLiteral("collection ");
const QByteArray kShown = QByteArrayLiteral("shown\n");
// The copy asked is closing its last window: the new start takes over.
const QByteArray kEnding = QByteArrayLiteral("ending\n");
// A path, percent-encoded, fits many times over; anything longer is not a
// copy of this program.
constexpr qint64 kMaxRequest = 16 * 1024;

QString g_displayArgument;

// Why the program runs without its guard, as the user is told.
QString unguarded(const QString &why)
{
    return why + QStringLiteral(", so the program runs without its check for a copy already running");
}

QString noAnswer(const QString &name)
{
    return QStringLiteral("the running copy (at %1) did not answer within a second, so this one starts on its own")
        .arg(name);
}

// A path in the request: the file system's own bytes on Unix, where a name
// need not be UTF-8; UTF-8 on Windows, whose 8-bit code page cannot hold
// every name.
QByteArray pathBytes(const QString &path)
{
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return NativePath(path); // a handle of this copy means nothing to the other
#endif
}

QString pathFromBytes(const QByteArray &bytes)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(bytes);
#else
    return PathFromNative(bytes);
#endif
}

QString fileNamePart(QString text)
{
    text.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return text;
}

#ifdef Q_OS_UNIX
QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A folder only this user can use: theirs, a folder itself (not a link to
// one), and closed to everyone else. Otherwise `why` says what it is.
bool isPrivateFolder(const QString &path, QString *why)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        *why = errorText(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode))
        *why = QStringLiteral("is a link");
    else if (!S_ISDIR(st.st_mode))
        *why = QStringLiteral("is not a folder");
    else if (st.st_uid != ::getuid())
        *why = QStringLiteral("belongs to another user");
    else if ((st.st_mode & 077) != 0)
        *why = QStringLiteral("may be entered by other users (mode %1)").arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
    else
        return true;
    return false;
}

// The user at the other end of a connected local socket.
bool peerIsThisUser(int fd)
{
#if defined(SO_PEERCRED)
    struct ucred cred {};
    socklen_t length = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == ::getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(fd, &uid, &gid) == 0 && uid == ::getuid();
#endif
}

bool sameFile(const struct stat &st, quint64 device, quint64 inode)
{
    return quint64(st.st_dev) == device && quint64(st.st_ino) == inode;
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

RunningCopy::RunningCopy(const QString &name, QObject *parent) : QObject(parent), m_name(name)
{
    if (m_name.isEmpty())
        m_name = serverName(&m_problem);
}

RunningCopy::~RunningCopy() { stopListening(); }

void RunningCopy::setDisplayArgument(const QString &display) { g_displayArgument = display; }

QString RunningCopy::displayPart(const QString &platform, const QString &displayArgument)
{
    QString display;
    if (platform == u"xcb") {
        display = displayArgument.isEmpty() ? qEnvironmentVariable("DISPLAY") : displayArgument;
        // ":0" and ":0.0" are the same display.
        display.remove(QRegularExpression(QStringLiteral("\\.\\d+$")));
    } else if (platform.startsWith(u"wayland")) {
        display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    } else {
        // Off screen, or a platform with one screen of its own.
        display = platform;
    }
    display = fileNamePart(display);
    return display.isEmpty() ? QStringLiteral("none") : display;
}

QString RunningCopy::serverName(QString *problem)
{
    const QString app = Settings::applicationName();
#ifdef Q_OS_UNIX
    const QString file = app + u'-' + displayPart(QGuiApplication::platformName(), g_displayArgument);
    QString why;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime, &why))
        return QDir(runtime).filePath(file);

    // Else a folder of our own in the shared temporary folder. Another user
    // may have put something there first: then it is not used.
    const QString folder = QDir(QDir::tempPath()).filePath(app + u'-' + QString::number(::getuid()));
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        why = errorText(errno);
    else if (isPrivateFolder(folder, &why))
        return QDir(folder).filePath(file);
    if (problem)
        *problem = unguarded(folder + u' ' + why);
    return {};
#else
    Q_UNUSED(problem);
    // A pipe's name is seen by every session on the machine.
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return app + u'-' + fileNamePart(qEnvironmentVariable("USERNAME")) + u'-' + QString::number(session);
#endif
}

RunningCopy::Claim RunningCopy::claim(const Request &request)
{
#ifdef Q_OS_WIN
    // The first copy of the session creates the mutex and holds it while it
    // runs; Windows lets it go when the copy ends, however it ends.
    const std::wstring mutexName = (QStringLiteral("Local\\") + m_name).toStdWString();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        m_mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
        if (!m_mutex)
            return Claim::Unavailable;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return listenHere() ? Claim::First : Claim::Unavailable;
        CloseHandle(m_mutex);
        m_mutex = nullptr;
        const Claim asked = ask(request);
        if (asked != Claim::First)
            return asked;
        // The copy that holds the mutex has not opened its pipe yet, or is
        // ending: asked again until it is running or gone.
        if (waited.elapsed() >= 2 * kAnswerMs) {
            m_problem = noAnswer(m_name);
            return Claim::Unavailable;
        }
        QThread::msleep(50);
    }
#else
    if (m_name.isEmpty())
        return Claim::Unavailable;
    const QByteArray path = QFile::encodeName(m_name);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && !(S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())) {
        m_problem = unguarded(QStringLiteral("%1 is not the program's own socket and is left alone").arg(m_name));
        return Claim::Unavailable;
    }
    // Two copies started at once must not both find the name free: the check
    // and the listen happen under a lock (one whose holder died is taken over).
    QLockFile lock(m_name + QStringLiteral(".lock"));
    lock.tryLock(2 * kAnswerMs);
    const Claim asked = ask(request);
    if (asked != Claim::First)
        return asked;
    return listenHere() ? Claim::First : Claim::Unavailable;
#endif
}

// Asks a copy listening at the name. First: no copy listens there, or the
// one that does is ending.
RunningCopy::Claim RunningCopy::ask(const Request &request)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kAnswerMs))
        return Claim::First;
#ifdef Q_OS_UNIX
    if (!peerIsThisUser(int(socket.socketDescriptor()))) {
        m_problem = unguarded(QStringLiteral("%1 is held by another user's program and is left alone").arg(m_name));
        return Claim::Unavailable;
    }
#endif
    socket.write(request.collection.isEmpty()
                     ? kRaise
                     : kCollection + pathBytes(request.collection).toPercentEncoding() + '\n');
    QElapsedTimer waited;
    waited.start();
    while (!socket.canReadLine() && waited.elapsed() < kAnswerMs
           && socket.waitForReadyRead(int(kAnswerMs - waited.elapsed()))) {
    }
    if (socket.canReadLine()) {
        const QByteArray answer = socket.readLine();
        if (answer == kShown)
            return Claim::AlreadyThere;
        if (answer == kEnding)
            return Claim::First;
    } else if (socket.state() == QLocalSocket::UnconnectedState && waited.elapsed() < kAnswerMs) {
        // It closed without a word: it ended while asked.
        return Claim::First;
    }
    socket.abort();
    m_problem = noAnswer(m_name);
    return Claim::Unavailable;
}

bool RunningCopy::listenHere()
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(m_name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path) {
        m_problem = unguarded(QStringLiteral("%1 is too long a name for a socket").arg(m_name));
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    const auto bindHere = [&] { return ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0; };
    bool bound = bindHere();
    struct stat st {};
    if (!bound && errno == EADDRINUSE && ::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode)
        && st.st_uid == ::getuid()) {
        // Nothing answered on it, so it is left over from a copy that ended
        // without closing it.
        ::unlink(path.constData());
        bound = bindHere();
    }
    if (!bound || ::listen(fd, 16) != 0 || ::lstat(path.constData(), &st) != 0) {
        m_problem = unguarded(QStringLiteral("%1 could not be listened on (%2)").arg(m_name, errorText(errno)));
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_listenFd = fd;
    m_device = quint64(st.st_dev);
    m_inode = quint64(st.st_ino);
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RunningCopy::acceptConnections);
    return true;
#else
    auto *server = new QLocalServer(this);
    // The pipe's access list lets in only this user.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        m_problem = unguarded(QStringLiteral("%1 could not be listened on (%2)").arg(m_name, server->errorString()));
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &RunningCopy::acceptConnections);
    return true;
#endif
}

void RunningCopy::acceptConnections()
{
#ifdef Q_OS_UNIX
    for (;;) {
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        // Only this user's own programs are listened to.
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto *socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // The line may have come with the connection.
        readRequest(socket);
    }
#else
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        readRequest(socket);
    }
#endif
}

void RunningCopy::readRequest(QLocalSocket *socket)
{
    if (socket->bytesAvailable() > kMaxRequest) {
        socket->abort();
        return;
    }
    if (!socket->canReadLine())
        return;
    const QByteArray line = socket->readLine();
    QString collection;
    if (line.startsWith(kCollection)) {
        collection = pathFromBytes(QByteArray::fromPercentEncoding(line.mid(kCollection.size()).chopped(1)));
        if (!QDir::isAbsolutePath(collection)) {
            socket->abort();
            return;
        }
    } else if (line != kRaise) {
        socket->abort();
        return;
    }
    // A copy whose last window has gone cannot show anything any more.
    if (ProgramLifetime::ending()) {
        answer(socket, kEnding);
        return;
    }
    // Decided after what the event loop already holds: a window closed just
    // before may still be on its way out, and take the program with it.
    QPointer<QLocalSocket> asking(socket);
    QTimer::singleShot(0, this, [this, asking, collection] {
        if (!asking)
            return;
        if (ProgramLifetime::ending()) {
            answer(asking, kEnding);
            return;
        }
        // Answered before the windows are touched: a message box the
        // collection may bring up must not keep the later start waiting.
        answer(asking, kShown);
        if (collection.isEmpty())
            emit raiseRequested();
        else
            emit collectionRequested(collection);
    });
}

void RunningCopy::answer(QLocalSocket *socket, const QByteArray &line)
{
    socket->write(line);
    socket->flush();
    socket->disconnectFromServer();
}

void RunningCopy::stopListening()
{
#ifdef Q_OS_UNIX
    if (m_listenFd < 0)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_listenFd);
    m_listenFd = -1;
    // Only the socket this copy made: a later copy may have taken the name
    // over since.
    QLockFile lock(m_name + QStringLiteral(".lock"));
    lock.tryLock(kAnswerMs / 2);
    const QByteArray path = QFile::encodeName(m_name);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && sameFile(st, m_device, m_inode))
        ::unlink(path.constData());
#else
    delete m_server;
    m_server = nullptr;
    if (m_mutex)
        CloseHandle(m_mutex);
    m_mutex = nullptr;
#endif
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
    // The main window was closed while another window kept the program
    // running: a new start means the user wants it back.
    raise(frmTip::instance());
}

void ShowCollectionFromLaterStart(const QString &path)
{
    if (frmTip *main = frmTip::existing())
        main->useCommandLineCollection(path);
    else
        frmTip::setCommandLineDataFile(path);
    BringProgramForward();
}

} // namespace quenrith
