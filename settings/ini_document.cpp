#include "settings/ini_document.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>

#include <cctype>

namespace quenrith {

namespace {

// How Qt's INI reader sorts bytes: spaces it skips before a line, and the
// bytes that end a line, a key or a quote.
bool isLineSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}
bool isSpecial(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

struct FoundLine {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype equals = -1; // the first "=" outside quotes
};

// The next line from `pos`, as Qt reads it: blank lines and lines that
// start with ";" are skipped; a line ends at a line end or a ";" outside
// quotes, and a backslash carries it over a line end. False at the end.
bool nextLine(const QByteArray &data, qsizetype &pos, FoundLine &found)
{
    const qsizetype n = data.size();
    bool inQuotes = false;
    found.equals = -1;
    qsizetype start = pos;
    while (start < n && isLineSpace(data[start]))
        ++start;
    qsizetype i = start;
    while (i < n) {
        const char ch = data[i++];
        if (!isSpecial(ch))
            continue;
        if (ch == '=') {
            if (!inQuotes && found.equals < 0)
                found.equals = i - 1;
        } else if (isLineEnd(ch)) {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < n) {
                const char escaped = data[i++];
                if (i < n) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            if (i == start + 1) {
                while (i < n && !isLineEnd(data[i]))
                    ++i;
                while (i < n && isLineSpace(data[i]))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    found.start = start;
    found.end = i;
    return i > start;
}

QByteArray trimmedBytes(const QByteArray &bytes)
{
    return bytes.trimmed();
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void chopTrailingSpaces(QString &text, qsizetype limit)
{
    qsizetype n = text.size();
    while (n > limit && (text[n - 1] == u' ' || text[n - 1] == u'\t'))
        --n;
    text.truncate(n);
}

// A text Qt stores with a type mark ("@..."): the text the value stands for,
// or none for an invalid value.
std::optional<QString> untyped(const QString &text)
{
    if (!text.startsWith(u'@'))
        return text;
    if (text.endsWith(u')')) {
        if (text.startsWith(QLatin1StringView("@ByteArray(")))
            return QString::fromUtf8(QStringView(text).sliced(11).chopped(1).toLatin1());
        if (text.startsWith(QLatin1StringView("@String(")))
            return QStringView(text).sliced(8).chopped(1).toString();
        if (text == QLatin1StringView("@Invalid()"))
            return std::nullopt;
    }
    if (text.startsWith(QLatin1StringView("@@")))
        return text.sliced(1);
    return text;
}

// Where a line that ends the file is left inside quotes, or with a
// backslash that escapes nothing, or ends in an escaped line end that would
// take the first of `following` with it ("\\\r" then "\n"): what closes it so
// that `following` starts afresh and the line still reads as before.
QByteArray closing(const QByteArray &line, const QByteArray &following)
{
    bool inQuotes = false;
    bool dangling = false;
    bool escapedEnd = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            if (i + 1 >= line.size())
                dangling = true;
            else if (i + 2 == line.size() && isLineEnd(line[i + 1]) && !following.isEmpty())
                escapedEnd = following[0] == (line[i + 1] == '\r' ? '\n' : '\r');
            ++i;
        } else if (line[i] == '"') {
            inQuotes = !inQuotes;
        }
    }
    QByteArray close;
    if (dangling)
        close += ' '; // an escaped space reads as nothing
    // A header without "]" takes all the rest of its line as its name.
    if ((dangling || inQuotes || escapedEnd) && line.startsWith('[') && !line.contains(']'))
        close += ']';
    if (inQuotes)
        close += '"';
    if (escapedEnd && close.isEmpty())
        close += "\\ ";
    return close;
}

} // namespace

QString IniDocument::escapedKey(const QString &key)
{
    QString out;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u == '/')
            out += u'\\';
        else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_'
                 || u == '.')
            out += c;
        else if (u <= 0xFF)
            out += u'%' + QString::number(u, 16).toUpper().rightJustified(2, u'0');
        else
            out += QStringLiteral("%U") + QString::number(u, 16).toUpper().rightJustified(4, u'0');
    }
    return out;
}

QString IniDocument::escapedValue(const QString &value)
{
    bool quote = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    QString out;
    bool afterHex = false; // a hex escape reads every hex digit that follows it
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (afterHex && u < 0x80 && std::isxdigit(u)) {
            out += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(4, u'0');
            continue;
        }
        afterHex = false;
        switch (u) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case 0xFEFF: // read as a byte-order mark at the start
            out += QStringLiteral("\\xfeff");
            afterHex = true;
            break;
        case ',':
        case ';':
        case '=':
            quote = true;
            out += c;
            break;
        default:
            if (u < 0x20 || u == 0x7F) {
                out += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(4, u'0');
                afterHex = true;
            } else {
                out += c;
            }
        }
    }
    // Qt reads a text that starts with "@" as a typed value, and "@@" as "@".
    if (value.startsWith(u'@'))
        out.prepend(u'@');
    return quote ? u'"' + out + u'"' : out;
}

QString IniDocument::unescapedKey(const QString &text)
{
    QString out;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        const QChar c = text[i];
        if (c == u'\\') {
            out += u'/';
            ++i;
            continue;
        }
        if (c != u'%' || i == size - 1) {
            out += c;
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        int digits = 2;
        if (text[first] == u'U') {
            ++first;
            digits = 4;
        }
        bool ok = first + digits <= size;
        char16_t code = 0;
        for (int d = 0; ok && d < digits; ++d) {
            const QChar h = text[first + d];
            const int v = h.unicode() < 0x80 ? hexDigit(char(h.unicode())) : -1;
            ok = v >= 0;
            code = char16_t(code * 16 + v);
        }
        if (!ok) {
            out += c;
            ++i;
            continue;
        }
        out += QChar(code);
        i = first + digits;
    }
    return out;
}

std::optional<QString> IniDocument::unescapedValue(const QByteArray &str)
{
    // Unquoted commas separate the items of a list; quotes only group;
    // backslashes escape, and carry the value over a line end.
    QStringList items;
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false; // the current item had quotes: its spaces stay
    QString item;
    qsizetype chopLimit = 0;
    const qsizetype n = str.size();
    qsizetype i = 0;
    bool ended = false; // ended inside an escape: trailing spaces stay
    // One decoder for the whole value: a byte-order mark is dropped only at
    // its very start, as Qt does.
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    auto skipSpaces = [&] {
        while (i < n && (str[i] == ' ' || str[i] == '\t'))
            ++i;
        chopLimit = item.size();
    };
    // Reads digits of base `base` (8 or 16) into one 16-bit character.
    auto numberEscape = [&](char16_t value, int base) {
        for (;;) {
            if (i >= n) {
                item += QChar(value);
                ended = true;
                return;
            }
            const int d = hexDigit(str[i]);
            if (d < 0 || d >= base) {
                item += QChar(value);
                chopLimit = item.size();
                return;
            }
            value = char16_t(value * base + d);
            ++i;
        }
    };
    skipSpaces();
    while (i < n && !ended) {
        const char c = str[i];
        if (c == '\\') {
            ++i;
            if (i >= n) {
                ended = true;
                break;
            }
            const char e = str[i++];
            switch (e) {
            case 'a':
                item += u'\a';
                break;
            case 'b':
                item += u'\b';
                break;
            case 'f':
                item += u'\f';
                break;
            case 'n':
                item += u'\n';
                break;
            case 'r':
                item += u'\r';
                break;
            case 't':
                item += u'\t';
                break;
            case 'v':
                item += u'\v';
                break;
            case '"':
                item += u'"';
                break;
            case '?':
                item += u'?';
                break;
            case '\'':
                item += u'\'';
                break;
            case '\\':
                item += u'\\';
                break;
            case 'x':
                if (i >= n) {
                    ended = true;
                    break;
                }
                if (hexDigit(str[i]) >= 0) {
                    numberEscape(0, 16);
                    continue;
                }
                break; // "\x" without digits reads as nothing
            default:
                if (e >= '0' && e <= '7') {
                    numberEscape(char16_t(e - '0'), 8);
                    continue;
                }
                if (isLineEnd(e) && i < n && isLineEnd(str[i]) && str[i] != e)
                    ++i; // a line end carried over reads as nothing
                // any other escaped byte reads as nothing
                break;
            }
            chopLimit = item.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipSpaces();
        } else if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingSpaces(item, chopLimit);
            isList = true;
            items << item;
            item.clear();
            quoted = false;
            ++i;
            skipSpaces();
        } else {
            qsizetype j = i + 1;
            while (j < n && str[j] != '\\' && str[j] != '"' && str[j] != ',')
                ++j;
            item += fromUtf8(QByteArrayView(str).sliced(i, j - i));
            i = j;
        }
    }
    if (!ended && !quoted)
        chopTrailingSpaces(item, chopLimit);
    if (!isList)
        return untyped(item);
    items << item;
    QStringList texts;
    for (const QString &each : std::as_const(items))
        texts << untyped(each).value_or(QString());
    return texts.join(QStringLiteral(", "));
}

IniDocument IniDocument::parse(const QByteArray &text)
{
    IniDocument doc;
    QByteArray data = text;
    if (data.startsWith("\xEF\xBB\xBF")) {
        doc.m_bom = data.first(3);
        data.remove(0, 3);
    }
    qsizetype pos = 0;
    qsizetype done = 0; // the end of what the items hold
    FoundLine found;
    while (nextLine(data, pos, found)) {
        Item item;
        item.before = data.mid(done, found.start - done);
        item.line = data.mid(found.start, found.end - found.start);
        qsizetype end = found.end;
        if (end < data.size() && data[end] == ';') {
            while (end < data.size() && !isLineEnd(data[end]))
                ++end;
        }
        item.after = data.mid(found.end, end - found.end);
        done = pos = end;
        if (item.line.startsWith('[')) {
            item.kind = Item::Kind::Header;
            qsizetype close = item.line.indexOf(']');
            if (close < 0)
                close = item.line.size();
            const QByteArray name = trimmedBytes(item.line.mid(1, close - 1));
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                item.name.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                item.name = QString::fromLatin1(name.mid(1));
            else
                item.name = unescapedKey(QString::fromUtf8(name));
        } else if (found.equals >= 0) {
            item.kind = Item::Kind::Entry;
            item.equals = found.equals - found.start;
            item.name = unescapedKey(QString::fromUtf8(trimmedBytes(item.line.first(item.equals))));
        }
        doc.m_items.append(item);
    }
    doc.m_end = data.mid(done);
    return doc;
}

QByteArray IniDocument::text() const
{
    QByteArray out = m_bom;
    for (const Item &item : m_items)
        out += item.before + item.line + item.after;
    return out + m_end;
}

QList<qsizetype> IniDocument::sections() const
{
    QList<qsizetype> of(m_items.size(), -1);
    qsizetype header = -1;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind == Item::Kind::Header)
            header = i;
        of[i] = header;
    }
    return of;
}

QByteArray IniDocument::newline() const
{
    // The file's own line end, from its first one.
    auto find = [](const QByteArray &bytes) -> std::optional<QByteArray> {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                return QByteArray("\r\n");
            if (isLineEnd(bytes[i]))
                return QByteArray(1, bytes[i]);
        }
        return std::nullopt;
    };
    for (const Item &item : m_items) {
        if (const auto nl = find(item.before))
            return *nl;
    }
    return find(m_end).value_or(QByteArray("\n"));
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    return valueIn(sections(), section, key);
}

std::optional<QString> IniDocument::valueIn(const QList<qsizetype> &sectionOf, const QString &section,
                                            const QString &key) const
{
    for (const Qt::CaseSensitivity sectionCase : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (const Qt::CaseSensitivity keyCase : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
            // The later of repeated keys and sections counts.
            for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
                const Item &item = m_items[i];
                if (item.kind != Item::Kind::Entry || sectionOf[i] < 0
                    || m_items[sectionOf[i]].name.compare(section, sectionCase) != 0
                    || item.name.compare(key, keyCase) != 0)
                    continue;
                return unescapedValue(item.line.sliced(item.equals + 1));
            }
        }
    }
    return std::nullopt;
}

void IniDocument::keepApart(qsizetype i, const QByteArray &following)
{
    if (i >= 0 && i < m_items.size() && m_items[i].after.isEmpty())
        m_items[i].line += closing(m_items[i].line, following);
}

void IniDocument::removeItem(qsizetype i)
{
    // What came before the line stays, up to its own line end; so do the
    // line ends and comments after it.
    QByteArray kept = m_items[i].before;
    qsizetype cut = kept.size() - 1;
    while (cut >= 0 && !isLineEnd(kept[cut]))
        --cut;
    QByteArray &next = i + 1 < m_items.size() ? m_items[i + 1].before : m_end;
    if (cut < 0) {
        // The first line: the line end after it goes instead.
        kept.clear();
        next.remove(0, next.startsWith("\r\n") ? 2 : qMin<qsizetype>(next.size(), 1));
    } else {
        if (kept[cut] == '\n' && cut > 0 && kept[cut - 1] == '\r')
            --cut;
        kept.truncate(cut);
    }
    next.prepend(kept);
    keepApart(i - 1, next);
    m_items.removeAt(i);
}

void IniDocument::mergeSpellings(const QString &section)
{
    QList<qsizetype> sectionOf = sections();
    qsizetype target = -1, anySpelling = -1;
    bool otherSpelling = false;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        if (item.kind != Item::Kind::Header || item.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        anySpelling = i;
        if (item.name == section)
            target = i;
        else
            otherSpelling = true;
    }
    if (!otherSpelling)
        return;
    if (target < 0)
        target = anySpelling;

    // The line each spelling of each key reads now (see valueIn), and the
    // line a spelling found nowhere reads; only these are kept.
    auto inSection = [&](qsizetype i) {
        return m_items[i].kind == Item::Kind::Entry && sectionOf[i] >= 0
               && m_items[sectionOf[i]].name.compare(section, Qt::CaseInsensitive) == 0;
    };
    QHash<QString, qsizetype> exactByKey, exactByFold, anyByKey, anyByFold;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (!inSection(i))
            continue;
        const QString &key = m_items[i].name;
        if (m_items[sectionOf[i]].name == section) {
            exactByKey.insert(key, i);
            exactByFold.insert(key.toCaseFolded(), i);
        }
        anyByKey.insert(key, i);
        anyByFold.insert(key.toCaseFolded(), i);
    }
    QSet<qsizetype> keep;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (!inSection(i))
            continue;
        const QString &key = m_items[i].name;
        const QString folded = key.toCaseFolded();
        const qsizetype absent = exactByFold.value(folded, anyByFold.value(folded));
        keep.insert(absent);
        const qsizetype read = exactByKey.contains(key)       ? exactByKey[key]
                               : exactByFold.contains(folded) ? absent
                                                              : anyByKey[key];
        if (m_items[read].name == key)
            keep.insert(read);
    }

    // One pass: the kept lines of the other sections join the target, those
    // before it after its header, those after it after its last line.
    qsizetype lastOfTarget = target;
    for (qsizetype i = target + 1; i < m_items.size() && m_items[i].kind != Item::Kind::Header; ++i) {
        if (m_items[i].kind == Item::Kind::Entry)
            lastOfTarget = i;
    }
    const QByteArray nl = newline();
    QList<Item> earlier, later;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (inSection(i) && sectionOf[i] != target && keep.contains(i)) {
            Item moved = m_items[i];
            moved.before = nl;
            if (moved.after.isEmpty()) {
                // Whatever line end follows it where it goes.
                moved.line += closing(moved.line, "\n");
                moved.line += closing(moved.line, "\r");
            }
            (i < target ? earlier : later) << moved;
        }
    }
    m_items[target].line = '[' + escapedKey(section).toUtf8() + ']';
    m_items[target].name = section;
    if (!later.isEmpty())
        keepApart(lastOfTarget, nl);
    // Marks what goes, then inserts and removes from the end backwards so
    // that indices stay valid.
    QList<qsizetype> gone;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const bool otherHeader = i != target && m_items[i].kind == Item::Kind::Header
                                 && m_items[i].name.compare(section, Qt::CaseInsensitive) == 0;
        if (otherHeader || (inSection(i) && (sectionOf[i] != target || !keep.contains(i))))
            gone << i;
    }
    for (qsizetype i = 0; i < later.size(); ++i)
        m_items.insert(lastOfTarget + 1 + i, later[i]);
    for (qsizetype i = 0; i < earlier.size(); ++i)
        m_items.insert(target + 1 + i, earlier[i]);
    for (auto g = gone.crbegin(); g != gone.crend(); ++g) {
        qsizetype at = *g;
        if (at > lastOfTarget)
            at += later.size();
        if (at > target)
            at += earlier.size();
        removeItem(at);
    }
}

void IniDocument::removeValue(const QString &section, const QString &key)
{
    const QList<qsizetype> sectionOf = sections();
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        const Item &item = m_items[i];
        if (item.kind == Item::Kind::Entry && sectionOf[i] >= 0
            && m_items[sectionOf[i]].name.compare(section, Qt::CaseInsensitive) == 0
            && item.name.compare(key, Qt::CaseInsensitive) == 0)
            removeItem(i);
    }
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &text)
{
    mergeSpellings(section);
    const QByteArray escaped = escapedKey(key).toUtf8();
    Item entry;
    entry.kind = Item::Kind::Entry;
    entry.line = escaped + '=' + escapedValue(text).toUtf8();
    entry.name = key;
    entry.equals = escaped.size();

    // The last line of the key, in any spelling, takes the new value; the
    // others go.
    const QList<qsizetype> sectionOf = sections();
    qsizetype header = -1;
    QList<qsizetype> lines;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        if (item.kind == Item::Kind::Header && item.name == section)
            header = i;
        if (item.kind == Item::Kind::Entry && sectionOf[i] >= 0 && m_items[sectionOf[i]].name == section
            && item.name.compare(key, Qt::CaseInsensitive) == 0)
            lines << i;
    }
    if (!lines.isEmpty()) {
        Item &last = m_items[lines.takeLast()];
        entry.before = last.before;
        entry.after = last.after;
        // The spaces before a comment after it stay too.
        qsizetype spaces = last.line.size();
        while (spaces > 0 && (last.line[spaces - 1] == ' ' || last.line[spaces - 1] == '\t'))
            --spaces;
        if (spaces > last.equals)
            entry.line += last.line.sliced(spaces);
        last = entry;
        for (auto i = lines.crbegin(); i != lines.crend(); ++i)
            removeItem(*i);
        return;
    }
    const QByteArray nl = newline();
    entry.before = nl;
    if (header >= 0) {
        // After the section's last line.
        qsizetype at = header;
        for (qsizetype i = header + 1; i < m_items.size() && m_items[i].kind != Item::Kind::Header; ++i) {
            if (m_items[i].kind == Item::Kind::Entry)
                at = i;
        }
        keepApart(at, nl);
        m_items.insert(at + 1, entry);
        return;
    }
    // A new section at the end, after a blank line.
    Item head;
    head.kind = Item::Kind::Header;
    head.line = '[' + escapedKey(section).toUtf8() + ']';
    head.name = section;
    head.before = m_end;
    if (m_end.isEmpty())
        keepApart(m_items.size() - 1, nl);
    if (!m_items.isEmpty() || !m_end.isEmpty()) {
        if (m_end.isEmpty() || !isLineEnd(m_end.back()))
            head.before += nl;
        head.before += nl;
    }
    m_end = nl;
    m_items << head << entry;
}

} // namespace quenrith
