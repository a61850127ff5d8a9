// The Windows resources of quenrith.exe, compiled here with llvm-rc: the
// version details Windows shows in the file's properties, and the program
// icon with every size of the .ico drawn at build time.

#include "tests/common/isolated_env.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest/QTest>

#include <memory>
#include <optional>

namespace {

constexpr quint16 kIconType = 3;
constexpr quint16 kGroupIconType = 14;
constexpr quint16 kVersionType = 16;

// Little-endian, 0 past the end. Read byte by byte: through a 2-byte copy
// GCC's sanitizer build cannot see the bounds check and warns.
quint32 littleEndian(const QByteArray &b, qsizetype at, int bytes)
{
    if (at < 0 || at + bytes > b.size())
        return 0;
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | uchar(b.at(at + i));
    return value;
}

quint16 word(const QByteArray &b, qsizetype at)
{
    return quint16(littleEndian(b, at, 2));
}

quint32 dword(const QByteArray &b, qsizetype at)
{
    return littleEndian(b, at, 4);
}

qsizetype align4(qsizetype n)
{
    return (n + 3) & ~qsizetype(3);
}

// A UTF-16 string ending in NUL at `at`; `at` moves past the NUL.
QString readSz(const QByteArray &b, qsizetype &at)
{
    QString s;
    while (at + 2 <= b.size()) {
        const quint16 c = word(b, at);
        at += 2;
        if (c == 0)
            break;
        s.append(QChar(c));
    }
    return s;
}

struct Resource {
    quint16 type = 0; // numbered types only; named ones are not used here
    quint16 id = 0;
    QByteArray data;
};

// The resources of a .res file, in order.
QList<Resource> parseRes(const QByteArray &res)
{
    QList<Resource> out;
    qsizetype at = 0;
    while (at + 8 <= res.size()) {
        const quint32 dataSize = dword(res, at);
        const quint32 headerSize = dword(res, at + 4);
        qsizetype p = at + 8;
        Resource r;
        for (quint16 *field : {&r.type, &r.id}) {
            if (word(res, p) == 0xffff) {
                *field = word(res, p + 2);
                p += 4;
            } else {
                readSz(res, p);
            }
        }
        r.data = res.mid(at + headerSize, dataSize);
        if (dataSize != 0)
            out.append(r);
        at = align4(at + headerSize + dataSize);
    }
    return out;
}

// One block of a version resource: a key, a value and the blocks inside.
struct VersionBlock {
    QString key;
    bool text = false;
    QByteArray value;
    QList<VersionBlock> children;

    const VersionBlock *child(const QString &name) const
    {
        for (const VersionBlock &c : children)
            if (c.key == name)
                return &c;
        return nullptr;
    }
    QString textValue() const
    {
        QString s;
        for (qsizetype i = 0; i + 1 < value.size(); i += 2)
            s.append(QChar(word(value, i)));
        while (s.endsWith(QChar(0)))
            s.chop(1);
        return s;
    }
};

VersionBlock parseBlock(const QByteArray &b, qsizetype at)
{
    VersionBlock block;
    const qsizetype end = at + word(b, at);
    const quint16 valueLength = word(b, at + 2);
    block.text = word(b, at + 4) == 1;
    qsizetype p = at + 6;
    block.key = readSz(b, p);
    p = align4(p);
    const qsizetype valueBytes = block.text ? 2 * valueLength : valueLength;
    block.value = b.mid(p, valueBytes);
    p = align4(p + valueBytes);
    while (p + 6 <= end && word(b, p) != 0) {
        block.children.append(parseBlock(b, p));
        p = align4(p + word(b, p));
    }
    return block;
}

} // namespace

class TestVersionResource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_env.reset(); }

    void fixedVersion();
    void strings_data();
    void strings();
    void translation();
    void programIcon();

private:
    std::optional<Resource> find(quint16 type, quint16 id) const;
    const VersionBlock *stringTable() const;

    std::unique_ptr<IsolatedEnv> m_env;
    QList<Resource> m_resources;
    VersionBlock m_version;
};

void TestVersionResource::initTestCase()
{
    m_env = std::make_unique<IsolatedEnv>();
    const QString res = m_env->path(QStringLiteral("quenrith.res"));
    // llvm-rc reads a lone argument starting with '/' as a switch, so a
    // checkout under /check/... would be taken for "/c heck/...": the script
    // is named relative to its own folder instead.
    const QFileInfo script(QStringLiteral(QUENRITH_RC_FILE));
    QProcess rc;
    rc.setProcessChannelMode(QProcess::MergedChannels);
    rc.setWorkingDirectory(script.absolutePath());
    rc.start(QStringLiteral(QUENRITH_LLVM_RC), {QStringLiteral("/I"), QStringLiteral(QUENRITH_ICON_DIR),
                                                QStringLiteral("/FO"), res, script.fileName()});
    QVERIFY(rc.waitForFinished(60000));
    QVERIFY2(rc.exitStatus() == QProcess::NormalExit && rc.exitCode() == 0, rc.readAll().constData());

    QFile file(res);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_resources = parseRes(file.readAll());
    const std::optional<Resource> version = find(kVersionType, 1);
    QVERIFY2(version, "no version resource");
    m_version = parseBlock(version->data, 0);
    QCOMPARE(m_version.key, QStringLiteral("VS_VERSION_INFO"));
}

std::optional<Resource> TestVersionResource::find(quint16 type, quint16 id) const
{
    for (const Resource &r : m_resources)
        if (r.type == type && r.id == id)
            return r;
    return std::nullopt;
}

const VersionBlock *TestVersionResource::stringTable() const
{
    const VersionBlock *info = m_version.child(QStringLiteral("StringFileInfo"));
    return info ? info->child(QStringLiteral("040904B0")) : nullptr;
}

void TestVersionResource::fixedVersion()
{
    // VS_FIXEDFILEINFO: 1.0.0.0 for the file and the product, an application
    // for 32-bit (and later) Windows NT.
    const QByteArray &fixed = m_version.value;
    QCOMPARE(fixed.size(), 52);
    QCOMPARE(dword(fixed, 0), 0xFEEF04BDu);
    QCOMPARE(dword(fixed, 8), 0x00010000u);  // file version 1.0
    QCOMPARE(dword(fixed, 12), 0u);          // .0.0
    QCOMPARE(dword(fixed, 16), 0x00010000u); // product version 1.0
    QCOMPARE(dword(fixed, 20), 0u);          // .0.0
    QCOMPARE(dword(fixed, 28), 0u);          // no flags: not a debug or pre-release build
    QCOMPARE(dword(fixed, 32), 0x40004u);    // VOS_NT_WINDOWS32
    QCOMPARE(dword(fixed, 36), 1u);          // VFT_APP
}

void TestVersionResource::strings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("file version") << QStringLiteral("FileVersion") << QStringLiteral("1.00");
    QTest::newRow("product version") << QStringLiteral("ProductVersion") << QStringLiteral("1.00");
    QTest::newRow("company") << QStringLiteral("CompanyName") << QStringLiteral("none");
    QTest::newRow("product") << QStringLiteral("ProductName") << QStringLiteral("quenrith");
    QTest::newRow("internal name") << QStringLiteral("InternalName") << QStringLiteral("quenrith");
    QTest::newRow("original file name") << QStringLiteral("OriginalFilename") << QStringLiteral("quenrith.exe");
}

void TestVersionResource::strings()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const VersionBlock *table = stringTable();
    QVERIFY2(table, "no U.S. English Unicode string table (040904B0)");
    const VersionBlock *entry = table->child(key);
    QVERIFY2(entry, qPrintable(key + QStringLiteral(" missing")));
    QVERIFY(entry->text);
    QCOMPARE(entry->textValue(), value);
}

void TestVersionResource::translation()
{
    const VersionBlock *var = m_version.child(QStringLiteral("VarFileInfo"));
    QVERIFY(var);
    const VersionBlock *translation = var->child(QStringLiteral("Translation"));
    QVERIFY(translation);
    QCOMPARE(translation->value.size(), 4);
    QCOMPARE(word(translation->value, 0), quint16(0x409)); // U.S. English
    QCOMPARE(word(translation->value, 2), quint16(1200));  // Unicode
}

void TestVersionResource::programIcon()
{
    // Icon group 1, the executable's icon, holds every size that was drawn,
    // each entry pointing at an icon resource of the stated length.
    const std::optional<Resource> group = find(kGroupIconType, 1);
    QVERIFY2(group, "no icon group 1");
    const QByteArray &g = group->data;
    const QStringList sizes = QStringLiteral(QUENRITH_ICON_SIZES).split(u',');
    QCOMPARE(word(g, 2), quint16(1));
    QCOMPARE(word(g, 4), quint16(sizes.size()));
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const qsizetype e = 6 + 14 * i;
        const int size = sizes.at(i).toInt();
        QCOMPARE(int(quint8(g.at(e))), size % 256);
        QCOMPARE(int(quint8(g.at(e + 1))), size % 256);
        QCOMPARE(word(g, e + 6), quint16(32));
        const std::optional<Resource> icon = find(kIconType, word(g, e + 12));
        QVERIFY2(icon, qPrintable(QStringLiteral("no icon for size %1").arg(size)));
        QCOMPARE(quint32(icon->data.size()), dword(g, e + 8));
    }
}

QTEST_GUILESS_MAIN(TestVersionResource)
#include "tst_version_resource.moc"
