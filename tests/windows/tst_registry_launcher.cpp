// The registry editor launcher: the editor is waited for, the machine-wide
// value read back, and the current user's Run key used when the import did
// not take. Keys of the test's own stand in for the two Run keys.

#include "isolated_env.h"
#include "launcher.h"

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

private:
    std::unique_ptr<IsolatedEnv> m_env;
};

void TestRegistryLauncher::afterTheEditor_data()
{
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

    RegistryEditorLauncher launcher(QStringLiteral(QUENRITH_FAKE_EDITOR), keys);
    const StartupResult result = launcher.launch(QStringLiteral("C:\\Apps\\Q\\Regtemp.reg"), mode);
    QCOMPARE(result.ok, ok);
    if (!ok)
        QVERIFY2(result.error.contains(QStringLiteral("administrator")), qPrintable(result.error));
    QCOMPARE(value(keys.userRun), userAfter);
    QCOMPARE(value(keys.machineRun), machineBefore);
}

void TestRegistryLauncher::editorThatCannotStart()
{
    RegistryEditorLauncher launcher(QStringLiteral("C:\\no such folder\\regedit.exe"), testKeys());
    const StartupResult result = launcher.launch(QStringLiteral("C:\\Apps\\Q\\Regtemp.reg"), 1);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(QStringLiteral("could not be started")), qPrintable(result.error));
    QCOMPARE(value(testKeys().userRun), QStringLiteral("<none>"));
}

QTEST_GUILESS_MAIN(TestRegistryLauncher)
#include "tst_registry_launcher.moc"
