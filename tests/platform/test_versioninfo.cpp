/*
 * Builds minimal 32- and 64-bit ELF images by hand, optionally carrying a version block written by
 * versionblock::Write in a section of their own, and checks what ReadVersionInfo fills in and what
 * GetFileVersion returns for each. Each test writes a fresh file through the fixture, reads it
 * back, and compares the record's twelve string fields, or the error text and the untouched marks
 * when reading must fail. An image without a block, one cut short or one damaged reports the same
 * no-data text, and GetFileVersion answers 0xFFFFFFFF for them. A missing file or a folder carries
 * the system's own code and text. The last test reads the block the build put into the test
 * program itself.
 */
#include "case_names.h"
#include "core/error.h"
#include "platform/process.h"
#include "platform/versionblock.h"
#include "platform/versioninfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace {

using versionblock::Contents;
using versionblock::Entry;
using versionblock::StringTable;

// The one text expected from every read of a file without a usable block, whether the block, the
// section table or the whole image is missing or damaged.
const QString kNoDataError = QStringLiteral("System Error.  Code: 61.\r\nNo data available");

// Writes the block twice: the call with a null buffer is used only for the size it returns, which
// sizes the zero-filled array the second call fills.
QByteArray BlockBytes(const Contents& contents)
{
    QByteArray bytes(qsizetype(versionblock::Write(contents, nullptr)), '\0');
    versionblock::Write(contents, reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

// Stores the low `size` bytes of `value` at `at`, least significant first, to match the
// little-endian mark in the ELF header; the array must already reach at + size, as nothing here
// grows it. For example, 0x1234 with size 2 puts 0x34, then 0x12.
void Put(QByteArray& bytes, qsizetype at, quint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char(value >> 8 * i);
}

// A minimal ELF file: a few bytes of code, the version section when there is a block, and the
// section names; the section table comes last.
QByteArray ElfImage(const std::optional<QByteArray>& block, bool is64)
{
    // The header and each section entry are larger in the 64-bit class because offsets and sizes
    // there take 8 bytes instead of 4.
    const int headerSize = is64 ? 64 : 52;
    const int entrySize = is64 ? 64 : 40;
    QByteArray image(headerSize, '\0');
    image.replace(0, 4, "\177ELF");
    image[4] = is64 ? 2 : 1;  // class
    image[5] = 1;             // little-endian
    image[6] = 1;             // version
    Put(image, 0x10, 2, 2);   // executable
    Put(image, 0x12, is64 ? 62 : 3, 2);
    Put(image, 0x14, 1, 4);

    struct Section {
        int name;
        quint32 type;
        qsizetype offset;
        qsizetype size;
    };
    // Index 0 is the all-zero null section that ELF reserves, so real sections start at index 1.
    std::vector<Section> sections = {{0, 0, 0, 0}};
    // The names table begins with a NUL so that name offset 0, used by the null section, reads as
    // an empty name.
    QByteArray names("\0", 1);
    auto add = [&](const char* name, quint32 type, const QByteArray& data) {
        // Each section records its name's offset before the name is appended and its data's offset
        // at the current end of the image, so data lands in the order sections are added, right
        // after the header.
        sections.push_back({int(names.size()), type, image.size(), data.size()});
        names.append(name).append('\0');
        image.append(data);
    };
    add(".text", 1, QByteArray(16, '\x90'));
    if (block)
        add(".plarion_version", 1, *block);
    // Added with no data because its own name must enter the names table first; its size is set
    // afterwards, and the names are appended at the offset recorded for it. For a 64-bit image
    // without a block the names come to 17 bytes at offset 80, after the 64-byte header and 16
    // bytes of code.
    add(".shstrtab", 3, QByteArray());
    sections.back().size = names.size();
    image.append(names);

    // Padding to 8 bytes aligns the section table; in the example above 97 bytes grow to 104,
    // where three 64-byte entries follow, 296 bytes in all.
    while (image.size() % 8 != 0)
        image.append('\0');
    const qsizetype table = image.size();
    for (const Section& s : sections) {
        QByteArray entry(entrySize, '\0');
        Put(entry, 0, s.name, 4);
        Put(entry, 4, s.type, 4);
        Put(entry, is64 ? 24 : 16, s.offset, is64 ? 8 : 4);
        Put(entry, is64 ? 32 : 20, s.size, is64 ? 8 : 4);
        image.append(entry);
    }
    // Fills the header's section table offset, header size, entry size, entry count and the index
    // of the names section, which is always the last entry.
    Put(image, is64 ? 0x28 : 0x20, table, is64 ? 8 : 4);
    Put(image, is64 ? 0x34 : 0x28, headerSize, 2);
    Put(image, is64 ? 0x3A : 0x2E, entrySize, 2);
    Put(image, is64 ? 0x3C : 0x30, sections.size(), 2);
    Put(image, is64 ? 0x3E : 0x32, sections.size() - 1, 2);
    return image;
}

QByteArray Elf64(const std::optional<QByteArray>& block)
{
    return ElfImage(block, true);
}
QByteArray Elf32(const std::optional<QByteArray>& block)
{
    return ElfImage(block, false);
}

using Container = QByteArray (*)(const std::optional<QByteArray>&);

struct ContainerCase {
    const char* label;
    Container make;
};

void PrintTo(const ContainerCase& c, std::ostream* os)
{
    *os << c.label;
}

// Every ReadsFrom test runs once for each class of image.
const ContainerCase kContainers[] = {{"Elf64", Elf64}, {"Elf32", Elf32}};

// All twelve fields, each with a text of its own.
const Entry kAllEntries[] = {
    {u"CompanyName", u"Company"},       {u"FileDescription", u"Description"},
    {u"FileVersion", u"2.5.0.1"},       {u"InternalName", u"internal"},
    {u"LegalCopyright", u"Copyright"},  {u"LegalTrademarks", u"Trademarks"},
    {u"OriginalFileName", u"original"}, {u"ProductName", u"Product"},
    {u"ProductVersion", u"2.5"},        {u"Comments", u"Comments"},
    {u"PrivateBuild", u"Private"},      {u"SpecialBuild", u"Special"},
};
// The key is the translation's low 16 bits followed by its high 16 bits in hex, so the 0x04E40409
// in kUs looks up "040904E4".
const StringTable kUsTable[] = {{u"040904E4", kAllEntries}};
const std::uint32_t kUs[] = {0x04E40409};

class VersionInfoTest : public testing::Test {
protected:
    // Files are named image1, image2 and so on in the fixture's temporary folder; QFile closes,
    // and so completes, the file when it goes out of scope on return.
    QString WriteFile(const QByteArray& bytes)
    {
        // A new file each time: rewriting one in place is slow on some file systems.
        const QString path = dir_.filePath(QStringLiteral("image%1").arg(++count_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Reads the file; the record is filled with marks first to show what was written.
    static TEXEVersionData Read(const QString& path)
    {
        TEXEVersionData data = Marked();
        ReadVersionInfo(path, data);
        return data;
    }

    // Three fields spread over the record get a text the reader would never produce, so a test can
    // tell fields left alone from fields overwritten, even with empty text.
    static TEXEVersionData Marked()
    {
        TEXEVersionData data;
        data.CompanyName = data.ProductName = data.SpecialBuild = QStringLiteral("untouched");
        return data;
    }

    // Reading the file fails with `text` and leaves the record alone.
    static void ExpectFailure(const QString& path, const QString& text)
    {
        TEXEVersionData data = Marked();
        // A read that returns instead of throwing is itself a failure; either way the marks must
        // survive, so a failed read changes nothing in the record.
        try {
            ReadVersionInfo(path, data);
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), text);
        }
        EXPECT_EQ(data.CompanyName, QStringLiteral("untouched"));
        EXPECT_EQ(data.ProductName, QStringLiteral("untouched"));
        EXPECT_EQ(data.SpecialBuild, QStringLiteral("untouched"));
    }

    // Removed with its files when the fixture ends; count_ keeps file names unique within one
    // test.
    QTemporaryDir dir_;
    int count_ = 0;
};

class ReadsFrom : public VersionInfoTest, public testing::WithParamInterface<ContainerCase> {};

TEST_P(ReadsFrom, EveryFieldInItsPlace)
{
    // Only the high half of the fixed file version is set, so GetFileVersion is expected to return
    // exactly that value.
    const QString path = WriteFile(GetParam().make(
        BlockBytes({.fileVersionMS = 0x00020005, .stringTables = kUsTable, .translations = kUs})));
    const TEXEVersionData data = Read(path);
    EXPECT_EQ(data.CompanyName, QStringLiteral("Company"));
    EXPECT_EQ(data.FileDescription, QStringLiteral("Description"));
    EXPECT_EQ(data.FileVersion, QStringLiteral("2.5.0.1"));
    EXPECT_EQ(data.InternalName, QStringLiteral("internal"));
    EXPECT_EQ(data.LegalCopyright, QStringLiteral("Copyright"));
    EXPECT_EQ(data.LegalTrademarks, QStringLiteral("Trademarks"));
    EXPECT_EQ(data.OriginalFileName, QStringLiteral("original"));
    EXPECT_EQ(data.ProductName, QStringLiteral("Product"));
    EXPECT_EQ(data.ProductVersion, QStringLiteral("2.5"));
    EXPECT_EQ(data.Comments, QStringLiteral("Comments"));
    EXPECT_EQ(data.PrivateBuild, QStringLiteral("Private"));
    EXPECT_EQ(data.SpecialBuild, QStringLiteral("Special"));
    EXPECT_EQ(GetFileVersion(path), 0x00020005u);
}

TEST_P(ReadsFrom, NothingWithoutABlock)
{
    const QString path = WriteFile(GetParam().make(std::nullopt));
    ExpectFailure(path, kNoDataError);
    EXPECT_EQ(GetFileVersion(path), 0xFFFFFFFFu);
}

TEST_P(ReadsFrom, NothingFromAFileCutShort)
{
    // The section table comes last, so every proper prefix, from the empty file to one byte short,
    // loses at least part of it and must read as having no block.
    const QByteArray image =
        GetParam().make(BlockBytes({.stringTables = kUsTable, .translations = kUs}));
    for (qsizetype size = 0; size < image.size(); ++size) {
        SCOPED_TRACE(size);
        const QString path = WriteFile(image.left(size));
        ExpectFailure(path, kNoDataError);
        EXPECT_EQ(GetFileVersion(path), 0xFFFFFFFFu);
    }
}

// Damaged files read or fail with an error, whatever their bytes say: no crash, no hang.
TEST_P(ReadsFrom, DamagedFilesWithoutHarm)
{
    const QByteArray image =
        GetParam().make(BlockBytes({.stringTables = kUsTable, .translations = kUs}));
    // Each byte is set in turn to 0x00 and to 0xFF, two files per byte; the read may succeed or
    // throw, but only the no-data text may be thrown, and GetFileVersion only has to return.
    for (qsizetype at = 0; at < image.size(); ++at) {
        for (const char value : {'\x00', '\xFF'}) {
            QByteArray damaged = image;
            damaged[at] = value;
            const QString path = WriteFile(damaged);
            TEXEVersionData data;
            try {
                ReadVersionInfo(path, data);
            } catch (const Error& e) {
                EXPECT_EQ(e.text(), kNoDataError) << "byte " << at;
            }
            GetFileVersion(path);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, ReadsFrom, testing::ValuesIn(kContainers), ByLabel());

TEST_F(VersionInfoTest, NoTranslationTableFailsEvenWithStrings)
{
    // A complete string table but an empty translation list: no table can be chosen without a
    // translation.
    const QString path = WriteFile(Elf64(
        BlockBytes({.fileVersionMS = 0x00010000, .stringTables = kUsTable, .translations = {}})));
    ExpectFailure(path, kNoDataError);
    // The fixed part is there all the same.
    EXPECT_EQ(GetFileVersion(path), 0x00010000u);
}

TEST_F(VersionInfoTest, OnlyTheFirstTranslationCounts)
{
    const Entry german[] = {{u"CompanyName", u"Erste"}, {u"ProductName", u"Eins"}};
    const Entry english[] = {
        {u"CompanyName", u"Second"}, {u"ProductName", u"Two"}, {u"Comments", u"only here"}};
    // Tables and translations are listed in opposite orders: the first translation, 0x04B00407,
    // maps to key "040704B0", the second table, so the result follows the translation list and not
    // the table order.
    const StringTable tables[] = {{u"040904E4", english}, {u"040704B0", german}};
    const std::uint32_t translations[] = {0x04B00407, 0x04E40409};
    const TEXEVersionData data =
        Read(WriteFile(Elf64(BlockBytes({.stringTables = tables, .translations = translations}))));
    EXPECT_EQ(data.CompanyName, QStringLiteral("Erste"));
    EXPECT_EQ(data.ProductName, QStringLiteral("Eins"));
    // Comments exists only in the table the first translation does not name, so it stays empty
    // instead of being taken from there.
    EXPECT_EQ(data.Comments, QString());
}

TEST_F(VersionInfoTest, AbsentAndEmptyEntriesGiveEmptyFields)
{
    // An entry present with empty text and entries never listed both clear the field, since the
    // read overwrites the marks.
    const Entry entries[] = {
        {u"CompanyName", u""}, {u"FileVersion", u"1.2"}, {u"ProductName", u"Product"}};
    const StringTable tables[] = {{u"040904E4", entries}};
    const TEXEVersionData data =
        Read(WriteFile(Elf64(BlockBytes({.stringTables = tables, .translations = kUs}))));
    EXPECT_EQ(data.CompanyName, QString());
    EXPECT_EQ(data.FileDescription, QString());
    EXPECT_EQ(data.FileVersion, QStringLiteral("1.2"));
    EXPECT_EQ(data.ProductName, QStringLiteral("Product"));
    EXPECT_EQ(data.SpecialBuild, QString());
}

TEST_F(VersionInfoTest, NoStringTableForTheFirstTranslationGivesEmptyFields)
{
    // The only translation names key "040704B0", which no table carries; the read still succeeds,
    // but every field comes back empty.
    const std::uint32_t german[] = {0x04B00407};
    const TEXEVersionData data =
        Read(WriteFile(Elf64(BlockBytes({.stringTables = kUsTable, .translations = german}))));
    EXPECT_EQ(data.CompanyName, QString());
    EXPECT_EQ(data.ProductName, QString());
    EXPECT_EQ(data.SpecialBuild, QString());
}

// Keys match as in the system's lookup: the usual spelling "OriginalFilename" and a table keyed in
// lower case are found.
TEST_F(VersionInfoTest, KeysMatchWithoutRegardToCase)
{
    const Entry entries[] = {{u"OriginalFilename", u"original"}, {u"companyname", u"Company"}};
    // The lower-case key "040904e4" still matches 0x04E40409.
    const StringTable tables[] = {{u"040904e4", entries}};
    const TEXEVersionData data =
        Read(WriteFile(Elf64(BlockBytes({.stringTables = tables, .translations = kUs}))));
    EXPECT_EQ(data.OriginalFileName, QStringLiteral("original"));
    EXPECT_EQ(data.CompanyName, QStringLiteral("Company"));
}

TEST_F(VersionInfoTest, OtherFilesHaveNoVersionInformation)
{
    // An empty file, plain text and a block of zeros are no ELF image at all.
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("plain text\n"), QByteArray(4096, '\0')}) {
        const QString path = WriteFile(bytes);
        ExpectFailure(path, kNoDataError);
        EXPECT_EQ(GetFileVersion(path), 0xFFFFFFFFu);
    }
}

TEST_F(VersionInfoTest, AMissingFileFailsWithTheSystemsText)
{
    const QString path = dir_.filePath(QStringLiteral("missing"));
    // Code and text come from the system, unlike the no-data text used above.
    ExpectFailure(path, QStringLiteral("System Error.  Code: 2.\r\nNo such file or directory"));
    EXPECT_EQ(GetFileVersion(path), 0xFFFFFFFFu);
}

TEST_F(VersionInfoTest, AFolderFailsWithTheSystemsText)
{
    ExpectFailure(dir_.path(), QStringLiteral("System Error.  Code: 21.\r\nIs a directory"));
}

// The test program carries the block the build made for it.
TEST(OwnVersionInfo, ReadsTheProgramsIdentity)
{
    // Reads the running test program, whose version section the build fills; the expected strings
    // are those the build gives it.
    const QString self = platform::ExecutablePath();
    TEXEVersionData data;
    ReadVersionInfo(self, data);
    EXPECT_EQ(data.CompanyName, QStringLiteral("KESTRIX"));
    EXPECT_EQ(data.ProductName, QStringLiteral("Plarion"));
    EXPECT_EQ(data.FileVersion, QStringLiteral("1.0.0.0"));
    EXPECT_EQ(data.ProductVersion, QStringLiteral("1.0.0.0"));
    EXPECT_EQ(data.InternalName, QStringLiteral("test-platform"));
    EXPECT_EQ(data.OriginalFileName, QStringLiteral("test-platform"));
    EXPECT_EQ(data.PrivateBuild, QString());
    EXPECT_EQ(data.SpecialBuild, QString());
    // The version's first two parts sit in the high and low 16 bits, so 0x00010000 shows as 1.0.
    const quint32 version = GetFileVersion(self);
    EXPECT_EQ(QStringLiteral("%1.%2").arg(version >> 16).arg(version & 0xFFFF),
              QStringLiteral("1.0"));
}

}  // namespace
