#pragma once
// What the fuzz targets share: a check that stops the run with a message
// (libFuzzer then keeps the input as a crash), and ways to turn raw bytes
// into the strings the code under test takes.

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define FUZZ_CHECK(cond)                                                                                          \
    do {                                                                                                          \
        if (!(cond)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                         \
            std::abort();                                                                                         \
        }                                                                                                         \
    } while (0)

namespace fuzz {

// The bytes as UTF-8, the way text reaches the program from files.
inline QString fromUtf8(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
}

// The bytes as raw UTF-16 code units, so that unpaired surrogates and every
// other value a QString can hold are reached too.
inline QString fromUtf16(const uint8_t *data, size_t size)
{
    QString s(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(s.data(), data, (size / 2) * 2);
    return s;
}

} // namespace fuzz
