// Splitting any bytes into tips, checked against a plain splitter and
// decoders that do not share the loader's code.

#include "core/line_stream.h"
#include "core/text_codec.h"
#include "core/tip_attribution.h"
#include "core/tip_bytes.h"
#include "core/tip_line.h"
#include "core/tip_list.h"
#include "tests/fuzz/fuzz_check.h"

#include <iconv.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// CR LF, a lone CR and a lone LF each end a line; a last line without one
// still counts.
std::vector<std::string_view> referenceLines(std::string_view s)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '\n' || s[i] == '\r') {
            lines.push_back(s.substr(start, i - start));
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < s.size())
        lines.push_back(s.substr(start));
    return lines;
}

// Strict UTF-8 decoding, one code point at a time: nothing for ill-formed
// input (overlong forms, surrogates, values past U+10FFFF, cut sequences).
std::optional<QString> referenceUtf8(std::string_view s)
{
    QString out;
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t lead = uint8_t(s[i]);
        int extra;
        char32_t cp;
        if (lead < 0x80) {
            extra = 0;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            return std::nullopt;
        }
        if (s.size() - i <= size_t(extra))
            return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const uint8_t c = uint8_t(s[i + size_t(k)]);
            if ((c & 0xC0) != 0x80)
                return std::nullopt;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        if (cp < 0x10000) {
            out += QChar(char16_t(cp));
        } else {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        }
        i += size_t(extra) + 1;
    }
    return out;
}

// Windows-1252 from the C library's converter; the five bytes it leaves
// unassigned become the control characters of the same value.
std::array<char16_t, 256> cp1252Table()
{
    std::array<char16_t, 256> table{};
    iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1252");
    FUZZ_CHECK(cd != iconv_t(-1));
    for (int b = 0; b < 256; ++b) {
        char in = char(b);
        char out[8] = {};
        char *inp = &in;
        char *outp = out;
        size_t inLeft = 1, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || outLeft != 6)
            table[size_t(b)] = char16_t(b);
        else
            table[size_t(b)] = char16_t(uint8_t(out[0]) | (uint8_t(out[1]) << 8));
    }
    iconv_close(cd);
    return table;
}

QString referenceCp1252(std::string_view s)
{
    static const std::array<char16_t, 256> table = cp1252Table();
    QString out;
    for (const char c : s)
        out += QChar(table[uint8_t(c)]);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view all(reinterpret_cast<const char *>(data), size);
    const quenrith::TipList list = quenrith::TipList::fromBytes(QByteArray(all.data(), qsizetype(all.size())));

    const bool utf8 = referenceUtf8(all).has_value();
    FUZZ_CHECK((list.encoding() == quenrith::TipList::Encoding::Utf8) == utf8);
    std::string_view body = all;
    if (utf8 && body.substr(0, 3) == "\xEF\xBB\xBF")
        body.remove_prefix(3);

    const std::vector<std::string_view> lines = referenceLines(body);
    FUZZ_CHECK(size_t(list.count()) == lines.size());
    FUZZ_CHECK(list.isEmpty() == lines.empty());
    for (qint32 i = 1; i <= list.count(); ++i) {
        const QString item = list.item(i);
        FUZZ_CHECK(!item.contains(u'\r') && !item.contains(u'\n'));
        const std::string_view line = lines[size_t(i - 1)];
        const QString expected = utf8 ? *referenceUtf8(line) : referenceCp1252(line);
        FUZZ_CHECK(item == expected);
    }
    // Read a piece at a time through a small buffer, the same lines come,
    // decoded alike.
    const qsizetype buffer = 16 + (size > 0 ? data[size - 1] % 48 : 0);
    qint32 streamed = 0;
    const quenrith::LoadResult read = quenrith::forEachLine(
        QByteArray(all.data(), qsizetype(all.size())),
        [&](quenrith::LineSource &line, quenrith::TipList::Encoding encoding) {
            QByteArray bytes;
            for (qsizetype at = 0; at < line.size();) {
                const QByteArrayView piece = line.from(at);
                FUZZ_CHECK(!piece.isEmpty());
                bytes += piece;
                at += piece.size();
            }
            FUZZ_CHECK(line.whole().isNull() || line.whole() == QByteArrayView(bytes));
            ++streamed;
            FUZZ_CHECK(streamed <= list.count());
            FUZZ_CHECK(quenrith::TipList::decode(bytes, encoding) == list.item(streamed));
            return true;
        },
        buffer);
    FUZZ_CHECK(read.ok());
    FUZZ_CHECK(streamed == list.count());

    // Worked on as bytes, each line gives what its decoded text gives.
    for (qint32 i = 1; i <= list.count(); ++i) {
        const QString item = list.item(i);
        const QByteArrayView bytes = list.line(i);
        FUZZ_CHECK(quenrith::isBlankLine(bytes, list.encoding()) == item.trimmed().isEmpty());
        QByteArray printed;
        quenrith::TipOutput out([&printed](QByteArrayView written) {
            printed += written;
            return true;
        });
        quenrith::appendPrintedTip(bytes, list.encoding(), out);
        out.flush();
        const quenrith::TipParts expected = quenrith::splitTipLine(item);
        FUZZ_CHECK(printed == quenrith::tipWithAttribution(expected).toUtf8() + '\n');
        constexpr qsizetype kLimit = 8;
        const quenrith::TipParts cut = quenrith::splitTipLine(bytes, list.encoding(), kLimit);
        FUZZ_CHECK(cut.saying == expected.saying.first(qMin(expected.saying.size(), kLimit + 1)));
        FUZZ_CHECK(cut.source == expected.source.first(qMin(expected.source.size(), kLimit + 1)));
        FUZZ_CHECK(cut.narrator == expected.narrator.first(qMin(expected.narrator.size(), kLimit + 1)));
        FUZZ_CHECK(cut.dollarPos == expected.dollarPos && cut.starPos == expected.starPos);
        FUZZ_CHECK(cut.hasSource == expected.hasSource);
    }

    FUZZ_CHECK(list.item(0).isEmpty());
    FUZZ_CHECK(list.item(list.count() + 1).isEmpty());
    FUZZ_CHECK(list.item(-1).isEmpty());

    // Raw bytes are rarely long runs of well-formed multi-byte text, which
    // is what the block-wise check must get right at every edge: encode the
    // input's UTF-16 units (always well-formed), then spoil one byte.
    QByteArray text = fuzz::fromUtf16(data, size).toUtf8();
    FUZZ_CHECK(quenrith::isValidUtf8(text));
    if (size >= 3 && !text.isEmpty()) {
        text[(data[0] | (data[1] << 8)) % text.size()] = char(data[2]);
        FUZZ_CHECK(quenrith::isValidUtf8(text)
                   == referenceUtf8(std::string_view(text.constData(), size_t(text.size()))).has_value());
    }
    return 0;
}
