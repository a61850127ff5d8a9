// Registering to start at login on a worker thread: the caller goes on at
// once, the result is told once on the main thread, and nothing is lost when
// the owner goes or the program ends first.

#include "startup/registration_aside.h"
#include "tests/common/isolated_env.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest/QTest>

#include <atomic>
#include <memory>
#include <optional>

using namespace quenrith;

namespace {

// Acts only once let go, so a test sees whether the caller waited.
struct HeldLauncher : StartupLauncher {
    bool anyThread = true;
    bool fail = false;
    QSemaphore go;
    std::atomic<int> launches = 0;
    std::atomic<QThread *> thread = nullptr;

    bool needsRegistrationFile() const override { return false; }
    bool actsOnAnyThread() const override { return anyThread; }
    StartupResult launch(const QString &, RegistrationMode) override
    {
        thread = QThread::currentThread();
        go.acquire();
        ++launches;
        return fail ? StartupResult::failure(QStringLiteral("cannot start")) : StartupResult{};
    }
};

} // namespace

class TestRegistrationAside : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<IsolatedEnv>();
        m_launcher = std::make_unique<HeldLauncher>();
        setStartupLauncher(m_launcher.get());
        m_told.clear();
        m_toldOn.clear();
    }
    void cleanup()
    {
        setStartupLauncher(nullptr);
        m_launcher.reset();
        m_env.reset();
    }

    void resultToldOnTheMainThread_data();
    void resultToldOnTheMainThread();
    void ownerGoneWaitsForTheWork();
    void endOfProgramWaits();
    void mainThreadLauncherActsAtOnce();

private:
    PendingRegistration::Finished recorder()
    {
        return [this](const StartupResult &result) {
            m_told << (result.ok ? QStringLiteral("ok") : result.error);
            m_toldOn << QThread::currentThread();
        };
    }

    std::unique_ptr<IsolatedEnv> m_env;
    std::unique_ptr<HeldLauncher> m_launcher;
    QStringList m_told;
    QList<QThread *> m_toldOn;
};

void TestRegistrationAside::resultToldOnTheMainThread_data()
{
    QTest::addColumn<bool>("fail");
    QTest::addColumn<QString>("told");
    QTest::newRow("registered") << false << "ok";
    QTest::newRow("failed") << true << "cannot start";
}

void TestRegistrationAside::resultToldOnTheMainThread()
{
    QFETCH(bool, fail);
    QFETCH(QString, told);
    m_launcher->fail = fail;
    PendingRegistration registration;
    registration.start(RegistrationMode::Register, QStringLiteral("/start"), recorder());
    // Back before the launcher has acted: it waits to be let go.
    QVERIFY(m_told.isEmpty());
    m_launcher->go.release();
    QTRY_COMPARE(m_told, QStringList{told});
    QCOMPARE(m_launcher->launches.load(), 1);
    QVERIFY(m_launcher->thread.load() != QThread::currentThread());
    QCOMPARE(m_toldOn, QList<QThread *>{QThread::currentThread()});
    // Told once, whatever asks again.
    registration.finish();
    QCoreApplication::processEvents();
    QCOMPARE(m_told.size(), 1);
}

void TestRegistrationAside::ownerGoneWaitsForTheWork()
{
    {
        PendingRegistration registration;
        registration.start(RegistrationMode::Register, QStringLiteral("/start"), recorder());
        m_launcher->go.release();
    }
    QCOMPARE(m_launcher->launches.load(), 1);
    QCOMPARE(m_told, QStringList{QStringLiteral("ok")});
    QCoreApplication::processEvents(); // the worker's "done" went with its owner
    QCOMPARE(m_told.size(), 1);
}

void TestRegistrationAside::endOfProgramWaits()
{
    PendingRegistration registration;
    registration.start(RegistrationMode::Register, QStringLiteral("/start"), recorder());
    m_launcher->go.release();
    PendingRegistration::finishAll(); // as the application object goes
    QCOMPARE(m_launcher->launches.load(), 1);
    QCOMPARE(m_told, QStringList{QStringLiteral("ok")});
}

void TestRegistrationAside::mainThreadLauncherActsAtOnce()
{
    m_launcher->anyThread = false; // the registry editor's, started as a process of ours
    m_launcher->go.release();
    PendingRegistration registration;
    registration.start(RegistrationMode::Register, QStringLiteral("/start"), recorder());
    QCOMPARE(m_told, QStringList{QStringLiteral("ok")});
    QCOMPARE(m_launcher->thread.load(), QThread::currentThread());
}

QTEST_GUILESS_MAIN(TestRegistrationAside)
#include "tst_registration_aside.moc"
