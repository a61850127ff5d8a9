#pragma once
// Stands in for the platform's start-at-login launcher in tests: it records
// what it was asked to do and starts nothing.

#include "startup/registry_launcher.h"

#include <QList>
#include <QStringList>

struct RecordingLauncher : quenrith::StartupLauncher {
    QStringList files;
    QList<quenrith::RegistrationMode> modes;
    bool fail = false;
    bool needsFile = true; // as the registry editor; an autostart entry does not
    QString program;       // the running program, as the launcher knows it; empty: not known

    bool needsRegistrationFile() const override { return needsFile; }
    QString runningProgram() const override { return program; }

    quenrith::StartupResult launch(const QString &regFile, quenrith::RegistrationMode mode) override
    {
        files << regFile;
        modes << mode;
        return fail ? quenrith::StartupResult::failure(QStringLiteral("cannot start")) : quenrith::StartupResult{};
    }
};
