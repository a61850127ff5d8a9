/*
 * Checks and calls for the running copy's Unix socket: whether a folder is this user's alone,
 * whether a connected peer is this user, whether a stat names a given file, and a connect that
 * never waits and sorts its outcome. NameLock takes an exclusive flock on a file, retrying for a
 * bounded time. Failures come back as errno, turned into text by errorText.
 */
#include "app/unix_socket.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quenrith::unix_socket {

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isPrivateFolder(const QString &path, QString *why)
{
    struct stat st {};
    // lstat, not stat, so a link to a folder is reported as a link rather than followed.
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
        *why = QStringLiteral("may be entered by other users (mode %1)")
                   .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
    else
        return true;
    return false;
}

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

bool socketAddress(const QByteArray &path, sockaddr_un *address)
{
    address->sun_family = AF_UNIX;
    // A path as long as sun_path is refused so its terminating zero fits; callers zero the address
    // first.
    if (size_t(path.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

Reach reach(const QByteArray &path, int *fd, int *error)
{
    *fd = -1;
    sockaddr_un address{};
    if (!socketAddress(path, &address)) {
        *error = ENAMETOOLONG;
        return Reach::Failed;
    }
    // Non-blocking, so connect answers at once instead of waiting on a busy listener.
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) {
        *error = errno;
        return Reach::Failed;
    }
    if (::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        *fd = s;
        return Reach::Connected;
    }
    *error = errno;
    ::close(s);
    switch (*error) {
    // A missing file and a file no one listens at any more both mean the name is free.
    case ENOENT:
    case ECONNREFUSED:
        return Reach::Nobody;
    case EAGAIN:
        return Reach::Full;
    default:
        return Reach::Failed;
    }
}

NameLock::NameLock(const QString &path, int waitMs)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    QElapsedTimer waited;
    waited.start();
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        m_error = errno;
        // Only contention is retried, every 5 ms until waitMs; with waitMs 0 there is one try.
        if (m_error != EWOULDBLOCK || waited.elapsed() >= waitMs)
            return;
        QThread::msleep(5);
    }
    m_held = true;
}

NameLock::~NameLock()
{
    // Closing the descriptor also releases the flock.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace quenrith::unix_socket
