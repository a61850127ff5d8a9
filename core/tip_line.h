#pragma once
// One line of the collection holds a saying, then "$" and its source, then
// "*" and its narrator. This splits a line into those three parts; showing
// them is the main window's job.

#include <QString>

namespace quenrith {

struct TipParts {
    QString saying;
    QString source;
    QString narrator;
    // 1-based positions of the first "$" and the first "*" in the whole line,
    // 0 when there is none.
    qint32 dollarPos = 0;
    qint32 starPos = 0;
    // False for a line without "$": the line is a saying only, and the
    // source and narrator are empty rather than left over from another tip.
    bool hasSource = false;
};

// The saying is everything before the first "$". The source runs from there
// to the first "*" after that "$", and the narrator is everything after that
// "*", whole (a later "$" or "*" is part of it). With no "*" after the "$",
// the source is the rest of the line and the narrator is empty.
TipParts splitTipLine(const QString &line);

} // namespace quenrith
