// Text helpers: file names shown as text, UTF-8 sequences, input files read with a size cap, and
// the text of any exception.

#include "case_names.h"
#include "core/error.h"
#include "core/text.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <new>
#include <stdexcept>

namespace {

// A byte run handed to Utf8SequenceAt, with the length it must report and, when that is not 0, the
// code point it must store.
struct SequenceCase {
    const char* label;
    QByteArray bytes;
    int length;  // 0: not a well-formed sequence
    char32_t code;
};

void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.label;
}

class Utf8Sequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(Utf8Sequence, IsReadOrRefused)
{
    const SequenceCase& c = GetParam();
    // code is compared only for well-formed sequences; what a refused one leaves in it is not
    // checked.
    char32_t code = 0;
    EXPECT_EQ(Utf8SequenceAt(c.bytes.constData(), c.bytes.constEnd(), code), c.length);
    if (c.length > 0) {
        EXPECT_EQ(code, c.code);
    }
}

// Refused: a continuation byte without a lead, a lead followed by a non-continuation, overlong
// forms, surrogates, code points past U+10FFFF, a sequence cut short by the end, and a byte that
// never starts one.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Utf8Sequence,
    testing::Values(
        SequenceCase{"Ascii", "a", 1, U'a'}, SequenceCase{"TwoBytes", "\xC3\xA4", 2, U'\u00E4'},
        SequenceCase{"ThreeBytes", "\xE6\x97\xA5", 3, U'\u65E5'},
        SequenceCase{"FourBytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600'},
        SequenceCase{"Highest", "\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
        SequenceCase{"StrayContinuation", "\x80", 0, 0}, SequenceCase{"Latin1", "\xE9t\xE9", 0, 0},
        SequenceCase{"OverlongNul", "\xC0\x80", 0, 0},
        SequenceCase{"OverlongThree", "\xE0\x80\xAF", 0, 0},
        SequenceCase{"Surrogate", "\xED\xA0\x80", 0, 0},
        SequenceCase{"BeyondUnicode", "\xF4\x90\x80\x80", 0, 0},
        SequenceCase{"CutShort", "\xF0\x9F\x98", 0, 0}, SequenceCase{"FF", "\xFF", 0, 0}),
    ByLabel());

// Each byte outside a well-formed sequence becomes a capital hex escape. This holds even where a
// sequence's first bytes are present but cut short, as the three escapes before ! show.
TEST(ShownPath, DecodesUtf8AndShowsEveryOtherByteAsHex)
{
    EXPECT_EQ(ShownPath("/photos/\xC3\x84rger \xF0\x9F\x98\x80.jpg"),
              QString::fromUtf8("/photos/Ärger 😀.jpg"));
    EXPECT_EQ(ShownPath("caf\xE9/\xFF\xC0\x80"), QStringLiteral("caf\\xE9/\\xFF\\xC0\\x80"));
    EXPECT_EQ(ShownPath("\xF0\x9F\x98!"), QStringLiteral("\\xF0\\x9F\\x98!"));
}

class InputFile : public testing::Test {
protected:
    QString Path() const { return dir_.filePath(QStringLiteral("input")); }
    // A file of `size` bytes, holding `start` at its beginning and holes after.
    void Make(qint64 size, const QByteArray& start = "x")
    {
        const int fd = open(QFile::encodeName(Path()).constData(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, start.constData(), size_t(start.size())), start.size());
        // Extending past the written start leaves the rest unwritten, so a file of 8 GiB is made
        // without writing 8 GiB.
        ASSERT_EQ(ftruncate(fd, off_t(size)), 0);
        close(fd);
    }
    // Returns the Error text from reading the file, or a fixed marker when reading succeeds, so
    // any mismatch shows in the expectation.
    QString ErrorOf()
    {
        try {
            ReadFileBytes(Path());
        } catch (const Error& e) {
            return e.text();
        }
        return QStringLiteral("(no error)");
    }
    QTemporaryDir dir_;
};

TEST_F(InputFile, UpToTheCapIsReadWhole)
{
    // A file of exactly the cap is still read whole, with its start intact.
    Make(kMaxInputFileSize, "{OK}Gut\n");
    const QByteArray bytes = ReadFileBytes(Path());
    EXPECT_EQ(bytes.size(), kMaxInputFileSize);
    EXPECT_TRUE(bytes.startsWith("{OK}Gut\n"));
}

// Beyond the cap a file counts as one that cannot be read, and is never read into memory: an
// 8 GiB file with holes would otherwise take seconds and gigabytes.
TEST_F(InputFile, BeyondTheCapCannotBeRead)
{
    // One byte past the cap, and 8 GiB as qint64(8) << 30. Both give the same message, which names
    // the cap as 4194304 bytes.
    for (const qint64 size : {kMaxInputFileSize + 1, qint64(8) << 30}) {
        Make(size);
        EXPECT_EQ(ErrorOf(), QStringLiteral("The file \"%1\" cannot be read: it is larger than "
                                            "4194304 bytes")
                                 .arg(Path()))
            << size;
    }
}

// std::bad_alloc gets a fixed wording, while Error and other standard exceptions give their own
// text.
TEST(ExceptionText, NamesAFailedAllocationPlainly)
{
    EXPECT_EQ(ExceptionText(std::bad_alloc()), QStringLiteral("Out of memory"));
    EXPECT_EQ(ExceptionText(Error(QStringLiteral("The specified file already exists"))),
              QStringLiteral("The specified file already exists"));
    EXPECT_EQ(ExceptionText(std::runtime_error("odd")), QStringLiteral("odd"));
}

}  // namespace
