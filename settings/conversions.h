#pragma once
// How stored texts become values. Every setting is stored as text; a text
// that does not convert gives the reader's default and is left as it is.

#include <QString>

#include <optional>

namespace quenrith {

// "True"/"False" in any letter case, or a number (non-zero is true).
std::optional<bool> parseBool(const QString &text);

// Decimal integer with an optional sign and surrounding spaces, in range.
std::optional<qint32> parseInt32(const QString &text);
std::optional<qint16> parseInt16(const QString &text);

// What writers store: "True"/"False" and plain decimal text.
QString boolText(bool value);
QString intText(qint64 value);

} // namespace quenrith
