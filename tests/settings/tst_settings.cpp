// The per-user settings: defaults, conversions, letter case of keys, and
// separation by application name.

#include "settings/conversions.h"
#include "settings/key_store.h"
#include "settings/settings.h"
#include "tests/common/changing_store.h"
#include "tests/common/isolated_env.h"
#include "tests/common/scoped_env.h"
#include "tests/common/small_tmpfs.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest/QTest>

#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <QThread>

#include <csignal>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace quenrith;

// The store as Qt itself reads it: the registry on Windows, the INI file
// elsewhere.
#ifdef Q_OS_WIN
constexpr auto kRawFormat = QSettings::NativeFormat;
#else
// With a file path, IniFormat opens the same file Settings::location() names. On Windows
// location() is a registry path, and NativeFormat opens that key, so raw QSettings checks look at
// what Settings wrote on either system.
constexpr auto kRawFormat = QSettings::IniFormat;
#endif

namespace {
// Every Settings in these tests uses this name; applicationNameSeparatesStores shows that another
// name gives another store.
const QString kApp = QStringLiteral("quenrith");
}

// Each test drives Settings through its reads and setters and compares the result with what raw
// QSettings, QFile or POSIX calls find in the same store. Each _data function feeds rows to the
// slot of the same name.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before, and cleanup after, each test function, and for data-driven ones
    // around each row, so every case starts with its own IsolatedEnv and drops it before the next.
    void init() { m_env = std::make_unique<IsolatedEnv>(); }
    void cleanup() { m_env.reset(); }

    void freshUserDefaults();
    void snapshotIsOneRead();
    void storedInIsolatedConfig();
    void homeNotText_data();
    void homeNotText();
    void roundTrip();
    void keysIgnoreLetterCase();
    void writeReplacesOtherSpellings();
    void killedRegistrySaveLeavesOldOrNew_data();
    void killedRegistrySaveLeavesOldOrNew();
    void applicationNameSeparatesStores();
    void unconvertibleGivesDefault_data();
    void unconvertibleGivesDefault();
    void parseBool_data();
    void parseBool();
    void parseInt_data();
    void parseInt();
    void unwritableStoreIsReported();
    void sectionIgnoresLetterCase_data();
    void sectionIgnoresLetterCase();
    void hostileFile_data();
    void hostileFile();
    void linkedOptionsFile_data();
    void linkedOptionsFile();
    void keepsPermissionBits_data();
    void keepsPermissionBits();
    void killedSavesLeaveNoFiles();
    void qtWriterWaitsOnlyWhileWeSave_data();
    void qtWriterWaitsOnlyWhileWeSave();
    void qtLockIsHonoured();
    void leftTemporariesAreRemoved_data();
    void leftTemporariesAreRemoved();
    void heldLockIsReported();
    void fullDiskKeepsTheOptions();
    void relativeFoldersAreIgnored_data();
    void relativeFoldersAreIgnored();
    void readsAsQtDoes_data();
    void readsAsQtDoes();
    void readsWhatQtWrites_data();
    void readsWhatQtWrites();
    void saveChangesOnlyItsLine_data();
    void saveChangesOnlyItsLine();

private:
    // Owned here and replaced per case; the tests place their files with its root() and path(), so
    // nothing they create outlives the case.
    std::unique_ptr<IsolatedEnv> m_env;
};

void TestSettings::freshUserDefaults()
{
    // Nothing has been stored in the fresh environment, so every value read below is a default.
    const Settings s(kApp);
    QCOMPARE(s.random(), true);
    QCOMPARE(s.order(), false);
    QCOMPARE(s.start(), 1);
    QCOMPARE(s.startText(), QStringLiteral("1"));
    QCOMPARE(s.firstTime(), true);
    QCOMPARE(s.showAtStartup(), StartAtLogin::On);
    // The snapshot also holds values that have no single getter checked here; an empty problem
    // means reading a missing store counts as no fault.
    const Settings::Snapshot all = s.snapshot();
    QCOMPARE(all.textSize, 0);
    QCOMPARE(all.collection, QString());
    QCOMPARE(all.showArabic, false);
    QCOMPARE(all.showFullReference, true);
    QCOMPARE(all.problem, QString());
    // Reading writes nothing.
    QVERIFY(!QFile::exists(s.location()));
}

// Every value of a snapshot comes from the same read, so they belong
// together even while another copy saves.
void TestSettings::snapshotIsOneRead()
{
    ChangingStore store;
    // Each key gets two texts. Every expectation below takes the first of each pair, which
    // together make one consistent set, so a snapshot that mixed reads would fail at least one
    // check.
    store.changing = {{"Random", {"False", "True"}},
                      {"Order", {"True", "False"}},
                      {"Start", {"5", "9"}},
                      {"Show Hadith At Startup", {"0", "2"}}};
    // The guard below puts the real store back on any way out, including a failed QCOMPARE that
    // returns early, so no later test reads this fake.
    setSettingsStoreForTesting(&store);
    const auto restore = qScopeGuard([] { setSettingsStoreForTesting(nullptr); });

    const Settings::Snapshot s = Settings(kApp).snapshot();
    // One read for the whole snapshot, not one per value.
    QCOMPARE(store.reads, 1);
    QCOMPARE(s.random, false);
    QCOMPARE(s.order, true);
    QCOMPARE(s.start, 5);
    QCOMPARE(s.startText, QStringLiteral("5"));
    // The stored "0" under Show Hadith At Startup is the text StartAtLogin::Off is saved as, as
    // roundTrip also shows.
    QCOMPARE(s.showAtStartup, StartAtLogin::Off);
}

void TestSettings::storedInIsolatedConfig()
{
    // The save makes the store exist, so its location can be checked against the isolated places.
    Settings s(kApp);
    QVERIFY(s.setStart(3));
#ifdef Q_OS_WIN
    QVERIFY2(s.location().startsWith(QStringLiteral("HKEY_CURRENT_USER\\Software\\QtProject\\qttest\\")),
             qPrintable(s.location()));
#else
    // Elsewhere the file must lie under the scratch root and exist after the save, so a test never
    // touches the account's own configuration.
    QVERIFY2(s.location().startsWith(m_env->root()), qPrintable(s.location()));
    QVERIFY(QFile::exists(s.location()));
#endif
}

// A home or config folder whose name is not text: the options are read
// from and saved into that folder, by its bytes, and nowhere else.
void TestSettings::homeNotText_data()
{
    // Both paths are kept as bytes throughout, because a name holding a byte that is not text
    // cannot pass through a QString unchanged.
    QTest::addColumn<QByteArray>("home");       // under the scratch folder
    QTest::addColumn<QByteArray>("configHome"); // empty: unset
    QTest::addColumn<QByteArray>("folder");     // where the options file is

    // First row: HOME has the odd byte and XDG_CONFIG_HOME is unset, so the file is under
    // HOME/.config. Second: XDG_CONFIG_HOME has the odd byte and the file sits directly under it.
    QTest::newRow("home") << QByteArray("h\xff") << QByteArray() << QByteArray("h\xff/.config/quenrith");
    QTest::newRow("config home") << QByteArray("h") << QByteArray("c\xe9") << QByteArray("c\xe9/quenrith");
}

void TestSettings::homeNotText()
{
#ifndef Q_OS_LINUX
    // Only Linux is checked here, as the skip message notes.
    QSKIP("names are text on this system");
#else
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, configHome);
    QFETCH(QByteArray, folder);
    // Built as bytes so the odd byte reaches mkdir and open exactly as written.
    const QByteArray root = QFile::encodeName(m_env->root()) + '/';
    // mkdir makes one level at a time, so each parent is made before its child, ending with the
    // options folder itself.
    QCOMPARE(::mkdir(root + home, 0700), 0);
    if (!configHome.isEmpty())
        QCOMPARE(::mkdir(root + configHome, 0700), 0);
    if (configHome.isEmpty())
        QCOMPARE(::mkdir(root + home + "/.config", 0700), 0);
    QCOMPARE(::mkdir(root + folder, 0700), 0);
    const QByteArray file = root + folder + "/quenrith.conf";
    {
        // Written with raw POSIX calls, by bytes, so the test does not depend on Qt's name
        // decoding to place the file.
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        // Values that differ from the defaults, so reading 7 and Off proves this very file was
        // found.
        const QByteArray text("[Options]\nStart=7\nShow Hadith At Startup=0\n");
        QCOMPARE(::write(fd, text.constData(), size_t(text.size())), text.size());
        ::close(fd);
    }
    // Test mode is turned off so the standard paths follow HOME and XDG_CONFIG_HOME; the guard
    // turns it back on for the other tests whatever happens.
    QStandardPaths::setTestModeEnabled(false);
    const auto testMode = qScopeGuard([] { QStandardPaths::setTestModeEnabled(true); });
    // HOME points at the scratch folder with the odd name; XDG_CONFIG_HOME is given a value only
    // in the second row.
    const ScopedEnv vars{{"HOME", root + home},
                         {"XDG_CONFIG_HOME", configHome.isEmpty() ? QByteArray() : root + configHome}};

    Settings s(kApp);
    // An empty problem means the read met nothing it had to report.
    QVERIFY2(s.problem().isEmpty(), qPrintable(s.problem()));
    QCOMPARE(s.start(), 7);
    QCOMPARE(s.showAtStartup(), StartAtLogin::Off);
    // The save must land in the same byte-named file, which is read back below through a raw
    // descriptor.
    QVERIFY2(s.setStart(9), qPrintable(s.lastError()));
    QFile saved;
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    // AutoCloseHandle hands the descriptor to the QFile, so it is closed when saved goes out of
    // scope.
    QVERIFY(saved.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QVERIFY(saved.readAll().contains("Start=9"));
    // Nothing beside it under the name Qt decodes it to.
    QVERIFY(!QFileInfo::exists(QFile::decodeName(root + (configHome.isEmpty() ? home : configHome))));
#endif
}

void TestSettings::roundTrip()
{
    Settings s(kApp);
    QVERIFY(s.setRandom(false));
    QVERIFY(s.setOrder(true));
    // A negative start is stored and read back as it is.
    QVERIFY(s.setStart(-12));
    QVERIFY(s.setFirstTime(false));
    QVERIFY(s.setShowAtStartup(StartAtLogin::Off));

    const Settings again(kApp); // a fresh reader sees what was written
    QCOMPARE(again.random(), false);
    QCOMPARE(again.order(), true);
    QCOMPARE(again.start(), -12);
    QCOMPARE(again.firstTime(), false);
    QCOMPARE(again.showAtStartup(), StartAtLogin::Off);
    // Booleans and numbers are stored as the texts the program writes.
    QCOMPARE(again.read(QStringLiteral("Random"), {}), QStringLiteral("False"));
    QCOMPARE(again.read(QStringLiteral("Order"), {}), QStringLiteral("True"));
    QCOMPARE(again.read(QStringLiteral("Start"), {}), QStringLiteral("-12"));
    QCOMPARE(again.read(QStringLiteral("Show Hadith At Startup"), {}), QStringLiteral("0"));

    // again was built before this save, yet sees 7: its reads go to the store each time rather
    // than keep what was seen at construction, and the lower-case "start" still finds the key.
    QVERIFY(s.setStartText(QStringLiteral("7")));
    QCOMPARE(again.read(QStringLiteral("start"), QStringLiteral("1")), QStringLiteral("7"));
    QCOMPARE(again.start(), 7);
}

void TestSettings::keysIgnoreLetterCase()
{
    Settings s(kApp);
    {
        // The raw QSettings lives in its own block so its destructor writes the file before
        // Settings reads it.
        QSettings raw(s.location(), kRawFormat);
        raw.setValue(QStringLiteral("Options/rANDOM"), QStringLiteral("False"));
        raw.setValue(QStringLiteral("Options/START"), QStringLiteral("9"));
    }
    QCOMPARE(s.random(), false);
    QCOMPARE(s.start(), 9);
    QCOMPARE(s.read(QStringLiteral("start"), {}), QStringLiteral("9"));
}

void TestSettings::writeReplacesOtherSpellings()
{
    Settings s(kApp);
    {
        QSettings raw(s.location(), kRawFormat);
        // Two spellings of one key in the same section; the INI file keeps both as separate keys.
        raw.setValue(QStringLiteral("Options/start"), QStringLiteral("2"));
        raw.setValue(QStringLiteral("Options/START"), QStringLiteral("3"));
    }
    // After the save only the program's own spelling may remain on files; the others would shadow
    // or confuse later readers.
    QVERIFY(s.setStart(5));
    QSettings raw(s.location(), kRawFormat);
    raw.beginGroup(QStringLiteral("Options"));
#ifdef Q_OS_WIN
    // The registry holds one value in any letter case, under the spelling it
    // was first stored with: renaming it would leave a moment without it.
    QCOMPARE(raw.childKeys().size(), 1);
    QCOMPARE(raw.childKeys().first().compare(QStringLiteral("Start"), Qt::CaseInsensitive), 0);
#else
    // On files both other spellings are gone and only "Start" is left.
    QCOMPARE(raw.childKeys(), QStringList{QStringLiteral("Start")});
#endif
    QCOMPARE(s.start(), 5);
}

namespace {

// A store as the registry keeps one: a name is found in any letter case,
// and a value written over keeps the spelling it was first stored with.
// Each change is kept as what a save killed right after it would leave.
class RegistryLikeStore : public KeyStore
{
public:
    using Values = QMap<QString, QString>;

    // The starting map is the first recorded state, so a save cut short before any change is
    // checked too.
    explicit RegistryLikeStore(const Values &values) : m_values(values) { states.append(values); }

    QStringList keys() const override { return m_values.keys(); }
    // A key written over keeps the spelling already stored; a new key is stored as given. Every
    // change records the whole map as it then stands.
    void set(const QString &key, const QString &text) override
    {
        const QString stored = find(m_values, key);
        m_values[stored.isEmpty() ? key : stored] = text;
        states.append(m_values);
    }
    // Removes whichever spelling find reports and records the state even when nothing was removed.
    void remove(const QString &key) override
    {
        m_values.remove(find(m_values, key));
        states.append(m_values);
    }
    // Nothing is buffered, so there is nothing to flush.
    void flush() override {}

    // Linear scan returning the first stored spelling equal to key in any letter case, in the
    // map's sorted order; an empty result means no match.
    static QString find(const Values &values, const QString &key)
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (it.key().compare(key, Qt::CaseInsensitive) == 0)
                return it.key();
        }
        return {};
    }
    // No value at all, as opposed to an empty text, when no spelling matches.
    static std::optional<QString> value(const Values &values, const QString &key)
    {
        const QString stored = find(values, key);
        return stored.isEmpty() ? std::nullopt : std::optional<QString>(values.value(stored));
    }

    // The map after construction and after every set or remove, in order; the test walks these as
    // the points a save could be killed at.
    QList<Values> states;

private:
    // The current contents, as the last entry of states also shows after each change.
    Values m_values;
};

// "key=text" pairs.
RegistryLikeStore::Values valuesFrom(const QStringList &pairs)
{
    // Text before the first '=' is the key and all after it the value, so "Start=3" gives key
    // Start and value 3; a repeated key keeps its later value.
    RegistryLikeStore::Values values;
    for (const QString &pair : pairs)
        values.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    return values;
}

} // namespace

// A save on Windows cut short after any single change of the registry: each
// key then holds its old value or its new one, never none; once done, the
// new set alone.
void TestSettings::killedRegistrySaveLeavesOldOrNew_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("removed");

    // The full set a save writes; rows differ in what was stored before.
    const QStringList options{"Show Hadith At Startup=0", "Random=False", "Order=True", "Start=3"};
    QTest::newRow("nothing stored before") << QStringList{} << options << QStringList{};
    // FirstTime is neither written nor removed, so it must stay as it was in every state.
    QTest::newRow("the same spellings")
        << QStringList{"Show Hadith At Startup=1", "Random=True", "Order=False", "Start=1", "FirstTime=False"}
        << options << QStringList{};
    // Writes must land on the stored spellings: random=True becomes random=False, never a second
    // key.
    QTest::newRow("other spellings") << QStringList{"random=True", "ORDER=False", "start=1"} << options
                                     << QStringList{};
    // A key both removed and not written, beside one that changes.
    QTest::newRow("a key dropped") << QStringList{"Text Size=12", "Start=1"} << QStringList{"Start=2"}
                                   << QStringList{"Text Size"};
    // Removal named in one spelling must find a key stored in another; Random is untouched and
    // must survive.
    QTest::newRow("a key dropped in another spelling")
        << QStringList{"text SIZE=12", "Random=True"} << QStringList{} << QStringList{"Text Size"};
}

void TestSettings::killedRegistrySaveLeavesOldOrNew()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, written);
    QFETCH(QStringList, removed);
    const RegistryLikeStore::Values old = valuesFrom(before);
    const RegistryLikeStore::Values wanted = valuesFrom(written);
    // The pairs go in the map's sorted order, one per written key.
    QList<std::pair<QString, QString>> values;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        values.append({it.key(), it.value()});

    RegistryLikeStore store(old);
    // Runs the save logic under test against the fake, which records each step.
    updateKeyStore(store, values, removed);

    // Keys may repeat across the three lists; a repeat is only checked twice.
    const QStringList keys = old.keys() + wanted.keys() + removed;
    // Every recorded state, from the untouched start to the finished save, is a point where a kill
    // could stop it.
    for (qsizetype change = 0; change < store.states.size(); ++change) {
        const RegistryLikeStore::Values &state = store.states.at(change);
        for (const QString &key : keys) {
            const std::optional<QString> now = RegistryLikeStore::value(state, key);
            const std::optional<QString> was = RegistryLikeStore::value(old, key);
            std::optional<QString> will = RegistryLikeStore::value(wanted, key);
            // A key neither written nor removed must keep its old value, so its new value is its
            // old one.
            if (!will && !removed.contains(key, Qt::CaseInsensitive))
                will = was;
            // Each key reads either its old or its new value. In the "other spellings" row, random
            // reads True before its change and False after, both allowed; a state with it missing
            // fails.
            QVERIFY2(now == was || now == will, qPrintable(QStringLiteral("%1 reads %2 after %3 changes")
                                                               .arg(key, now.value_or(QStringLiteral("nothing")))
                                                               .arg(change)));
        }
    }
    // Once finished: written keys hold their new values, removed keys are gone, and every other
    // old key is unchanged.
    const RegistryLikeStore::Values &last = store.states.last();
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        QCOMPARE(RegistryLikeStore::value(last, it.key()), std::optional<QString>(it.value()));
    for (const QString &key : std::as_const(removed))
        QVERIFY(!RegistryLikeStore::value(last, key));
    for (auto it = old.cbegin(); it != old.cend(); ++it) {
        if (!RegistryLikeStore::value(wanted, it.key()) && !removed.contains(it.key(), Qt::CaseInsensitive))
            QCOMPARE(RegistryLikeStore::value(last, it.key()), std::optional<QString>(it.value()));
    }
}

void TestSettings::applicationNameSeparatesStores()
{
    Settings a(kApp);
    QVERIFY(a.setStart(8));
    QVERIFY(a.setFirstTime(false));
    // A store under another name sees none of the values saved above, only defaults, and lives
    // elsewhere.
    const Settings renamed(QStringLiteral("quenrith-copy"));
    QCOMPARE(renamed.start(), 1);
    QCOMPARE(renamed.firstTime(), true);
    QVERIFY(renamed.location() != a.location());
}

void TestSettings::unconvertibleGivesDefault_data()
{
    // clang-format off
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");

    QTest::newRow("letters under Start") << "Start" << "abc";
    // One past the largest 32-bit value.
    QTest::newRow("Start above 32 bits") << "Start" << "2147483648";
    QTest::newRow("Start fraction") << "Start" << "2.5";
    QTest::newRow("Start empty") << "Start" << "";
    QTest::newRow("Random a word") << "Random" << "maybe";
    QTest::newRow("Order empty") << "Order" << "";
    QTest::newRow("FirstTime a word") << "FirstTime" << "yes";
    // Past the largest 16-bit value of 32767, which counts as unconvertible for this key.
    QTest::newRow("Show above 16 bits") << "Show Hadith At Startup" << "40000";
    // Converts as a number but is outside the three settings 0, 1 and 2.
    QTest::newRow("Show outside 0..2") << "Show Hadith At Startup" << "5";
    QTest::newRow("Show negative") << "Show Hadith At Startup" << "-1";
    // clang-format on
}

void TestSettings::unconvertibleGivesDefault()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    Settings s(kApp);
    // The bad text goes into the store as it is, through the plain writer.
    QVERIFY(s.write(key, stored));

    // Only one key holds text, so the others are plain defaults; the one under test must give its
    // default as well, not zero or false.
    QCOMPARE(s.random(), true);
    QCOMPARE(s.start(), 1);
    QCOMPARE(s.order(), false);
    QCOMPARE(s.firstTime(), true);
    QCOMPARE(s.showAtStartup(), StartAtLogin::On);
    // The reader repairs nothing.
    QCOMPARE(s.read(key, QStringLiteral("<absent>")), stored);
}

void TestSettings::parseBool_data()
{
    QTest::addColumn<QString>("text");
    // Numbers count too: zero is false and any other number true, including -1 and 0.5.
    QTest::addColumn<int>("expected"); // -1: no value

    QTest::newRow("True") << "True" << 1;
    QTest::newRow("False") << "False" << 0;
    QTest::newRow("lower case") << "true" << 1;
    QTest::newRow("upper case") << "FALSE" << 0;
    QTest::newRow("spaces") << "  True " << 1;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("minus one") << "-1" << 1;
    QTest::newRow("fraction") << "0.5" << 1;
    QTest::newRow("word") << "yes" << -1;
    QTest::newRow("empty") << "" << -1;
    // Not read as a number, so no value.
    QTest::newRow("infinity") << "inf" << -1;
    QTest::newRow("trailing junk") << "1x" << -1;
}

void TestSettings::parseBool()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    // An empty optional means the text is no boolean at all.
    const auto v = quenrith::parseBool(text);
    QCOMPARE(v.has_value(), expected >= 0);
    if (v)
        QCOMPARE(int(*v), expected);
}

void TestSettings::parseInt_data()
{
    QTest::addColumn<QString>("text");
    // ok16 says whether the same text also fits 16 bits.
    QTest::addColumn<bool>("ok32");
    QTest::addColumn<int>("value32");
    QTest::addColumn<bool>("ok16");

    QTest::newRow("plain") << "42" << true << 42 << true;
    QTest::newRow("plus sign") << "+7" << true << 7 << true;
    QTest::newRow("minus sign") << "-7" << true << -7 << true;
    QTest::newRow("spaces around") << "  12  " << true << 12 << true;
    QTest::newRow("leading zeros") << "0007" << true << 7 << true;
    // Fits 32 bits but not 16.
    QTest::newRow("int32 max") << "2147483647" << true << 2147483647 << false;
    QTest::newRow("int32 min") << "-2147483648" << true << int(-2147483648LL) << false;
    QTest::newRow("past int32") << "2147483648" << false << 0 << false;
    QTest::newRow("huge") << "99999999999999999999999" << false << 0 << false;
    QTest::newRow("int16 max") << "32767" << true << 32767 << true;
    // The first value past 16 bits, still fine for 32.
    QTest::newRow("past int16") << "32768" << true << 32768 << false;
    QTest::newRow("sign only") << "-" << false << 0 << false;
    QTest::newRow("space inside") << "1 2" << false << 0 << false;
    QTest::newRow("fraction") << "1.5" << false << 0 << false;
    QTest::newRow("hex") << "0x10" << false << 0 << false;
    // A digit outside ASCII is refused.
    QTest::newRow("arabic digits") << QStringLiteral("٣") << false << 0 << false;
}

void TestSettings::parseInt()
{
    QFETCH(QString, text);
    QFETCH(bool, ok32);
    QFETCH(int, value32);
    QFETCH(bool, ok16);
    const auto v32 = parseInt32(text);
    QCOMPARE(v32.has_value(), ok32);
    if (v32)
        QCOMPARE(int(*v32), value32);
    // Only whether a 16-bit value exists is checked; its value matches the 32-bit one where both
    // fit.
    QCOMPARE(parseInt16(text).has_value(), ok16);
}

void TestSettings::unwritableStoreIsReported()
{
#ifdef Q_OS_UNIX
    Settings s(kApp);
    // Put a plain file where the settings folder must go.
    const QString folder = QFileInfo(s.location()).absolutePath();
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The save cannot make the folder, so it fails and the stored default stays.
    QVERIFY(!s.setStart(4));
    QCOMPARE(s.start(), 1);
#else
    QSKIP("POSIX only");
#endif
}

namespace {

// Gives "<missing>" when the file cannot be opened, a value no test file holds. The attribute is
// needed because every caller sits inside a platform #if and may be compiled out.
[[maybe_unused]] QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes the parent folders first. A failed QVERIFY here only returns from this helper; the test
// records the failure but runs on.
[[maybe_unused]] void putFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

void TestSettings::sectionIgnoresLetterCase_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("order");

    // A lower-case section name is still found.
    QTest::newRow("lower case") << QByteArray("[options]\nStart=9\nOrder=True\n") << 9 << true;
    QTest::newRow("upper case") << QByteArray("[OPTIONS]\nstart=4\n") << 4 << false;
    // The exact spelling wins; keys only the other one has still count.
    QTest::newRow("two spellings") << QByteArray("[Options]\nStart=2\n[oPtIoNs]\nStart=3\nOrder=True\n") << 2
                                   << true;
    // The last of repeated keys counts, also once the sections are merged.
    QTest::newRow("a key repeated in the other spelling")
        << QByteArray("[Options]\nStart=2\n[options]\nOrder=False\nOrder=True\nStart=7\n") << 2 << true;
    // A key under another section does not count for Options.
    QTest::newRow("another section too")
        << QByteArray("[General]\nStart=8\n[options]\nStart=5\n") << 5 << false;
    // clang-format on
}

void TestSettings::sectionIgnoresLetterCase()
{
#ifdef Q_OS_WIN
    QSKIP("the registry keeps its own key names");
#else
    QFETCH(QByteArray, file);
    QFETCH(int, start);
    QFETCH(bool, order);
    Settings s(kApp);
    // Replaces the whole file with the row's bytes before any read.
    putFile(s.location(), file);
    QCOMPARE(s.start(), start);
    QCOMPARE(s.order(), order);

    // A save leaves one section of that name, spelled as the program does.
    QVERIFY(s.setRandom(false));
    const QString text = QString::fromUtf8(fileBytes(s.location()));
    // The merged sections are written as one, counted in any letter case.
    QCOMPARE(text.count(QStringLiteral("[options]"), Qt::CaseInsensitive), 1);
    QVERIFY2(text.contains(QStringLiteral("[Options]\n")), qPrintable(text));
    QCOMPARE(s.start(), start);
    QCOMPARE(s.order(), order);
    QCOMPARE(s.random(), false);
    // Qt, which matches section names exactly, finds the new value under the program's spelling.
    QSettings raw(s.location(), kRawFormat);
    QCOMPARE(raw.value(QStringLiteral("Options/Random")).toString(), QStringLiteral("False"));
#endif
}

void TestSettings::hostileFile_data()
{
    QTest::addColumn<QString>("kind");
    // On the lock file the options file holds Start=6, so reads still give 6 there.
    QTest::addColumn<bool>("onLock"); // on the lock file, else on the options file

    QTest::newRow("options a named pipe") << "fifo" << false;
    QTest::newRow("options a folder") << "folder" << false;
    QTest::newRow("options of 2 GB") << "huge" << false;
    QTest::newRow("options a link to 2 GB") << "hugelink" << false;
    // One byte past the largest size Settings accepts.
    QTest::newRow("options just over 1 MB") << "over" << false;
    QTest::newRow("lock a folder") << "folder" << true;
    QTest::newRow("lock a named pipe") << "fifo" << true;
    QTest::newRow("lock a link") << "link" << true;
}

void TestSettings::hostileFile()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QFETCH(bool, onLock);
    Settings s(kApp);
    const QString options = s.location();
    // The lock file is the options file's name plus ".lock".
    const QString path = onLock ? options + QStringLiteral(".lock") : options;
    // A file outside the settings folder, used as a link target.
    const QString victim = m_env->path(QStringLiteral("victim"));
    QDir().mkpath(QFileInfo(options).absolutePath());
    // With the lock file spoiled, the options themselves are a normal file to be read.
    if (onLock)
        putFile(options, "[Options]\nStart=6\n");
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(name.constData(), 0644), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("huge") || kind == QLatin1String("hugelink")
               || kind == QLatin1String("over")) {
        // For hugelink the large file is the victim and the options path is a link to it.
        const QString file = kind == QLatin1String("hugelink") ? victim : path;
        putFile(file, "[Options]\nStart=3\n");
        QVERIFY(
            QFile(file).resize(kind == QLatin1String("over") ? Settings::kMaxFileSize + 1 : (qint64(2) << 30)));
        if (file != path)
            QVERIFY(QFile::link(file, path));
    } else {
        putFile(victim, "someone else's");
        QVERIFY(QFile::link(victim, path));
    }
    // The path's kind and size before, to show nothing was replaced or written through.
    const bool wasLink = QFileInfo(path).isSymLink();
    const bool wasDir = QFileInfo(path).isDir();
    const qint64 sizeBefore = QFileInfo(path).size();

    // The read and the failed save must end within a second: opening a named pipe for reading can
    // wait for a writer, and a large file must not be read whole.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(s.start(), onLock ? 6 : 1); // the defaults, without waiting
    // In every row the save must fail and say why.
    QVERIFY(!s.setStart(9));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(!s.lastError().isEmpty(), "no reason given");
    // A failed save leaves the read values as before.
    QCOMPARE(s.start(), onLock ? 6 : 1);

    // Left as it was.
    const QFileInfo after(path);
    // Still the same kind of thing at the same size; a link was not replaced by a file.
    QCOMPARE(after.isSymLink(), wasLink);
    QCOMPARE(after.isDir(), wasDir);
    QCOMPARE(after.size(), sizeBefore);
    // Nothing written through the lock link into its target.
    if (kind == QLatin1String("link"))
        QCOMPARE(fileBytes(victim), QByteArray("someone else's"));
    if (onLock)
        QCOMPARE(fileBytes(options), QByteArray("[Options]\nStart=6\n"));
#else
    QSKIP("POSIX file kinds");
#endif
}

void TestSettings::linkedOptionsFile_data()
{
    QTest::addColumn<QString>("kind");
    // followed: after the save the options path is still a link, and the value went into its
    // target.
    QTest::addColumn<bool>("followed");

    QTest::newRow("own link to an own private file") << "own" << true;
    QTest::newRow("relative link") << "relative" << true;
    QTest::newRow("link to an own link") << "chain" << true;
    QTest::newRow("link to nothing") << "dangling" << false;
    QTest::newRow("link to another user's file") << "foreign file" << false;
    QTest::newRow("another user's link") << "foreign link" << false;
}

void TestSettings::linkedOptionsFile()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QFETCH(bool, followed);
    const bool foreign = kind.startsWith(QLatin1String("foreign"));
    // Giving a file to another user needs root, so those rows skip otherwise.
    if (foreign && ::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    Settings s(kApp);
    const QString options = s.location();
    const QString folder = QFileInfo(options).absolutePath();
    // The user's own file kept elsewhere, readable by them alone.
    const QString dotfiles = m_env->path(QStringLiteral("dotfiles"));
    // The user's own file in a folder of its own, made private below.
    const QString target = dotfiles + QStringLiteral("/quenrith.conf");
    const QByteArray original = "; mine\n[Options]\nStart=4\n";
    QDir().mkpath(folder);
    if (kind != QLatin1String("dangling")) {
        putFile(target, original);
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    }
    QByteArray pointsTo = QFile::encodeName(target);
    if (kind == QLatin1String("relative"))
        pointsTo = QFile::encodeName(QDir(folder).relativeFilePath(target));
    if (kind == QLatin1String("chain")) {
        // Two hops: the options link points to middle, which points to the file.
        QVERIFY(QFile::link(target, dotfiles + QStringLiteral("/middle")));
        pointsTo = QFile::encodeName(dotfiles + QStringLiteral("/middle"));
    }
    const QByteArray link = QFile::encodeName(options);
    // The options path becomes the link in every row.
    QCOMPARE(::symlink(pointsTo.constData(), link.constData()), 0);
    if (kind == QLatin1String("foreign file"))
        QCOMPARE(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
    if (kind == QLatin1String("foreign link"))
        QCOMPARE(::lchown(link.constData(), 65534, 65534), 0);

    // Reads go through the link; a dangling one reads as no file and gives the default.
    QCOMPARE(s.start(), kind == QLatin1String("dangling") ? 1 : 4); // read through the link
    // The save succeeds in every row, whether it follows the link or not.
    QVERIFY2(s.setStart(5), qPrintable(s.lastError()));
    QCOMPARE(s.start(), 5);
    QCOMPARE(QFileInfo(options).isSymLink(), followed);
    if (followed) {
        // The file itself took the value, kept its other lines and stayed
        // private; nothing else is left in its folder.
        QCOMPARE(fileBytes(target), QByteArray("; mine\n[Options]\nStart=5\n"));
        // The target keeps mode 0600 after the save, so it stays readable by its owner alone.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        // No temporary or lock left beside the target; sorted by name, "middle" comes before
        // "quenrith.conf", hence prepend.
        QStringList expected{QStringLiteral("quenrith.conf")};
        if (kind == QLatin1String("chain"))
            expected.prepend(QStringLiteral("middle"));
        QCOMPARE(QDir(dotfiles).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name),
                 expected);
    } else {
        // A file of our own in the link's place; nothing written through it.
        QCOMPARE(fileBytes(target), kind == QLatin1String("dangling") ? QByteArray("<missing>") : original);
    }
#else
    QSKIP("links");
#endif
}

void TestSettings::keepsPermissionBits_data()
{
    QTest::addColumn<int>("mode");

    // The modes differ in group and other bits, so a save that reset them would fail a row.
    QTest::newRow("0600") << 0600;
    QTest::newRow("0640") << 0640;
    QTest::newRow("0604") << 0604;
}

void TestSettings::keepsPermissionBits()
{
#ifdef Q_OS_UNIX
    QFETCH(int, mode);
    Settings s(kApp);
    putFile(s.location(), "[Options]\nStart=4\n");
    const QByteArray name = QFile::encodeName(s.location());
    // Set after putFile, since that helper leaves whatever mode the file was created with.
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
    QVERIFY(s.setStart(5));
    struct stat st {};
    QCOMPARE(::stat(name.constData(), &st), 0);
    // 07777 keeps only the permission bits, dropping the file type.
    QCOMPARE(int(st.st_mode & 07777), mode);
#else
    QSKIP("permission bits");
#endif
}

void TestSettings::killedSavesLeaveNoFiles()
{
#ifdef Q_OS_LINUX
    Settings s(kApp);
    // An options file exists before the kills, so each child writes over it.
    QVERIFY(s.setStart(1));
    const QString folder = QFileInfo(s.location()).absolutePath();
    // Hidden files are listed too, so a leftover temporary name starting with a dot would show.
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // Copies that save again and again, each killed at some point in a save.
    for (int round = 0; round < 60; ++round) {
        // The child saves forever and never returns into the test; only the kill ends it.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            for (qint32 n = 0;; ++n)
                Settings(kApp).setStart(n);
        }
        // Waits from 2 ms to 8.3 ms in steps of 0.7 ms, repeating every ten rounds; round 13 waits
        // 2000 + 700 * 3 = 4100 µs, so kills fall at many points in a save.
        QThread::usleep(2000 + 700 * (round % 10));
        ::kill(child, SIGKILL);
        int status = 0;
        // Reaping each child keeps zombies from building up over 60 rounds.
        QCOMPARE(::waitpid(child, &status, 0), child);
    }
    QVERIFY(s.start() >= 0); // the file is whole
    // After one more save the folder holds the same files as before the kills.
    QVERIFY2(s.setStart(9), qPrintable(s.lastError()));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
    QCOMPARE(s.start(), 9);
#else
    QSKIP("fork and SIGKILL");
#endif
}

void TestSettings::qtWriterWaitsOnlyWhileWeSave_data()
{
    // How old the empty lock file is made, in seconds, or none at all.
    QTest::addColumn<int>("emptyLockAge"); // seconds; -1: none

    QTest::newRow("no lock file before") << -1;
    QTest::newRow("an earlier version's empty lock file") << 3600;
    QTest::newRow("an empty lock file just left") << 0;
}

void TestSettings::qtWriterWaitsOnlyWhileWeSave()
{
#ifdef Q_OS_UNIX
    QFETCH(int, emptyLockAge);
    Settings s(kApp);
    const QString lock = s.location() + QStringLiteral(".lock");
    if (emptyLockAge >= 0) {
        // An empty lock file, its time set back by the row's age.
        putFile(lock, QByteArray());
        const QDateTime when = QDateTime::currentDateTime().addSecs(-emptyLockAge);
        QFile f(lock);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // The save must succeed past the empty lock file and leave none behind.
    QVERIFY(s.setStart(5));
    QVERIFY2(!QFileInfo::exists(lock), "a lock file was left");

    // A writer using Qt's settings, as an older copy or a settings tool.
    QElapsedTimer clock;
    // A QSettings writer must not wait for a lock our save left, so its write finishes within two
    // seconds.
    clock.start();
    {
        QSettings raw(s.location(), QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("Options/Start")).toString(), QStringLiteral("5"));
        raw.setValue(QStringLiteral("Options/Order"), QStringLiteral("True"));
        raw.sync();
        QCOMPARE(raw.status(), QSettings::NoError);
    }
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    // Settings sees Qt's change and keeps the value it saved itself.
    QCOMPARE(s.order(), true);
    QCOMPARE(s.start(), 5);
#else
    QSKIP("the registry");
#endif
}

void TestSettings::qtLockIsHonoured()
{
#ifdef Q_OS_UNIX
    Settings s(kApp);
    QVERIFY(s.setStart(2));
    // Qt's settings hold this while they write the file.
    QLockFile held(s.location() + QStringLiteral(".lock"));
    // Taken at once without waiting, by a QLockFile on the name the checks below use.
    QVERIFY(held.tryLock(0));
    // While it is held, the save fails with a message saying so.
    QVERIFY(!s.setStart(3));
    QVERIFY2(s.lastError().contains(QStringLiteral("kept it locked")), qPrintable(s.lastError()));
    // Released, the next save goes through.
    held.unlock();
    QVERIFY(s.setStart(3));
    QCOMPARE(s.start(), 3);
#else
    QSKIP("the registry");
#endif
}

void TestSettings::leftTemporariesAreRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");

    // Only a name of this file with the random part the program makes is removed; the other rows
    // are kept.
    QTest::newRow("ours") << ".quenrith.conf.new-3k9x0q2" << true;
    QTest::newRow("a backup") << ".quenrith.conf.bak" << false;
    QTest::newRow("another file's") << ".other.conf.new-3k9x0q2" << false;
    QTest::newRow("not our random part") << ".quenrith.conf.new-Backup" << false;
}

void TestSettings::leftTemporariesAreRemoved()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, name);
    QFETCH(bool, removed);
    Settings s(kApp);
    QVERIFY(s.setStart(1));
    // Placed in the same folder as the options file.
    const QString left = QFileInfo(s.location()).absolutePath() + u'/' + name;
    // A cut-off options text, as a killed save might leave.
    putFile(left, "[Options]\nStart=");
    QVERIFY(s.setStart(2));
    QCOMPARE(QFile::exists(left), !removed);
    // The leftover does not change what is read.
    QCOMPARE(s.start(), 2);
#else
    QSKIP("the registry");
#endif
}

void TestSettings::heldLockIsReported()
{
#ifdef Q_OS_UNIX
    Settings s(kApp);
    QVERIFY(s.setStart(2));
    const QByteArray lock = QFile::encodeName(s.location() + QStringLiteral(".lock"));
    // A separate open of the lock file: flock locks on different opens conflict even within one
    // process, so Settings cannot take it.
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX), 0);
    QElapsedTimer clock;
    clock.start();
    // The save waits for the lock and then gives up.
    QVERIFY(!s.setStart(3));
    const qint64 waited = clock.elapsed();
    ::close(fd);
    // The wait lasted about kLockWaitMs: at most 100 ms short of it and at most 1.5 s past it.
    QVERIFY2(waited >= Settings::kLockWaitMs - 100 && waited < Settings::kLockWaitMs + 1500,
             qPrintable(QString::number(waited)));
    QVERIFY2(s.lastError().contains(QStringLiteral("lock")), qPrintable(s.lastError()));
    // A failed save leaves the earlier value.
    QCOMPARE(s.start(), 2);
    QVERIFY(s.setStart(3)); // free again
    QCOMPARE(s.start(), 3);
#else
    QSKIP("POSIX locks");
#endif
}

void TestSettings::fullDiskKeepsTheOptions()
{
#ifdef Q_OS_WIN
    QSKIP("the registry");
#else
    Settings s(kApp);
    const QString folder = QFileInfo(s.location()).absolutePath();
    QUENRITH_SMALL_TMPFS(fs, folder, 64);
    Settings::Options chosen;
    chosen.random = false;
    chosen.order = true;
    chosen.startText = QStringLiteral("7");
    chosen.showAtStartup = StartAtLogin::Off;
    // A full save and a single change both succeed first, so there is a known good file to keep.
    QVERIFY(s.saveOptions(chosen));
    QVERIFY(s.setFirstTime(false));
    // The bytes every failed save below must leave as they are.
    const QByteArray before = fileBytes(s.location());
    QVERIFY(fs.fill());

    chosen.startText = QStringLiteral("8");
    QVERIFY(!s.saveOptions(chosen));
    // The reason given carries the system's text for a full disk.
    QVERIFY2(s.lastError().contains(QStringLiteral("No space left")), qPrintable(s.lastError()));
    QVERIFY(!s.setStart(9));
    // A single-value save fails too, and neither failure touches the file or the values read from
    // it.
    QCOMPARE(fileBytes(s.location()), before);
    QCOMPARE(s.start(), 7);
    QCOMPARE(s.firstTime(), false);
    QCOMPARE(s.showAtStartup(), StartAtLogin::Off);
#endif
}

void TestSettings::relativeFoldersAreIgnored_data()
{
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<bool>("relativeHome");

    // XDG_CONFIG_HOME names that are not absolute, and one row with a relative HOME instead.
    QTest::newRow("relative XDG_CONFIG_HOME") << QByteArray("config-here") << false;
    QTest::newRow("dot XDG_CONFIG_HOME") << QByteArray(".") << false;
    QTest::newRow("relative HOME") << QByteArray() << true;
}

void TestSettings::relativeFoldersAreIgnored()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    QFETCH(QByteArray, xdg);
    QFETCH(bool, relativeHome);
    // The real HOME, from which the expected location is built.
    const QByteArray home = qgetenv("HOME");
    QStandardPaths::setTestModeEnabled(false);
    const auto testMode = qScopeGuard([] { QStandardPaths::setTestModeEnabled(true); });
    ScopedEnv vars{{"XDG_CONFIG_HOME", xdg.isEmpty() ? QByteArray() : xdg}};
    // A relative HOME is set only in its row; ScopedEnv puts the variables back at scope end.
    if (relativeHome)
        vars.set("HOME", "home-here");
    // Only the name is worked out: with a relative HOME it is under the
    // account's real home, which must not be opened from a test.
    const QString location = Settings(kApp).location();
    // Whatever the variables hold, the location is absolute.
    QVERIFY2(location.startsWith(u'/'), qPrintable(location));
    if (!relativeHome)
        QCOMPARE(location, QString::fromLocal8Bit(home) + QStringLiteral("/.config/quenrith/quenrith.conf"));
    // Neither relative name shows up anywhere in the path.
    QVERIFY(!location.contains(QStringLiteral("-here")));
#else
    QSKIP("XDG folders");
#endif
}

void TestSettings::readsAsQtDoes_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    // Each row is the raw file, a key under Options, and what QSettings returns for it.
    QTest::addColumn<QString>("expected"); // "<absent>" when Qt finds nothing

    const QString start = QStringLiteral("Start");
    const QString show = QStringLiteral("Show Hadith At Startup");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[Options]\nShow%20Hadith%20At%20Startup=0\n")
                                     << show << "0";
    QTest::newRow("byte-order mark, CR LF")
        << QByteArray("\xEF\xBB\xBF[Options]\r\nOrder=True\r\nStart=4\r\n") << start << "4";
    QTest::newRow("spaces inside brackets") << QByteArray("[ Options ]\nStart=4\n") << start << "4";
    QTest::newRow("tabs inside brackets") << QByteArray("[\tOptions\t]\nStart=4\n") << start << "4";
    QTest::newRow("comment after a value") << QByteArray("[Options]\nStart=4 ; last seen\n") << start << "4";
    QTest::newRow("comment right after a value") << QByteArray("[Options]\nStart=4;x\n") << start << "4";
    QTest::newRow("comment after a quoted value") << QByteArray("[Options]\nStart=\"4\" ; x\n") << start << "4";
    QTest::newRow("semicolon inside quotes") << QByteArray("[Options]\nStart=\"4;5\"\n") << start << "4;5";
    QTest::newRow("comment after a header") << QByteArray("[Options] ; mine\nStart=4\n") << start << "4";
    QTest::newRow("comment lines") << QByteArray("; top\n[Options]\n  ; Start=9\nStart=4\n") << start << "4";
    // A backslash at a line end joins the next line, and its leading spaces stay in the value.
    QTest::newRow("continued value")
        << QByteArray("[Options]\nStart=abc\\\n    def\nOrder=True\n") << start << "abc    def";
    QTest::newRow("key after a continued value")
        << QByteArray("[Options]\nFirstTime=abc\\\n    def\nStart=4\n") << start << "4";
    QTest::newRow("continued over CR LF")
        << QByteArray("[Options]\r\nFirstTime=abc\\\r\n  def\r\nStart=4\r\n") << start << "4";
    QTest::newRow("open quote runs over a line end")
        << QByteArray("[Options]\nStart=\"a\nb\"\nOrder=True\n") << start << "a\nb";
    QTest::newRow("key after a quote over a line end")
        << QByteArray("[Options]\nFirstTime=\"a\nStart=9\"\nStart=4\n") << start << "4";
    // Of two Options sections, the later one's value counts.
    QTest::newRow("section twice: the later wins")
        << QByteArray("[Options]\nStart=2\n[Other]\nStart=8\n[Options]\nStart=3\n") << start << "3";
    QTest::newRow("section twice: a key only in the first")
        << QByteArray("[Options]\nStart=2\n[Options]\nOrder=True\n") << start << "2";
    QTest::newRow("key twice") << QByteArray("[Options]\nStart=2\nStart=3\n") << start << "3";
    QTest::newRow("CR line ends") << QByteArray("[Options]\rStart=4\r") << start << "4";
    QTest::newRow("no line end at the end") << QByteArray("[Options]\nStart=4") << start << "4";
    QTest::newRow("spaces around key and value") << QByteArray("[Options]\n  Start  =  4  \n") << start << "4";
    QTest::newRow("quoted spaces") << QByteArray("[Options]\nStart=\"  4 \"\n") << start << "  4 ";
    QTest::newRow("escapes") << QByteArray("[Options]\nStart=a\\tb\\x41\\101\\q\\\"\n") << start << "a\tbAA\"";
    QTest::newRow("hex escape reads every digit") << QByteArray("[Options]\nStart=\\x00410\n") << start
                                                  << QStringLiteral("\u0410");
    QTest::newRow("backslash at the end keeps spaces") << QByteArray("[Options]\nStart=4  \\") << start << "4  ";
    // The commas make Qt return a list; joined with ", " its items a, b and " c" give "a, b,  c".
    QTest::newRow("list") << QByteArray("[Options]\nStart=a , b,\" c\"\n") << start << "a, b,  c";
    QTest::newRow("escaped key") << QByteArray("[Options]\nShow%20Hadith%20At%20Startup=2\n") << show << "2";
    QTest::newRow("wide escaped key") << QByteArray("[Options]\nSt%U0061rt=5\n") << start << "5";
    QTest::newRow("escaped section") << QByteArray("[Opti%6Fns]\nStart=5\n") << start << "5";
    // A doubled at sign stands for one.
    QTest::newRow("double at sign") << QByteArray("[Options]\nStart=@@4\n") << start << "@4";
    QTest::newRow("byte array") << QByteArray("[Options]\nStart=@ByteArray(7)\n") << start << "7";
    // Qt reads this as no value, so it counts as absent.
    QTest::newRow("invalid value") << QByteArray("[Options]\nStart=@Invalid()\n") << start << "<absent>";
    QTest::newRow("another section only") << QByteArray("[General]\nStart=4\n") << start << "<absent>";
    // A key before any section belongs to General, not Options.
    QTest::newRow("before any section") << QByteArray("Start=4\n[Options]\nOrder=True\n") << start << "<absent>";
    QTest::newRow("header without bracket") << QByteArray("[Options\nStart=4\n") << start << "4";
    QTest::newRow("text after the bracket") << QByteArray("[Options]junk\nStart=4\n") << start << "4";
    QTest::newRow("equals in the value") << QByteArray("[Options]\nStart=4=5\n") << start << "4=5";
    QTest::newRow("a line without equals") << QByteArray("[Options]\nStart\nStart=4\n") << start << "4";
    QTest::newRow("empty value") << QByteArray("[Options]\nStart=\n") << start << "";
    // A byte that is not UTF-8 becomes the Unicode replacement character, followed by the rest.
    QTest::newRow("not UTF-8") << QByteArray("[Options]\nStart=\xff" "4\n") << start << QStringLiteral("\uFFFD4");
    // clang-format on
}

void TestSettings::readsAsQtDoes()
{
#ifdef Q_OS_WIN
    QSKIP("the registry");
#else
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const QString absent = QStringLiteral("<absent>");
    const Settings s(kApp);
    putFile(s.location(), file);
    // QSettings reads the same bytes to give the reference value.
    const QVariant raw = QSettings(s.location(), QSettings::IniFormat).value(QStringLiteral("Options/") + key);
    // Lists are joined with ", " and an invalid value gives the absent marker, so every kind of
    // result compares as text.
    const QString qt =
        !raw.isValid() ? absent
        : raw.metaType().id() == QMetaType::QStringList || raw.metaType().id() == QMetaType::QVariantList
            ? raw.toStringList().join(QStringLiteral(", "))
            : raw.toString();
    // This checks the row against Qt itself; the next line checks Settings against Qt.
    QCOMPARE(qt, expected); // the row says what Qt reads
    QCOMPARE(s.read(key, absent), qt);
#endif
}

void TestSettings::readsWhatQtWrites_data()
{
    // clang-format off
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // Values that QSettings must quote or escape when it writes them.
    QTest::newRow("plain") << "Start" << "12";
    QTest::newRow("spaces in the key") << "Show Hadith At Startup" << "0";
    QTest::newRow("spaces around") << "Start" << "  4 ";
    QTest::newRow("comma") << "Start" << "a,b";
    QTest::newRow("semicolon") << "Start" << "4;5";
    QTest::newRow("quote and backslash") << "Start" << "a\"b\\c";
    QTest::newRow("line ends and tab") << "Start" << "a\nb\r\tc";
    QTest::newRow("control characters") << "Start" << QStringLiteral("\u0001A\u007F");
    QTest::newRow("at sign") << "Start" << "@Invalid()";
    QTest::newRow("two at signs") << "Start" << "@@x";
    QTest::newRow("not ASCII") << QStringLiteral("Gr\u00f6\u00dfe") << QStringLiteral("\u00c4rger \u4e2d\u6587");
    QTest::newRow("empty") << "Start" << "";
    // clang-format on
}

void TestSettings::readsWhatQtWrites()
{
#ifdef Q_OS_WIN
    QSKIP("the registry");
#else
    QFETCH(QString, key);
    QFETCH(QString, value);
    Settings s(kApp);
    {
        // In its own block so the destructor writes the file before Settings reads it.
        QSettings raw(s.location(), QSettings::IniFormat);
        // A General value, the same key in another section, and a key after it, so the read must
        // take the right section and carry on past the value.
        raw.setValue(QStringLiteral("General value"), QStringLiteral("g"));
        raw.setValue(QStringLiteral("Other/") + key, QStringLiteral("other"));
        raw.setValue(QStringLiteral("Options/") + key, value);
        raw.setValue(QStringLiteral("Options/After"), QStringLiteral("after"));
    }
    QCOMPARE(s.read(key, QStringLiteral("<absent>")), value);
    QCOMPARE(s.read(QStringLiteral("After"), QStringLiteral("<absent>")), QStringLiteral("after"));
    // What we write beside it, Qt reads, and the rest stays.
    QVERIFY(s.setFirstTime(false));
    QSettings raw(s.location(), QSettings::IniFormat);
    QCOMPARE(raw.value(QStringLiteral("Options/") + key).toString(), value);
    QCOMPARE(raw.value(QStringLiteral("Options/FirstTime")).toString(), QStringLiteral("False"));
    QCOMPARE(raw.value(QStringLiteral("Other/") + key).toString(), QStringLiteral("other"));
    QCOMPARE(raw.value(QStringLiteral("General value")).toString(), QStringLiteral("g"));
#endif
}

void TestSettings::saveChangesOnlyItsLine_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved"); // after Start is set to 7

    // Comments, blank lines, a continued value, a non-ASCII section and a spaced header must all
    // come through a save unchanged.
    const QByteArray everything = "; written by hand\n"
                                  "\n"
                                  "[General]\n"
                                  "Top=1\n"
                                  "\n"
                                  "[My Section]\n"
                                  "Name=two words ; a comment\n"
                                  "Path=abc\\\n"
                                  "    def\n"
                                  "After=kept\n"
                                  "\n"
                                  "[\xC3\x84rger/Sub]\n"
                                  "Key=\xC3\xA4\n"
                                  "[ Options ]\n"
                                  "; the position\n"
                                  "Order=True\n"
                                  "Start=4 ; last seen\n"
                                  "Unknown Key=x\n"
                                  "   Indented=y\n"
                                  "\n"
                                  "; the end\n";
    // The only difference after the save: Start's value, with its comment kept.
    QByteArray saved = everything;
    saved.replace("Start=4 ;", "Start=7 ;");
    QTest::newRow("every kind of line") << everything << saved;
    // The same file with CR LF ends, which the save must keep.
    QByteArray crlf = everything;
    crlf.replace("\n", "\r\n");
    QByteArray crlfSaved = saved;
    crlfSaved.replace("\n", "\r\n");
    QTest::newRow("CR LF") << crlf << crlfSaved;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[Options]\nStart=4\n")
                                     << QByteArray("\xEF\xBB\xBF[Options]\nStart=7\n");
    // A new key goes after the last key of its section, before the blank line, with the file's CR
    // LF ends.
    QTest::newRow("a new key in its section")
        << QByteArray("[Options]\r\nOrder=True\r\n\r\n; next\r\n[Other]\r\nX=1\r\n")
        << QByteArray("[Options]\r\nOrder=True\r\nStart=7\r\n\r\n; next\r\n[Other]\r\nX=1\r\n");
    // The last line gets its line end, then a blank line and the new section.
    QTest::newRow("a new section after the last line") << QByteArray("[Other]\nX=1")
                                                        << QByteArray("[Other]\nX=1\n\n[Options]\nStart=7\n");
    // The earlier line of a repeated key is read by no one: it goes.
    QTest::newRow("section twice")
        << QByteArray("[Options]\nStart=2\nOrder=True\n[Other]\nX=1\n[Options]\nStart=3\n")
        << QByteArray("[Options]\nOrder=True\n[Other]\nX=1\n[Options]\nStart=7\n");
    // clang-format on
}

void TestSettings::saveChangesOnlyItsLine()
{
#ifdef Q_OS_WIN
    QSKIP("the registry");
#else
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);
    Settings s(kApp);
    putFile(s.location(), file);
    int copies = 0;
    // Reads every key as Qt sees it, from a fresh copy of the current file.
    auto qtValues = [&] {
        // A copy under a new name: Qt keeps what it read of a file whose size
        // and time did not change, as a save within a millisecond may leave.
        const QString copy = m_env->path(QStringLiteral("copy%1.conf").arg(++copies));
        putFile(copy, fileBytes(s.location()));
        QSettings raw(copy, QSettings::IniFormat);
        QMap<QString, QVariant> values;
        const QStringList keys = raw.allKeys();
        for (const QString &key : keys)
            values.insert(key, raw.value(key));
        return values;
    };
    // Qt's view before the save, to compare with after.
    QMap<QString, QVariant> before = qtValues();

    QVERIFY(s.setStart(7));
    // Byte for byte what the row expects.
    QCOMPARE(fileBytes(s.location()), saved);
    // Qt reads every other value as before.
    QMap<QString, QVariant> after = qtValues();
    // Start is taken out of both sides, so every other key must read exactly as before.
    QCOMPARE(after.take(QStringLiteral("Options/Start")).toString(), QStringLiteral("7"));
    before.remove(QStringLiteral("Options/Start"));
    QCOMPARE(after, before);
#endif
}

// Makes a QCoreApplication and runs every test slot, without a GUI.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
