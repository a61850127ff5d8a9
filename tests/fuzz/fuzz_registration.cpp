// The registration file for any mode and any working directory: its lines,
// and the value read back by the registry editor's rules.

#include "startup/register_startup.h"
#include "tests/fuzz/fuzz_check.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace {

// The lines of `bytes`, or nothing when a CR or LF stands outside a CR LF
// pair or the last line is not ended.
std::optional<QList<QByteArray>> crlfLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n')
            return std::nullopt;
        if (bytes[i] == '\r') {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '\n')
                return std::nullopt;
            lines << bytes.sliced(start, i - start);
            start = ++i + 1;
        }
    }
    if (start != bytes.size())
        return std::nullopt;
    return lines;
}

// A REGEDIT4 string value: quoted, a backslash takes the next character as
// it is (only \\ and \" are written). Nothing unless the quotes close the
// value exactly at the end of `text`.
std::optional<QByteArray> unquoteValue(QByteArrayView text)
{
    if (text.isEmpty() || text.front() != '"')
        return std::nullopt;
    QByteArray out;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            return i == text.size() - 1 ? std::optional<QByteArray>(out) : std::nullopt;
        if (c == '\\') {
            if (++i == text.size() || (text[i] != '\\' && text[i] != '"'))
                return std::nullopt;
            out += text[i];
        } else {
            out += c;
        }
    }
    return std::nullopt; // never closed
}

void checkContent(qint32 mode, const QString &startDir)
{
    const std::optional<QByteArray> content =
        quenrith::registrationFileContent(quenrith::RegistrationMode(mode), startDir);
    if (startDir.contains(u'\r') || startDir.contains(u'\n')) {
        FUZZ_CHECK(!content.has_value());
        return;
    }
    if (!content) {
        // The only other refusal: an entry naming a folder the system's code
        // page cannot hold.
        QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
        const QByteArray encoded = encoder.encode(startDir);
        FUZZ_CHECK(mode == 1 && encoder.hasError());
        return;
    }

    const auto lines = crlfLines(*content);
    FUZZ_CHECK(lines.has_value());
    const qsizetype allowed = mode == 1 ? 5 : mode == 0 ? 4 : 3;
    FUZZ_CHECK(lines->size() <= allowed);
    FUZZ_CHECK(lines->size() >= 3 && lines->first() == "REGEDIT4");
    if (mode != 0 && mode != 1)
        return;

    FUZZ_CHECK(lines->size() == allowed);
    const QByteArray &entry = lines->at(3);
    const QByteArrayView name = "\"Quenrith\"=";
    FUZZ_CHECK(entry.startsWith(name));
    const auto value = unquoteValue(QByteArrayView(entry).sliced(name.size()));
    FUZZ_CHECK(value.has_value());
    if (mode == 0) {
        FUZZ_CHECK(value->isEmpty());
        return;
    }
    FUZZ_CHECK(lines->at(4).isEmpty());
    QStringDecoder decoder(QStringConverter::System,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    const QString path = decoder.decode(*value);
    FUZZ_CHECK(!decoder.hasError());
    FUZZ_CHECK(path == startDir + QStringLiteral("\\quenrith.exe"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the mode, -2 to 2: all but 0 and 1 act alike.
    const qint32 mode = qint32(int8_t(data[0])) % 3;
    checkContent(mode, fuzz::fromUtf8(data + 1, size - 1));
    checkContent(mode, fuzz::fromUtf16(data + 1, size - 1));
    return 0;
}
