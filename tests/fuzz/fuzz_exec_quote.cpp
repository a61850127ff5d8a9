// The autostart entry's Exec quoting on any path, read back the way a
// desktop reads an Exec value.

#include "startup/autostart.h"
#include "tests/common/desktop_exec_reader.h"
#include "tests/fuzz/fuzz_check.h"

#include <QStringList>

#include <optional>

namespace {

// Not empty, well-paired surrogates, no C0, DEL or C1 control character.
bool referenceSafe(const QString &path)
{
    if (path.isEmpty())
        return false;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return false;
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false; // a low surrogate with no high one before it
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == path.size())
                return false;
            const char16_t next = path[i + 1].unicode();
            if (next < 0xDC00 || next > 0xDFFF)
                return false;
            ++i;
        }
    }
    return true;
}

// What a desktop reads back from an Exec value: one argument, the path.
bool readsBackAs(const QString &value, const QString &path)
{
    return decodeExec(value) == QStringList{path};
}

void checkPath(const QString &path)
{
    const bool safe = quenrith::isExecSafePath(path);
    FUZZ_CHECK(safe == referenceSafe(path));

    const std::optional<QString> entry = quenrith::autostartEntryText(path);
    FUZZ_CHECK(entry.has_value() == safe);
    if (!safe)
        return;

    const QString quoted = quenrith::desktopExecQuote(path);
    FUZZ_CHECK(readsBackAs(quoted, path));

    // In the whole entry: lines ended by LF, exactly one Exec line, and it
    // names the path.
    FUZZ_CHECK(entry->endsWith(u'\n') && !entry->contains(u'\r'));
    const QStringList lines = entry->chopped(1).split(u'\n');
    qsizetype execLines = 0;
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral("Exec="))) {
            ++execLines;
            FUZZ_CHECK(readsBackAs(line.sliced(5), path));
        }
    }
    FUZZ_CHECK(execLines == 1);
    FUZZ_CHECK(lines.contains(QLatin1StringView(quenrith::kAutostartMarkerKey) + QStringLiteral("=true")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkPath(fuzz::fromUtf8(data, size));
    checkPath(fuzz::fromUtf16(data, size));
    return 0;
}
