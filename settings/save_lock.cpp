#include "settings/save_lock.h"

#include "core/safe_file.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <csignal>
#include <ctime>
#endif

namespace quenrith {

SaveLock::~SaveLock()
{
    if (m_fd >= 0) {
        // Still holding it: nobody else can be using it now.
        if (!m_emptyName.isEmpty())
            ::unlink(m_emptyName.constData());
        ::close(m_fd);
    }
}

QString SaveLock::take(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return QStringLiteral("it is a link");
        if (S_ISDIR(st.st_mode))
            return systemError(EISDIR);
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("it is not a regular file");
    } else if (errno != ENOENT) {
        return systemError(errno);
    }
    // A lock file nobody holds is gone before Qt looks: earlier versions
    // locked an empty file of this name with flock and left it, and a
    // copy killed as it took a lock leaves one (or a "<lock>.rmlock",
    // which Qt takes while it clears a dead copy's lock, and so on
    // down). Qt would take an empty one for a live lock for 30 s. A live
    // lock is always held with flock, by Qt as by earlier versions.
    QList<QByteArray> chain;
    for (QByteArray each = name; chain.size() < 32 && ::lstat(each.constData(), &st) == 0; each += ".rmlock")
        chain.prepend(each);
    for (const QByteArray &each : std::as_const(chain)) {
        if (const QString why = clearUnheldLock(each, each == name); !why.isEmpty())
            return why;
    }
    m_lock.emplace(path);
    for (int unheld = 0;;) {
        if (m_lock->tryLock(0))
            return {};
        if (m_lock->error() != QLockFile::LockFailedError || m_deadline.hasExpired())
            break;
        // Held: wait in line on the holder's own flock, as a blocking
        // flock does, so that a copy saving again and again cannot keep
        // this one out (Qt's own wait only looks again now and then).
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT)
                QThread::msleep(10);
            continue; // gone: try again at once
        }
        QString why;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Nobody holds it: its holder is just leaving, or it was
            // taken a moment ago and is not held yet.
            if (++unheld > 50)
                QThread::msleep(1);
        } else {
            unheld = 0;
            why = waitForLock(fd);
        }
        ::close(fd); // and with it the flock
        if (!why.isEmpty())
            return why;
    }
    switch (m_lock->error()) {
    case QLockFile::LockFailedError:
        return QStringLiteral("another copy of the program kept it locked");
    case QLockFile::PermissionError:
        return systemError(EACCES);
    default:
        // Qt could not write its lock file, as on a full disk: an empty
        // one locked as earlier versions did lets the save go on and say
        // what is wrong.
        m_lock.reset();
        return lockEmptyFile(name);
    }
}

QString SaveLock::lockEmptyFile(const QByteArray &name)
{
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return errno == ELOOP ? QStringLiteral("it is a link") : systemError(errno);
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return systemError(errno);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is not a regular file");
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return systemError(errno);
        if (const QString why = waitForLock(m_fd); !why.isEmpty())
            return why;
    }
    if (st.st_size == 0)
        m_emptyName = name;
    return {};
}

// Removes the lock file `name` when nobody holds it. An empty one that an
// earlier version holds while it saves is waited for, when `waitEmpty`.
QString SaveLock::clearUnheldLock(const QByteArray &name, bool waitEmpty)
{
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    // One just made may be a lock being taken now, held within moments.
    if (QDateTime::currentSecsSinceEpoch() - st.st_mtime < 2) {
        QThread::msleep(100);
        struct stat again {};
        if (::lstat(name.constData(), &again) != 0 || again.st_ino != st.st_ino)
            return {};
        st = again;
    }
    m_fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0)
        return {}; // gone, or Qt's lock will say what is wrong
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK || errno == EINTR;
        QString why;
        if (held && waitEmpty && st.st_size == 0)
            why = waitForLock(m_fd);
        if (!held || !waitEmpty || st.st_size != 0 || !why.isEmpty()) {
            ::close(m_fd);
            m_fd = -1;
            return why; // a live lock is Qt's to wait for
        }
    }
    // Still that file under that name: nobody else uses it now.
    struct stat ours {
    }, named{};
    if (::fstat(m_fd, &ours) == 0 && ::lstat(name.constData(), &named) == 0 && ours.st_ino == named.st_ino
        && ours.st_dev == named.st_dev)
        ::unlink(name.constData());
    ::close(m_fd);
    m_fd = -1;
    return {};
}

#ifdef Q_OS_LINUX
// Waits in line for the lock, as a blocking flock does, so a copy that
// saves again and again cannot keep another out; a timer aimed at this
// thread alone interrupts the wait, again every few milliseconds in case
// it fired just before the wait began.
QString SaveLock::waitForLock(int fd)
{
    if (m_deadline.hasExpired())
        return QStringLiteral("another copy of the program kept it locked");
    struct sigaction quiet {
    }, previous{};
    quiet.sa_handler = [](int) {};
    sigemptyset(&quiet.sa_mask); // no SA_RESTART: the wait ends with EINTR
    if (::sigaction(SIGALRM, &quiet, &previous) != 0)
        return systemError(errno);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = ::gettid();
    timer_t timer{};
    QString why;
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
        why = systemError(errno);
    } else {
        const qint64 left = qMax<qint64>(1, m_deadline.remainingTime());
        itimerspec when{};
        when.it_value.tv_sec = left / 1000;
        when.it_value.tv_nsec = long(left % 1000) * 1000000;
        when.it_interval.tv_nsec = 10 * 1000000;
        const QDeadlineTimer &deadline = m_deadline;
        ::timer_settime(timer, 0, &when, nullptr);
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                why = systemError(errno);
                break;
            }
            if (deadline.hasExpired()) {
                why = QStringLiteral("another copy of the program kept it locked");
                break;
            }
        }
        ::timer_delete(timer);
    }
    ::sigaction(SIGALRM, &previous, nullptr);
    return why;
}
#else
QString SaveLock::waitForLock(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return systemError(errno);
        if (m_deadline.hasExpired())
            return QStringLiteral("another copy of the program kept it locked");
        QThread::msleep(20);
    }
    return {};
}
#endif

} // namespace quenrith
