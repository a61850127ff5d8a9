#pragma once
// Decoding of the data file's bytes. A file that is valid UTF-8 is read as
// UTF-8; anything else is taken to be Windows-1252, the 8-bit code page such
// files are written in. Every one of the 256 bytes decodes, so no file is
// ever refused for its text.

#include <QByteArrayView>
#include <QString>

namespace quenrith {

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool isValidUtf8(QByteArrayView bytes);

// Windows-1252 to Unicode. The five bytes the code page leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same value.
QString decodeWindows1252(QByteArrayView bytes);

} // namespace quenrith
