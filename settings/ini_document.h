#pragma once
// The text of the options file, in the INI form Qt's settings write: "[name]"
// lines, then key=value lines, keys with %XX escapes, values quoted where
// needed. Section names and keys are found without regard to letter case,
// and setting a value leaves one spelling of each.
//
// Lines the program does not change are written back as they were read;
// lines that are neither a section nor hold a "=" are dropped.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quenrith {

class IniDocument
{
public:
    static IniDocument parse(const QByteArray &text);
    QByteArray text() const;

    // The value of `key` in `section`: an exactly spelled section and key win
    // over other spellings. No value when absent.
    std::optional<QString> value(const QString &section, const QString &key) const;
    // Every spelling of `section` becomes one section named so, holding the
    // keys of all, each still reading as before; every spelling of `key`
    // there gives way to `key` = `text`.
    void setValue(const QString &section, const QString &key, const QString &text);
    // Every spelling of `key` in every spelling of `section` is gone.
    void removeValue(const QString &section, const QString &key);

    static QString escapedKey(const QString &key);
    static QString unescapedKey(const QString &text);
    static QString escapedValue(const QString &value);
    static QString unescapedValue(const QString &text);

private:
    struct Entry {
        QString key;     // unescaped
        QByteArray line; // as read, or as written by setValue
    };
    struct Section {
        QString name; // unescaped; empty with no header (lines before the first)
        bool hasHeader = false;
        QList<Entry> entries;
    };
    QList<Section> m_sections;
};

} // namespace quenrith
