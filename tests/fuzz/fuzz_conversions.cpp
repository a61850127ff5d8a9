// The settings' text conversions on any text, the integer ones checked
// against std::from_chars with explicit range checks.

#include "settings/conversions.h"
#include "tests/fuzz/fuzz_check.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace {

QString trimSpaces(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].isSpace())
        ++b;
    while (e > b && text[e - 1].isSpace())
        --e;
    return text.sliced(b, e - b);
}

// ASCII only; anything else means no number.
std::optional<std::string> ascii(const QString &text)
{
    std::string out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return std::nullopt;
        out += char(c.unicode());
    }
    return out;
}

// Optional sign, then one or more ASCII digits, surrounding spaces allowed,
// within [lo, hi].
std::optional<long long> referenceInt(const QString &text, long long lo, long long hi)
{
    const auto s = ascii(trimSpaces(text));
    if (!s)
        return std::nullopt;
    size_t i = 0;
    bool negative = false;
    if (i < s->size() && ((*s)[i] == '+' || (*s)[i] == '-')) {
        negative = (*s)[i] == '-';
        ++i;
    }
    const char *first = s->data() + i;
    const char *last = s->data() + s->size();
    if (first == last || *first == '+' || *first == '-')
        return std::nullopt;
    unsigned long long magnitude = 0;
    const auto [end, ec] = std::from_chars(first, last, magnitude);
    if (end != last)
        return std::nullopt;
    if (ec == std::errc::result_out_of_range || magnitude > (1ULL << 62))
        return std::nullopt; // far outside any range checked here
    FUZZ_CHECK(ec == std::errc());
    const long long value = negative ? -(long long)magnitude : (long long)magnitude;
    if (value < lo || value > hi)
        return std::nullopt;
    return value;
}

void checkText(const QString &text)
{
    const auto v32 = quenrith::parseInt32(text);
    const auto r32 = referenceInt(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    FUZZ_CHECK(v32.has_value() == r32.has_value());
    if (v32)
        FUZZ_CHECK(*v32 == *r32);

    const auto v16 = quenrith::parseInt16(text);
    const auto r16 = referenceInt(text, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    FUZZ_CHECK(v16.has_value() == r16.has_value());
    if (v16)
        FUZZ_CHECK(*v16 == *r16);

    // What the writers store reads back as the same value.
    if (v32)
        FUZZ_CHECK(quenrith::parseInt32(quenrith::intText(*v32)) == v32);

    const auto b = quenrith::parseBool(text);
    // An integer is a number, and any non-zero one is true.
    if (v32)
        FUZZ_CHECK(b.has_value() && *b == (*v32 != 0));
    // Spaces around the text change nothing.
    FUZZ_CHECK(quenrith::parseBool(QStringLiteral(" \t") + text + QStringLiteral(" ")) == b);
    if (!b)
        return;
    FUZZ_CHECK(quenrith::parseBool(quenrith::boolText(*b)) == b);
    const QString t = trimSpaces(text);
    if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t.compare(u"false", Qt::CaseInsensitive) == 0) {
        FUZZ_CHECK(*b == (t.size() == 4));
        return;
    }
    // Any other accepted text is a finite decimal number (group separators
    // aside) that the C library reads whole to the same truth value.
    auto s = ascii(QString(t).remove(u','));
    FUZZ_CHECK(s.has_value());
    char *end = nullptr;
    const double d = std::strtod(s->c_str(), &end);
    FUZZ_CHECK(end == s->c_str() + s->size());
    FUZZ_CHECK(std::isfinite(d));
    FUZZ_CHECK(*b == (d != 0.0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkText(fuzz::fromUtf8(data, size));
    checkText(fuzz::fromUtf16(data, size));
    return 0;
}
