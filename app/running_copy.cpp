#include "app/running_copy.h"

#include "app/display_name.h"
#ifdef Q_OS_UNIX
#include "app/unix_socket.h"
#endif
#include "core/native_path.h"
#include "lifetime/program_lifetime.h"

#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
// Answers. The copy has the request and answers again once it has done it.
const QByteArray kWait = QByteArrayLiteral("wait\n");
const QByteArray kShown = QByteArrayLiteral("shown\n");
// The copy cannot take what was asked (too long, not a request of this
// program's): it stays, and keeps its name.
const QByteArray kRefused = QByteArrayLiteral("refused\n");
// The copy asked is closing its last window: the new start waits until it
// has gone, and takes over.
const QByteArray kEnding = QByteArrayLiteral("ending\n");
// A path of 4,096 bytes (the longest Linux opens), percent-encoded, fits;
// a longer request is refused.
constexpr qint64 kMaxRequest = 16 * 1024;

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
    return nativePath(path); // a handle of this copy means nothing to the other
#endif
}

QString pathFromBytes(const QByteArray &bytes)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(bytes);
#else
    return pathFromNative(bytes);
#endif
}

#ifdef Q_OS_WIN
QString fileNamePart(QString text)
{
    text.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return text;
}
#endif

#ifdef Q_OS_UNIX
using namespace unix_socket;

// Nothing at the name, or a socket of this user's; else `problem` says so.
bool isOwnSocketOrNothing(const QString &name, QString *problem)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(name).constData(), &st) != 0
        || (S_ISSOCK(st.st_mode) && st.st_uid == ::getuid()))
        return true;
    *problem = unguarded(QStringLiteral("%1 is not the program's own socket and is left alone").arg(name));
    return false;
}
#endif

enum class Heard { Line, Closed, Nothing };

// The next line of the answer, within `ms`.
Heard hear(QLocalSocket &socket, int ms, QByteArray *line)
{
    QElapsedTimer waited;
    waited.start();
    while (!socket.canReadLine()) {
        if (socket.state() != QLocalSocket::ConnectedState)
            return Heard::Closed;
        const qint64 left = ms - waited.elapsed();
        if (left <= 0)
            return Heard::Nothing;
        socket.waitForReadyRead(int(left));
    }
    *line = socket.readLine();
    return Heard::Line;
}

} // namespace

// Takes the later starts' requests in a thread of its own, so that a copy
// busy on its windows (reading a large collection) still says at once that
// it is there. What was asked goes on to the copy's own thread; its answer
// comes back here.
class RunningCopy::Listener : public QObject
{
public:
    explicit Listener(RunningCopy *copy) : m_copy(copy) {}
    ~Listener() override
    {
        // The starts still waiting see the copy close, and ask again.
        const QHash<quint64, QLocalSocket *> asking = std::exchange(m_asking, {});
        for (QLocalSocket *socket : asking)
            socket->abort();
#ifdef Q_OS_UNIX
        delete m_notifier;
        if (m_listenFd >= 0)
            ::close(m_listenFd);
#endif
    }

#ifdef Q_OS_UNIX
    // Takes over a socket that listens already.
    void listen(int fd)
    {
        m_listenFd = fd;
        m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &Listener::acceptConnections);
    }
#else
    bool listen(const QString &name, QString *error)
    {
        m_server = new QLocalServer(this);
        // The pipe's access list lets in only this user.
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server->listen(name)) {
            *error = m_server->errorString();
            return false;
        }
        connect(m_server, &QLocalServer::newConnection, this, &Listener::acceptConnections);
        return true;
    }
#endif

    void answer(quint64 id, const QByteArray &line)
    {
        QLocalSocket *socket = m_asking.take(id);
        if (!socket)
            return;
        socket->write(line);
        socket->flush();
        socket->disconnectFromServer();
    }

private:
    void acceptConnections()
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
            take(socket);
        }
#else
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            take(socket);
#endif
    }

    void take(QLocalSocket *socket)
    {
        const quint64 id = ++m_lastId;
        m_asking.insert(id, socket);
        connect(socket, &QLocalSocket::disconnected, this, [this, id, socket] {
            m_asking.remove(id);
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, id] { readRequest(id); });
        // The line may have come with the connection.
        readRequest(id);
    }

    void readRequest(quint64 id)
    {
        QLocalSocket *socket = m_asking.value(id);
        if (!socket)
            return;
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxRequest)
                refuse(id);
            return;
        }
        const QByteArray line = socket->readLine(kMaxRequest + 1);
        if (!line.endsWith('\n')) {
            refuse(id);
            return;
        }
        QString collection;
        if (line.startsWith(kCollection)) {
            collection = pathFromBytes(QByteArray::fromPercentEncoding(line.mid(kCollection.size()).chopped(1)));
            if (!QDir::isAbsolutePath(collection)) {
                refuse(id);
                return;
            }
        } else if (line != kRaise) {
            refuse(id);
            return;
        }
        // A copy whose last window has gone cannot show anything any more.
        if (ProgramLifetime::ending()) {
            answer(id, kEnding);
            return;
        }
        // One request a connection.
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        socket->write(kWait);
        socket->flush();
        RunningCopy *copy = m_copy;
        QMetaObject::invokeMethod(copy, [copy, id, collection] { copy->takeRequest(id, collection); });
    }

    // Said, so that the start does not take it for a copy that ended. What
    // it still sends is read and dropped: a pipe closed on a start that is
    // still writing would break before the answer is read. The start hangs
    // up once it has the answer.
    void refuse(quint64 id)
    {
        QLocalSocket *socket = m_asking.take(id);
        if (!socket)
            return;
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->readAll(); });
        socket->readAll();
        socket->write(kRefused);
        socket->flush();
        QTimer::singleShot(kAnswerMs, socket, [socket] { socket->disconnectFromServer(); });
    }

    RunningCopy *m_copy;
    QHash<quint64, QLocalSocket *> m_asking;
    quint64 m_lastId = 0;
#ifdef Q_OS_UNIX
    int m_listenFd = -1;
    QSocketNotifier *m_notifier = nullptr;
#else
    QLocalServer *m_server = nullptr;
#endif
};

RunningCopy::RunningCopy(const QString &name, const QString &problem, QObject *parent)
    : QObject(parent), m_name(name), m_problem(problem)
{
}

RunningCopy::~RunningCopy()
{
    stopListening();
}

QString RunningCopy::displayPart(const QString &platform)
{
    return displayNamePart(platform);
}

QString RunningCopy::serverName(const QString &app, QString *problem)
{
#ifdef Q_OS_UNIX
    const QString file = app + u'-' + displayPart(QGuiApplication::platformName());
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
    QElapsedTimer since;
    since.start();
    Claim claim = Claim::Unavailable;
#ifdef Q_OS_WIN
    // The first copy of the session creates the mutex and holds it while it
    // runs; Windows lets it go when the copy ends, however it ends.
    const std::wstring mutexName = (QStringLiteral("Local\\") + m_name).toStdWString();
    for (;;) {
        m_mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
        if (!m_mutex)
            return Claim::Unavailable;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return listenHere() ? Claim::First : Claim::Unavailable;
        CloseHandle(m_mutex);
        m_mutex = nullptr;
        QLocalSocket socket;
        socket.connectToServer(m_name);
        if (socket.waitForConnected(kAnswerMs)) {
            if (settle(ask(socket, request), since, &claim))
                return claim;
        } else if (socket.error() != QLocalSocket::ServerNotFoundError || since.elapsed() >= kEndingMs) {
            // Its pipe lets no one in, or it holds the mutex and opens none.
            m_problem = noAnswer(m_name);
            return Claim::Unavailable;
        }
        // The copy that holds the mutex has not opened its pipe yet, or is
        // ending: asked again until it is running or gone.
        QThread::msleep(50);
    }
#else
    if (m_name.isEmpty())
        return Claim::Unavailable;
    if (!isOwnSocketOrNothing(m_name, &m_problem))
        return Claim::Unavailable;
    const QByteArray path = QFile::encodeName(m_name);
    for (;;) {
        int fd = -1;
        int error = 0;
        switch (reach(path, &fd, &error)) {
        case Reach::Nobody:
            if (takeName(&claim))
                return claim;
            // Another start took the name meanwhile: that copy is asked.
            if (since.elapsed() >= kEndingMs) {
                m_problem = noAnswer(m_name);
                return Claim::Unavailable;
            }
            break;
        case Reach::Full:
            // It listens, but lets no one in: stopped, or swamped.
            if (since.elapsed() >= kAnswerMs) {
                m_problem = noAnswer(m_name);
                return Claim::Unavailable;
            }
            QThread::msleep(20);
            break;
        case Reach::Failed:
            m_problem = unguarded(QStringLiteral("%1 could not be reached (%2)").arg(m_name, errorText(error)));
            return Claim::Unavailable;
        case Reach::Connected: {
            if (!peerIsThisUser(fd)) {
                ::close(fd);
                m_problem = unguarded(
                    QStringLiteral("%1 is held by another user's program and is left alone").arg(m_name));
                return Claim::Unavailable;
            }
            QLocalSocket socket;
            if (!socket.setSocketDescriptor(fd)) {
                ::close(fd);
                m_problem = noAnswer(m_name);
                return Claim::Unavailable;
            }
            if (settle(ask(socket, request), since, &claim))
                return claim;
            socket.abort();
            QThread::msleep(50);
            break;
        }
        }
    }
#endif
}

// Sends the request and waits: a second for the copy to say it is there,
// then as long as it may take to show its window.
RunningCopy::Reply RunningCopy::ask(QLocalSocket &socket, const Request &request)
{
    socket.write(request.collection.isEmpty()
                     ? kRaise
                     : kCollection + pathBytes(request.collection).toPercentEncoding() + '\n');
    socket.flush();
    QByteArray line;
    Heard heard = hear(socket, kAnswerMs, &line);
    if (heard == Heard::Line && line == kWait) {
        heard = hear(socket, m_busyMs, &line);
        if (heard == Heard::Nothing)
            return Reply::Busy;
    }
    if (heard == Heard::Closed)
        return Reply::Closed;
    if (heard == Heard::Line) {
        if (line == kShown)
            return Reply::Shown;
        if (line == kRefused)
            return Reply::Refused;
        if (line == kEnding)
            return Reply::Ending;
    }
    return Reply::Silent;
}

bool RunningCopy::settle(Reply reply, const QElapsedTimer &since, Claim *claim)
{
    *claim = Claim::Unavailable;
    switch (reply) {
    case Reply::Shown:
        *claim = Claim::AlreadyThere;
        return true;
    case Reply::Refused:
        m_problem =
            QStringLiteral(
                "the running copy (at %1) could not take what this start asked of it, so nothing was changed")
                .arg(m_name);
        *claim = Claim::Refused;
        return true;
    case Reply::Silent:
        m_problem = noAnswer(m_name);
        return true;
    case Reply::Busy:
        m_problem = QStringLiteral("the running copy (at %1) did not show its window within %2 seconds, so this "
                                   "one starts on its own")
                        .arg(m_name)
                        .arg(m_busyMs / 1000);
        return true;
    case Reply::Ending:
    case Reply::Closed:
        // On its way out: asked again until it is gone.
        if (since.elapsed() < kEndingMs)
            return false;
        m_problem = QStringLiteral("the running copy (at %1) did not end within %2 seconds of closing, so this "
                                   "one starts on its own")
                        .arg(m_name)
                        .arg(kEndingMs / 1000);
        return true;
    }
    return true;
}

#ifdef Q_OS_UNIX
bool RunningCopy::takeName(Claim *claim)
{
    *claim = Claim::Unavailable;
    // Two starts that find the name free must not both listen at it, nor one
    // remove the socket the other has just made: the check and the listen
    // happen under a lock.
    NameLock lock(m_name + QStringLiteral(".lock"), 2 * kAnswerMs);
    if (!lock.held()) {
        m_problem = unguarded(QStringLiteral("%1.lock could not be locked (%2)").arg(m_name, lock.error()));
        return true;
    }
    const QByteArray path = QFile::encodeName(m_name);
    int fd = -1;
    int error = 0;
    const Reach now = reach(path, &fd, &error);
    if (fd >= 0)
        ::close(fd);
    if (now == Reach::Connected || now == Reach::Full)
        return false;
    if (now == Reach::Failed) {
        m_problem = unguarded(QStringLiteral("%1 could not be reached (%2)").arg(m_name, errorText(error)));
        return true;
    }
    if (!isOwnSocketOrNothing(m_name, &m_problem))
        return true;
    // No one listens at it: left behind by a copy that ended without
    // removing it.
    ::unlink(path.constData());
    *claim = listenHere() ? Claim::First : Claim::Unavailable;
    return true;
}
#endif

bool RunningCopy::listenHere()
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(m_name);
    sockaddr_un address{};
    if (!socketAddress(path, &address)) {
        m_problem = unguarded(QStringLiteral("%1 is too long a name for a socket").arg(m_name));
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct stat st {};
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0
        || ::lstat(path.constData(), &st) != 0) {
        m_problem = unguarded(QStringLiteral("%1 could not be listened on (%2)").arg(m_name, errorText(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_device = quint64(st.st_dev);
    m_inode = quint64(st.st_ino);
#endif
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("running copy"));
    m_listener = new Listener(this);
    m_listener->moveToThread(m_thread);
    m_thread->start();
    bool listening = true;
#ifdef Q_OS_UNIX
    QMetaObject::invokeMethod(
        m_listener, [this, fd] { m_listener->listen(fd); }, Qt::BlockingQueuedConnection);
#else
    QString error;
    QMetaObject::invokeMethod(
        m_listener, [this, &listening, &error] { listening = m_listener->listen(m_name, &error); },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        m_problem = unguarded(QStringLiteral("%1 could not be listened on (%2)").arg(m_name, error));
        // Not held by a copy that keeps no pipe: the next start may.
        stopListening();
    }
#endif
    return listening;
}

// In this copy's own thread, once it gets to it.
void RunningCopy::takeRequest(quint64 id, const QString &collection)
{
    if (ProgramLifetime::ending()) {
        answer(id, kEnding);
        return;
    }
    // Decided after what the event loop already holds: a window closed just
    // before may still be on its way out, and take the program with it.
    QTimer::singleShot(0, this, [this, id, collection] {
        if (ProgramLifetime::ending()) {
            answer(id, kEnding);
            return;
        }
        // Answered before the windows are touched: a message box the
        // collection may bring up must not keep the later start waiting.
        answer(id, kShown);
        if (collection.isEmpty())
            emit raiseRequested();
        else
            emit collectionRequested(collection);
    });
}

void RunningCopy::answer(quint64 id, const QByteArray &line)
{
    if (Listener *listener = m_listener)
        QMetaObject::invokeMethod(listener, [listener, id, line] { listener->answer(id, line); });
}

void RunningCopy::stopListening()
{
    if (m_listener) {
        Listener *listener = m_listener;
        m_listener = nullptr;
        QMetaObject::invokeMethod(
            listener, [listener] { delete listener; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
#ifdef Q_OS_UNIX
    if (m_inode == 0)
        return;
    // Only the socket this copy made: a later copy may have taken the name
    // over since.
    NameLock lock(m_name + QStringLiteral(".lock"), kAnswerMs / 2);
    const QByteArray path = QFile::encodeName(m_name);
    struct stat st {};
    if (lock.held() && ::lstat(path.constData(), &st) == 0 && sameFile(st, m_device, m_inode))
        ::unlink(path.constData());
    m_device = m_inode = 0;
#else
    if (m_mutex)
        CloseHandle(m_mutex);
    m_mutex = nullptr;
#endif
}

} // namespace quenrith
