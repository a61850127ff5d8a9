#pragma once
// Keeps a test away from the real user's files: HOME, XDG_CONFIG_HOME and
// the working directory all point into one temporary folder for the life of
// the object, all put back when it goes, and Qt's standard paths are in
// test mode (left on: a path looked up after the test is still not the
// user's own). On Windows, where the options live in the registry under
// the test program's own name, that key is emptied before and after.
// Without a temporary folder the test program stops: it must not go on in
// the real home.

#include "tests/common/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

class IsolatedEnv
{
public:
    IsolatedEnv() : m_oldCwd(QDir::currentPath())
    {
        if (!m_dir.isValid())
            qFatal("IsolatedEnv: no temporary folder: %s", qPrintable(m_dir.errorString()));
        QStandardPaths::setTestModeEnabled(true);
        m_vars.set("HOME", QFile::encodeName(m_dir.path()));
        m_vars.set("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
        if (!QDir(m_dir.path()).mkpath(QStringLiteral("config"))
            || !QDir(m_dir.path()).mkpath(QStringLiteral("work")) || !QDir::setCurrent(workDir()))
            qFatal("IsolatedEnv: could not prepare %s", qPrintable(m_dir.path()));
        clearRegistry();
    }
    ~IsolatedEnv()
    {
        clearRegistry();
        QDir::setCurrent(m_oldCwd);
    }
    IsolatedEnv(const IsolatedEnv &) = delete;
    IsolatedEnv &operator=(const IsolatedEnv &) = delete;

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
    // Declared after the folder, so the variables are put back before it goes.
    ScopedEnv m_vars;
};
