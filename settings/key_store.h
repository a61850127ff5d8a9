#pragma once
// The order of a save in a store that keeps each value on its own and finds
// names without regard to letter case, as the Windows registry does. The
// settings write through it on Windows; tests drive it with a store of
// their own on every system.

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace quenrith {

class KeyStore
{
public:
    virtual ~KeyStore() = default;
    // The names as stored.
    virtual QStringList keys() const = 0;
    // A name is found in any letter case; writing over a value may keep the
    // spelling it was first stored under.
    virtual void set(const QString &key, const QString &text) = 0;
    virtual void remove(const QString &key) = 0;
    virtual void flush() = 0;
};

// Writes `values`, then removes every spelling of each key in `removed`.
void updateKeyStore(KeyStore &store, const QList<std::pair<QString, QString>> &values, const QStringList &removed);

} // namespace quenrith
