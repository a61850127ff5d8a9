#pragma once
// A tip as plain text that names where it comes from: the saying, then a
// line "Narrated by <narrator> (<source>)". What the copy command puts on the
// clipboard and what the terminal mode prints.

#include "core/tip_line.h"

#include <QString>

namespace quenrith {

// The attribution line alone: "Narrated by N (S)", "Narrated by N" or "(S)"
// as the parts allow, empty when the tip has neither. Parts are trimmed.
QString tipAttributionLine(const TipParts &parts);

// The saying, trimmed, and the attribution line below it when there is one,
// joined by "\n".
QString tipWithAttribution(const TipParts &parts);

} // namespace quenrith
