#include "settings/registry_store.h"

#include "settings/key_store.h"

#include <QSettings>
#include <QVariant>

#include <memory>

namespace quenrith {

namespace {

std::unique_ptr<QSettings> openSection(const QString &location)
{
    auto store = std::make_unique<QSettings>(location, QSettings::NativeFormat);
    store->beginGroup(QLatin1StringView(kOptionsSection));
    return store;
}

// The stored spelling of `key`, or an empty string when it is absent. An
// exact match wins over other spellings.
QString storedKey(const QSettings &store, const QString &key)
{
    if (store.contains(key))
        return key;
    const QStringList keys = store.childKeys();
    for (const QString &k : keys) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return k;
    }
    return {};
}

// The section's key, as the ordered save sees it.
class SectionKeys : public KeyStore
{
public:
    explicit SectionKeys(QSettings &store) : m_store(store) {}
    QStringList keys() const override { return m_store.childKeys(); }
    void set(const QString &key, const QString &text) override { m_store.setValue(key, text); }
    void remove(const QString &key) override { m_store.remove(key); }
    void flush() override { m_store.sync(); }

private:
    QSettings &m_store;
};

} // namespace

StoredValues RegistryStore::read(const QStringList &keys)
{
    StoredValues stored;
    const auto store = openSection(m_location);
    for (const QString &key : keys) {
        const QString k = storedKey(*store, key);
        if (k.isEmpty())
            continue;
        const QVariant value = store->value(k);
        stored.values.insert(key, value.metaType().id() == QMetaType::QStringList
                                      ? value.toStringList().join(QStringLiteral(", "))
                                      : value.toString());
    }
    return stored;
}

QString RegistryStore::write(const QList<std::pair<QString, QString>> &values, const QStringList &removed)
{
    const auto store = openSection(m_location);
    SectionKeys section(*store);
    updateKeyStore(section, values, removed);
    if (store->status() == QSettings::AccessError)
        return QStringLiteral("the registry could not be written");
    return {};
}

} // namespace quenrith
