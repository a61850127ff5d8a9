#include "core/tip_bytes.h"

#include "core/text_codec.h"
#include "core/tip_attribution.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <cstring>

namespace quenrith {

namespace {

using Encoding = TipList::Encoding;

// Each Windows-1252 byte: whether it decodes to white space, and its UTF-8.
struct Cp1252Table {
    std::array<bool, 256> space{};
    std::array<QByteArray, 256> utf8;

    Cp1252Table()
    {
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString text = decodeWindows1252(QByteArrayView(&byte, 1));
            space[size_t(b)] = text.at(0).isSpace();
            utf8[size_t(b)] = text.toUtf8();
        }
    }
};

const Cp1252Table &cp1252()
{
    static const Cp1252Table table;
    return table;
}

bool isAsciiSpace(uchar c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isContinuation(uchar c)
{
    return (c & 0xC0) == 0x80;
}

// The code point of the well-formed UTF-8 sequence that starts `s`, and its
// length; 0 when `s` does not start with a whole one.
int utf8At(QByteArrayView s, char32_t &cp)
{
    if (s.isEmpty())
        return 0;
    const auto lead = uchar(s[0]);
    int length;
    char32_t least;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        const auto c = uchar(s[i]);
        if (!isContinuation(c))
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// A line all in memory, read as the pieces of a LineSource are.
struct ViewAccess {
    QByteArrayView line;
    qsizetype size() const { return line.size(); }
    QByteArrayView from(qsizetype offset) const { return line.sliced(offset); }
    QByteArrayView before(qsizetype offset) const { return line.first(offset); }
};

struct SourceAccess {
    LineSource &line;
    qsizetype size() const { return line.size(); }
    QByteArrayView from(qsizetype offset) const { return line.from(offset); }
    QByteArrayView before(qsizetype offset) const { return line.before(offset); }
};

// Position of the first `ch` in [from, to), or `to`.
qsizetype find(const ViewAccess &line, char ch, qsizetype from, qsizetype to)
{
    if (from >= to)
        return to;
    const void *hit = std::memchr(line.line.data() + from, ch, size_t(to - from));
    return hit ? static_cast<const char *>(hit) - line.line.data() : to;
}

template <class Access>
qsizetype find(const Access &line, char ch, qsizetype from, qsizetype to)
{
    while (from < to) {
        const QByteArrayView piece = line.from(from);
        if (piece.isEmpty())
            return to;
        const qsizetype length = qMin(piece.size(), to - from);
        if (const void *hit = std::memchr(piece.data(), ch, size_t(length)))
            return from + (static_cast<const char *>(hit) - piece.data());
        from += length;
    }
    return to;
}

// The first character in [from, to) that is not white space: its position,
// or `to` when there is none.
template <class Access>
qsizetype skipSpaceForward(const Access &line, Encoding encoding, qsizetype from, qsizetype to)
{
    while (from < to) {
        QByteArrayView piece = line.from(from);
        if (piece.isEmpty())
            return to;
        piece.truncate(qMin(piece.size(), to - from));
        qsizetype k = 0;
        while (k < piece.size()) {
            const auto c = uchar(piece[k]);
            if (c < 0x80) {
                if (!isAsciiSpace(c))
                    return from + k;
                ++k;
            } else if (encoding == Encoding::Windows1252) {
                if (!cp1252().space[c])
                    return from + k;
                ++k;
            } else {
                char32_t cp = 0;
                const int length = utf8At(piece.sliced(k), cp);
                if (length == 0) {
                    // A sequence cut by the end of the piece is read again
                    // from its start.
                    if (piece.size() - k < 4 && from + piece.size() < to && k > 0)
                        break;
                    return from + k;
                }
                if (!QChar::isSpace(cp))
                    return from + k;
                k += length;
            }
        }
        from += k;
    }
    return to;
}

// One past the last character in [from, to) that is not white space, or
// `from` when there is none.
template <class Access>
qsizetype skipSpaceBackward(const Access &line, Encoding encoding, qsizetype from, qsizetype to)
{
    while (to > from) {
        QByteArrayView piece = line.before(to);
        if (piece.isEmpty())
            return from;
        piece = piece.last(qMin(piece.size(), to - from));
        const qsizetype pieceStart = to - piece.size();
        qsizetype k = piece.size(); // the piece's bytes before k are still to be seen
        while (k > 0) {
            const auto c = uchar(piece[k - 1]);
            if (c < 0x80) {
                if (!isAsciiSpace(c))
                    return pieceStart + k;
                --k;
            } else if (encoding == Encoding::Windows1252) {
                if (!cp1252().space[c])
                    return pieceStart + k;
                --k;
            } else {
                qsizetype lead = k - 1;
                while (lead > 0 && k - lead < 4 && isContinuation(uchar(piece[lead])))
                    --lead;
                if (isContinuation(uchar(piece[lead])) && lead == 0 && pieceStart > from && k < piece.size())
                    break; // the lead lies before the piece: read again from here
                char32_t cp = 0;
                if (utf8At(piece.sliced(lead, k - lead), cp) != k - lead || !QChar::isSpace(cp))
                    return pieceStart + k;
                k = lead;
            }
        }
        to = pieceStart + k;
    }
    return from;
}

// Appends [from, to) of the line in UTF-8.
void appendPart(const ViewAccess &line, Encoding encoding, qsizetype from, qsizetype to, TipOutput &out);

template <class Access>
void appendPart(const Access &line, Encoding encoding, qsizetype from, qsizetype to, TipOutput &out)
{
    while (from < to && !out.failed()) {
        QByteArrayView piece = line.from(from);
        if (piece.isEmpty())
            return;
        piece.truncate(qMin(piece.size(), to - from));
        from += piece.size();
        if (encoding != Encoding::Windows1252) {
            out.append(piece);
            continue;
        }
        // Runs of ASCII as they are; each other byte through the table.
        qsizetype k = 0;
        while (k < piece.size()) {
            qsizetype run = k;
            while (run < piece.size() && uchar(piece[run]) < 0x80)
                ++run;
            if (run > k)
                out.append(piece.sliced(k, run - k));
            if (run < piece.size())
                out.append(QByteArrayView(cp1252().utf8[uchar(piece[run])]));
            k = run + 1;
        }
    }
}

void appendPart(const ViewAccess &line, Encoding encoding, qsizetype from, qsizetype to, TipOutput &out)
{
    if (encoding != Encoding::Windows1252) {
        out.append(line.line.sliced(from, to - from));
        return;
    }
    appendPart<ViewAccess>(line, encoding, from, to, out);
}

struct Range {
    qsizetype from = 0;
    qsizetype to = 0;
    bool isEmpty() const { return from >= to; }
};

// A byte that is a whole character and no white space in either encoding.
bool plainAscii(char c)
{
    return uchar(c) > ' ' && uchar(c) < 0x80;
}

template <class Access>
Range trimmed(const Access &line, Encoding encoding, Range r)
{
    r.from = skipSpaceForward(line, encoding, r.from, r.to);
    r.to = skipSpaceBackward(line, encoding, r.from, r.to);
    return r;
}

// The split of splitTipLine: the saying before the first "$", the source up
// to the first "*" after it, the narrator after that "*".
struct ByteParts {
    Range saying, source, narrator;
};

// A line in memory: most parts start and end with a letter, and need no
// trimming at all.
Range trimmed(const ViewAccess &line, Encoding encoding, Range r)
{
    if (r.isEmpty() || (plainAscii(line.line[r.from]) && plainAscii(line.line[r.to - 1])))
        return r;
    r.from = skipSpaceForward(line, encoding, r.from, r.to);
    r.to = skipSpaceBackward(line, encoding, r.from, r.to);
    return r;
}

template <class Access>
ByteParts split(const Access &line)
{
    const qsizetype size = line.size();
    ByteParts parts;
    const qsizetype dollar = find(line, '$', 0, size);
    parts.saying = {0, dollar};
    if (dollar == size)
        return parts;
    const qsizetype mark = find(line, '*', dollar + 1, size);
    parts.source = {dollar + 1, mark};
    if (mark < size)
        parts.narrator = {mark + 1, size};
    return parts;
}

template <class Access>
bool isBlank(const Access &line, Encoding encoding)
{
    return skipSpaceForward(line, encoding, 0, line.size()) == line.size();
}

template <class Access>
void appendPrinted(const Access &line, Encoding encoding, TipOutput &out)
{
    const ByteParts parts = split(line);
    const Range saying = trimmed(line, encoding, parts.saying);
    const Range source = trimmed(line, encoding, parts.source);
    const Range narrator = trimmed(line, encoding, parts.narrator);
    if (!saying.isEmpty()) {
        appendPart(line, encoding, saying.from, saying.to, out);
        if (!source.isEmpty() || !narrator.isEmpty())
            out.append('\n');
    }
    if (!narrator.isEmpty()) {
        out.append(QByteArrayView("Narrated by "));
        appendPart(line, encoding, narrator.from, narrator.to, out);
    }
    if (source.isEmpty()) {
        out.append('\n');
        return;
    }
    out.append(narrator.isEmpty() ? QByteArrayView("(") : QByteArrayView(" ("));
    appendPart(line, encoding, source.from, source.to, out);
    out.append(QByteArrayView(")\n"));
}

// UTF-16 units the bytes decode to.
qsizetype utf16Length(QByteArrayView bytes, Encoding encoding)
{
    if (encoding == Encoding::Windows1252)
        return bytes.size();
    // One unit per sequence, two for those of four bytes.
    qsizetype units = 0;
    for (const char ch : bytes) {
        const auto c = uchar(ch);
        units += (isContinuation(c) ? 0 : 1) + (c >= 0xF0 ? 1 : 0);
    }
    return units;
}

// The first `limit` + 1 units of the decoded bytes, or all of them.
QString decodedPrefix(QByteArrayView bytes, Encoding encoding, qsizetype limit)
{
    // A unit takes at most three bytes of UTF-8, one of Windows-1252; the
    // cut is moved back to the start of a sequence.
    const bool utf8 = encoding == Encoding::Utf8;
    qsizetype take = utf8 ? (limit + 2) * 3 : limit + 1;
    if (take < bytes.size()) {
        while (utf8 && take > 0 && isContinuation(uchar(bytes[take])))
            --take;
        bytes.truncate(take);
    }
    QString text = TipList::decode(bytes, encoding);
    if (text.size() > limit + 1)
        text.truncate(limit + 1);
    return text;
}


QString shortened(const QString &text, qsizetype limit)
{
    return text.size() > limit + 1 ? text.first(limit + 1) : text;
}

} // namespace

TipOutput::TipOutput(Writer write) : m_write(std::move(write)) {}

void TipOutput::grow(qsizetype needed)
{
    const qsizetype capacity = qMin(kChunk, std::max({needed, 2 * m_capacity, qsizetype(4096)}));
    auto bigger = std::make_unique_for_overwrite<char[]>(size_t(capacity));
    if (m_used > 0)
        std::memcpy(bigger.get(), m_buffer.get(), size_t(m_used));
    m_buffer = std::move(bigger);
    m_capacity = capacity;
}

bool TipOutput::flush()
{
    if (!m_failed && m_used > 0 && !m_write(QByteArrayView(m_buffer.get(), m_used)))
        m_failed = true;
    m_used = 0;
    return !m_failed;
}

bool isBlankLine(QByteArrayView line, TipList::Encoding encoding)
{
    // Most lines start with a letter: ASCII past the space is never blank.
    if (!line.isEmpty() && uchar(line[0]) > ' ' && uchar(line[0]) < 0x80)
        return false;
    if (encoding == Encoding::SystemAnsi)
        return TipList::decode(line, encoding).trimmed().isEmpty();
    return isBlank(ViewAccess{line}, encoding);
}

bool isBlankLine(LineSource &line, TipList::Encoding encoding)
{
    if (!line.whole().isNull() || line.size() == 0)
        return isBlankLine(line.whole(), encoding);
    if (encoding == Encoding::SystemAnsi)
        return isBlankLine(QByteArrayView(line.copy()), encoding);
    return isBlank(SourceAccess{line}, encoding);
}

void appendPrintedTip(QByteArrayView line, TipList::Encoding encoding, TipOutput &out)
{
    if (encoding == Encoding::SystemAnsi) {
        // An ANSI code page may take two bytes a character: decoded whole.
        out.append(QByteArrayView(tipWithAttribution(splitTipLine(TipList::decode(line, encoding))).toUtf8()));
        out.append('\n');
        return;
    }
    appendPrinted(ViewAccess{line}, encoding, out);
}

void appendPrintedTip(LineSource &line, TipList::Encoding encoding, TipOutput &out)
{
    if (!line.whole().isNull() || line.size() == 0) {
        appendPrintedTip(line.whole(), encoding, out);
        return;
    }
    if (encoding == Encoding::SystemAnsi) {
        appendPrintedTip(QByteArrayView(line.copy()), encoding, out);
        return;
    }
    appendPrinted(SourceAccess{line}, encoding, out);
}

TipParts splitTipLine(QByteArrayView line, TipList::Encoding encoding, qsizetype limit)
{
    if (encoding == Encoding::SystemAnsi) {
        TipParts parts = splitTipLine(TipList::decode(line, encoding));
        parts.saying = shortened(parts.saying, limit);
        parts.source = shortened(parts.source, limit);
        parts.narrator = shortened(parts.narrator, limit);
        return parts;
    }
    TipParts parts;
    const qsizetype dollar = line.indexOf('$');
    const qsizetype star = line.indexOf('*');
    parts.dollarPos = dollar < 0 ? 0 : qint32(utf16Length(line.first(dollar), encoding) + 1);
    parts.starPos = star < 0 ? 0 : qint32(utf16Length(line.first(star), encoding) + 1);
    const ByteParts bytes = split(ViewAccess{line});
    const auto part = [&](Range r) {
        return decodedPrefix(line.sliced(r.from, qMax<qsizetype>(0, r.to - r.from)), encoding, limit);
    };
    parts.saying = part(bytes.saying);
    if (dollar < 0)
        return parts;
    parts.hasSource = true;
    parts.source = part(bytes.source);
    parts.narrator = part(bytes.narrator);
    return parts;
}

} // namespace quenrith
