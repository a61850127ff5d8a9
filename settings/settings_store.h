#pragma once
// Where the settings live, seen whole by the typed settings: one read gives
// every value asked for, one write puts a set of values in place. The
// options file (Linux) and the registry (Windows) are the program's own
// stores; a test may put one of its own in place of both.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace quenrith {

// The section (the options file) or subkey (the registry) of the values.
inline constexpr char kOptionsSection[] = "Options";

// What one read of the store gave.
struct StoredValues {
    // The stored text of each key asked for that is there, under the
    // spelling it was asked by.
    QHash<QString, QString> values;
    // Empty when the store could be read or is absent; else, in words for
    // the user, which file cannot be used and why.
    QString problem;
};

class SettingsStore
{
public:
    virtual ~SettingsStore() = default;
    // The values of `keys` in the options' section, each key found without
    // regard to letter case, all from one read.
    virtual StoredValues read(const QStringList &keys) = 0;
    // Writes `values`, then removes every spelling of each key in
    // `removed`. Empty when done, else why not.
    virtual QString write(const QList<std::pair<QString, QString>> &values, const QStringList &removed) = 0;
};

// The store every Settings object uses in place of the platform's, until
// set back to nullptr. The caller keeps ownership.
void setSettingsStoreForTesting(SettingsStore *store);

} // namespace quenrith
