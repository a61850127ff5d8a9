#include "settings/settings.h"

#include "settings/conversions.h"
#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

#ifdef Q_OS_WIN
#include "settings/registry_store.h"
#else
#include "core/user_paths.h"
#include "settings/options_file.h"
#endif

namespace quenrith {

namespace {

const QString kRandom = QStringLiteral("Random");
const QString kOrder = QStringLiteral("Order");
const QString kStart = QStringLiteral("Start");
const QString kFirstTime = QStringLiteral("FirstTime");
const QString kShowAtStartup = QStringLiteral("Show Hadith At Startup");
const QString kTextSize = QStringLiteral("Text Size");
const QString kCollection = QStringLiteral("Collection");
const QString kShowArabic = QStringLiteral("Show Arabic Text");
const QString kShowFullReference = QStringLiteral("Show Full Reference");

const QStringList kEveryKey{kRandom,   kOrder,      kStart,      kFirstTime,        kShowAtStartup,
                            kTextSize, kCollection, kShowArabic, kShowFullReference};

#ifdef Q_OS_WIN
using PlatformStore = RegistryStore;
#else
using PlatformStore = OptionsFileStore;
#endif

SettingsStore *g_testStore = nullptr;

} // namespace

void setSettingsStoreForTesting(SettingsStore *store)
{
    g_testStore = store;
}

Settings::Settings(const QString &appName) : m_appName(appName.isEmpty() ? QStringLiteral("quenrith") : appName) {}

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
    const QString base = configHome();
    if (base.isEmpty())
        return {};
    return base + u'/' + m_appName + u'/' + m_appName + QStringLiteral(".conf");
#endif
}

StoredValues Settings::readStore(const QStringList &keys) const
{
    if (g_testStore)
        return g_testStore->read(keys);
    PlatformStore store(location());
    return store.read(keys);
}

bool Settings::update(const QList<std::pair<QString, QString>> &values, const QStringList &removed)
{
    if (g_testStore) {
        m_error = g_testStore->write(values, removed);
    } else {
        PlatformStore store(location());
        m_error = store.write(values, removed);
    }
    return m_error.isEmpty();
}

Settings::Snapshot Settings::snapshot() const
{
    const StoredValues stored = readStore(kEveryKey);
    const auto text = [&stored](const QString &key) -> std::optional<QString> {
        const auto found = stored.values.constFind(key);
        return found == stored.values.cend() ? std::nullopt : std::optional<QString>(*found);
    };
    // Absent or not a yes or no: the default.
    const auto flag = [&text](const QString &key, bool fallback) {
        const std::optional<QString> t = text(key);
        return t ? parseBool(*t).value_or(fallback) : fallback;
    };

    Snapshot s;
    s.random = flag(kRandom, s.random);
    s.order = flag(kOrder, s.order);
    s.startText = text(kStart).value_or(s.startText);
    s.start = parseInt32(s.startText).value_or(s.start);
    s.firstTime = flag(kFirstTime, s.firstTime);
    if (const std::optional<QString> t = text(kShowAtStartup)) {
        const std::optional<qint16> value = parseInt16(*t);
        if (value && *value >= 0 && *value <= 2)
            s.showAtStartup = StartAtLogin(*value);
    }
    if (const std::optional<QString> t = text(kTextSize)) {
        const qint32 points = parseInt32(*t).value_or(0);
        if (points >= kMinTextSize && points <= kMaxTextSize)
            s.textSize = points;
    }
    s.collection = text(kCollection).value_or(s.collection);
    s.showArabic = flag(kShowArabic, s.showArabic);
    s.showFullReference = flag(kShowFullReference, s.showFullReference);
    s.problem = stored.problem;
    return s;
}

QString Settings::problem() const
{
    return readStore({}).problem;
}

QString Settings::read(const QString &key, const QString &fallback) const
{
    return readStore({key}).values.value(key, fallback);
}

bool Settings::write(const QString &key, const QString &text)
{
    return update({{key, text}});
}

bool Settings::saveOptions(const Options &options)
{
    // One save: the file is replaced whole, never left half-written.
    return update({{kShowAtStartup, intText(qint16(options.showAtStartup))},
                   {kRandom, boolText(options.random)},
                   {kOrder, boolText(options.order)},
                   {kStart, options.startText}});
}

bool Settings::setRandom(bool value)
{
    return write(kRandom, boolText(value));
}

bool Settings::setOrder(bool value)
{
    return write(kOrder, boolText(value));
}

bool Settings::setStart(qint32 value)
{
    return write(kStart, intText(value));
}

bool Settings::setStartText(const QString &text)
{
    return write(kStart, text);
}

bool Settings::setFirstTime(bool value)
{
    return write(kFirstTime, boolText(value));
}

bool Settings::setShowAtStartup(StartAtLogin value)
{
    return write(kShowAtStartup, intText(qint16(value)));
}

bool Settings::setTextSize(qint32 points)
{
    if (points != 0)
        return write(kTextSize, intText(points));
    return update({}, {kTextSize});
}

bool Settings::setCollection(const QString &choice)
{
    return write(kCollection, choice);
}

bool Settings::setShowArabic(bool value)
{
    return write(kShowArabic, boolText(value));
}

bool Settings::setShowFullReference(bool value)
{
    return write(kShowFullReference, boolText(value));
}

} // namespace quenrith
