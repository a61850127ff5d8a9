#pragma once
// The lock one save of the options file holds on "<file>.lock", taken as
// Qt's own settings take it (QLockFile), so that a writer using Qt's
// settings on the same file waits only while a save runs, and the lock file
// goes with the save. The lock file is never followed through a link and
// never waited on for long. POSIX only: the registry needs no lock.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QLockFile>
#include <QString>

#include <optional>

namespace quenrith {

class SaveLock
{
public:
    // Waits at most `waitMs` for a lock another copy holds.
    explicit SaveLock(int waitMs) : m_deadline(waitMs) {}
    ~SaveLock();
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;

    // Takes the lock on the file `path`: empty on success, else why not.
    QString take(const QString &path);

private:
    QString lockEmptyFile(const QByteArray &name);
    QString clearUnheldLock(const QByteArray &name, bool waitEmpty);
    QString waitForLock(int fd);

    QDeadlineTimer m_deadline;
    std::optional<QLockFile> m_lock;
    int m_fd = -1;
    QByteArray m_emptyName; // made empty to lock: removed at the end
};

} // namespace quenrith
