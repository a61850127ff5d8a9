#include "settings/settings.h"

#include "settings/conversions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include "settings/key_store.h"

#include <QSettings>
#include <QStringList>

#include <memory>
#else
#include "settings/ini_document.h"
#include "core/native_path.h"
#include "core/safe_file.h"
#include "core/user_paths.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSet>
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
#endif

namespace quenrith {

namespace {

const QString kSection = QStringLiteral("Options");
const QString kRandom = QStringLiteral("Random");
const QString kOrder = QStringLiteral("Order");
const QString kStart = QStringLiteral("Start");
const QString kFirstTime = QStringLiteral("FirstTime");
const QString kShowAtStartup = QStringLiteral("Show Hadith At Startup");
const QString kTextSize = QStringLiteral("Text Size");
const QString kCollection = QStringLiteral("Collection");
const QString kShowArabic = QStringLiteral("Show Arabic Text");
const QString kShowFullReference = QStringLiteral("Show Full Reference");

#ifdef Q_OS_WIN

std::unique_ptr<QSettings> openStore(const QString &location)
{
    auto store = std::make_unique<QSettings>(location, QSettings::NativeFormat);
    store->beginGroup(kSection);
    return store;
}

// The stored spelling of `key`, or an empty string when it is absent. An
// exact match wins over other spellings.
QString storedKey(const QSettings &store, const QString &key)
{
    if (store.contains(key))
        return key;
    const QStringList keys = store.childKeys();
    for (const QString &k : keys) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return k;
    }
    return {};
}

// The registry key of the section, as the ordered save sees it.
class RegistryStore : public KeyStore
{
public:
    explicit RegistryStore(QSettings &store) : m_store(store) {}
    QStringList keys() const override { return m_store.childKeys(); }
    void set(const QString &key, const QString &text) override { m_store.setValue(key, text); }
    void remove(const QString &key) override { m_store.remove(key); }
    void flush() override { m_store.sync(); }

private:
    QSettings &m_store;
};

#else

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

struct OptionsFile {
    enum class State { Absent, Read, Refused } state = State::Absent;
    QByteArray text;
    QString why; // when refused
};

// The file's text when it is a regular file of sane size (a link to one
// counts). A named pipe, a device or a huge file is never read: opening
// does not wait and the size is known before anything is read.
OptionsFile readOptionsFile(const QString &path)
{
    OptionsFile file;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            file.state = OptionsFile::State::Refused;
            file.why = systemError(errno);
        }
        return file;
    }
    file.state = OptionsFile::State::Refused;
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
            file.state = OptionsFile::State::Read;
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
             qUtf8Printable(ShownPath(path)), qUtf8Printable(why));
}

// A lock on "<file>.lock" for one save, taken as Qt's own settings take it
// (QLockFile), so that a writer using Qt's settings on the same file waits
// only while a save runs, and the lock file goes with the save. The lock
// file is never followed through a link and never waited on for long.
class SaveLock
{
public:
    ~SaveLock()
    {
        if (m_fd >= 0) {
            // Still holding it: nobody else can be using it now.
            if (!m_emptyName.isEmpty())
                ::unlink(m_emptyName.constData());
            ::close(m_fd);
        }
    }

    // Empty on success, else why not.
    QString take(const QString &path)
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

private:
    QString lockEmptyFile(const QByteArray &name)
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
    QString clearUnheldLock(const QByteArray &name, bool waitEmpty)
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
        struct stat ours {}, named {};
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
    QString waitForLock(int fd)
    {
        if (m_deadline.hasExpired())
            return QStringLiteral("another copy of the program kept it locked");
        struct sigaction quiet {}, previous {};
        quiet.sa_handler = [](int) {};
        sigemptyset(&quiet.sa_mask); // no SA_RESTART: the wait ends with EINTR
        if (::sigaction(SIGALRM, &quiet, &previous) != 0)
            return systemError(errno);
        sigevent event {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGALRM;
        event._sigev_un._tid = ::gettid();
        timer_t timer {};
        QString why;
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
            why = systemError(errno);
        } else {
            const qint64 left = qMax<qint64>(1, m_deadline.remainingTime());
            itimerspec when {};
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
    QString waitForLock(int fd)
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

    QDeadlineTimer m_deadline{Settings::kLockWaitMs};
    std::optional<QLockFile> m_lock;
    int m_fd = -1;
    QByteArray m_emptyName; // made empty to lock: removed at the end
};

#endif

} // namespace

Settings::Settings(const QString &appName)
    : m_appName(appName.isEmpty() ? QStringLiteral("quenrith") : appName)
{
}

QString Settings::applicationName()
{
    if (!QCoreApplication::instance())
        return QStringLiteral("quenrith");
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString Settings::location() const
{
#ifdef Q_OS_WIN
    // Tests (Qt's test mode) keep their options apart from the user's, as
    // they do under the test folder elsewhere.
    if (QStandardPaths::isTestModeEnabled())
        return QStringLiteral("HKEY_CURRENT_USER\\Software\\QtProject\\qttest\\%1\\%1").arg(m_appName);
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\%1\\%1").arg(m_appName);
#else
    // Looked up on every use: the settings follow XDG_CONFIG_HOME and HOME as
    // they are now, not as they were when the program started.
    const QString base = ConfigHome();
    if (base.isEmpty())
        return {};
    return base + u'/' + m_appName + u'/' + m_appName + QStringLiteral(".conf");
#endif
}

std::optional<QString> Settings::stored(const QString &key) const
{
#ifdef Q_OS_WIN
    const auto store = openStore(location());
    const QString k = storedKey(*store, key);
    if (k.isEmpty())
        return std::nullopt;
    const QVariant value = store->value(k);
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
#else
    const QString path = location();
    if (path.isEmpty())
        return std::nullopt;
    const OptionsFile file = readOptionsFile(path);
    if (file.state == OptionsFile::State::Refused)
        reportUnused(path, file.why);
    if (file.state != OptionsFile::State::Read)
        return std::nullopt;
    return IniDocument::parse(file.text).value(kSection, key);
#endif
}

bool Settings::update(const QList<std::pair<QString, QString>> &values, const QStringList &removed)
{
    m_error.clear();
#ifdef Q_OS_WIN
    const auto store = openStore(location());
    RegistryStore registry(*store);
    UpdateKeyStore(registry, values, removed);
    if (store->status() == QSettings::AccessError) {
        m_error = QStringLiteral("the registry could not be written");
        return false;
    }
    return true;
#else
    const QString path = location();
    if (path.isEmpty()) {
        m_error = QStringLiteral("no home folder is known");
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        // The system's reason: mkpath gives none.
        const int code = QFileInfo::exists(folder) ? ENOTDIR
                         : ::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 ? errno
                                                                                      : EAGAIN;
        m_error = QStringLiteral("the folder %1 could not be made: %2").arg(ShownPath(folder), systemError(code));
        return false;
    }
    SaveLock lock;
    if (const QString why = lock.take(path + QStringLiteral(".lock")); !why.isEmpty()) {
        m_error = QStringLiteral("%1.lock could not be locked: %2").arg(ShownPath(path), why);
        return false;
    }
    const OptionsFile file = readOptionsFile(path);
    if (file.state == OptionsFile::State::Refused) {
        m_error = QStringLiteral("%1 is left as it is: %2").arg(ShownPath(path), file.why);
        return false;
    }
    // Saves are locked against each other: a fresh file still here is one
    // that a killed save left.
    RemoveLeftTemporaries(path, LinkHandling::FollowOwn);
    IniDocument doc = IniDocument::parse(file.text);
    for (const QString &key : removed)
        doc.removeValue(kSection, key);
    for (const auto &[key, text] : values)
        doc.setValue(kSection, key, text);
    // A link the user made to a file of their own is theirs to keep.
    const FileWriteResult written = WriteFileReplacing(path, doc.text(), LinkHandling::FollowOwn);
    if (!written.ok) {
        m_error = QStringLiteral("%1 could not be written: %2").arg(ShownPath(path), written.error);
        return false;
    }
    return true;
#endif
}

QString Settings::problem() const
{
#ifdef Q_OS_WIN
    return {};
#else
    const QString path = location();
    if (path.isEmpty())
        return {};
    const OptionsFile file = readOptionsFile(path);
    if (file.state != OptionsFile::State::Refused)
        return {};
    return QStringLiteral("The options file %1 cannot be used: %2.\n\nQuenrith shows its tips with the "
                          "default options, leaves the file as it is, and does not change whether it "
                          "starts at login until the file can be read.")
        .arg(ShownPath(path), file.why);
#endif
}

QString Settings::read(const QString &key, const QString &fallback) const
{
    return stored(key).value_or(fallback);
}

bool Settings::write(const QString &key, const QString &text) { return update({{key, text}}); }

bool Settings::saveOptions(const Options &options)
{
    // One save: the file is replaced whole, never left half-written.
    return update({{kShowAtStartup, intText(options.showAtStartup)},
                   {kRandom, boolText(options.random)},
                   {kOrder, boolText(options.order)},
                   {kStart, options.startText}});
}

bool Settings::random() const
{
    return parseBool(read(kRandom, boolText(true))).value_or(true);
}

bool Settings::setRandom(bool value) { return write(kRandom, boolText(value)); }

bool Settings::order() const
{
    return parseBool(read(kOrder, boolText(false))).value_or(false);
}

bool Settings::setOrder(bool value) { return write(kOrder, boolText(value)); }

qint32 Settings::start() const
{
    return parseInt32(read(kStart, intText(1))).value_or(1);
}

QString Settings::startText() const { return read(kStart, intText(1)); }

bool Settings::setStart(qint32 value) { return write(kStart, intText(value)); }

bool Settings::setStartText(const QString &text) { return write(kStart, text); }

bool Settings::firstTime() const
{
    return parseBool(read(kFirstTime, boolText(true))).value_or(true);
}

bool Settings::setFirstTime(bool value) { return write(kFirstTime, boolText(value)); }

qint16 Settings::showAtStartup() const
{
    const qint16 value = parseInt16(read(kShowAtStartup, intText(1))).value_or(1);
    return (value >= 0 && value <= 2) ? value : qint16(1);
}

bool Settings::setShowAtStartup(qint16 value) { return write(kShowAtStartup, intText(value)); }

qint32 Settings::textSize() const
{
    const qint32 points = parseInt32(read(kTextSize, QString())).value_or(0);
    return (points >= kMinTextSize && points <= kMaxTextSize) ? points : 0;
}

bool Settings::setTextSize(qint32 points)
{
    if (points != 0)
        return write(kTextSize, intText(points));
    return update({}, {kTextSize});
}

QString Settings::collection() const { return read(kCollection, QString()); }

bool Settings::setCollection(const QString &choice) { return write(kCollection, choice); }

bool Settings::showArabic() const { return parseBool(read(kShowArabic, boolText(false))).value_or(false); }

bool Settings::setShowArabic(bool value) { return write(kShowArabic, boolText(value)); }

bool Settings::showFullReference() const
{
    return parseBool(read(kShowFullReference, boolText(true))).value_or(true);
}

bool Settings::setShowFullReference(bool value) { return write(kShowFullReference, boolText(value)); }

} // namespace quenrith
