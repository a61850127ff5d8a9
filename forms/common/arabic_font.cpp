#include "forms/common/arabic_font.h"

#include "forms/common/user_warning.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace quenrith::arabic_font {

namespace {

std::optional<QString> g_family;
bool g_told = false;

// Faces drawn for the classical text, in the order they are preferred.
const char *const kNaskhFamilies[] = {kPreferredFamily, "Scheherazade New", "Scheherazade", "Noto Naskh Arabic"};

} // namespace

bool loadShipped(const QString &folder)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(kShippedFile));
    if (!QFileInfo::exists(path))
        return false;
    if (QFontDatabase::addApplicationFont(path) < 0)
        return false;
    g_family.reset();
    return true;
}

QString family()
{
    if (g_family)
        return *g_family;
    const QStringList arabic = QFontDatabase::families(QFontDatabase::Arabic);
    QString chosen;
    for (const char *name : kNaskhFamilies) {
        if (arabic.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) {
            chosen = QString::fromLatin1(name);
            break;
        }
    }
    if (chosen.isEmpty()) {
        // Any face with Arabic letters, skipping the Quran faces, whose
        // marks are made for the Quran's own spelling.
        for (const QString &name : arabic) {
            if (!name.contains(QStringLiteral("Quran"), Qt::CaseInsensitive)) {
                chosen = name;
                break;
            }
        }
        if (chosen.isEmpty() && !arabic.isEmpty())
            chosen = arabic.first();
    }
    g_family = chosen;
    return chosen;
}

bool hasArabic(const QString &text)
{
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Arabic && c.isLetter())
            return true;
    }
    return false;
}

QFont fontFor(const QFont &base, const QString &text)
{
    QFont font = base;
    if (hasArabic(text) && !family().isEmpty())
        font.setFamilies({family()});
    return font;
}

void warnIfUndrawable(QWidget *parent, const QString &text)
{
    if (g_told || !hasArabic(text) || !family().isEmpty())
        return;
    g_told = true;
    // After the window is up: it may be in the middle of loading.
    const QPointer<QWidget> window = parent;
    QTimer::singleShot(0, parent, [window] {
        if (window)
            notifyUser(window, QStringLiteral("No font on this system can show Arabic letters, so the Arabic text "
                                              "cannot be seen. Install an Arabic font, such as Amiri%1, and start "
                                              "Quenrith again.")
#ifdef Q_OS_WIN
                                   .arg(QString()));
#else
                                   .arg(QStringLiteral(" (the Debian package fonts-hosny-amiri)")));
#endif
    });
}

void resetForTesting()
{
    g_family.reset();
    g_told = false;
}

} // namespace quenrith::arabic_font
