// Killing the program while it saves never leaves a half-written or mixed
// set of options, and two copies saving at once leave a valid one.

#include "settings/settings.h"
#include "tests/common/isolated_env.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QThread>
#include <QtTest/QTest>

#include <memory>

using namespace quenrith;

namespace {

// The counter the stored set was made from, or -1 when the set is not one
// complete set written by the hammer.
qint64 storedRound(const QString &location)
{
    QSettings raw(location, QSettings::IniFormat);
    if (raw.status() != QSettings::NoError)
        return -1;
    raw.beginGroup(QStringLiteral("Options"));
    bool ok = false;
    const qint64 n = raw.value(QStringLiteral("Start")).toString().toLongLong(&ok);
    if (!ok)
        return -1;
    const bool random = n % 2 == 0;
    const bool complete = raw.value(QStringLiteral("Show Hadith At Startup")).toString() == QString::number(n % 3)
                          && raw.value(QStringLiteral("Random")).toString() == (random ? "True" : "False")
                          && raw.value(QStringLiteral("Order")).toString() == (random ? "False" : "True")
                          && raw.childKeys().size() == 4;
    return complete ? n : -1;
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_env = std::make_unique<IsolatedEnv>(); }
    void cleanup() { m_env.reset(); }

    void killedWhileSaving();
    void twoCopiesSavingAtOnce();

private:
    std::unique_ptr<IsolatedEnv> m_env;
};

void TestCrashSafety::killedWhileSaving()
{
    const QString location = Settings(QStringLiteral("quenrith")).location();
    QRandomGenerator rng(1213);
    // A first complete set, so every kill below lands on an existing file
    // however slow the machine is.
    QProcess first;
    first.start(QStringLiteral(SETTINGS_HAMMER), {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("5")});
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 0);
    qint64 last = storedRound(location);
    QCOMPARE(last, 5);
    int killedMidway = 0;
    for (int round = 0; round < 300; ++round) {
        QProcess hammer;
        // Every run continues the count, so each set differs from the last.
        hammer.start(QStringLiteral(SETTINGS_HAMMER), {QString::number(last + 1), QStringLiteral("1")});
        QVERIFY(hammer.waitForStarted());
        QVERIFY(hammer.waitForReadyRead(5000));
        QThread::usleep(rng.bounded(500, 15000)); // one save takes about a millisecond
        hammer.kill();
        QVERIFY(hammer.waitForFinished(5000));
        if (hammer.exitStatus() == QProcess::CrashExit)
            ++killedMidway;

        const qint64 n = storedRound(location);
        QVERIFY2(n >= 0, qPrintable(QStringLiteral("round %1: the options are not one complete set").arg(round)));
        QVERIFY2(n >= last,
                 qPrintable(QStringLiteral("round %1: went back from %2 to %3").arg(round).arg(last).arg(n)));
        last = n;
    }
    QVERIFY(killedMidway > 250);
}

void TestCrashSafety::twoCopiesSavingAtOnce()
{
    const QString location = Settings(QStringLiteral("quenrith")).location();
    QProcess even, odd;
    even.start(QStringLiteral(SETTINGS_HAMMER), {QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("300")});
    odd.start(QStringLiteral(SETTINGS_HAMMER), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("300")});
    QVERIFY(even.waitForFinished(60000));
    QVERIFY(odd.waitForFinished(60000));
    QVERIFY2(even.exitCode() == 0, even.readAllStandardError().constData());
    QVERIFY2(odd.exitCode() == 0, odd.readAllStandardError().constData());
    const qint64 n = storedRound(location);
    QVERIFY2(n >= 0, "the options are not one complete set");
    // The last save of one of the two.
    QVERIFY2(n == 600 || n == 599, qPrintable(QString::number(n)));
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crash_safety.moc"
