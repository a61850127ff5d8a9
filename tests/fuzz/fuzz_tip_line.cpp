// Splitting one line into saying, source and narrator, on any text.

#include "core/tip_line.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void checkSplit(const QString &line)
{
    const quenrith::TipParts p = quenrith::splitTipLine(line);

    // The marks' positions are the first "$" and "*" in the whole line.
    FUZZ_CHECK(p.dollarPos == line.indexOf(u'$') + 1);
    FUZZ_CHECK(p.starPos == line.indexOf(u'*') + 1);
    FUZZ_CHECK(p.hasSource == (p.dollarPos > 0));

    if (!p.hasSource) {
        FUZZ_CHECK(p.saying == line);
        FUZZ_CHECK(p.source.isEmpty() && p.narrator.isEmpty());
        return;
    }

    // The parts are pieces of the line, in order, between the marks.
    FUZZ_CHECK(!p.saying.contains(u'$'));
    FUZZ_CHECK(!p.source.contains(u'*'));
    FUZZ_CHECK(p.saying.size() == p.dollarPos - 1);
    const qsizetype sourceAt = p.dollarPos; // 0-based, just after the "$"
    FUZZ_CHECK(line.sliced(0, p.saying.size()) == p.saying);
    FUZZ_CHECK(line.sliced(sourceAt, p.source.size()) == p.source);
    const qsizetype afterSource = sourceAt + p.source.size();
    if (afterSource == line.size()) {
        // No "*" after the "$": nothing is left for the narrator.
        FUZZ_CHECK(p.narrator.isEmpty());
        FUZZ_CHECK(p.saying + u'$' + p.source == line);
    } else {
        FUZZ_CHECK(line[afterSource] == u'*');
        FUZZ_CHECK(line.sliced(afterSource + 1) == p.narrator);
        FUZZ_CHECK(p.saying + u'$' + p.source + u'*' + p.narrator == line);
        // A "*" before the "$" is the first "*" of the line, but not the mark.
        if (p.starPos > p.dollarPos)
            FUZZ_CHECK(p.starPos - 1 == afterSource);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkSplit(fuzz::fromUtf8(data, size));
    checkSplit(fuzz::fromUtf16(data, size));
    return 0;
}
