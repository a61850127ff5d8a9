// The per-user settings: defaults, conversions, letter case of keys, and
// separation by application name.

#include "conversions.h"
#include "isolated_env.h"
#include "settings.h"

#include <QFile>
#include <QSettings>
#include <QtTest/QTest>

#include <memory>

using namespace quenrith;

namespace {
const QString kApp = QStringLiteral("quenrith");
}

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_env = std::make_unique<IsolatedEnv>(); }
    void cleanup() { m_env.reset(); }

    void freshUserDefaults();
    void storedInIsolatedConfig();
    void roundTrip();
    void keysIgnoreLetterCase();
    void writeReplacesOtherSpellings();
    void applicationNameSeparatesStores();
    void unconvertibleGivesDefault_data();
    void unconvertibleGivesDefault();
    void parseBool_data();
    void parseBool();
    void parseInt_data();
    void parseInt();
    void unwritableStoreIsReported();

private:
    std::unique_ptr<IsolatedEnv> m_env;
};

void TestSettings::freshUserDefaults()
{
    const Settings s(kApp);
    QCOMPARE(s.random(), true);
    QCOMPARE(s.order(), false);
    QCOMPARE(s.start(), 1);
    QCOMPARE(s.startText(), QStringLiteral("1"));
    QCOMPARE(s.firstTime(), true);
    QCOMPARE(s.showAtStartup(), qint16(1));
    // Reading writes nothing.
    QVERIFY(!QFile::exists(s.location()));
}

void TestSettings::storedInIsolatedConfig()
{
    Settings s(kApp);
    QVERIFY(s.setStart(3));
    QVERIFY2(s.location().startsWith(m_env->root()), qPrintable(s.location()));
    QVERIFY(QFile::exists(s.location()));
}

void TestSettings::roundTrip()
{
    Settings s(kApp);
    QVERIFY(s.setRandom(false));
    QVERIFY(s.setOrder(true));
    QVERIFY(s.setStart(-12));
    QVERIFY(s.setFirstTime(false));
    QVERIFY(s.setShowAtStartup(0));

    const Settings again(kApp); // a fresh reader sees what was written
    QCOMPARE(again.random(), false);
    QCOMPARE(again.order(), true);
    QCOMPARE(again.start(), -12);
    QCOMPARE(again.firstTime(), false);
    QCOMPARE(again.showAtStartup(), qint16(0));
    // Booleans and numbers are stored as the texts the program writes.
    QCOMPARE(again.read(QStringLiteral("Random"), {}), QStringLiteral("False"));
    QCOMPARE(again.read(QStringLiteral("Order"), {}), QStringLiteral("True"));
    QCOMPARE(again.read(QStringLiteral("Start"), {}), QStringLiteral("-12"));
    QCOMPARE(again.read(QStringLiteral("Show Hadith At Startup"), {}), QStringLiteral("0"));

    QVERIFY(s.setStartText(QStringLiteral("7")));
    QCOMPARE(again.read(QStringLiteral("start"), QStringLiteral("1")), QStringLiteral("7"));
    QCOMPARE(again.start(), 7);
}

void TestSettings::keysIgnoreLetterCase()
{
    Settings s(kApp);
    {
        QSettings raw(s.location(), QSettings::IniFormat);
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
        QSettings raw(s.location(), QSettings::IniFormat);
        raw.setValue(QStringLiteral("Options/start"), QStringLiteral("2"));
        raw.setValue(QStringLiteral("Options/START"), QStringLiteral("3"));
    }
    QVERIFY(s.setStart(5));
    QSettings raw(s.location(), QSettings::IniFormat);
    raw.beginGroup(QStringLiteral("Options"));
    QCOMPARE(raw.childKeys(), QStringList{QStringLiteral("Start")});
    QCOMPARE(s.start(), 5);
}

void TestSettings::applicationNameSeparatesStores()
{
    Settings a(kApp);
    QVERIFY(a.setStart(8));
    QVERIFY(a.setFirstTime(false));
    const Settings renamed(QStringLiteral("quenrith-copy"));
    QCOMPARE(renamed.start(), 1);
    QCOMPARE(renamed.firstTime(), true);
    QVERIFY(renamed.location() != a.location());
}

void TestSettings::unconvertibleGivesDefault_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");

    QTest::newRow("letters under Start") << "Start" << "abc";
    QTest::newRow("Start above 32 bits") << "Start" << "2147483648";
    QTest::newRow("Start fraction") << "Start" << "2.5";
    QTest::newRow("Start empty") << "Start" << "";
    QTest::newRow("Random a word") << "Random" << "maybe";
    QTest::newRow("Order empty") << "Order" << "";
    QTest::newRow("FirstTime a word") << "FirstTime" << "yes";
    QTest::newRow("Show above 16 bits") << "Show Hadith At Startup" << "40000";
    QTest::newRow("Show outside 0..2") << "Show Hadith At Startup" << "5";
    QTest::newRow("Show negative") << "Show Hadith At Startup" << "-1";
}

void TestSettings::unconvertibleGivesDefault()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    Settings s(kApp);
    QVERIFY(s.write(key, stored));

    QCOMPARE(s.random(), true);
    QCOMPARE(s.start(), 1);
    QCOMPARE(s.order(), false);
    QCOMPARE(s.firstTime(), true);
    QCOMPARE(s.showAtStartup(), qint16(1));
    // The reader repairs nothing.
    QCOMPARE(s.read(key, QStringLiteral("<absent>")), stored);
}

void TestSettings::parseBool_data()
{
    QTest::addColumn<QString>("text");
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
    QTest::newRow("infinity") << "inf" << -1;
    QTest::newRow("trailing junk") << "1x" << -1;
}

void TestSettings::parseBool()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    const auto v = quenrith::parseBool(text);
    QCOMPARE(v.has_value(), expected >= 0);
    if (v)
        QCOMPARE(int(*v), expected);
}

void TestSettings::parseInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok32");
    QTest::addColumn<int>("value32");
    QTest::addColumn<bool>("ok16");

    QTest::newRow("plain") << "42" << true << 42 << true;
    QTest::newRow("plus sign") << "+7" << true << 7 << true;
    QTest::newRow("minus sign") << "-7" << true << -7 << true;
    QTest::newRow("spaces around") << "  12  " << true << 12 << true;
    QTest::newRow("leading zeros") << "0007" << true << 7 << true;
    QTest::newRow("int32 max") << "2147483647" << true << 2147483647 << false;
    QTest::newRow("int32 min") << "-2147483648" << true << int(-2147483648LL) << false;
    QTest::newRow("past int32") << "2147483648" << false << 0 << false;
    QTest::newRow("huge") << "99999999999999999999999" << false << 0 << false;
    QTest::newRow("int16 max") << "32767" << true << 32767 << true;
    QTest::newRow("past int16") << "32768" << true << 32768 << false;
    QTest::newRow("sign only") << "-" << false << 0 << false;
    QTest::newRow("space inside") << "1 2" << false << 0 << false;
    QTest::newRow("fraction") << "1.5" << false << 0 << false;
    QTest::newRow("hex") << "0x10" << false << 0 << false;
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
    QVERIFY(!s.setStart(4));
    QCOMPARE(s.start(), 1);
#else
    QSKIP("POSIX only");
#endif
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
