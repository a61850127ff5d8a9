#include "core/tip_line.h"

namespace quenrith {

TipParts splitTipLine(const QString &line)
{
    TipParts parts;
    const qsizetype dollar = line.indexOf(u'$');
    const qsizetype star = line.indexOf(u'*');
    parts.dollarPos = qint32(dollar + 1);
    parts.starPos = qint32(star + 1);

    if (dollar < 0) {
        parts.saying = line;
        return parts;
    }
    parts.hasSource = true;
    parts.saying = line.first(dollar);
    // A "*" standing before the "$" belongs to the saying; the narrator's
    // mark is the first "*" after the "$".
    const qsizetype mark = star > dollar ? star : line.indexOf(u'*', dollar + 1);
    if (mark < 0) {
        parts.source = line.sliced(dollar + 1);
        return parts;
    }
    parts.source = line.sliced(dollar + 1, mark - dollar - 1);
    parts.narrator = line.sliced(mark + 1);
    return parts;
}

} // namespace quenrith
