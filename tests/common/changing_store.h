#pragma once
// A settings store in memory that another copy of the program saves into
// between any two reads: read number n (from 0) gives `values`, with every
// key in `changing` holding the (n mod count)-th of its texts. Counts its
// reads; a write goes into `values`. Keys are found as spelled.

#include "settings/settings_store.h"

#include <QMap>
#include <QStringList>

class ChangingStore : public quenrith::SettingsStore
{
public:
    quenrith::StoredValues read(const QStringList &keys) override
    {
        quenrith::StoredValues stored;
        for (const QString &key : keys) {
            if (changing.contains(key)) {
                const QStringList &texts = changing[key];
                stored.values.insert(key, texts.at(reads % texts.size()));
            } else if (values.contains(key)) {
                stored.values.insert(key, values.value(key));
            }
        }
        ++reads;
        return stored;
    }

    QString write(const QList<std::pair<QString, QString>> &written, const QStringList &removed) override
    {
        for (const QString &key : removed)
            values.remove(key);
        for (const auto &[key, text] : written)
            values.insert(key, text);
        return {};
    }

    // The text `key` gives at read number `n`; a null text when absent.
    QString textAt(const QString &key, qsizetype n) const
    {
        if (changing.contains(key))
            return changing[key].at(n % changing[key].size());
        return values.value(key);
    }

    QMap<QString, QString> values;
    QMap<QString, QStringList> changing;
    qsizetype reads = 0;
};
