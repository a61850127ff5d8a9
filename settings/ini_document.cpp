#include "ini_document.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace quenrith {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }

QByteArray trimmed(QByteArray line)
{
    qsizetype b = 0, e = line.size();
    while (b < e && isSpace(line[b]))
        ++b;
    while (e > b && isSpace(line[e - 1]))
        --e;
    return line.mid(b, e - b);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Reads up to `max` hex digits from `i`; no value when there is none.
std::optional<char16_t> hexAt(const QString &s, qsizetype &i, int max)
{
    int value = 0, digits = 0;
    while (digits < max && i < s.size() && hexValue(s[i]) >= 0) {
        value = value * 16 + hexValue(s[i]);
        ++i;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return char16_t(value);
}

} // namespace

QString IniDocument::escapedKey(const QString &key)
{
    QString out;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u == '/')
            out += u'\\';
        else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
                 || u == '_' || u == '.')
            out += c;
        else if (u <= 0xFF)
            out += u'%' + QString::number(u, 16).toUpper().rightJustified(2, u'0');
        else
            out += QStringLiteral("%U") + QString::number(u, 16).toUpper().rightJustified(4, u'0');
    }
    return out;
}

QString IniDocument::unescapedKey(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u'\\') {
            out += u'/';
            ++i;
        } else if (c == u'%') {
            qsizetype j = i + 1;
            const bool wide = j < text.size() && text[j] == u'U';
            if (wide)
                ++j;
            const qsizetype start = j;
            const auto code = hexAt(text, j, wide ? 4 : 2);
            if (code && j - start == (wide ? 4 : 2)) {
                out += QChar(*code);
                i = j;
            } else {
                out += c;
                ++i;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString IniDocument::escapedValue(const QString &value)
{
    bool quote = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    QString out;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        switch (u) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case ',':
        case ';':
        case '=':
            quote = true;
            out += c;
            break;
        default:
            if (u < 0x20 || u == 0x7F)
                out += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(4, u'0');
            else
                out += c;
        }
    }
    if (value.startsWith(u'@'))
        quote = true;
    return quote ? u'"' + out + u'"' : out;
}

QString IniDocument::unescapedValue(const QString &text)
{
    // Unquoted commas separate the items of a list; they are read back
    // joined by ", ". Quotes only group; backslashes escape.
    // Spaces around an item are dropped, but not those inside quotes.
    QStringList items;
    QString item;
    qsizetype keep = 0; // the item's length up to its last kept character
    bool quoted = false;
    auto endItem = [&] {
        item.truncate(keep);
        items << item;
        item.clear();
        keep = 0;
    };
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i++];
        if (!quoted && c.isSpace() && c != u'"') {
            if (!item.isEmpty())
                item += c; // kept only if something follows
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u',' && !quoted) {
            endItem();
        } else if (c == u'\\' && i < text.size()) {
            const QChar e = text[i++];
            switch (e.unicode()) {
            case 'a': item += u'\a'; break;
            case 'b': item += u'\b'; break;
            case 'f': item += u'\f'; break;
            case 'n': item += u'\n'; break;
            case 'r': item += u'\r'; break;
            case 't': item += u'\t'; break;
            case 'v': item += u'\v'; break;
            case 'x':
                if (const auto code = hexAt(text, i, 4))
                    item += QChar(*code);
                break;
            default:
                if (e >= u'0' && e <= u'7') {
                    int value = e.unicode() - '0';
                    for (int n = 0; n < 2 && i < text.size() && text[i] >= u'0' && text[i] <= u'7'; ++n)
                        value = value * 8 + (text[i++].unicode() - '0');
                    item += QChar(char16_t(value));
                } else {
                    item += e; // \\, \", \' and anything else stand for themselves
                }
            }
        } else {
            item += c;
        }
        if (quoted || !c.isSpace())
            keep = item.size();
    }
    endItem();
    return items.join(QStringLiteral(", "));
}

IniDocument IniDocument::parse(const QByteArray &text)
{
    IniDocument doc;
    doc.m_sections.append(Section{});
    qsizetype pos = 0;
    while (pos <= text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        const QByteArray line = trimmed(text.mid(pos, end - pos));
        pos = end + 1;
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            qsizetype close = line.indexOf(']');
            if (close < 0)
                close = line.size();
            doc.m_sections.append(
                Section{unescapedKey(QString::fromUtf8(line.mid(1, close - 1))), true, {}});
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue; // not a setting: dropped
        doc.m_sections.last().entries.append(
            Entry{unescapedKey(QString::fromUtf8(trimmed(line.left(eq)))), line});
    }
    return doc;
}

QByteArray IniDocument::text() const
{
    QByteArray out;
    for (const Section &s : m_sections) {
        if (!s.hasHeader && s.entries.isEmpty())
            continue;
        if (!out.isEmpty())
            out += '\n';
        if (s.hasHeader)
            out += '[' + escapedKey(s.name).toUtf8() + "]\n";
        for (const Entry &e : s.entries)
            out += e.line + '\n';
    }
    return out;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    for (const Qt::CaseSensitivity sectionCase : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (const Qt::CaseSensitivity keyCase : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
            for (const Section &s : m_sections) {
                if (!s.hasHeader || s.name.compare(section, sectionCase) != 0)
                    continue;
                // The last of repeated keys counts.
                for (auto e = s.entries.crbegin(); e != s.entries.crend(); ++e) {
                    if (e->key.compare(key, keyCase) == 0) {
                        const QByteArray &line = e->line;
                        return unescapedValue(
                            QString::fromUtf8(trimmed(line.mid(line.indexOf('=') + 1))));
                    }
                }
            }
        }
    }
    return std::nullopt;
}

void IniDocument::removeValue(const QString &section, const QString &key)
{
    for (Section &s : m_sections) {
        if (!s.hasHeader || s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        s.entries.removeIf([&](const Entry &e) { return e.key.compare(key, Qt::CaseInsensitive) == 0; });
    }
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &text)
{
    // One section: the exactly spelled one, or the first other spelling.
    qsizetype target = -1;
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        const Section &s = m_sections[i];
        if (!s.hasHeader || s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        if (s.name == section) {
            target = i;
            break;
        }
        if (target < 0)
            target = i;
    }
    if (target < 0) {
        m_sections.append(Section{section, true, {}});
        target = m_sections.size() - 1;
    }
    // The merged section holds, for each spelling of each key, the line that
    // value() read for it, so that no value changes by the merge. The line
    // read for a spelling found nowhere goes last among its key's spellings:
    // the key spelled as that line is reads that very line too. Worked out
    // in one pass rather than a value() per spelling, since the file may hold
    // many lines.
    struct Found {
        QHash<QString, Entry> exactSpelling; // key as spelled -> line
        QHash<QString, Entry> anySpelling;   // key case-folded -> line
    };
    const bool exactSection = m_sections[target].name == section;
    Found inExact, inFirst; // the exactly spelled section; the first section holding the key
    QList<const Entry *> order;
    const auto keepFirst = [](QHash<QString, Entry> &into, const QHash<QString, Entry> &from) {
        for (auto e = from.cbegin(); e != from.cend(); ++e) {
            if (!into.contains(e.key()))
                into.insert(e.key(), e.value());
        }
    };
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        const Section &s = m_sections[i];
        if (!s.hasHeader || s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        Found here;
        for (const Entry &e : s.entries) {
            here.exactSpelling.insert(e.key, e); // the last of repeated keys counts
            here.anySpelling.insert(e.key.toCaseFolded(), e);
            order << &e;
        }
        if (exactSection && i == target)
            inExact = here;
        keepFirst(inFirst.exactSpelling, here.exactSpelling);
        keepFirst(inFirst.anySpelling, here.anySpelling);
    }
    QList<Entry> merged, last;
    QSet<QString> seen;
    for (const Entry *e : std::as_const(order)) {
        if (seen.contains(e->key))
            continue;
        seen.insert(e->key);
        const QString folded = e->key.toCaseFolded();
        const Entry &any = inExact.anySpelling.contains(folded) ? inExact.anySpelling[folded]
                                                                : inFirst.anySpelling[folded];
        if (any.key == e->key)
            last << any;
        else if (inExact.exactSpelling.contains(e->key))
            merged << inExact.exactSpelling[e->key];
        else if (inExact.anySpelling.contains(folded))
            merged << inExact.anySpelling[folded];
        else
            merged << inFirst.exactSpelling[e->key];
    }
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        Section &s = m_sections[i];
        if (i != target && s.hasHeader && s.name.compare(section, Qt::CaseInsensitive) == 0) {
            s.entries.clear();
            s.hasHeader = false; // written no more
        }
    }
    Section &into = m_sections[target];
    into.entries = merged + last;
    into.name = section;

    const QByteArray line = (escapedKey(key) + u'=' + escapedValue(text)).toUtf8();
    bool placed = false;
    for (qsizetype i = 0; i < into.entries.size();) {
        if (into.entries[i].key.compare(key, Qt::CaseInsensitive) != 0) {
            ++i;
        } else if (!placed) {
            into.entries[i] = Entry{key, line};
            placed = true;
            ++i;
        } else {
            into.entries.removeAt(i);
        }
    }
    if (!placed)
        into.entries.append(Entry{key, line});
}

} // namespace quenrith
