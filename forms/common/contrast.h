#pragma once
// Contrast between two colours as WCAG measures it (1:1 to 21:1), and the
// mix of two colours: for what the program draws in colours of its own
// choosing, so that it stays readable in every palette.

#include <QColor>

namespace quenrith::contrast {

// The relative luminance of `c`, 0 (black) to 1 (white).
double luminance(const QColor &c);

// (lighter + 0.05) / (darker + 0.05).
double ratio(const QColor &a, const QColor &b);

// `from` moved toward `to` by `share` (0: `from`, 1: `to`).
QColor mix(const QColor &from, const QColor &to, double share);

} // namespace quenrith::contrast
