// The faults of placement that need a file system of their own: a move to another file system, a
// full disk and a read-only destination. Each test mounts a small tmpfs (root only; otherwise it
// is skipped with a message) beside a folder on the temporary folder's own file system, and
// unmounts it when it ends, also on failure.

#include "platform/copyforcing_linux.h"
#include "platform/files.h"
#include "platform/safecopy_linux.h"

#include "files_testing.h"

#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

using namespace filetest;
using platform::detail::ForcedWays;
using platform::detail::Publish;
using platform::detail::Transfer;

namespace {

// Drives platform moves and copies between a folder on the temporary folder's own file system
// (Local) and a tmpfs (Mount), then checks the results with plain system calls. Three fixtures
// build on MountedTmpfs, and each calls the base SetUp before mounting: AcrossFileSystems mounts a
// roomy tmpfs, FullDisk mounts one too small for its 2 MiB source, and ReadOnly fills its tmpfs
// and then remounts it read-only. Failures are caught through ErrorOf and compared with the
// system's error texts held as constants here. Ramfs adds a third file system without extended
// attributes, for cases where the target refuses them.
const QString kNoSpace = QStringLiteral("No space left on device");
const QString kReadOnly = QStringLiteral("Read-only file system");
const QString kNoError = QStringLiteral("(no error)");

// MountTmpfs reports false with its reason in `why`, and GTEST_SKIP then returns from the
// enclosing SetUp, so the test body never runs. The do/while wrapper lets the macro stand as one
// statement followed by a semicolon.
#define MOUNT_OR_SKIP(size)         \
    do {                            \
        std::string why;            \
        if (!MountTmpfs(size, why)) \
            GTEST_SKIP() << why;    \
    } while (false)

class AcrossFileSystems : public MountedTmpfs {
protected:
    void SetUp() override
    {
        MountedTmpfs::SetUp();
        MOUNT_OR_SKIP("64m");
        struct stat a, b;
        ASSERT_TRUE(Lstat(Mount(), a) && Lstat(Local(), b));
        // Different device numbers prove that a move from one folder to the other cannot be a
        // plain rename, so these tests really exercise the crossing.
        ASSERT_NE(a.st_dev, b.st_dev) << "the temporary folder is itself on that tmpfs";
    }
};

// Mounts a ramfs, which keeps no extended attributes, on `at`; unmounted when the object goes.
class Ramfs {
public:
    // Both the mkdir and the mount must succeed for Mounted() to be true; a folder that already
    // exists or a refused mount leaves the object unmounted, and callers then skip or return.
    explicit Ramfs(const Path& at) : at_(at)
    {
        mounted_ = mkdir(at.constData(), 0755) == 0 &&
                   mount("ramfs", at.constData(), "ramfs", 0, nullptr) == 0;
    }
    ~Ramfs()
    {
        // A lazy detach lets the unmount go through even while something still holds the folder.
        if (mounted_)
            umount2(at_.constData(), MNT_DETACH);
    }
    // Copying is deleted so that only one object can ever unmount a given folder.
    Ramfs(const Ramfs&) = delete;
    Ramfs& operator=(const Ramfs&) = delete;
    bool Mounted() const { return mounted_; }

private:
    Path at_;
    bool mounted_ = false;
};

TEST_F(AcrossFileSystems, MoveCopiesThenDeletesTheSourceBothWays)
{
    // 5 MiB plus 3 bytes, so the length is not a multiple of any power-of-two chunk size.
    const QByteArray content = Pattern(5 * 1024 * 1024 + 3);
    struct Way {
        Path from;
        Path to;
    };
    // Each direction runs once, so both the tmpfs and the local file system serve as source and as
    // target.
    for (const Way& way : {Way{Local(), Mount()}, Way{Mount(), Local()}}) {
        SCOPED_TRACE(S(way.from) + " -> " + S(way.to));
        WriteFile(way.from + Path("/Ärger.bin"), content, 0640);
        // From the checks below, the arguments are access seconds and nanoseconds, then
        // modification seconds and nanoseconds.
        SetTimes(way.from + Path("/Ärger.bin"), 1500000000, 0, 1672755720, 123456789);
        ASSERT_EQ(mkdir((way.to + Path("/1")).constData(), 0755), 0);

        platform::MoveFileNoReplace(way.from + Path("/Ärger.bin"), way.to + Path("/1/Ärger.bin"));
        EXPECT_FALSE(Exists(way.from + Path("/Ärger.bin")));
        // Looked at before it is read here: the access time as a rename keeps it, not the
        // moment of the copy.
        const struct stat st = StatOf(way.to + Path("/1/Ärger.bin"));
        EXPECT_EQ(st.st_atim.tv_sec, 1500000000);
        EXPECT_EQ(ReadFile(way.to + Path("/1/Ärger.bin")), content);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_mtim.tv_sec, 1672755720);
        EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
        // Only the moved name may be left in the target folder; a leftover temporary name from the
        // copy would fail here.
        EXPECT_EQ(Entries(way.to + Path("/1")), QByteArrayList{Path("Ärger.bin")});
    }
}

TEST_F(AcrossFileSystems, CopyKeepsContentModeAndTime)
{
    const QByteArray content = Pattern(300000);
    WriteFile(Local() + Path("/a"), content, 0751);
    SetTimes(Local() + Path("/a"), 1500000000, 0, 1600000000, 42);
    // A copy returns the number of bytes it wrote, here the full 300000.
    EXPECT_EQ(platform::CopyFileNoReplace(Local() + Path("/a"), Mount() + Path("/a")), 300000);
    EXPECT_EQ(ReadFile(Mount() + Path("/a")), content);
    const struct stat st = StatOf(Mount() + Path("/a"));
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(st.st_mtim.tv_nsec, 42);
    EXPECT_EQ(ReadFile(Local() + Path("/a")), content);
}

TEST_F(AcrossFileSystems, MoveRefusesATargetThatExistsAndKeepsBoth)
{
    WriteFile(Local() + Path("/a"), "new");
    WriteFile(Mount() + Path("/a"), "old");
    EXPECT_EQ(
        ErrorOf([&] { platform::MoveFileNoReplace(Local() + Path("/a"), Mount() + Path("/a")); }),
        kExists);
    EXPECT_EQ(ReadFile(Local() + Path("/a")), QByteArrayLiteral("new"));
    EXPECT_EQ(ReadFile(Mount() + Path("/a")), QByteArrayLiteral("old"));
    // The refused move must leave no partial or temporary entry beside the existing target.
    EXPECT_EQ(Entries(Mount()), QByteArrayList{Path("a")});
}

TEST_F(AcrossFileSystems, MoveIntoAMissingFolderFails)
{
    WriteFile(Local() + Path("/a"), "a");
    EXPECT_EQ(ErrorOf([&] {
                  platform::MoveFileNoReplace(Local() + Path("/a"), Mount() + Path("/missing/a"));
              }),
              kPathNotFound);
    EXPECT_TRUE(Exists(Local() + Path("/a")));
}

TEST_F(AcrossFileSystems, MoveOfALinkMakesTheSameLinkThere)
{
    WriteFile(Local() + Path("/a"), "a");
    MakeLink(Local() + Path("/a"), Local() + Path("/absolute"));
    // The relative link is made from the text "a" alone, so after the move it points at a name
    // that does not exist on the tmpfs; the test checks that the text is kept as it is.
    MakeLink(Path("a"), Local() + Path("/relative"));
    platform::MoveFileNoReplace(Local() + Path("/absolute"), Mount() + Path("/absolute"));
    platform::MoveFileNoReplace(Local() + Path("/relative"), Mount() + Path("/relative"));
    for (const char* name : {"/absolute", "/relative"}) {
        struct stat st;
        ASSERT_TRUE(Lstat(Mount() + name, st)) << name;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
        EXPECT_FALSE(Exists(Local() + name)) << name;
    }
    EXPECT_EQ(Enc(QFile::symLinkTarget(QFile::decodeName(Mount() + Path("/absolute")))),
              Local() + Path("/a"));
    char text[64] = {};
    // The buffer is zeroed and one byte short of full, so the text stays terminated; readlink
    // returns 1 for the single character "a".
    ASSERT_EQ(readlink((Mount() + Path("/relative")).constData(), text, sizeof text - 1), 1);
    EXPECT_STREQ(text, "a");
    EXPECT_EQ(ReadFile(Local() + Path("/a")), QByteArrayLiteral("a"));
}

// A link keeps what a rename keeps: its owner, its times and its attributes (a link takes only
// trusted and security ones); what the target refuses is reported, as for a file.
TEST_F(AcrossFileSystems, AMovedLinkKeepsItsOwnerTimesAndAttributes)
{
    // Linux refuses user.* attributes on symbolic links, which is why only trusted and security
    // names are set here.
    const Attributes attributes = {{"trusted.tag", "root's"}, {"security.label", "label"}};
    struct Way {
        Path from;
        Path to;
    };
    for (const Way& way : {Way{Local(), Mount()}, Way{Mount(), Local()}}) {
        SCOPED_TRACE(S(way.from) + " -> " + S(way.to));
        const Path link = way.from + "/link";
        MakeLink(Path("elsewhere"), link);
        // Changing a link's owner needs root, as does setting the trusted attribute below.
        ASSERT_EQ(lchown(link.constData(), 65534, 65534), 0);
        for (const auto& [name, value] : attributes)
            ASSERT_EQ(lsetxattr(link.constData(), name.c_str(), value.constData(),
                                size_t(value.size()), 0),
                      0)
                << name << ": " << std::strerror(errno);
        // times[0] is the access time and times[1] the modification time; AT_SYMLINK_NOFOLLOW sets
        // them on the link rather than on its target.
        const struct timespec times[2] = {{1500000000, 5}, {1600000000, 7}};
        ASSERT_EQ(utimensat(AT_FDCWD, link.constData(), times, AT_SYMLINK_NOFOLLOW), 0);

        // An empty text means the move had nothing to report.
        EXPECT_EQ(platform::MoveFileNoReplace(link, way.to + "/link"), QString());
        struct stat st;
        ASSERT_TRUE(Lstat(way.to + "/link", st));
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
        EXPECT_EQ(st.st_atim.tv_sec, 1500000000);
        EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
        EXPECT_EQ(AttributesOf(way.to + "/link"), attributes);
        // Removing the moved link leaves neither name in place when the reverse direction starts.
        ASSERT_EQ(unlink((way.to + "/link").constData()), 0);
    }
    // Without a ramfs this last part is left out quietly instead of skipping the whole test.
    const Ramfs ramfs(Local() + "/ramfs");
    if (!ramfs.Mounted())
        return;
    MakeLink(Path("elsewhere"), Local() + "/link");
    ASSERT_EQ(lsetxattr((Local() + "/link").constData(), "trusted.tag", "t", 1, 0), 0);
    // The move still completes and returns the refusal as text: the source is gone and the link
    // exists on the ramfs without the attribute.
    EXPECT_EQ(platform::MoveFileNoReplace(Local() + "/link", Local() + "/ramfs/link"),
              QStringLiteral("Extended attributes not kept: trusted.tag (Operation not "
                             "supported)."));
    EXPECT_FALSE(Exists(Local() + "/link"));
}

// Change times count as proof only on the system's own file systems: a FUSE file system shows the
// times it is told.
TEST_F(AcrossFileSystems, ChangeTimesAreTrustedOnTheSystemsOwnFileSystemsOnly)
{
    EXPECT_TRUE(platform::KeepsTrueChangeTimes(Mount()));
    EXPECT_TRUE(platform::KeepsTrueChangeTimes(Local()));
    const Ramfs ramfs(Local() + "/ramfs");
    if (ramfs.Mounted()) {
        EXPECT_TRUE(platform::KeepsTrueChangeTimes(Local() + "/ramfs"));
    }
    const Path fuse = Local() + "/fuse";
    ASSERT_EQ(mkdir(fuse.constData(), 0755), 0);
    // stderr is discarded, and a nonzero exit from bindfs skips the test after the folder has been
    // made.
    const std::string bind = "bindfs " + S(Mount()) + ' ' + S(fuse) + " 2>/dev/null";
    if (std::system(bind.c_str()) != 0)
        GTEST_SKIP() << "bindfs cannot mount here";
    EXPECT_FALSE(platform::KeepsTrueChangeTimes(fuse));
    // The FUSE mount is detached by hand, since nothing else unmounts it.
    umount2(fuse.constData(), MNT_DETACH);
}

TEST_F(AcrossFileSystems, MoveOfAFifoIsRefusedWithoutBlocking)
{
    MakeFifo(Local() + Path("/fifo"));
    EXPECT_EQ(
        ErrorWithin(
            [&] { platform::MoveFileNoReplace(Local() + Path("/fifo"), Mount() + Path("/fifo")); },
            Local() + Path("/fifo")),
        kNotRegular);
    // A refused FIFO leaves the source in place and creates nothing on the tmpfs.
    EXPECT_TRUE(Exists(Local() + Path("/fifo")));
    EXPECT_TRUE(Entries(Mount()).isEmpty());
}

TEST_F(AcrossFileSystems, AChangedSourceIsNeitherPublishedTornNorDeleted)
{
    using platform::detail::CopyStage;
    int n = 0;
    for (Change change : {Change::Append, Change::Truncate, Change::Overwrite,
                          Change::ReplaceByRename, Change::Delete})
        for (bool move : {false, true})
            for (CopyStage stage : {CopyStage::DataCopied, CopyStage::Published}) {
                // 5 changes by 3 remaining stage pairs (copy before publishing, move before
                // publishing, move before deleting) give 15 runs.
                if (!move && stage == CopyStage::Published)
                    continue;  // a copy has nothing to do after publishing
                SCOPED_TRACE(
                    std::string(ChangeName(change)) + (move ? " move" : " copy") +
                    (stage == CopyStage::DataCopied ? " before publishing" : " before deleting"));
                // Each run gets its own number, 1 to 15, so the sources and target folders never
                // collide.
                const Path name = Path::number(++n);
                const Path source = Local() + '/' + name + ".bin";
                const Path target = Mount() + '/' + name + '/' + name + ".bin";
                // The target's folder exists beforehand, so only the change to the source can make
                // the operation fail.
                ASSERT_TRUE(MakePath(Mount() + '/' + name));
                ExpectChangeCaught(
                    [&] {
                        if (move)
                            platform::MoveFileNoReplace(source, target);
                        else
                            platform::CopyFileNoReplace(source, target);
                    },
                    source, target, change, stage);
            }
}

TEST_F(AcrossFileSystems, SparseFilesKeepTheirHolesWhenCopiedOrMoved)
{
    // 16 MiB with 4 KiB of data in the middle: the 2 GiB file of 4 KiB that took 20 s and 2 GiB,
    // in small. Both ways, since either file system may be the one without holes here.
    constexpr qint64 kSize = qint64(16) << 20;
    QByteArray content(kSize, '\0');
    const QByteArray data = Pattern(4096, 3);
    // The expected content is zeros with the 4 KiB pattern at offset 6 MiB (6291456), matching
    // what the pwrite and ftruncate below produce.
    content.replace(qint64(6) << 20, data.size(), data);
    for (const bool move : {false, true})
        for (const auto& [from, to] : {std::pair{Local(), Mount()}, std::pair{Mount(), Local()}}) {
            SCOPED_TRACE(S(from) + (move ? " move to " : " copy to ") + S(to));
            const Path source = from + "/sparse.img";
            const Path target = to + (move ? "/moved.img" : "/copied.img");
            // Only 4096 bytes are written and the file is then extended with ftruncate, so all of
            // the file except that block is a hole.
            const int fd = open(source.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(pwrite(fd, data.constData(), 4096, qint64(6) << 20), 4096);
            ASSERT_EQ(ftruncate(fd, kSize), 0);
            close(fd);
            if (move)
                platform::MoveFileNoReplace(source, target);
            else
                platform::CopyFileNoReplace(source, target);
            EXPECT_EQ(StatOf(target).st_size, kSize);
            // st_blocks counts 512-byte units, so at most 2048 of them (1 MiB) may be allocated
            // for a file of 16 MiB; a copy that filled the holes would use all 16 MiB.
            EXPECT_LE(qint64(StatOf(target).st_blocks) * 512, qint64(1) << 20);
            EXPECT_TRUE(ReadFile(target) == content);
            ASSERT_EQ(unlink(target.constData()), 0);
            // The return value is ignored because after a move the source is already gone.
            unlink(source.constData());
        }
}

// tmpfs keeps times up to 2^62 seconds, beyond the milliseconds a date counts.
TEST_F(AcrossFileSystems, ATimeBeyondWhatADateHoldsIsTheZeroTime)
{
    const Path file = Mount() + "/far.txt";
    WriteFile(file, "x");
    // 2^62 seconds is 4611686018427387904; in milliseconds that is about 4.6e21, beyond the qint64
    // maximum of about 9.2e18.
    const struct timespec times[2] = {{time_t(1) << 62, 0}, {time_t(1) << 62, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.constData(), times, 0), 0) << std::strerror(errno);
    // The check below is meaningful only if the tmpfs kept the exact value that was set.
    if (StatOf(file).st_mtim.tv_sec != time_t(1) << 62)
        GTEST_SKIP() << "this kernel's tmpfs clamps the time";
    const platform::LocalClock clock;
    // Each read looks the file up afresh for the chosen time and converts it through the local
    // clock.
    const auto read = [&](platform::FileTime time) {
        platform::FileFacts facts;
        EXPECT_TRUE(platform::LookUpFile(file, time, facts));
        return clock.Read(facts.time);
    };
    EXPECT_EQ(read(platform::FileTime::Modified), platform::LocalClock::kZeroTime);
    EXPECT_EQ(read(platform::FileTime::Accessed), platform::LocalClock::kZeroTime);
    // The far side: the earliest time a date holds is fine, one second less is not.
    const qint64 earliest = -(std::numeric_limits<qint64>::max() / 1000 - 1);
    const struct timespec early[2] = {{time_t(earliest - 1), 0}, {time_t(earliest), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.constData(), early, 0), 0) << std::strerror(errno);
    EXPECT_NE(read(platform::FileTime::Modified), platform::LocalClock::kZeroTime);
    EXPECT_EQ(read(platform::FileTime::Accessed), platform::LocalClock::kZeroTime);
}

// ---- A full disk ----

// ---- What a file carries besides its bytes ----

// An access list that gives user 1000 read access besides rw-r----- (mode 0640), in the form the
// system keeps it (version 2, then tag, permissions and id of each entry, little-endian).
QByteArray AccessList()
{
    // The result is 4 bytes of version plus 5 entries of 8 bytes each, 44 bytes in all; each entry
    // is a 2-byte tag, 2-byte permissions and 4-byte id, least significant byte first.
    QByteArray acl;
    const auto u32 = [&acl](quint32 v) {
        for (int i = 0; i < 4; ++i)
            acl.append(char(v >> (8 * i)));
    };
    const auto entry = [&](quint16 tag, quint16 perm, quint32 id) {
        acl.append(char(tag)).append(char(tag >> 8)).append(char(perm)).append(char(perm >> 8));
        u32(id);
    };
    u32(2);
    entry(0x01, 6, 0xFFFFFFFF);  // owner
    entry(0x02, 4, 1000);        // user 1000
    entry(0x04, 4, 0xFFFFFFFF);  // group
    // An access list that names a user must carry a mask; its read-only permission matches the
    // group bits of mode 0640.
    entry(0x10, 4, 0xFFFFFFFF);  // mask
    entry(0x20, 0, 0xFFFFFFFF);  // others
    return acl;
}

// Binary values, a trusted attribute (root only), a security attribute and an access list: a move
// to another file system carries them all, both ways, and says nothing.
TEST_F(AcrossFileSystems, MoveKeepsTheExtendedAttributesBothWays)
{
    // The binary value is 7 bytes and begins with a zero byte, and one value is empty, so the copy
    // cannot treat values as terminated strings or skip empty ones.
    const Attributes attributes = {
        {"user.comment", "a note"},   {"user.binary", QByteArray("\0\xFF\x01zero", 7)},
        {"user.empty", QByteArray()}, {"trusted.tag", "root's"},
        {"security.label", "label"},  {"system.posix_acl_access", AccessList()},
    };
    struct Way {
        Path from;
        Path to;
    };
    for (const Way& way : {Way{Local(), Mount()}, Way{Mount(), Local()}}) {
        SCOPED_TRACE(S(way.from) + " -> " + S(way.to));
        WriteFile(way.from + "/a", "content", 0640);
        SetAttributes(way.from + "/a", attributes);
        EXPECT_EQ(platform::MoveFileNoReplace(way.from + "/a", way.to + "/a"), QString());
        EXPECT_FALSE(Exists(way.from + "/a"));
        EXPECT_EQ(AttributesOf(way.to + "/a"), attributes);
        // The mode must survive alongside the access list, which the system also ties to the group
        // bits.
        EXPECT_EQ(StatOf(way.to + "/a").st_mode & 07777, 0640u);
        EXPECT_EQ(ReadFile(way.to + "/a"), QByteArrayLiteral("content"));
        ASSERT_EQ(unlink((way.to + "/a").constData()), 0);
    }
}

// What the target's file system refuses is reported with the system's reason; the move is made,
// with the attributes it took.
TEST_F(AcrossFileSystems, AttributesTheTargetRefusesAreReportedAndTheMoveGoesOn)
{
    const Ramfs ramfs(Local() + "/ramfs");
    if (!ramfs.Mounted())
        GTEST_SKIP() << "cannot mount a ramfs here: " << std::strerror(errno);
    const QByteArray big(8000, 'b');
    struct Case {
        const char* label;
        Path from;
        Path to;
        Attributes set;
        Attributes kept;
        QString notKept;
    };
    const Case cases[] = {
        {"a file system without attributes",
         Local(),
         Local() + "/ramfs",
         {{"user.note", "n"}},
         {},
         QStringLiteral("Extended attributes not kept: user.note (Operation not supported).")},
        // ext4 keeps an attribute within one block.
        {"a value too large for the target",
         Mount(),
         Local(),
         {{"user.big", big}, {"user.small", "s"}},
         {{"user.small", "s"}},
         QStringLiteral("Extended attributes not kept: user.big (No space left on device).")},
    };
    // Whether the local file system refuses the large value (ext4 does, unless made with large
    // attributes).
    WriteFile(Local() + "/probe", "");
    // The probe decides whether the local target can show a refusal at all; a file system that
    // accepts the 8000-byte value would keep it, and the expected report would not come.
    const bool localRefusesBig = setxattr((Local() + "/probe").constData(), "user.big",
                                          big.constData(), size_t(big.size()), 0) != 0;
    ASSERT_EQ(unlink((Local() + "/probe").constData()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The case whose target is the local folder is skipped when the probe shows that the local
        // file system accepts the large value.
        if (c.to == Local() && !localRefusesBig)
            continue;
        WriteFile(c.from + "/f", "content");
        SetAttributes(c.from + "/f", c.set);
        // The returned text names each refused attribute with the system's reason, while the
        // content and the attributes the target accepted still arrive.
        EXPECT_EQ(platform::MoveFileNoReplace(c.from + "/f", c.to + "/f"), c.notKept);
        EXPECT_FALSE(Exists(c.from + "/f"));
        EXPECT_EQ(ReadFile(c.to + "/f"), QByteArrayLiteral("content"));
        EXPECT_EQ(AttributesOf(c.to + "/f"), c.kept);
    }
}

// The names of one file moved to one file system become one file there again: the second is
// linked to the copy of the first, unless that copy or the file changed in between, when the
// second is copied on its own.
TEST_F(AcrossFileSystems, NamesOfOneFileArriveAsOneFile)
{
    struct Case {
        const char* label;
        // `between` runs after the first name has been moved and before the second is moved, and
        // may disturb either the copy already made or the remaining name.
        std::function<void(const Path& firstCopy, const Path& secondName)> between;
        bool linked;
        QByteArray second;  // the content at the second target
    };
    const Case cases[] = {
        {"nothing changed", [](const Path&, const Path&) {}, true, "shared"},
        {"the copy changed", [](const Path& copy, const Path&) { WriteFile(copy, "edited", 0644); },
         false, "shared"},
        {"the copy replaced",
         [](const Path& copy, const Path&) {
             // The replacement has the same content and times but a new inode after the rename, so
             // a check of content and times alone could not tell it apart.
             WriteFile(copy + ".new", "shared");
             SetTimes(copy + ".new", 1600000000, 0, 1600000000, 0);
             ASSERT_EQ(rename((copy + ".new").constData(), copy.constData()), 0);
         },
         false, "shared"},
        {"the file changed",
         [](const Path&, const Path& second) {
             // Appending through the second name changes the shared source, so its copy must be
             // made afresh and ends as "shared+".
             const int fd = open(second.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(write(fd, "+", 1), 1);
             close(fd);
         },
         false, "shared+"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Path folder = Mount() + "/" + Path::number(++n);
        ASSERT_EQ(mkdir(folder.constData(), 0755), 0);
        // Each case recreates both names, since the previous case moved them away from Local.
        WriteFile(Local() + "/first", "shared", 0600);
        SetTimes(Local() + "/first", 1600000000, 0, 1600000000, 0);
        SetAttributes(Local() + "/first", {{"user.note", "both"}});
        // The hard link gives the source two names for one inode, which the record of copies is
        // meant to rejoin.
        ASSERT_EQ(link((Local() + "/first").constData(), (Local() + "/second").constData()), 0);

        // The same record is passed to both moves, so the second one can find the copy made by the
        // first.
        platform::LinkedCopies linked;
        EXPECT_EQ(
            platform::MoveFileNoReplace(Local() + "/first", folder + "/first", {}, {}, &linked),
            QString());
        c.between(folder + "/first", Local() + "/second");
        EXPECT_EQ(
            platform::MoveFileNoReplace(Local() + "/second", folder + "/second", {}, {}, &linked),
            QString());
        EXPECT_EQ(Entries(Local()), QByteArrayList());
        const struct stat first = StatOf(folder + "/first");
        const struct stat second = StatOf(folder + "/second");
        EXPECT_EQ(first.st_ino == second.st_ino, c.linked);
        // When linked, the two target names share one inode with a link count of 2; otherwise each
        // stands alone with a count of 1.
        EXPECT_EQ(second.st_nlink, c.linked ? 2u : 1u);
        EXPECT_EQ(ReadFile(folder + "/second"), c.second);
        // The attribute reaches the second name whether it was linked or copied on its own.
        EXPECT_EQ(AttributesOf(folder + "/second"), Attributes({{"user.note", "both"}}));
    }
    // Without the record of earlier copies each name is copied on its own.
    WriteFile(Local() + "/first", "shared");
    ASSERT_EQ(link((Local() + "/first").constData(), (Local() + "/second").constData()), 0);
    platform::MoveFileNoReplace(Local() + "/first", Mount() + "/first");
    platform::MoveFileNoReplace(Local() + "/second", Mount() + "/second");
    // Without a record, the second move cannot know of the first copy, so it makes a separate file
    // with one link.
    EXPECT_EQ(StatOf(Mount() + "/second").st_nlink, 1u);
}

class FullDisk : public MountedTmpfs {
protected:
    void SetUp() override
    {
        MountedTmpfs::SetUp();
        // A 1 MiB tmpfs cannot hold the 2 MiB source written below, so every copy into it runs out
        // of space.
        MOUNT_OR_SKIP("1m");
        ASSERT_EQ(mkdir((Mount() + Path("/1")).constData(), 0755), 0);
        WriteFile(Local() + Path("/big.bin"), Pattern(2 * 1024 * 1024));
    }
};

TEST_F(FullDisk, CopyFailsAndLeavesNothingInEveryWay)
{
    // 3 ways of publishing by 3 ways of transferring give 9 forced combinations, and each must
    // fail with the same error.
    for (Publish publish : {Publish::Auto, Publish::NamedRename, Publish::NamedLinkUnlink})
        for (Transfer transfer : {Transfer::Auto, Transfer::SendFile, Transfer::ReadWrite}) {
            // The trace number labels the pair, so a failure shows which forced ways were used.
            SCOPED_TRACE(int(publish) * 10 + int(transfer));
            const ForcedWays ways{publish, transfer};
            QByteArray target = Mount() + Path("/1/big.bin");
            EXPECT_EQ(ErrorOf([&] {
                          platform::detail::CopyNoReplace((Local() + Path("/big.bin")).constData(),
                                                          target, {}, ways);
                      }),
                      kNoSpace);
            // After each failure the target folder is empty, so the next combination starts with
            // the whole tmpfs free.
            EXPECT_TRUE(Entries(Mount() + Path("/1")).isEmpty());
        }
    // The space is given back: a small file still fits.
    WriteFile(Local() + Path("/small"), Pattern(100000));
    // A 100000-byte copy succeeding here shows that the failed attempts released their space.
    EXPECT_EQ(platform::CopyFileNoReplace(Local() + Path("/small"), Mount() + Path("/1/small")),
              100000);
}

TEST_F(FullDisk, MoveFailsAndKeepsTheSource)
{
    EXPECT_EQ(ErrorOf([&] {
                  platform::MoveFileNoReplace(Local() + Path("/big.bin"),
                                              Mount() + Path("/1/big.bin"));
              }),
              kNoSpace);
    EXPECT_EQ(ReadFile(Local() + Path("/big.bin")), Pattern(2 * 1024 * 1024));
    EXPECT_TRUE(Entries(Mount() + Path("/1")).isEmpty());
}

// ---- A read-only destination ----

class ReadOnly : public MountedTmpfs {
protected:
    void SetUp() override
    {
        MountedTmpfs::SetUp();
        MOUNT_OR_SKIP("4m");
        ASSERT_EQ(mkdir((Mount() + Path("/1")).constData(), 0755), 0);
        // kept.bin is written before the remount and later serves as a source that cannot be
        // deleted.
        WriteFile(Mount() + Path("/kept.bin"), Pattern(10000));
        SetTimes(Mount() + Path("/kept.bin"), 1500000000, 0, 1600000000, 0);
        // After the remount only the local source is written; the tmpfs is read-only for the
        // tests.
        ASSERT_TRUE(RemountReadOnly()) << std::strerror(errno);
        WriteFile(Local() + Path("/a"), "a");
    }
};

TEST_F(ReadOnly, CopyAndMoveInFailWithTheSystemsText)
{
    for (Publish publish : {Publish::Auto, Publish::NamedRename}) {
        const ForcedWays ways{publish, Transfer::Auto};
        QByteArray target = Mount() + Path("/1/a");
        EXPECT_EQ(ErrorOf([&] {
                      platform::detail::CopyNoReplace((Local() + Path("/a")).constData(), target,
                                                      {}, ways);
                  }),
                  kReadOnly);
    }
    EXPECT_EQ(
        ErrorOf([&] { platform::MoveFileNoReplace(Local() + Path("/a"), Mount() + Path("/1/a")); }),
        kReadOnly);
    EXPECT_EQ(ReadFile(Local() + Path("/a")), QByteArrayLiteral("a"));
    EXPECT_TRUE(Entries(Mount() + Path("/1")).isEmpty());
}

TEST_F(ReadOnly, ASubFolderThatCannotBeMadeIsNamedWithTheReason)
{
    const QString notMade = QStringLiteral("The folder could not be made: ") + kReadOnly;
    // Both the folder and the nested folder fail at Mount/2, the first level that had to be made,
    // and the error names that path.
    for (const Path& folder : {Mount() + Path("/2"), Mount() + Path("/2/3")}) {
        try {
            platform::CreateDirectory(folder);
            ADD_FAILURE() << "made " << folder.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), notMade);
            EXPECT_EQ(e.path(), Mount() + Path("/2"));
        }
    }
    // A folder that already exists succeeds even on a read-only file system.
    platform::CreateDirectory(Mount() + Path("/1"));  // there already: fine
}

TEST_F(ReadOnly, AMoveWhoseSourceCannotBeDeletedKeepsBoth)
{
    // The copy onto the local folder succeeds, then deleting the read-only source fails, and the
    // move reports that failure.
    EXPECT_EQ(ErrorOf([&] {
                  platform::MoveFileNoReplace(Mount() + Path("/kept.bin"),
                                              Local() + Path("/kept.bin"));
              }),
              kReadOnly);
    EXPECT_EQ(ReadFile(Mount() + Path("/kept.bin")), Pattern(10000));
    EXPECT_EQ(ReadFile(Local() + Path("/kept.bin")), Pattern(10000));
    // The copy left behind still carries the source's modification time.
    EXPECT_EQ(StatOf(Local() + Path("/kept.bin")).st_mtim.tv_sec, 1600000000);
}

}  // namespace
