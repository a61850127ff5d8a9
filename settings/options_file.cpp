#include "settings/options_file.h"

#include "core/native_path.h"
#include "core/safe_file.h"
#include "settings/ini_document.h"
#include "settings/save_lock.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenrith {

namespace {

struct FileText {
    enum class State { Absent, Read, Refused } state = State::Absent;
    QByteArray text;
    QString why; // when refused
};

// The file's text when it is a regular file of sane size (a link to one
// counts). A named pipe, a device or a huge file is never read: opening
// does not wait and the size is known before anything is read.
FileText readFile(const QString &path)
{
    FileText file;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            file.state = FileText::State::Refused;
            file.why = systemError(errno);
        }
        return file;
    }
    file.state = FileText::State::Refused;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.why = systemError(errno);
    } else if (!S_ISREG(st.st_mode)) {
        file.why = QStringLiteral("it is not a regular file");
    } else if (st.st_size > Settings::kMaxFileSize) {
        file.why = QStringLiteral("it is larger than 1 MB");
    } else {
        QByteArray text(qsizetype(st.st_size) + 1, Qt::Uninitialized);
        qsizetype got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, size_t(text.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                file.why = systemError(errno);
                got = -1;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        if (got > Settings::kMaxFileSize) {
            file.why = QStringLiteral("it is larger than 1 MB");
        } else if (got >= 0) {
            text.truncate(got);
            file.text = text;
            file.state = FileText::State::Read;
        }
    }
    ::close(fd);
    return file;
}

// Says once per file that it is not used.
void reportUnused(const QString &path, const QString &why)
{
    static QSet<QString> told;
    if (told.contains(path))
        return;
    told.insert(path);
    qWarning("quenrith: the options file %s is not used (%s); the default options apply "
             "and the file is left as it is",
             qUtf8Printable(shownPath(path)), qUtf8Printable(why));
}

} // namespace

StoredValues OptionsFileStore::read(const QStringList &keys)
{
    StoredValues stored;
    if (m_path.isEmpty())
        return stored;
    const FileText file = readFile(m_path);
    if (file.state == FileText::State::Refused) {
        reportUnused(m_path, file.why);
        stored.problem = QStringLiteral("The options file %1 cannot be used: %2.\n\nQuenrith shows its tips with "
                                        "the default options, leaves the file as it is, and does not change "
                                        "whether it starts at login until the file can be read.")
                             .arg(shownPath(m_path), file.why);
    }
    if (file.state != FileText::State::Read)
        return stored;
    const IniDocument doc = IniDocument::parse(file.text);
    const QString section = QLatin1StringView(kOptionsSection);
    for (const QString &key : keys) {
        if (const std::optional<QString> value = doc.value(section, key))
            stored.values.insert(key, *value);
    }
    return stored;
}

QString OptionsFileStore::write(const QList<std::pair<QString, QString>> &values, const QStringList &removed)
{
    if (m_path.isEmpty())
        return QStringLiteral("no home folder is known");
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        // The system's reason: mkpath gives none.
        const int code = QFileInfo::exists(folder)                                   ? ENOTDIR
                         : ::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 ? errno
                                                                                     : EAGAIN;
        return QStringLiteral("the folder %1 could not be made: %2").arg(shownPath(folder), systemError(code));
    }
    SaveLock lock(Settings::kLockWaitMs);
    if (const QString why = lock.take(m_path + QStringLiteral(".lock")); !why.isEmpty())
        return QStringLiteral("%1.lock could not be locked: %2").arg(shownPath(m_path), why);
    const FileText file = readFile(m_path);
    if (file.state == FileText::State::Refused)
        return QStringLiteral("%1 is left as it is: %2").arg(shownPath(m_path), file.why);
    // Saves are locked against each other: a fresh file still here is one
    // that a killed save left.
    removeLeftTemporaries(m_path, LinkHandling::FollowOwn);
    IniDocument doc = IniDocument::parse(file.text);
    const QString section = QLatin1StringView(kOptionsSection);
    for (const QString &key : removed)
        doc.removeValue(section, key);
    for (const auto &[key, text] : values)
        doc.setValue(section, key, text);
    // A link the user made to a file of their own is theirs to keep.
    const FileWriteResult written = writeFileReplacing(m_path, doc.text(), LinkHandling::FollowOwn);
    if (!written.ok)
        return QStringLiteral("%1 could not be written: %2").arg(shownPath(m_path), written.error);
    return {};
}

} // namespace quenrith
