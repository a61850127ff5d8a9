/*
 * Builds a tip's attribution line and places it under the trimmed saying, dropping empty parts.
 */
#include "core/tip_attribution.h"

namespace quenrith {

QString tipAttributionLine(const TipParts &parts)
{
    const QString narrator = parts.narrator.trimmed();
    const QString source = parts.source.trimmed();
    QString line;
    if (!narrator.isEmpty())
        line = QStringLiteral("Narrated by ") + narrator;
    if (!source.isEmpty()) {
        // The space appears only after a narrator: source S alone gives "(S)", while narrator N
        // with S gives "Narrated by N (S)".
        if (!line.isEmpty())
            line += u' ';
        line += u'(' + source + u')';
    }
    return line;
}

QString tipWithAttribution(const TipParts &parts)
{
    const QString saying = parts.saying.trimmed();
    const QString attribution = tipAttributionLine(parts);
    // With no attribution, the result is the bare saying, which may itself be empty.
    if (attribution.isEmpty())
        return saying;
    if (saying.isEmpty())
        return attribution;
    return saying + u'\n' + attribution;
}

} // namespace quenrith
