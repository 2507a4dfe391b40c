// The Linux file backend on real folders: listing, look-up, file times, folders, the safe copy and
// move with every fallback forced in turn, special files. The faults that need a file system of
// their own (full, read-only, another device) are in test_files_mounts.cpp.

#include "platform/copyforcing_linux.h"
#include "platform/fileerrors_linux.h"
#include "platform/files.h"
#include "platform/safecopy_linux.h"

#include "files_testing.h"

#include <QDateTime>

#include <sys/socket.h>
#include <sys/un.h>

#include <linux/capability.h>
#include <sys/syscall.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// The ways of the tables below, as their cases' names and in failure messages.
namespace platform::detail {

// Looks each enum value up by its integer value in the array, so the names must stay in the order
// the enum declares: Auto, SendFile, ReadWrite. The names also serve as parts of gtest case names,
// so they must stay letters, digits and underscores.
std::string ToString(Transfer transfer)
{
    static const char* const names[] = {"Auto", "SendFile", "ReadWrite"};
    return names[int(transfer)];
}

// Same lookup for MoveWay: the array must follow the enum's order of Auto, LinkUnlink,
// CrossDevice.
std::string ToString(MoveWay way)
{
    static const char* const names[] = {"Auto", "LinkUnlink", "CrossDevice"};
    return names[int(way)];
}

// gtest finds PrintTo through argument-dependent lookup in the value's own namespace. That is why
// these two sit in platform::detail: parameter values then print by name in failure messages and
// not as raw bytes.
void PrintTo(Transfer transfer, std::ostream* os)
{
    *os << ToString(transfer);
}

void PrintTo(MoveWay way, std::ostream* os)
{
    *os << ToString(way);
}

}  // namespace platform::detail

using namespace filetest;
using platform::FileStamp;
using platform::FileTime;
using platform::detail::CopyOptions;
using platform::detail::ForcedWays;
using platform::detail::MoveWay;
using platform::detail::Publish;
using platform::detail::ToString;
using platform::detail::Transfer;

namespace {

// Failure texts that only this file checks. The shared ones come with files_testing.h.
const QString kFileNotFound = QStringLiteral("The specified file was not found");
const QString kTooLong = QStringLiteral("The specified path is too long");
const QString kInvalid = QStringLiteral("Invalid characters in path");

// A path of one NUL byte. Appended to a path, it gives a name that no system call can take, and
// each operation must answer that with kInvalid.
const Path kNul(1, '\0');

// Turns QString or QByteArray names into std::string, so that gtest compares and prints whole
// vectors of names readably.
template <typename Name>
std::vector<std::string> Std(const std::vector<Name>& names)
{
    std::vector<std::string> out;
    for (const Name& name : names)
        out.push_back(name.toStdString());
    return out;
}

// Asks the kernel for this process's capability sets with the raw capget call. A version-3 header
// with pid 0 means the calling process, and the data array holds two 32-bit words. The effective
// bit sits in word CAP_DAC_READ_SEARCH / 32, at bit CAP_DAC_READ_SEARCH % 32. For the constant's
// value of 2, that is word 0, bit 2. If the call itself fails, this answers false, and the variant
// that needs the capability is skipped.
bool CanLinkEmptyPath()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[CAP_DAC_READ_SEARCH / 32].effective & (1u << (CAP_DAC_READ_SEARCH % 32))) != 0;
}

// Binding a Unix socket to a path leaves a socket file there. That file outlives the descriptor
// closed at the end, which is all the tests need.
void MakeSocket(const Path& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray& encoded = path;
    // Strictly less than sun_path's size, so that the zero-filled address always keeps a
    // terminating NUL after the copied bytes.
    ASSERT_LT(size_t(encoded.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    close(fd);
}

// Each test gets a fresh temporary folder, removed with all it holds when the test ends.
class Files : public testing::Test {
protected:
    Path In(const Path& name) const { return Root() + '/' + name; }
    Path Root() const { return dir_.path(); }

    // The fixture tree of the listing: non-ASCII and hidden files, a sub-folder, links of every
    // kind, a FIFO and a socket.
    void MakeTree(const Path& folder)
    {
        // The links are relative, so they resolve inside `folder` wherever it lies. link-to-link
        // resolves through a second link, and dangling points at a name that is never made.
        ASSERT_TRUE(MakePath(folder + Path("/folder")));
        WriteFile(folder + Path("/folder/inner.txt"), "inner");
        WriteFile(folder + Path("/Ärger.txt"), "ae");
        WriteFile(folder + Path("/日本.txt"), "nihon");
        WriteFile(folder + Path("/.hidden"), "hidden");
        WriteFile(folder + Path("/plain.txt"), "plain");
        MakeLink(Path("folder"), folder + Path("/link-to-folder"));
        MakeLink(Path("plain.txt"), folder + Path("/link-to-file"));
        MakeLink(Path("link-to-file"), folder + Path("/link-to-link"));
        MakeLink(Path("nowhere"), folder + Path("/dangling"));
        MakeFifo(folder + Path("/fifo"));
        MakeLink(Path("fifo"), folder + Path("/link-to-fifo"));
        MakeSocket(folder + Path("/socket"));
    }

private:
    TempDir dir_;
};

// ---- Listing ----

TEST_F(Files, ListingTakesRegularFilesAndLinksToThemHiddenOnesIncluded)
{
    const Path tree = In("tree");
    MakeTree(tree);
    // Only regular files and links that end at one are listed. folder, link-to-folder, dangling,
    // fifo, link-to-fifo and socket must all be left out.
    const std::vector<std::string> expected = {
        ".hidden", "link-to-file", "link-to-link", "plain.txt", "Ärger.txt", "日本.txt",
    };
    EXPECT_EQ(Std(platform::ListFileNames(tree)), expected);
    // A trailing slash on the folder must not change the result.
    EXPECT_EQ(Std(platform::ListFileNames(tree + '/')), expected);
}

TEST_F(Files, ListingComesInTheOrderOfUpperCasedCodeUnitsThenPlainCode)
{
    // Each code unit upper-cased with QChar::toUpper, compared by code; names equal that way in
    // plain code order; a name that is the start of another comes first.
    const std::vector<std::string> expected = {
        ".hidden",  // '.' 0x2E
        "10.txt",   // '1' before '9': no numeric order
        "9.txt",
        "A",      // the start of "a.txt"
        "a.txt",  // '.' before 'B'
        "ab",
        "B.txt",  // equal upper-cased: 'B' 0x42 before 'b' 0x62
        "b.txt",
        "i.txt",  // U+0131 dotless i upper-cases to 'I': equal, then by plain code
        "ı.txt",     "z.txt",
        "[b]",        // '[' 0x5B: after the letters, which compare as capitals
        "_u.txt",     // '_' 0x5F
        "{x}",        // '{' 0x7B
        "~",          // '~' 0x7E
        "Ärger.txt",  // U+00C4
        "ärger.txt",  // U+00E4 upper-cases to U+00C4: a tie, plain code decides
        "é.txt",      // U+00C9
        "ß.txt",      // U+00DF has no one-character capital
        "ÿ.txt",      // U+0178
        "µ.txt",      // U+039C
        "日本.txt",   // U+65E5
        "😀.txt",      // surrogates D83D DE00, each left as it is
        "ｆ.txt",     // U+FF46 upper-cases to U+FF26
    };
    // Each name is created empty. Only the order of the listing is checked.
    const Path folder = In("order");
    ASSERT_TRUE(MakePath(folder));
    // Made in reverse, so that no file system returns them in order by chance of creation.
    for (auto it = expected.rbegin(); it != expected.rend(); ++it)
        WriteFile(folder + '/' + Path::fromStdString(*it), "");
    EXPECT_EQ(Std(platform::ListFileNames(folder)), expected);
}

// The rule written plainly: whole names upper-cased unit by unit and compared, then plain code.
bool ReferenceBefore(const QString& a, const QString& b)
{
    // Upper-cases each UTF-16 unit on its own, so surrogates stay as they are, and compares the
    // results as whole sequences; a shorter name that matches the start of a longer one comes
    // first. Only on a tie does plain UTF-16 order decide. For example, "ı.txt" and "i.txt" both
    // become "I.TXT"; then 'i' (0x69) is below 'ı' (0x131), so "i.txt" comes first.
    std::u32string x, y;
    for (QChar c : a)
        x.push_back(QChar::toUpper(char32_t(c.unicode())));
    for (QChar c : b)
        y.push_back(QChar::toUpper(char32_t(c.unicode())));
    if (x != y)
        return x < y;
    return a.toStdU16String() < b.toStdU16String();
}

TEST_F(Files, ListingOrderHoldsForManyNamesWithLongSharedStarts)
{
    // Random names over letters that differ only in case, letters whose capital lies elsewhere,
    // surrogates and digits, most of them sharing a long start: the listing's keys cover only
    // the first code units after the shared start, so ties beyond them must come out right too.
    const QString alphabet = Q("aAbBäÄıIi_.09日😀");
    // Splits the alphabet into whole characters. A surrogate pair stays one unit, so that no
    // generated name holds half of one.
    std::vector<QString> units;
    for (qsizetype i = 0; i < alphabet.size(); ++i) {
        if (alphabet[i].isHighSurrogate()) {
            units.push_back(alphabet.mid(i, 2));
            ++i;
        } else {
            units.push_back(alphabet.mid(i, 1));
        }
    }
    const Path folder = In("many");
    ASSERT_TRUE(MakePath(folder));
    std::set<QString> made;
    // A fixed seed makes the same names on every run. The shift drops the low bits, whose cycles
    // are short in a generator of this kind.
    quint32 x = 12345;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    // Two starts that differ only in case, and an empty one. With 700 tries each, this gives up to
    // 2100 names.
    for (const QString& start : {Q("Photo-2023-01-"), Q("photo-2023-01-"), Q("")}) {
        for (int i = 0; i < 700; ++i) {
            QString name = start;
            // Each name gets between 1 and 20 units after its start.
            const int length = 1 + int(next() % 20);
            for (int k = 0; k < length; ++k)
                name += units[next() % units.size()];
            // "." and ".." cannot be file names. The set drops duplicates, so each name is written
            // once and expected once.
            if (name != Q(".") && name != Q("..") && made.insert(name).second)
                WriteFile(folder + '/' + name.toUtf8(), "");
        }
    }
    std::vector<QString> expected(made.begin(), made.end());
    // The expected order comes from the plain rule, not from the listing's own comparison.
    std::sort(expected.begin(), expected.end(), ReferenceBefore);
    const std::vector<Path> listed = platform::ListFileNames(folder);
    EXPECT_EQ(Std(listed), Std(expected));

    // All sharing a start longer than the keys, differing only in case at the very end.
    const Path same = In("same");
    ASSERT_TRUE(MakePath(same));
    // Five names that share a 20-character start and differ only in case or length at the end.
    const std::vector<std::string> order = {
        "IMG_20230101_120000_A.jpg", "IMG_20230101_120000_a.jpg", "IMG_20230101_120000_a.jpG",
        "img_20230101_120000_a.jpg", "IMG_20230101_120000_ab.jpg"};
    for (const std::string& name : order)
        WriteFile(same + '/' + Path::fromStdString(name), "");
    std::vector<std::string> sorted = order;
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return ReferenceBefore(QString::fromStdString(a), QString::fromStdString(b));
    });
    EXPECT_EQ(Std(platform::ListFileNames(same)), sorted);
    // Pins the reference itself: the all-capital "A" comes before every lower-case name, and the
    // longest name comes last because the others are prefixes at the point where they differ.
    EXPECT_EQ(sorted.front(), "IMG_20230101_120000_A.jpg");
    EXPECT_EQ(sorted.back(), "IMG_20230101_120000_ab.jpg");
}

TEST_F(Files, ListingCarriesNamesThatAreNotUtf8AsTheyAre)
{
    // Linux names are bytes. Names that decode alike into text (a stray byte and the replacement
    // character it would turn into; Latin-1 and UTF-8 forms of one word) stay apart, and stray
    // bytes come after every character, each by its own value.
    const std::vector<Path> expected = {
        Path("caf\xC3\xA9"),    // U+00E9
        Path("caf\xE9"),        // stray 0xE9
        Path("x\xEF\xBF\xBD"),  // U+FFFD
        Path("x\x80"),          // stray bytes, by value
        Path("x\xC0\x80"),      // an overlong NUL: two stray bytes
        Path("x\xED\xA0\x80"),  // an encoded surrogate: three stray bytes
        Path("x\xFF"),          // a name that is the start of another comes first
        Path("X\xFF"
             "a"),  // 'X' ties 'x' and is kept for the tie
        Path("x\xFF"
             "b"),                 // 'a' before 'b' outranks the tie
        Path("\xF0\x9F\x98\x80"),  // U+1F600, compared as its surrogates D83D DE00
        Path("\xF0\x9F\x98"),      // cut short: three stray bytes
    };
    // Each file holds its own name as content. The reads at the end then prove that each listed
    // name opens exactly the file it came from, with no byte changed.
    const Path folder = In("bytes");
    ASSERT_TRUE(MakePath(folder));
    for (auto it = expected.rbegin(); it != expected.rend(); ++it)
        WriteFile(folder + '/' + *it, *it);
    const std::vector<Path> listed = platform::ListFileNames(folder);
    EXPECT_EQ(listed, expected);
    for (const Path& name : listed)
        EXPECT_EQ(ReadFile(folder + '/' + name), name);
}

TEST(ListingOrder, IsAStrictTotalOrderOverBytes)
{
    // Every pair of distinct names is ordered one way only, equal names neither way.
    const std::vector<Path> names = {
        Path("a"),        Path("A"),    Path("a\xFF"), Path("a\xFE"),    Path("\xC3\xA4"),
        Path("\xC3\x84"), Path("\xE4"), Path("\xC3"),  Path("\xFF\xFF"), Path("\xFF")};
    // Checks every ordered pair, a name paired with itself included.
    for (const Path& a : names)
        for (const Path& b : names) {
            const bool ab = platform::ListedBefore(a, b);
            const bool ba = platform::ListedBefore(b, a);
            // Asymmetry: no pair may come before each other both ways.
            EXPECT_FALSE(ab && ba) << S(a) << " " << S(b);
            // Neither way must hold exactly when the two byte strings are equal. This also proves
            // that distinct names never tie.
            EXPECT_EQ(a == b, !ab && !ba) << S(a) << " " << S(b);
        }
}

TEST_F(Files, ListingOfAnEmptyFolderIsEmpty)
{
    ASSERT_TRUE(MakePath(In("empty")));
    EXPECT_TRUE(platform::ListFileNames(In("empty")).empty());
}

TEST_F(Files, ListingOfAFolderThatIsNotThereFails)
{
    WriteFile(In("file"), "x");
    EXPECT_EQ(ErrorOf([&] { platform::ListFileNames(In("missing")); }), kPathNotFound);
    EXPECT_EQ(ErrorOf([&] { platform::ListFileNames(In("missing/deeper")); }), kPathNotFound);
    // A regular file where a folder is asked for gives the same text as a missing folder.
    EXPECT_EQ(ErrorOf([&] { platform::ListFileNames(In("file")); }), kPathNotFound);
    // A NUL in the path is refused as invalid, and not reported as missing.
    EXPECT_EQ(ErrorOf([&] { platform::ListFileNames(Root() + kNul); }), kInvalid);
}

TEST_F(Files, ListingOfAFolderWithoutReadAccessFails)
{
    // Root bypasses permission bits, so the refusal could not happen.
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores permission bits";
    ASSERT_TRUE(MakePath(In("locked")));
    // 0311 keeps the owner's write and search rights but takes away read, so the folder cannot be
    // opened for listing.
    ASSERT_EQ(chmod(In("locked").constData(), 0311), 0);
    EXPECT_EQ(ErrorOf([&] { platform::ListFileNames(In("locked")); }), Q("Permission denied"));
    // Gives the read right back so that the cleanup can list and remove the folder.
    chmod(In("locked").constData(), 0755);
}

// ---- Look-up and times ----

// Each look-up gives the size and the one time it was asked for, of the file a link leads to.
TEST_F(Files, LookUpGivesSizeAndTheTimeAskedForFollowingLinks)
{
    WriteFile(In("a.bin"), Pattern(12345));
    // Access and modification times differ in both seconds and nanoseconds, so a mix-up between
    // them, or a lost fraction, shows.
    SetTimes(In("a.bin"), 1500000000, 987654321, 1672755720, 123456789);
    MakeLink(Path("a.bin"), In("link"));
    struct statx stx {};
    // The birth time comes straight from statx. When the file system reports none, the mask lacks
    // STATX_BTIME and the Created case expects no time.
    ASSERT_EQ(statx(AT_FDCWD, In("a.bin").constData(), 0, STATX_BTIME, &stx), 0);
    const std::optional<FileStamp> birth =
        (stx.stx_mask & STATX_BTIME)
            ? std::optional(FileStamp{stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec})
            : std::nullopt;

    struct Case {
        FileTime time;
        std::optional<FileStamp> expected;
    };
    for (const Case& c : {Case{FileTime::None, std::nullopt},
                          Case{FileTime::Modified, FileStamp{1672755720, 123456789}},
                          Case{FileTime::Accessed, FileStamp{1500000000, 987654321}},
                          Case{FileTime::Created, birth}}) {
        for (const char* name : {"a.bin", "link"}) {
            SCOPED_TRACE(testing::Message() << name << " time " << int(c.time));
            platform::FileFacts facts;
            // A time left from an earlier look-up. For FileTime::None the result must have no
            // time, so LookUpFile has to clear the field and not just leave it alone.
            facts.time = FileStamp{1, 1};  // a stale time from an earlier look-up
            ASSERT_TRUE(platform::LookUpFile(In(name), c.time, facts));
            EXPECT_EQ(facts.size, 12345);
            ASSERT_EQ(facts.time.has_value(), c.expected.has_value());
            if (c.expected) {
                EXPECT_EQ(facts.time->seconds, c.expected->seconds);
                EXPECT_EQ(facts.time->nanoseconds, c.expected->nanoseconds);
            }
        }
    }
    // The file was made during this test. Its birth time must therefore be within a minute of now,
    // with 2 seconds allowed for clocks that differ.
    if (birth) {
        const qint64 age = QDateTime::currentSecsSinceEpoch() - birth->seconds;
        EXPECT_GE(age, -2);
        EXPECT_LE(age, 60);
    }
}

TEST_F(Files, LookUpCallsOnlyAbsenceVanishedAndStopsOnEveryOtherFailure)
{
    WriteFile(In("file"), "x");
    MakeLink(Path("nowhere"), In("dangling"));
    // A link to itself, which the kernel gives up on with ELOOP.
    MakeLink(Path("loop"), In("loop"));
    struct Case {
        Path path;
        QString outcome;  // "vanished", or the error
    };
    for (const FileTime time :
         {FileTime::None, FileTime::Created, FileTime::Modified, FileTime::Accessed}) {
        for (const Case& c : {
                 Case{In("missing"), Q("vanished")},
                 Case{In("missing/below"), Q("vanished")},
                 Case{In("file/below"), Q("vanished")},  // ENOTDIR
                 Case{In("dangling"), Q("vanished")},
                 Case{In("loop"), Q("Too many levels of symbolic links")},
                 Case{In(Path(300, 'n')), kTooLong},
                 Case{In("a") + kNul, kInvalid},
             }) {
            // A fresh FileFacts for every case, so that no earlier result carries over.
            platform::FileFacts facts;
            EXPECT_EQ(ErrorOf([&] {
                          // LookUpFile answers an absence with false and throws for anything else.
                          // Turning false into an Error lets one text compare both outcomes.
                          if (!platform::LookUpFile(c.path, time, facts))
                              throw Error(Q("vanished"));
                      }),
                      c.outcome)
                << S(c.path) << " time " << int(time);
        }
    }
}

TEST_F(Files, LookUpInAFolderThatCanBeListedButNotSearchedIsRefused)
{
    // Mode 644: the names can be read, the files not reached. A permission error is no absence.
    ASSERT_EQ(chmod(Root().constData(), 0755), 0);
    ASSERT_TRUE(MakePath(In("listable")));
    WriteFile(In("listable/a.txt"), "a");
    // 0644 gives read but no search right: the names can be listed, but no file inside can be
    // reached.
    ASSERT_EQ(chmod(In("listable").constData(), 0644), 0);
    EXPECT_EQ(AsUnprivileged([&] {
                  QString out;
                  // The listed names are joined with ':' before the error text, so one string
                  // checks both steps.
                  for (const QByteArray& name : platform::ListFileNames(In("listable")))
                      out += QString::fromUtf8(name) + u':';
                  platform::FileFacts facts;
                  return out + ErrorOf([&] {
                             platform::LookUpFile(In("listable/a.txt"), FileTime::None, facts);
                         });
              }),
              Q("a.txt:Permission denied"));
    // Gives the search right back so that the cleanup can reach the file inside.
    chmod(In("listable").constData(), 0755);
}

TEST_F(Files, ExistenceTests)
{
    MakeTree(In("tree"));
    struct Case {
        const char* name;
        bool directory;
        bool path;
    };
    // DirectoryExists follows links, so link-to-folder counts as a folder. Exists uses lstat, so a
    // dangling link or a FIFO counts as an entry. "plain.txt/x" fails both, with ENOTDIR.
    for (const Case& c : {Case{"folder", true, true}, Case{"link-to-folder", true, true},
                          Case{"plain.txt", false, true}, Case{"link-to-file", false, true},
                          Case{"dangling", false, true}, Case{"fifo", false, true},
                          Case{"missing", false, false}, Case{"plain.txt/x", false, false}}) {
        const Path path = In("tree/") + c.name;
        EXPECT_EQ(platform::DirectoryExists(path), c.directory) << c.name;
        EXPECT_EQ(Exists(path), c.path) << c.name;
    }
    // An invalid path answers false here rather than throwing.
    EXPECT_FALSE(platform::DirectoryExists(In("tree") + kNul));
}

// ---- Folders ----

TEST_F(Files, CreateDirectoryMakesEveryMissingLevel)
{
    platform::CreateDirectory(In("a/b/c"));
    EXPECT_TRUE(platform::DirectoryExists(In("a/b/c")));
    // Every level already exists: nothing is made and nothing fails.
    platform::CreateDirectory(In("a/b/c"));  // there already: fine
    platform::CreateDirectory(In("a/b"));
    // Doubled and trailing slashes are taken.
    platform::CreateDirectory(In("x//y/"));
    EXPECT_TRUE(platform::DirectoryExists(In("x/y")));
    platform::CreateDirectory(In("2023/01/Ärger 日本"));
    EXPECT_TRUE(platform::DirectoryExists(In("2023/01/Ärger 日本")));
    MakeLink(Path("a"), In("link"));
    // The missing levels are made under the folder that the link leads to.
    platform::CreateDirectory(In("link/b/d"));  // a link to a folder is a folder
    EXPECT_TRUE(platform::DirectoryExists(In("a/b/d")));
}

TEST_F(Files, CreateDirectoryFailures)
{
    WriteFile(In("file"), "x");
    MakeLink(Path("nowhere"), In("dangling"));
    // An existing regular file at the path is reported as a path not found, not as an existing
    // file.
    EXPECT_EQ(ErrorOf([&] { platform::CreateDirectory(In("file")); }), kPathNotFound);
    EXPECT_EQ(ErrorOf([&] { platform::CreateDirectory(In("file/sub")); }), kPathNotFound);
    EXPECT_EQ(ErrorOf([&] { platform::CreateDirectory(In("a") + kNul); }), kInvalid);
    EXPECT_EQ(ErrorOf([&] { platform::CreateDirectory(In(Path(300, 'n'))); }), kTooLong);
    EXPECT_EQ(ErrorOf([&] { platform::CreateDirectory(In(Path(300, 'n') + Path("/sub"))); }),
              kTooLong);
    // After every failure, only the two entries made by the test remain. No partial level is left,
    // not even below the over-long name.
    EXPECT_EQ(Entries(Root()), QByteArrayList({Path("dangling"), Path("file")}));
}

// Each level made is reported once, outermost first, also when a deeper level then fails;
// levels that were there are not.
TEST_F(Files, CreateDirectoryReportsTheLevelsItMade)
{
    ASSERT_TRUE(MakePath(In("a")));
    const struct {
        Path path;
        QByteArrayList made;
        QString error;
    } cases[] = {
        {In("a/b//c/"), {In("a/b"), In("a/b//c/")}, QStringLiteral("(no error)")},
        {In("a/b/c"), {}, QStringLiteral("(no error)")},
        {In("x/y/") + Path(300, 'n'), {In("x"), In("x/y")}, kTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Collected afresh for each case. The callback appends every level as it is made.
        QByteArrayList made;
        EXPECT_EQ(ErrorOf([&] {
                      platform::CreateDirectory(c.path,
                                                [&made](const Path& level) { made << level; });
                  }),
                  c.error);
        EXPECT_EQ(made, c.made);
    }
}

// A level that cannot be made is named with the system's reason: the level, not the folder asked
// for, and not a level above it that is there.
TEST_F(Files, CreateDirectoryNamesTheLevelThatCannotBeMade)
{
    ASSERT_TRUE(MakePath(In("locked")));
    // 0777 lets the unprivileged child search the root folder and write in it.
    ASSERT_EQ(chmod(Root().constData(), 0777), 0);
    // 0555 takes away write access, so the child cannot make "sub" inside "locked".
    ASSERT_EQ(chmod(In("locked").constData(), 0555), 0);
    MakeLink(Path("nowhere"), In("dangling"));
    const QString kNowhere = QStringLiteral(
        "The folder could not be made: a symbolic link that leads nowhere has its name");
    const struct {
        Path path;
        QString error;
        Path named;  // the level that cannot be made
    } cases[] = {
        {In("locked/sub/deeper"), QStringLiteral("The folder could not be made: Permission denied"),
         In("locked/sub")},
        {In("dangling"), kNowhere, In("dangling")},
        {In("dangling/sub/deeper"), kNowhere, In("dangling")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(AsUnprivileged([&] {
                      try {
                          platform::CreateDirectory(c.path);
                      } catch (const Error& e) {
                          // Appends the path the Error names, so that the test checks which level
                          // was named, not just the text.
                          return e.text() + QStringLiteral(" @ ") + QString::fromUtf8(e.path());
                      }
                      return QStringLiteral("(no error)");
                  }),
                  c.error + QStringLiteral(" @ ") + QString::fromUtf8(c.named));
    }
    // The refused level was not made, so "locked" stays empty.
    EXPECT_EQ(Entries(In("locked")), QByteArrayList());
    // Gives write access back so that the cleanup can empty the folder.
    chmod(In("locked").constData(), 0755);
}

// ---- Copy ----

struct CopyCase {
    // The way the copy gets its name at the target.
    Publish publish;
    // The way the bytes are moved.
    Transfer transfer;
    qsizetype size;
    // The permission bits given to the source and expected on the copy.
    mode_t mode;
};

std::string CaseName(const CopyCase& c)
{
    // In the enum's order, indexed by its value.
    static const char* const publish[] = {"Auto", "UnnamedProcLink", "UnnamedEmptyPath",
                                          "NamedRename", "NamedLinkUnlink"};
    // Used as the gtest case name. std::to_string prints the mode in decimal: 0640 gives "416",
    // 0444 gives "292".
    return std::string(publish[int(c.publish)]) + "_" + ToString(c.transfer) + "_" +
           std::to_string(c.size) + "_" + std::to_string(c.mode);
}

// In the same namespace as CopyCase, so gtest finds it through argument-dependent lookup.
void PrintTo(const CopyCase& c, std::ostream* os)
{
    *os << CaseName(c);
}

class CopyWays : public testing::TestWithParam<CopyCase> {
protected:
    void SetUp() override
    {
        // The skip in SetUp stops the test before its body runs, and gtest marks it as skipped
        // rather than failed.
        if (GetParam().publish == Publish::UnnamedEmptyPath && !CanLinkEmptyPath())
            GTEST_SKIP() << "linkat(AT_EMPTY_PATH) needs CAP_DAC_READ_SEARCH";
    }
    Path In(const Path& name) const { return dir_.path() + '/' + name; }
    TempDir dir_;
};

TEST_P(CopyWays, KeepContentModeAndModificationTime)
{
    const CopyCase& c = GetParam();
    ASSERT_TRUE(MakePath(In("dest")));
    // Seeded by the size, so that each size gets its own bytes.
    const QByteArray content = Pattern(c.size, int(c.size));
    WriteFile(In("Ärger.bin"), content, c.mode);
    // A modification time with nanoseconds, to check that full precision is kept.
    SetTimes(In("Ärger.bin"), 1500000000, 0, 1672755720, 123456789);

    // Must be a mutable QByteArray, because CopyNoReplace takes it by reference. The check below
    // requires that it holds the same path again once the call returns.
    QByteArray target = In("dest/Ärger.bin");
    const QByteArray before = target;
    const ForcedWays ways{c.publish, c.transfer};
    qint64 copied = -1;
    EXPECT_EQ(ErrorOf([&] {
                  copied = platform::detail::CopyNoReplace(In("Ärger.bin").constData(), target, {},
                                                           ways);
              }),
              Q("(no error)"));
    EXPECT_EQ(target, before);  // restored
    EXPECT_EQ(copied, c.size);
    EXPECT_EQ(ReadFile(In("dest/Ärger.bin")), content);
    const struct stat st = StatOf(In("dest/Ärger.bin"));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The exact bits, read-only 0444 included: the copy must end with the source's mode even when
    // that mode forbids writing.
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(st.st_mtim.tv_sec, 1672755720);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    // A link count of 1 means that no temporary second name of the copy remains.
    EXPECT_EQ(st.st_nlink, 1u);  // no second name left behind
    // And no temporary file is left in the folder under any other name.
    EXPECT_EQ(Entries(In("dest")), QByteArrayList{Path("Ärger.bin")});
    EXPECT_EQ(ReadFile(In("Ärger.bin")), content);  // the source is untouched
}

TEST_P(CopyWays, RefuseATargetThatExistsAndLeaveIt)
{
    const CopyCase& c = GetParam();
    ASSERT_TRUE(MakePath(In("dest")));
    WriteFile(In("a"), Pattern(c.size), c.mode);
    WriteFile(In("dest/a"), "already there", 0600);
    const ForcedWays ways{c.publish, c.transfer};
    QByteArray target = In("dest/a");
    // The source is a pattern of the case's size, so even a large source is refused and the
    // existing file is kept.
    EXPECT_EQ(
        ErrorOf([&] { platform::detail::CopyNoReplace(In("a").constData(), target, {}, ways); }),
        kExists);
    // The existing file's content, its 0600 mode and the folder's entries must all be as they
    // were.
    EXPECT_EQ(ReadFile(In("dest/a")), QByteArrayLiteral("already there"));
    EXPECT_EQ(StatOf(In("dest/a")).st_mode & 07777, 0600u);
    EXPECT_EQ(Entries(In("dest")), QByteArrayList{Path("a")});
}

std::vector<CopyCase> AllCopyCases()
{
    std::vector<CopyCase> cases;
    // 5 ways of publishing and 3 of transferring, less the 2 skipped pairs, give 13 combinations.
    // With 4 sizes each that makes 52 cases, and the two below bring the total to 54.
    for (Publish publish : {Publish::Auto, Publish::UnnamedProcLink, Publish::UnnamedEmptyPath,
                            Publish::NamedRename, Publish::NamedLinkUnlink})
        for (Transfer transfer : {Transfer::Auto, Transfer::SendFile, Transfer::ReadWrite}) {
            // How the copy is published does not depend on how its bytes came: one way is enough
            // for the variant that may be skipped.
            if (publish == Publish::UnnamedEmptyPath && transfer != Transfer::Auto)
                continue;
            for (qsizetype size :
                 {qsizetype(0), qsizetype(1), qsizetype(70000), qsizetype(3 * 1024 * 1024 + 7)})
                cases.push_back({publish, transfer, size, size % 2 ? mode_t(0444) : 0640});
        }
    // An executable mode and an owner-only mode, once each, with the default ways.
    cases.push_back({Publish::Auto, Transfer::Auto, 10, 0755});
    cases.push_back({Publish::Auto, Transfer::Auto, 10, 0600});
    return cases;
}

std::string CopyCaseName(const testing::TestParamInfo<CopyCase>& param)
{
    return CaseName(param.param);
}

INSTANTIATE_TEST_SUITE_P(Table, CopyWays, testing::ValuesIn(AllCopyCases()), CopyCaseName);

// A large file's copy is reported as it goes: in steps of at most 16 MiB, rising to the size.
class CopyProgressSteps : public testing::TestWithParam<Transfer> {
protected:
    Path In(const Path& name) const { return dir_.path() + '/' + name; }
    TempDir dir_;
};

TEST_P(CopyProgressSteps, RiseToTheSizeInBoundedSteps)
{
    // 16 MiB, that is 16777216 bytes.
    constexpr qint64 kStep = qint64(16) << 20;
    // 2 × 16777216 + 12345 = 33566777 bytes. Copied in bounded steps, this needs at least three
    // reports.
    const qsizetype size = 2 * kStep + 12345;
    ASSERT_TRUE(MakePath(In("dest")));
    WriteFile(In("big.bin"), Pattern(size), 0644);
    std::vector<qint64> reports;
    CopyOptions options;
    options.progress = [&](qint64 copied, qint64 total) {
        // Every report must give the full size as its total.
        EXPECT_EQ(total, size);
        reports.push_back(copied);
    };
    QByteArray target = In("dest/big.bin");
    EXPECT_EQ(platform::detail::CopyNoReplace(In("big.bin").constData(), target, options,
                                              {Publish::Auto, GetParam()}),
              size);
    // At least one report must come, and the last must equal the size.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), size);
    // Shared blocks (a reflink) arrive whole at once; bytes that move come in steps.
    if (reports.size() > 1) {
        qint64 before = 0;
        for (const qint64 copied : reports) {
            EXPECT_GT(copied, before);
            EXPECT_LE(copied - before, kStep);
            before = copied;
        }
    } else {
        // A single report is allowed only for Auto, where the whole file can arrive at once as
        // shared blocks.
        EXPECT_EQ(GetParam(), Transfer::Auto);
    }
    EXPECT_EQ(ReadFile(In("dest/big.bin")), Pattern(size));
}

// Case names come from ToString, so they read Auto, SendFile and ReadWrite.
INSTANTIATE_TEST_SUITE_P(Transfers, CopyProgressSteps,
                         testing::Values(Transfer::Auto, Transfer::SendFile, Transfer::ReadWrite),
                         [](const auto& param) { return ToString(param.param); });

TEST_F(Files, CopyAndMoveReportTheBytesOfOneFile)
{
    const Path source = In("a");
    WriteFile(source, Pattern(70000), 0644);
    qint64 last = -1;
    const platform::CopyProgress progress = [&](qint64 copied, qint64 size) {
        EXPECT_EQ(size, 70000);
        last = copied;
    };
    // The return value and the last report both equal the file's 70000 bytes.
    EXPECT_EQ(platform::CopyFileNoReplace(source, In("b"), progress), 70000);
    EXPECT_EQ(last, 70000);
    // A move within one file system renames: no bytes move, none are reported.
    last = -1;
    // Source and target share one temporary folder, so the move is a rename. The callback is never
    // called, and `last` stays at -1.
    platform::MoveFileNoReplace(source, In("c"), progress);
    EXPECT_EQ(last, -1);
}

TEST_F(Files, CopyReturnsTheBytesAndGivesARegularFileForALink)
{
    ASSERT_TRUE(MakePath(In("dest")));
    WriteFile(In("a"), Pattern(5000));
    SetTimes(In("a"), 1500000000, 0, 1600000000, 5);
    MakeLink(Path("a"), In("link"));
    // Copying a link copies the file it leads to. The result is the 5000 bytes of "a".
    EXPECT_EQ(platform::CopyFileNoReplace(In("link"), In("dest/link")), 5000);
    struct stat st;
    // lstat, so that a link at the target would show as one and not be followed.
    ASSERT_TRUE(Lstat(In("dest/link"), st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
    EXPECT_EQ(ReadFile(In("dest/link")), Pattern(5000));
}

TEST_F(Files, CopyRefusesAnyEntryAtTheTarget)
{
    ASSERT_TRUE(MakePath(In("dest/folder")));
    WriteFile(In("small"), "small");
    // A 2 MiB source. The refusal must still come before any copying starts.
    WriteFile(In("big"), Pattern(2 * 1024 * 1024));  // checked before the copy starts
    WriteFile(In("dest/small"), "old");
    WriteFile(In("dest/big"), "old");
    MakeLink(Path("nowhere"), In("dest/dangling"));
    // A dangling link and a folder at the target count as existing entries, just like files.
    for (const char* target : {"small", "big", "dangling", "folder"}) {
        // Only the "big" target gets the big source; every other target gets the small one.
        const Path source = In(std::strcmp(target, "big") == 0 ? "big" : "small");
        EXPECT_EQ(ErrorOf([&] { platform::CopyFileNoReplace(source, In("dest/") + target); }),
                  kExists)
            << target;
    }
    EXPECT_EQ(ReadFile(In("dest/small")), QByteArrayLiteral("old"));
    EXPECT_EQ(ReadFile(In("dest/big")), QByteArrayLiteral("old"));
    struct stat st;
    ASSERT_TRUE(Lstat(In("dest/dangling"), st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The entries stay as they were: nothing added and nothing removed.
    EXPECT_EQ(Entries(In("dest")),
              QByteArrayList({Path("big"), Path("dangling"), Path("folder"), Path("small")}));
}

TEST_F(Files, CopyFailures)
{
    ASSERT_TRUE(MakePath(In("dest")));
    ASSERT_TRUE(MakePath(In("folder")));
    WriteFile(In("a"), "a");
    MakeLink(Path("nowhere"), In("dangling"));
    struct Case {
        Path source;
        Path target;
        QString error;
    };
    for (const Case& c : {
             // A missing source is reported as a file not found, and a missing target folder as a
             // path not found. A dangling link as the source counts as missing.
             Case{In("gone"), In("dest/gone"), kFileNotFound},
             Case{In("dangling"), In("dest/dangling"), kFileNotFound},
             Case{In("a"), In("missing/a"), kPathNotFound},
             Case{In("a"), In("missing/deeper/a"), kPathNotFound},
             Case{In("a"), In("a/b"), kPathNotFound},  // a file where the folder should be
             Case{In("a"), In("dest/") + Path(300, 'n'), kTooLong},
             Case{In("a") + kNul, In("dest/x"), kInvalid},
             Case{In("a"), In("dest/x") + kNul, kInvalid},
             Case{In("folder"), In("dest/folder"), kNotRegular},
             Case{Path("/dev/null"), In("dest/null"), kNotRegular},
         }) {
        EXPECT_EQ(ErrorOf([&] { platform::CopyFileNoReplace(c.source, c.target); }), c.error)
            << S(c.source) << " -> " << S(c.target);
    }
    // No failure left anything in the target folder.
    EXPECT_TRUE(Entries(In("dest")).isEmpty());
}

TEST_F(Files, CopyIntoAFolderWithoutWriteAccess)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores permission bits; test_files_mounts.cpp covers a read-only "
                        "file system";
    ASSERT_TRUE(MakePath(In("locked")));
    WriteFile(In("a"), "a");
    // 0555 takes away write access, so nothing can be created in "locked" by its owner.
    ASSERT_EQ(chmod(In("locked").constData(), 0555), 0);
    EXPECT_EQ(ErrorOf([&] { platform::CopyFileNoReplace(In("a"), In("locked/a")); }),
              Q("Permission denied"));
    EXPECT_EQ(ErrorOf([&] { platform::MoveFileNoReplace(In("a"), In("locked/a")); }),
              Q("Permission denied"));
    chmod(In("locked").constData(), 0755);
    EXPECT_TRUE(Entries(In("locked")).isEmpty());
    // The failed move left the source in place with its content.
    EXPECT_EQ(ReadFile(In("a")), QByteArrayLiteral("a"));
}

// ---- Special files ----

TEST_F(Files, CopyOfAFifoOrSocketIsRefusedAndNeverBlocks)
{
    ASSERT_TRUE(MakePath(In("dest")));
    MakeFifo(In("fifo"));
    MakeLink(Path("fifo"), In("link-to-fifo"));
    MakeSocket(In("socket"));
    for (const char* name : {"fifo", "link-to-fifo", "socket"}) {
        // ErrorWithin breaks a blocked open of the FIFO by opening it for writing. A hang then
        // shows as a failure and not as a stuck test.
        EXPECT_EQ(ErrorWithin([&] { platform::CopyFileNoReplace(In(name), In("dest/") + name); },
                              In("fifo")),
                  kNotRegular)
            << name;
    }
    EXPECT_TRUE(Entries(In("dest")).isEmpty());
}

TEST_F(Files, MoveOfAFifoAcrossFileSystemsIsRefusedAndWithinOneItIsRenamed)
{
    ASSERT_TRUE(MakePath(In("dest")));
    MakeFifo(In("fifo"));
    MakeSocket(In("socket"));
    // As after EXDEV: refused, never opened for a blocking read; the source stays.
    for (const char* name : {"fifo", "socket"}) {
        QByteArray target = In("dest/") + name;
        // The cross-device way is forced, so that the special file would have to be copied. It
        // must be refused before anything opens it.
        EXPECT_EQ(ErrorWithin(
                      [&] {
                          platform::detail::MoveNoReplace(In(name).constData(), target,
                                                          MoveWay::CrossDevice);
                      },
                      In("fifo")),
                  kNotRegular)
            << name;
        // The refused source is still there.
        EXPECT_TRUE(Exists(In(name)));
    }
    EXPECT_TRUE(Entries(In("dest")).isEmpty());
    // Within one file system the entry is renamed like any other: nothing is opened.
    EXPECT_EQ(ErrorWithin([&] { platform::MoveFileNoReplace(In("fifo"), In("dest/fifo")); },
                          In("dest/fifo")),
              Q("(no error)"));
    struct stat st;
    ASSERT_TRUE(Lstat(In("dest/fifo"), st));
    // The FIFO itself arrived at the target, still a FIFO.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(Exists(In("fifo")));
}

// ---- Move ----

class MoveWays : public testing::TestWithParam<MoveWay> {
protected:
    Path In(const Path& name) const { return dir_.path() + '/' + name; }
    // Copies the target into a mutable QByteArray, because MoveNoReplace takes it by reference.
    void Move(const Path& source, const Path& target)
    {
        QByteArray to = target;
        // The way under test is forced for every move in these tests.
        platform::detail::MoveNoReplace(source.constData(), to, GetParam());
    }
    TempDir dir_;
};

TEST_P(MoveWays, MoveKeepsContentModeAndTimeAndRemovesTheSource)
{
    ASSERT_TRUE(MakePath(In("dest")));
    const QByteArray content = Pattern(3 * 1024 * 1024 + 1);
    WriteFile(In("日本.bin"), content, 0604);
    SetTimes(In("日本.bin"), 1500000000, 0, 1672755720, 123456789);
    // The inode number is kept, to tell a rename from a copy.
    const ino_t inode = StatOf(In("日本.bin")).st_ino;
    EXPECT_EQ(ErrorOf([&] { Move(In("日本.bin"), In("dest/日本.bin")); }), Q("(no error)"));
    EXPECT_FALSE(Exists(In("日本.bin")));
    EXPECT_EQ(ReadFile(In("dest/日本.bin")), content);
    const struct stat st = StatOf(In("dest/日本.bin"));
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1672755720);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    // With LinkUnlink, a count of 1 proves that the source's name was removed after the second
    // link was made.
    EXPECT_EQ(st.st_nlink, 1u);
    // Only the cross-device way makes a new file. The others must keep the same inode.
    if (GetParam() != MoveWay::CrossDevice) {
        EXPECT_EQ(st.st_ino, inode);  // renamed, not copied
    }
    EXPECT_EQ(Entries(In("dest")), QByteArrayList{Path("日本.bin")});
}

TEST_P(MoveWays, MoveRefusesATargetThatExistsAndKeepsBoth)
{
    ASSERT_TRUE(MakePath(In("dest")));
    WriteFile(In("a"), "new");
    WriteFile(In("dest/a"), "old");
    MakeLink(Path("nowhere"), In("dest/dangling"));
    EXPECT_EQ(ErrorOf([&] { Move(In("a"), In("dest/a")); }), kExists);
    // A dangling link at the target counts as an existing entry.
    EXPECT_EQ(ErrorOf([&] { Move(In("a"), In("dest/dangling")); }), kExists);
    EXPECT_EQ(ReadFile(In("a")), QByteArrayLiteral("new"));
    EXPECT_EQ(ReadFile(In("dest/a")), QByteArrayLiteral("old"));
    EXPECT_EQ(Entries(In("dest")), QByteArrayList({Path("a"), Path("dangling")}));
}

TEST_P(MoveWays, MoveFailures)
{
    ASSERT_TRUE(MakePath(In("dest")));
    WriteFile(In("a"), "a");
    EXPECT_EQ(ErrorOf([&] { Move(In("gone"), In("dest/gone")); }), kFileNotFound);
    // A missing source takes precedence: it is reported even though the target folder is missing
    // too.
    EXPECT_EQ(ErrorOf([&] { Move(In("gone"), In("missing/gone")); }), kFileNotFound);
    EXPECT_EQ(ErrorOf([&] { Move(In("a"), In("missing/a")); }), kPathNotFound);
    EXPECT_EQ(ErrorOf([&] { Move(In("a"), In("dest/") + Path(300, 'n')); }), kTooLong);
    EXPECT_EQ(ReadFile(In("a")), QByteArrayLiteral("a"));
    EXPECT_TRUE(Entries(In("dest")).isEmpty());
}

TEST_P(MoveWays, MoveOfALinkMovesTheLinkItself)
{
    ASSERT_TRUE(MakePath(In("dest")));
    WriteFile(In("a"), "a");
    const Path absolute = In("a");
    // The link text is absolute, so it still resolves after the move.
    MakeLink(absolute, In("link"));
    EXPECT_EQ(ErrorOf([&] { Move(In("link"), In("dest/link")); }), Q("(no error)"));
    EXPECT_FALSE(Exists(In("link")));
    struct stat st;
    ASSERT_TRUE(Lstat(In("dest/link"), st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The moved link keeps its text unchanged and is not turned into a file.
    EXPECT_EQ(Enc(QFile::symLinkTarget(QFile::decodeName(In("dest/link")))), absolute);
    EXPECT_EQ(ReadFile(In("a")), QByteArrayLiteral("a"));
}

std::string MoveWayName(const testing::TestParamInfo<MoveWay>& param)
{
    return ToString(param.param);
}

INSTANTIATE_TEST_SUITE_P(Ways, MoveWays,
                         testing::Values(MoveWay::Auto, MoveWay::LinkUnlink, MoveWay::CrossDevice),
                         MoveWayName);

TEST_F(Files, PublicMoveAndCopyTakeQStringPaths)
{
    ASSERT_TRUE(MakePath(In("dest/1")));
    WriteFile(In("Ärger.txt"), "ae");
    EXPECT_EQ(platform::CopyFileNoReplace(In("Ärger.txt"), In("dest/1/Ärger.txt")), 2);
    // The move is refused where the copy just put a file, and the source stays.
    EXPECT_EQ(
        ErrorOf([&] { platform::MoveFileNoReplace(In("Ärger.txt"), In("dest/1/Ärger.txt")); }),
        kExists);
    platform::MoveFileNoReplace(In("Ärger.txt"), In("dest/Ärger.txt"));
    EXPECT_EQ(Entries(In("dest")), QByteArrayList({Path("1"), Path("Ärger.txt")}));
    // Only "dest" is left in the root, so the successful move took the source away.
    EXPECT_EQ(Entries(Root()), QByteArrayList{Path("dest")});
}

// ---- Sources that change while they are copied or moved ----

enum class Placement { Copy, CopyNamedTemporary, MoveCrossDevice, MoveLinkUnlink };

struct ChangeCase {
    // Which operation places the source at the target.
    Placement placement;
    Change change;
    // When the change happens: after the data is copied (before publishing), or after publishing
    // (before the source is deleted).
    platform::detail::CopyStage stage;
};

std::string ChangeCaseName(const ChangeCase& c)
{
    static const char* const placements[] = {"Copy", "CopyNamedTemporary", "MoveCrossDevice",
                                             "MoveLinkUnlink"};
    // Every stage other than DataCopied is named BeforeDeleting.
    return std::string(placements[int(c.placement)]) + "_" + ChangeName(c.change) + "_" +
           (c.stage == platform::detail::CopyStage::DataCopied ? "BeforePublishing"
                                                               : "BeforeDeleting");
}

void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << ChangeCaseName(c);
}

std::vector<ChangeCase> AllChangeCases()
{
    using platform::detail::CopyStage;
    std::vector<ChangeCase> cases;
    // 5 changes, each under 4 placements and stages, give 20 cases. The two added after the loop
    // bring the total to 22.
    for (Change change : {Change::Append, Change::Truncate, Change::Overwrite,
                          Change::ReplaceByRename, Change::Delete}) {
        cases.push_back({Placement::Copy, change, CopyStage::DataCopied});
        cases.push_back({Placement::CopyNamedTemporary, change, CopyStage::DataCopied});
        cases.push_back({Placement::MoveCrossDevice, change, CopyStage::DataCopied});
        // Only a cross-device move deletes a source after publishing, so only it gets the
        // Published stage.
        cases.push_back({Placement::MoveCrossDevice, change, CopyStage::Published});
    }
    // A second name of the same file shares its changes; only another file under the source's
    // name, or none, is a change there.
    cases.push_back({Placement::MoveLinkUnlink, Change::ReplaceByRename, CopyStage::Published});
    // With LinkUnlink the target is a second name of the source's file. Append, Truncate or
    // Overwrite would change both names alike, so only these two cases can be told apart.
    cases.push_back({Placement::MoveLinkUnlink, Change::Delete, CopyStage::Published});
    return cases;
}

class ChangedSource : public testing::TestWithParam<ChangeCase> {
protected:
    Path In(const Path& name) const { return dir_.path() + '/' + name; }
    TempDir dir_;
};

TEST_P(ChangedSource, IsNeitherPublishedTornNorDeleted)
{
    const ChangeCase& c = GetParam();
    ASSERT_TRUE(MakePath(In("dest")));
    const Path source = In("photo.jpg");
    // Mutable, because the detail functions take the target by reference.
    QByteArray target = In("dest/photo.jpg");
    // Each placement is one call. ExpectChangeCaught runs it with the hook set, and checks the
    // error, the source and the target.
    const auto place = [&] {
        switch (c.placement) {
        case Placement::Copy:
            platform::CopyFileNoReplace(source, target);
            break;
        case Placement::CopyNamedTemporary: {
            platform::detail::CopyNoReplace(source.constData(), target, {},
                                            {Publish::NamedRename, Transfer::Auto});
            break;
        }
        case Placement::MoveCrossDevice:
            platform::detail::MoveNoReplace(source.constData(), target, MoveWay::CrossDevice);
            break;
        case Placement::MoveLinkUnlink:
            platform::detail::MoveNoReplace(source.constData(), target, MoveWay::LinkUnlink);
            break;
        }
    };
    ExpectChangeCaught(place, source, target, c.change, c.stage);
}

INSTANTIATE_TEST_SUITE_P(Table, ChangedSource, testing::ValuesIn(AllChangeCases()),
                         [](const testing::TestParamInfo<ChangeCase>& p) {
                             return ChangeCaseName(p.param);
                         });

// ---- Sparse files ----

// A sparse file of `size` bytes with data only at `extents` (offset, bytes of a pattern).
QByteArray MakeSparse(const Path& path, qint64 size,
                      const std::vector<std::pair<qint64, int>>& extents)
{
    // The expected bytes: zeros everywhere except where data is written below.
    QByteArray content(size, '\0');
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    // Writes each extent at its offset. The gaps between extents are never written, so they stay
    // holes on file systems that keep them.
    for (const auto& [offset, length] : extents) {
        // Seeded by the offset, so that each extent gets its own bytes.
        const QByteArray data = Pattern(length, int(offset));
        EXPECT_EQ(pwrite(fd, data.constData(), size_t(length), off_t(offset)), length);
        content.replace(offset, length, data);
    }
    // Extends the file to `size` without writing, which leaves a hole at the end.
    EXPECT_EQ(ftruncate(fd, off_t(size)), 0);
    close(fd);
    return content;
}

// Bytes the file takes on disk.
qint64 Allocated(const Path& path)
{
    // st_blocks counts 512-byte units, whatever block size the file system uses.
    return qint64(StatOf(path).st_blocks) * 512;
}

class SparseCopy : public testing::TestWithParam<Transfer> {
protected:
    Path In(const Path& name) const { return dir_.path() + '/' + name; }
    TempDir dir_;
};

TEST_P(SparseCopy, KeepsTheHolesAndTheSize)
{
    // 32 MiB with 4 KiB of data at the start, 8 KiB in the middle and a hole at the end.
    constexpr qint64 kSize = qint64(32) << 20;
    const QByteArray content =
        MakeSparse(In("sparse.img"), kSize, {{0, 4096}, {qint64(16) << 20, 8192}});
    // If the source takes its full size on disk, there are no holes to keep, so the test is
    // skipped.
    if (Allocated(In("sparse.img")) >= kSize)
        GTEST_SKIP() << "this file system keeps no holes";
    ASSERT_TRUE(MakePath(In("dest")));
    QByteArray target = In("dest/sparse.img");
    EXPECT_EQ(platform::detail::CopyNoReplace(In("sparse.img").constData(), target, {},
                                              {Publish::Auto, GetParam()}),
              kSize);
    EXPECT_EQ(StatOf(target).st_size, kSize);
    EXPECT_EQ(ReadFile(target), content);
    // Only 12 KiB are data. 1 MiB is allowed for block rounding and metadata, which is far below
    // the 32 MiB a filled-in copy would take.
    EXPECT_LE(Allocated(target), qint64(1) << 20);
}

std::string TransferName(const testing::TestParamInfo<Transfer>& param)
{
    // In the enum's order, like ToString(Transfer).
    static const char* const names[] = {"Auto", "SendFile", "ReadWrite"};
    return names[int(param.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, SparseCopy,
                         testing::Values(Transfer::Auto, Transfer::SendFile, Transfer::ReadWrite),
                         TransferName);

// ---- Error texts ----

TEST(FileErrorTexts, MapEachErrnoToItsCondition)
{
    using platform::detail::PathRole;
    struct Case {
        int err;
        PathRole role;
        const char* text;
    };
    for (const Case& c : {
             // PathRole decides what ENOENT means: a missing source is a file not found, a missing
             // target a path not found. Other errno values map to the same text for either role.
             Case{EEXIST, PathRole::Target, "The specified file already exists"},
             Case{ENOENT, PathRole::Source, "The specified file was not found"},
             Case{ENOENT, PathRole::Target, "The specified path was not found"},
             Case{ENOTDIR, PathRole::Target, "The specified path was not found"},
             Case{ENAMETOOLONG, PathRole::Target, "The specified path is too long"},
             Case{ENOSPC, PathRole::Target, "No space left on device"},
             Case{EROFS, PathRole::Target, "Read-only file system"},
             Case{EACCES, PathRole::Target, "Permission denied"},
             Case{EIO, PathRole::Source, "Input/output error"},
         }) {
        // ThrowSystemError always throws, so ErrorOf returns the text of the Error.
        EXPECT_EQ(ErrorOf([&] { platform::detail::ThrowSystemError(c.err, c.role); }), Q(c.text))
            << c.err;
    }
}

TEST(FileErrorTexts, SystemTextsLoseTrailingBlanksLineBreaksAndFullStops)
{
    // Checks every errno value from 1 to 133.
    for (int err = 1; err < 134; ++err) {
        const QString text = platform::detail::SystemErrorText(err);
        ASSERT_FALSE(text.isEmpty()) << err;
        // back() is valid here, because the assertion above has already stopped the test for an
        // empty text.
        const QChar last = text.back();
        EXPECT_TRUE(last != u'.' && last != u' ' && last != u'\n' && last != u'\r') << err;
    }
}

}  // namespace
