#include "settings/key_store.h"

namespace quenrith {

namespace {

void removeEverySpelling(KeyStore &store, const QString &key)
{
    const QStringList stored = store.keys();
    for (const QString &k : stored) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            store.remove(k);
    }
}

} // namespace

void updateKeyStore(KeyStore &store, const QList<std::pair<QString, QString>> &values, const QStringList &removed)
{
    // The new values first, each written over the old one under whatever
    // spelling it has, so a save cut short leaves every key its old value or
    // its new one. Renaming a value to the written spelling would leave a
    // moment without it; every spelling finds it.
    for (const auto &[key, text] : values)
        store.set(key, text);
    store.flush();
    if (removed.isEmpty())
        return;
    for (const QString &key : removed)
        removeEverySpelling(store, key);
    store.flush();
}

} // namespace quenrith
