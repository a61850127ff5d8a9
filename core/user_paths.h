#pragma once
// Where the user's own files go. Only absolute folders count: a relative
// HOME or XDG_CONFIG_HOME would put files wherever the program happens to be
// started, so such a value is ignored, as the XDG rules say.

#include <QString>

namespace quenrith {

// $HOME when absolute, else the home folder of the account; empty when
// neither is known. A name that is not text is reached through a handle
// (see pathFromNative).
QString homeFolder();

// $XDG_CONFIG_HOME when absolute, else homeFolder() + "/.config" (Qt's test
// folder instead when its test mode is on); empty when no home is known.
// On Windows, the system's own location.
QString configHome();

// The folder of the running executable, found from the system's own record
// of it (/proc/self/exe on Linux). When the folder's name is not valid text
// it cannot be written as a QString that names it again, so a name that
// still reaches it (through a handle on the folder, kept open) is given and
// `isText`, when given, is set false. Empty when unknown: never the working
// folder.
QString programFolder(bool *isText = nullptr);

} // namespace quenrith
