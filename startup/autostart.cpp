#include "startup/autostart.h"

#include "core/native_path.h"
#include "core/safe_file.h"
#include "core/user_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quenrith {

namespace {

// An entry of ours is a few hundred bytes; a larger file is read this far.
constexpr qint64 kMaxEntryRead = 1 << 20;


// True when `text` is a Desktop Entry whose [Desktop Entry] group holds our
// marker key set to true.
bool holdsMarker(const QByteArray &text)
{
    const QByteArray marker(kAutostartMarkerKey);
    bool inMainGroup = false;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed() == marker && line.mid(eq + 1).trimmed() == "true")
            return true;
    }
    return false;
}

enum class EntryState { Missing, Ours, Foreign, Unreadable };

EntryState entryState(const QString &path, QString *why)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return EntryState::Missing;
    // We only ever write plain files; a link or a folder is someone else's.
    if (info.isSymLink() || !info.isFile())
        return EntryState::Foreign;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return EntryState::Unreadable;
    }
    return holdsMarker(file.read(kMaxEntryRead)) ? EntryState::Ours : EntryState::Foreign;
}

QString foreignEntryMessage(const QString &path)
{
    return QStringLiteral("%1 was not made by Quenrith, so it was left as it is. "
                          "Remove or rename it to let Quenrith manage starting at login.")
        .arg(shownPath(path));
}

} // namespace

bool isExecSafePath(const QString &path)
{
    if (path.isEmpty() || !path.isValidUtf16())
        return false;
    for (const QChar c : path) {
        if (c.category() == QChar::Other_Control) // C0, DEL and C1, so LF, CR, tab, NUL
            return false;
    }
    return true;
}

QString desktopExecQuote(const QString &path)
{
    // 1. The Exec quoting rule: one argument in double quotes, with ", `, $
    //    and \ escaped by a backslash.
    QString quoted;
    quoted.reserve(path.size() + 8);
    quoted += u'"';
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // 2. A literal % is %%, or it would start a field code.
    quoted.replace(u'%', QStringLiteral("%%"));
    // 3. The string escape rule, applied over the whole value: \ is \\.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return quoted;
}

std::optional<QString> autostartEntryText(const QString &executablePath)
{
    if (!isExecSafePath(executablePath))
        return std::nullopt;
    // Built by joining, so nothing in the path is read as a placeholder.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quenrith\n"
                          "Comment=Shows one saying at a time\n"
                          "TryExec=")
           // An entry left behind by an uninstall then does nothing at login.
           + QString(executablePath).replace(u'\\', QStringLiteral("\\\\"))
           + QStringLiteral("\n"
                            "Exec=")
           + desktopExecQuote(executablePath)
           + QStringLiteral("\n"
                            "Icon=quenrith\n"
                            "Terminal=false\n"
                            "X-GNOME-Autostart-enabled=true\n")
           + QLatin1StringView(kAutostartMarkerKey) + QStringLiteral("=true\n");
}

QString autostartDirectory()
{
    const QString base = configHome();
    return base.isEmpty() ? QString() : base + QStringLiteral("/autostart");
}

QString autostartApplicationName()
{
    if (!QCoreApplication::instance())
        return QStringLiteral("quenrith");
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return name.isEmpty() ? QStringLiteral("quenrith") : name;
}

XdgAutostartLauncher::XdgAutostartLauncher(const QString &executablePath, const QString &appName)
    : m_executablePath(executablePath), m_appName(appName)
{
}

QString XdgAutostartLauncher::entryPath() const
{
    const QString name = m_appName.isEmpty() ? autostartApplicationName() : m_appName;
    const QString dir = autostartDirectory();
    return dir.isEmpty() ? QString() : dir + u'/' + name + QStringLiteral(".desktop");
}

StartupResult XdgAutostartLauncher::launch(const QString &, RegistrationMode mode)
{
    if (mode != RegistrationMode::Register && mode != RegistrationMode::Unregister)
        return {};
    if (autostartDirectory().isEmpty())
        return StartupResult::failure(
            QStringLiteral("No home folder is known, so there is no autostart folder to change."));
    return mode == RegistrationMode::Register ? writeEntry() : removeEntry();
}

StartupResult XdgAutostartLauncher::writeEntry() const
{
    QString executable;
    if (m_executablePath)
        executable = *m_executablePath;
    else if (QCoreApplication::instance()) {
        bool isText = true;
        programFolder(&isText);
        // The entry is UTF-8 text: a name that is not cannot be written in it.
        if (!isText)
            return StartupResult::failure(QStringLiteral(
                "The program's folder name is not valid UTF-8, so an autostart entry cannot name it."));
        executable = QCoreApplication::applicationFilePath();
    }
    if (executable.isEmpty())
        return StartupResult::failure(
            QStringLiteral("The program's own location is not known, so it cannot be set to start at login."));
    // Checked before the path is looked up: the file system cannot take a
    // name with a NUL in it.
    if (isExecSafePath(executable)) {
        const QFileInfo info(executable);
        const QString canonical = info.canonicalFilePath();
        executable = canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    }

    // Checked again after links are followed: the real name may differ.
    const std::optional<QString> text = autostartEntryText(executable);
    if (!text)
        return StartupResult::failure(
            QStringLiteral("The program's location holds a line break or another control "
                           "character, so it cannot be set to start at login from there."));

    const QString dir = autostartDirectory();
    const QString path = entryPath();
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir())
        return StartupResult::failure(
            QStringLiteral("The folder %1 could not be created, so the program cannot be set "
                           "to start at login.")
                .arg(shownPath(dir)));

    QString why;
    switch (entryState(path, &why)) {
    case EntryState::Missing:
    case EntryState::Ours:
        break;
    case EntryState::Foreign:
        return StartupResult::failure(foreignEntryMessage(path));
    case EntryState::Unreadable:
        return StartupResult::failure(QStringLiteral("%1 could not be read: %2").arg(shownPath(path), why));
    }

    // A link or another file put there since it was looked at is replaced,
    // never written through.
    const FileWriteResult written = writeFileReplacing(path, text->toUtf8());
    if (!written.ok)
        return StartupResult::failure(
            QStringLiteral("%1 could not be written: %2").arg(shownPath(path), written.error));
    return {};
}

StartupResult XdgAutostartLauncher::removeEntry() const
{
    const QString path = entryPath();
    QString why;
    switch (entryState(path, &why)) {
    case EntryState::Missing:
        return {};
    case EntryState::Foreign:
        return StartupResult::failure(foreignEntryMessage(path));
    case EntryState::Unreadable:
        return StartupResult::failure(QStringLiteral("%1 could not be read: %2").arg(shownPath(path), why));
    case EntryState::Ours:
        break;
    }
    QFile file(path);
    if (!file.remove())
        return StartupResult::failure(
            QStringLiteral("%1 could not be removed: %2").arg(shownPath(path), file.errorString()));
    return {};
}

} // namespace quenrith
