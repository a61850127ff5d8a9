#pragma once
// The typeface Arabic text is drawn in. The sayings' Arabic wants a Naskh
// face drawn for classical text (Amiri); the system's own sans face, where
// it has Arabic at all, draws it poorly. Where Amiri is missing any face
// with Arabic letters stands in, and with none the user is told once:
// otherwise the Arabic would simply not be there.

#include <QString>

class QFont;
class QWidget;

namespace quenrith {

namespace arabic_font {

// The face asked for first.
inline constexpr char kPreferredFamily[] = "Amiri";
// The file of that face shipped beside the program where the system has
// no package for it (Windows).
inline constexpr char kShippedFile[] = "Amiri-Regular.ttf";

// Adds the face shipped in `folder` to the program's fonts, if it is there.
// True when it was added.
bool loadShipped(const QString &folder);

// The family Arabic text is drawn in: Amiri, else another face made for
// Arabic, else any face with Arabic letters; empty when there is none.
QString family();

// Whether `text` has letters of the Arabic script.
bool hasArabic(const QString &text);

// `base` with the Arabic face put first, for a control that shows `text`;
// only the family is set, so everything else is still inherited.
QFont fontFor(const QFont &base, const QString &text);

// Tells the user, the first time in a run, that no font here draws Arabic
// letters; nothing when one does, or when `text` has none.
void warnIfUndrawable(QWidget *parent, const QString &text);

// Forgets the family found, and that the user was told, for tests that
// change the fonts within one run.
void resetForTesting();

} // namespace arabic_font

} // namespace quenrith
