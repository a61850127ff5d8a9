/*
 * Turns stored setting texts into values and back. Both integer readers share one sign-and-digit
 * scanner, bounded by the target type's range, and the boolean reader accepts the words true and
 * false or any finite C-locale number.
 */
#include "settings/conversions.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace quenrith {

namespace {

std::optional<qint64> parseInteger(const QString &text, qint64 min, qint64 max)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    // Empty text, blanks only, or a lone sign has no digits and fails.
    if (i == t.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > max + 1) // past any 32-bit range; stops before qint64 could overflow
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // For qint16, "-32768" reaches 32768, equal to max + 1, so the loop keeps it and negation
    // makes it fit; "32768" gets past the loop but fails here.
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<bool> parseBool(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    // "0" and "-0.0" give false and "2.5" gives true; "nan" and "inf" were already refused above.
    return number != 0.0;
}

std::optional<qint32> parseInt32(const QString &text)
{
    const auto v = parseInteger(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    return v ? std::optional<qint32>(qint32(*v)) : std::nullopt;
}

std::optional<qint16> parseInt16(const QString &text)
{
    const auto v = parseInteger(text, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    return v ? std::optional<qint16>(qint16(*v)) : std::nullopt;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString intText(qint64 value)
{
    return QString::number(value);
}

} // namespace quenrith
