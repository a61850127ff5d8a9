// The registry editor launcher: the editor runs without holding the caller,
// and when it has ended, or could not start, the machine-wide value is read
// back and the current user's Run key used when the import did not take.
// Keys of the test's own stand in for the two Run keys.

#include "startup/register_startup.h"
#include "startup/registry_launcher.h"
#include "tests/common/isolated_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QtTest/QTest>

#include <memory>
#include <optional>

using namespace quenrith;

namespace {

const QString kTestRoot = QStringLiteral("HKEY_CURRENT_USER\\Software\\quenrith-launcher-test");

RegistryRunKeys testKeys()
{
    return {kTestRoot + QStringLiteral("\\MachineRun"), kTestRoot + QStringLiteral("\\UserRun")};
}

// The value under `key`; "<none>" when there is none.
QString value(const QString &key)
{
    return QSettings(key, QSettings::NativeFormat)
        .value(QStringLiteral("Quenrith"), QStringLiteral("<none>"))
        .toString();
}

void setValue(const QString &key, const QString &text)
{
    QSettings store(key, QSettings::NativeFormat);
    store.setValue(QStringLiteral("Quenrith"), text);
    store.sync();
}

// Writes the registration file for C:\Apps\Q into the working folder, as
// the program does before it starts the editor, and gives its path.
QString writeRegistrationFile(RegistrationMode mode)
{
    QFile file(QStringLiteral("Regtemp.reg"));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(registrationFileContent(mode, QStringLiteral("C:\\Apps\\Q")).value_or(QByteArray()));
    return QDir::toNativeSeparators(QDir::current().absoluteFilePath(file.fileName()));
}

// Runs the launcher and waits for the outcome.
struct Run {
    StartupResult started;
    std::optional<StartupResult> outcome;
    qint64 returnedAfterMs = 0;
};

Run runLauncher(const QString &editor, RegistrationMode mode)
{
    Run run;
    RegistryEditorLauncher launcher(editor, testKeys());
    launcher.setOutcomeReceiver([&run](RegistrationMode, const StartupResult &result) { run.outcome = result; });
    QElapsedTimer took;
    took.start();
    run.started = launcher.launch(writeRegistrationFile(mode), mode);
    run.returnedAfterMs = took.elapsed();
    (void)QTest::qWaitFor([&run] { return run.outcome.has_value(); }, 30000); // the caller checks
    return run;
}

} // namespace

class TestRegistryLauncher : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<IsolatedEnv>();
        QSettings(kTestRoot, QSettings::NativeFormat).remove(QString());
    }
    void cleanup()
    {
        QSettings(kTestRoot, QSettings::NativeFormat).remove(QString());
        m_env.reset();
    }

    void afterTheEditor_data();
    void afterTheEditor();
    void editorThatCannotStart();
    void slowEditorDoesNotHoldTheCaller();

private:
    std::unique_ptr<IsolatedEnv> m_env;
};

void TestRegistryLauncher::afterTheEditor_data()
{
    // clang-format off
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("machineBefore"); // "<none>": no value
    QTest::addColumn<QString>("userBefore");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("userAfter");

    const QString exe = QStringLiteral("C:\\Apps\\Q\\quenrith.exe");
    // The fake editor changes nothing, so "machineBefore" is also what a
    // real import would have left there.
    QTest::newRow("import took: the user's key is left alone")
        << 1 << exe << QStringLiteral("<none>") << true << QStringLiteral("<none>");
    QTest::newRow("import failed: the user's key gets the value")
        << 1 << QStringLiteral("<none>") << QStringLiteral("<none>") << true << exe;
    QTest::newRow("import failed over another folder's value")
        << 1 << QStringLiteral("D:\\Old\\quenrith.exe") << QStringLiteral("<none>") << true << exe;
    QTest::newRow("blank: both blank afterwards")
        << 0 << QString() << exe << true << QString();
    QTest::newRow("blank: nothing there at all")
        << 0 << QStringLiteral("<none>") << QStringLiteral("<none>") << true << QStringLiteral("<none>");
    QTest::newRow("blank failed for every user: said, the user's blanked")
        << 0 << exe << exe << false << QString();
    QTest::newRow("another mode: nothing read or written")
        << 2 << QStringLiteral("<none>") << exe << true << exe;
    // clang-format on
}

void TestRegistryLauncher::afterTheEditor()
{
    QFETCH(int, mode);
    QFETCH(QString, machineBefore);
    QFETCH(QString, userBefore);
    QFETCH(bool, ok);
    QFETCH(QString, userAfter);

    const RegistryRunKeys keys = testKeys();
    if (machineBefore != QStringLiteral("<none>"))
        setValue(keys.machineRun, machineBefore);
    if (userBefore != QStringLiteral("<none>"))
        setValue(keys.userRun, userBefore);

    const Run run = runLauncher(QStringLiteral(QUENRITH_FAKE_EDITOR), RegistrationMode(mode));
    QVERIFY2(run.started.ok, qPrintable(run.started.error));
    QVERIFY(run.outcome);
    QCOMPARE(run.outcome->ok, ok);
    if (!ok)
        QVERIFY2(run.outcome->error.contains(QStringLiteral("administrator")), qPrintable(run.outcome->error));
    QCOMPARE(value(keys.userRun), userAfter);
    QCOMPARE(value(keys.machineRun), machineBefore);
}

void TestRegistryLauncher::editorThatCannotStart()
{
    // Where the editor cannot start (it asks for rights the user lacks), the
    // user's own key still serves.
    const Run run = runLauncher(QStringLiteral("C:\\no such folder\\regedit.exe"), RegistrationMode::Register);
    QVERIFY(run.started.ok);
    QVERIFY(run.outcome);
    QVERIFY2(run.outcome->ok, qPrintable(run.outcome->error));
    QCOMPARE(value(testKeys().userRun), QStringLiteral("C:\\Apps\\Q\\quenrith.exe"));
}

void TestRegistryLauncher::slowEditorDoesNotHoldTheCaller()
{
    qputenv("FAKE_EDITOR_SECONDS", "3");
    const Run run = runLauncher(QStringLiteral(QUENRITH_FAKE_EDITOR), RegistrationMode::Register);
    qunsetenv("FAKE_EDITOR_SECONDS");
    QVERIFY2(run.returnedAfterMs < 1000, qPrintable(QString::number(run.returnedAfterMs)));
    QVERIFY(run.outcome);
    QVERIFY2(run.outcome->ok, qPrintable(run.outcome->error));
    QCOMPARE(value(testKeys().userRun), QStringLiteral("C:\\Apps\\Q\\quenrith.exe"));
}

QTEST_GUILESS_MAIN(TestRegistryLauncher)
#include "tst_registry_launcher.moc"
