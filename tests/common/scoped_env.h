#pragma once
// Environment variables set (or unset) for the life of the object: each one
// it touched is put back as it was, set to its old value or unset, when it
// goes, in the reverse order.

#include <QByteArray>
#include <QtGlobal>

#include <utility>
#include <vector>

class ScopedEnv
{
public:
    ScopedEnv() = default;
    // Each name set to its value; a null value unsets the name.
    ScopedEnv(std::initializer_list<std::pair<const char *, QByteArray>> values)
    {
        for (const auto &[name, value] : values)
            set(name, value);
    }
    ~ScopedEnv()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name.constData(), it->value);
            else
                qunsetenv(it->name.constData());
        }
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

    // A null value unsets the name.
    void set(const char *name, const QByteArray &value)
    {
        remember(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    void unset(const char *name) { set(name, QByteArray()); }

private:
    struct Saved {
        QByteArray name;
        bool wasSet;
        QByteArray value;
    };
    // Only the value from before the first change counts.
    void remember(const char *name)
    {
        for (const Saved &saved : m_saved) {
            if (saved.name == name)
                return;
        }
        m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }

    std::vector<Saved> m_saved;
};
