#pragma once
// The options file, the settings' store on Linux: an INI file (see
// IniDocument) whose section "Options" holds the values.
//
// It is read only when it is a regular file of at most
// Settings::kMaxFileSize bytes; anything else gives no values, is left
// alone and is said once on the error output. Every save rewrites the file
// whole beside it and then puts it in place, under a SaveLock on
// "<file>.lock" that is waited for at most Settings::kLockWaitMs.

#include "settings/settings_store.h"

namespace quenrith {

class OptionsFileStore : public SettingsStore
{
public:
    // The file at `path`; an empty path is a home folder nobody knows.
    explicit OptionsFileStore(QString path) : m_path(std::move(path)) {}

    StoredValues read(const QStringList &keys) override;
    QString write(const QList<std::pair<QString, QString>> &values, const QStringList &removed) override;

private:
    QString m_path;
};

} // namespace quenrith
