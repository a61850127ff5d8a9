// The options file's text, as anything on disk may hold it: reading it
// never fails, the text written back reads the same a second time, and a
// value the program sets (any text) reads back as set, with the other
// options left as they were.

#include "settings/ini_document.h"
#include "tests/fuzz/fuzz_check.h"

#include <QByteArray>
#include <QString>

#include <optional>

using quenrith::IniDocument;

namespace {

const QString kSection = QStringLiteral("Options");
const QString kKeys[] = {QStringLiteral("Random"),
                         QStringLiteral("Order"),
                         QStringLiteral("Start"),
                         QStringLiteral("FirstTime"),
                         QStringLiteral("Show Hadith At Startup"),
                         QStringLiteral("Text Size")};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // First byte: which option to set; second: where the file's text ends
    // and the value begins, as a share of the rest.
    const QString &key = kKeys[data[0] % std::size(kKeys)];
    const size_t rest = size - 2;
    const size_t split = rest * data[1] / 255;
    const QByteArray file(reinterpret_cast<const char *>(data + 2), qsizetype(split));
    const QString value = fuzz::fromUtf8(data + 2 + split, rest - split);

    IniDocument doc = IniDocument::parse(file);
    const QByteArray once = doc.text();
    FUZZ_CHECK(IniDocument::parse(once).text() == once);

    std::optional<QString> before[std::size(kKeys)];
    for (size_t i = 0; i < std::size(kKeys); ++i)
        before[i] = doc.value(kSection, kKeys[i]);

    doc.setValue(kSection, key, value);
    const IniDocument reread = IniDocument::parse(doc.text());
    FUZZ_CHECK(reread.value(kSection, key) == value);
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        if (kKeys[i].compare(key, Qt::CaseInsensitive) != 0)
            FUZZ_CHECK(reread.value(kSection, kKeys[i]) == before[i]);
    }

    doc.removeValue(kSection, key);
    FUZZ_CHECK(!IniDocument::parse(doc.text()).value(kSection, key).has_value());
    return 0;
}
