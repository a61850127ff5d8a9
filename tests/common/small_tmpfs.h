#pragma once
// A small file system of its own (tmpfs) for a test that needs a full disk.
// Mounting needs root: without it the test is skipped, and says so.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QtTest/QTest>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

class SmallTmpfs
{
public:
    // Mounts `kib` KiB at `path` (made if missing).
    SmallTmpfs(const QString &path, [[maybe_unused]] int kib) : m_path(path)
    {
#ifdef Q_OS_LINUX
        QDir().mkpath(path);
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=%1k,mode=0777").arg(kib), QStringLiteral("tmpfs"), path});
        m_mounted =
            mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
        if (!m_mounted)
            m_why = QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
#else
        m_why = QStringLiteral("only on Linux");
#endif
    }
    ~SmallTmpfs()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_path});
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const
    {
        return m_mounted;
    }
    QString why() const
    {
        return m_why;
    }

    // Fills the file system with one file until at most `leave` bytes are
    // free (rounded to its pages). True when it is that full.
    bool fill(qint64 leave = 0) const
    {
#ifdef Q_OS_LINUX
        const QByteArray name = QFile::encodeName(m_path + QStringLiteral("/filler"));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const QByteArray chunk(4096, 'f');
        bool full = false;
        for (;;) {
            const ssize_t n = ::write(fd, chunk.constData(), size_t(chunk.size()));
            if (n < 0) {
                full = errno == ENOSPC;
                break;
            }
        }
        if (full && leave > 0) {
            const off_t size = ::lseek(fd, 0, SEEK_END);
            full = ::ftruncate(fd, size - leave) == 0;
        }
        ::close(fd);
        return full;
#else
        Q_UNUSED(leave);
        return false;
#endif
    }

private:
    QString m_path;
    bool m_mounted = false;
    QString m_why;
};

// Mounts a small tmpfs or skips the test with the reason.
#define QUENRITH_SMALL_TMPFS(var, path, kib)                                                                      \
    SmallTmpfs var(path, kib);                                                                                    \
    if (!var.mounted())                                                                                           \
        QSKIP(qPrintable(QStringLiteral("a small tmpfs could not be mounted (needs root): ") + var.why()));
