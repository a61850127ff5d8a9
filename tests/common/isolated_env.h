#pragma once
// Keeps a test away from the real user's files: HOME, XDG_CONFIG_HOME and
// the working directory all point into one temporary folder for the life of
// the object, and Qt's standard paths are in test mode. On Windows, where
// the options live in the registry under the test program's own name, that
// key is emptied before and after.

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QtTest/QTest>

class IsolatedEnv
{
public:
    IsolatedEnv()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(m_dir.isValid(), "no temporary folder");
        m_oldCwd = QDir::currentPath();
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toLocal8Bit());
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        QDir(m_dir.path()).mkpath(QStringLiteral("work"));
        QDir::setCurrent(workDir());
        clearRegistry();
    }
    ~IsolatedEnv()
    {
        clearRegistry();
        QDir::setCurrent(m_oldCwd);
    }

    QString root() const { return m_dir.path(); }
    QString workDir() const { return m_dir.path() + QStringLiteral("/work"); }
    QString path(const QString &name) const { return m_dir.path() + u'/' + name; }

private:
    static void clearRegistry()
    {
#ifdef Q_OS_WIN
        // Where the options go in Qt's test mode: never the user's own.
        QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\QtProject\\qttest"), QSettings::NativeFormat)
            .remove(QString());
#endif
    }

    QTemporaryDir m_dir;
    QString m_oldCwd;
};
