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
QString UserCollectionPath();

// The file to read: `commandLineFile` made absolute when given; else the
// user's copy when it is a file (a link to one counts); else
// `programDir`/hadith.dat (on Windows `programDir`\hadith.dat, as Windows
// writes it). Empty when `programDir` is: never the working folder.
QString ChooseCollectionPath(const QString &commandLineFile, const QString &programDir);

} // namespace quenrith
