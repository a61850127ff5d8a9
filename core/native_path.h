#pragma once
// Paths whose bytes are not valid UTF-8, as a Linux file name may be. A
// QString cannot hold such bytes: Qt decodes each bad one to U+FFFD, and the
// text then names another file, or none. Such a path is given instead as
// /proc/self/fd/N/<rest>, N a handle on the deepest part of it whose name
// is not text, opened by its bytes and held for the program's life: every
// Qt and system call reaches the same file through it. The user is shown
// the original name, with U+FFFD for what is not text; another program is
// handed the original bytes. Elsewhere these are plain conversions.

#include <QByteArray>
#include <QString>

namespace quenrith {

// The path the system's bytes name, as a QString that reaches it. Text
// bytes are decoded as Qt decodes them; other bytes that name nothing
// there are decoded too, as they cannot be reached anyway. A relative path
// is made absolute first, when it is not text.
QString pathFromNative(const QByteArray &bytes);

// The bytes `path` stands for: the original ones behind a handle.
QByteArray nativePath(const QString &path);

// `path` as the user knows it, with native separators: the original name
// behind a handle.
QString shownPath(const QString &path);

// Whether `path` goes through such a handle: good for this run only, never
// to be stored.
bool isHeldPath(const QString &path);

// A path as a file dialog gives it, each name decoded with U+FFFD where it
// is not text, to one that reaches the file: a name that is not there is
// matched against the folder's entries as they read decoded, when exactly
// one does. `path` itself when it is there, or cannot be matched.
QString pathFromShown(const QString &path);

} // namespace quenrith
