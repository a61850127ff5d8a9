#include "settings.h"

#include "conversions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace quenrith {

namespace {

const QString kSection = QStringLiteral("Options");
const QString kRandom = QStringLiteral("Random");
const QString kOrder = QStringLiteral("Order");
const QString kStart = QStringLiteral("Start");
const QString kFirstTime = QStringLiteral("FirstTime");
const QString kShowAtStartup = QStringLiteral("Show Hadith At Startup");
const QString kTextSize = QStringLiteral("Text Size");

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

// Whether the last sync wrote the store. A format error means the file read
// to merge with was not valid INI; QSettings then writes the file anew all the
// same, keeping what it could read, so only an access error is a failed write.
// (It keeps the first error it meets: a disk failure while replacing such a
// file goes unreported.)
bool written(const QSettings &store) { return store.status() != QSettings::AccessError; }

QString variantText(const QVariant &value)
{
    // An INI value with an unquoted comma comes back as a list.
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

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
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\%1\\%1").arg(m_appName);
#else
    // Looked up on every use: the settings follow XDG_CONFIG_HOME and HOME as
    // they are now, not as they were when the program started.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + u'/' + m_appName + u'/' + m_appName + QStringLiteral(".conf");
#endif
}

std::unique_ptr<QSettings> Settings::open() const
{
#ifdef Q_OS_WIN
    auto store = std::make_unique<QSettings>(location(), QSettings::NativeFormat);
#else
    auto store = std::make_unique<QSettings>(location(), QSettings::IniFormat);
#endif
    store->sync(); // pick up what another instance wrote since
    store->beginGroup(kSection);
    return store;
}

QString Settings::read(const QString &key, const QString &fallback) const
{
    const auto store = open();
    const QString stored = storedKey(*store, key);
    return stored.isEmpty() ? fallback : variantText(store->value(stored));
}

void Settings::put(QSettings &store, const QString &key, const QString &text)
{
    const QStringList keys = store.childKeys();
    for (const QString &k : keys) {
        if (k != key && k.compare(key, Qt::CaseInsensitive) == 0)
            store.remove(k);
    }
    store.setValue(key, text);
}

bool Settings::write(const QString &key, const QString &text)
{
    const auto store = open();
    put(*store, key, text);
    store->sync();
    return written(*store);
}

bool Settings::saveOptions(const Options &options)
{
    // One sync: the file is replaced whole, never left half-written.
    const auto store = open();
    put(*store, kShowAtStartup, intText(options.showAtStartup));
    put(*store, kRandom, boolText(options.random));
    put(*store, kOrder, boolText(options.order));
    put(*store, kStart, options.startText);
    store->sync();
    return written(*store);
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
    const auto store = open();
    for (QString stored = storedKey(*store, kTextSize); !stored.isEmpty(); stored = storedKey(*store, kTextSize))
        store->remove(stored);
    store->sync();
    return written(*store);
}

} // namespace quenrith
