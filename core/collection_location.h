#pragma once
// Where the collection is read from. A file named on the command line wins;
// then, on Linux, the user's own copy under the XDG data folder, since an
// installed program's folder is not the user's to write; then hadith.dat
// beside the program.

#include <QString>

namespace quenrith {

// $XDG_DATA_HOME/quenrith/hadith.dat, or ~/.local/share/quenrith/hadith.dat
// when XDG_DATA_HOME is unset, empty or relative (the XDG rules say a
// relative path is to be ignored). Empty where there is no such place
// (Windows).
QString userCollectionPath();

// What the stored "Collection" choice says for the two bundled collections;
// anything else that is an absolute path names the user's own file.
inline const QString kEnglishChoice = QStringLiteral("English");
inline const QString kArabicChoice = QStringLiteral("Arabic");

// A bundled collection in the program's folder: hadith.dat, or the Arabic
// original hadith-ar.dat. Empty when `programDir` is.
QString bundledCollectionPath(const QString &programDir, bool arabic);

// The file to read: `commandLineFile` made absolute when given; else what
// `storedChoice` names (a bundled collection, or an absolute path); else the
// user's copy when it is a file (a link to one counts); else
// `programDir`/hadith.dat (on Windows `programDir`\hadith.dat, as Windows
// writes it). Empty when `programDir` is needed and empty: never the
// working folder.
QString chooseCollectionPath(const QString &commandLineFile, const QString &programDir,
                             const QString &storedChoice = QString());

// Where the Arabic of a collection lies: "<name>-ar.<suffix>" beside it
// (hadith-ar.dat for hadith.dat). Empty for a file that is itself the
// Arabic one, or for an empty path.
QString arabicCompanionPath(const QString &collectionPath);

} // namespace quenrith
