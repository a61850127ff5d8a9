#pragma once
// The registry key that is the settings' store on Windows: its subkey
// "Options" holds each value on its own, found in any letter case. A save
// writes each value over its old one (see updateKeyStore), so a save cut
// short leaves each old or new, never gone.

#include "settings/settings_store.h"

namespace quenrith {

class RegistryStore : public SettingsStore
{
public:
    // The key at `location`, a native registry path as QSettings takes it.
    explicit RegistryStore(QString location) : m_location(std::move(location)) {}

    StoredValues read(const QStringList &keys) override;
    QString write(const QList<std::pair<QString, QString>> &values, const QStringList &removed) override;

private:
    QString m_location;
};

} // namespace quenrith
