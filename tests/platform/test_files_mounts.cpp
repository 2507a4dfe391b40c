// The faults of placement that need a file system of their own: a move to another file system, a
// full disk and a read-only destination. Each test mounts a small tmpfs (root only; otherwise it
// is skipped with a message) beside a folder on the temporary folder's own file system, and
// unmounts it when it ends, also on failure.

#include "platform/files.h"
#include "platform/files_linux_internal.h"

#include "files_testing.h"

#include <string>

using namespace filetest;
using platform::detail::CopyOptions;
using platform::detail::Publish;
using platform::detail::Transfer;

namespace {

const QString kNoSpace = QStringLiteral("No space left on device");
const QString kReadOnly = QStringLiteral("Read-only file system");
const QString kNoError = QStringLiteral("(no error)");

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
        ASSERT_NE(a.st_dev, b.st_dev) << "the temporary folder is itself on that tmpfs";
    }
};

TEST_F(AcrossFileSystems, MoveCopiesThenDeletesTheSourceBothWays)
{
    const QByteArray content = Pattern(5 * 1024 * 1024 + 3);
    struct Way {
        QString from;
        QString to;
    };
    for (const Way& way : {Way{Local(), Mount()}, Way{Mount(), Local()}}) {
        SCOPED_TRACE(S(way.from) + " -> " + S(way.to));
        WriteFile(way.from + Q("/Ärger.bin"), content, 0640);
        SetTimes(way.from + Q("/Ärger.bin"), 1500000000, 0, 1672755720, 123456789);
        ASSERT_EQ(mkdir(Enc(way.to + Q("/1")).constData(), 0755), 0);

        platform::MoveFileNoReplace(way.from + Q("/Ärger.bin"), way.to + Q("/1/Ärger.bin"));
        EXPECT_FALSE(platform::PathExists(way.from + Q("/Ärger.bin")));
        EXPECT_EQ(ReadFile(way.to + Q("/1/Ärger.bin")), content);
        const struct stat st = StatOf(way.to + Q("/1/Ärger.bin"));
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_mtim.tv_sec, 1672755720);
        EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
        EXPECT_EQ(Entries(way.to + Q("/1")), QStringList{Q("Ärger.bin")});
    }
}

TEST_F(AcrossFileSystems, CopyKeepsContentModeAndTime)
{
    const QByteArray content = Pattern(300000);
    WriteFile(Local() + Q("/a"), content, 0751);
    SetTimes(Local() + Q("/a"), 1500000000, 0, 1600000000, 42);
    EXPECT_EQ(platform::CopyFileNoReplace(Local() + Q("/a"), Mount() + Q("/a")), 300000);
    EXPECT_EQ(ReadFile(Mount() + Q("/a")), content);
    const struct stat st = StatOf(Mount() + Q("/a"));
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(st.st_mtim.tv_nsec, 42);
    EXPECT_EQ(ReadFile(Local() + Q("/a")), content);
}

TEST_F(AcrossFileSystems, MoveRefusesATargetThatExistsAndKeepsBoth)
{
    WriteFile(Local() + Q("/a"), "new");
    WriteFile(Mount() + Q("/a"), "old");
    EXPECT_EQ(ErrorOf([&] { platform::MoveFileNoReplace(Local() + Q("/a"), Mount() + Q("/a")); }),
              kExists);
    EXPECT_EQ(ReadFile(Local() + Q("/a")), QByteArrayLiteral("new"));
    EXPECT_EQ(ReadFile(Mount() + Q("/a")), QByteArrayLiteral("old"));
    EXPECT_EQ(Entries(Mount()), QStringList{Q("a")});
}

TEST_F(AcrossFileSystems, MoveIntoAMissingFolderFails)
{
    WriteFile(Local() + Q("/a"), "a");
    EXPECT_EQ(
        ErrorOf([&] { platform::MoveFileNoReplace(Local() + Q("/a"), Mount() + Q("/missing/a")); }),
        kPathNotFound);
    EXPECT_TRUE(platform::PathExists(Local() + Q("/a")));
}

TEST_F(AcrossFileSystems, MoveOfALinkMakesTheSameLinkThere)
{
    WriteFile(Local() + Q("/a"), "a");
    MakeLink(Local() + Q("/a"), Local() + Q("/absolute"));
    MakeLink(Q("a"), Local() + Q("/relative"));
    platform::MoveFileNoReplace(Local() + Q("/absolute"), Mount() + Q("/absolute"));
    platform::MoveFileNoReplace(Local() + Q("/relative"), Mount() + Q("/relative"));
    for (const char* name : {"/absolute", "/relative"}) {
        struct stat st;
        ASSERT_TRUE(Lstat(Mount() + Q(name), st)) << name;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
        EXPECT_FALSE(platform::PathExists(Local() + Q(name))) << name;
    }
    EXPECT_EQ(QFile::symLinkTarget(Mount() + Q("/absolute")), Local() + Q("/a"));
    char text[64] = {};
    ASSERT_EQ(readlink(Enc(Mount() + Q("/relative")).constData(), text, sizeof text - 1), 1);
    EXPECT_STREQ(text, "a");
    EXPECT_EQ(ReadFile(Local() + Q("/a")), QByteArrayLiteral("a"));
}

TEST_F(AcrossFileSystems, MoveOfAFifoIsRefusedWithoutBlocking)
{
    MakeFifo(Local() + Q("/fifo"));
    EXPECT_EQ(ErrorWithin(
                  [&] { platform::MoveFileNoReplace(Local() + Q("/fifo"), Mount() + Q("/fifo")); },
                  Local() + Q("/fifo")),
              kNotRegular);
    EXPECT_TRUE(platform::PathExists(Local() + Q("/fifo")));
    EXPECT_TRUE(Entries(Mount()).isEmpty());
}

// ---- A full disk ----

class FullDisk : public MountedTmpfs {
protected:
    void SetUp() override
    {
        MountedTmpfs::SetUp();
        MOUNT_OR_SKIP("1m");
        ASSERT_EQ(mkdir(Enc(Mount() + Q("/1")).constData(), 0755), 0);
        WriteFile(Local() + Q("/big.bin"), Pattern(2 * 1024 * 1024));
    }
};

TEST_F(FullDisk, CopyFailsAndLeavesNothingInEveryWay)
{
    for (Publish publish : {Publish::Auto, Publish::NamedRename, Publish::NamedLinkUnlink})
        for (Transfer transfer : {Transfer::Auto, Transfer::SendFile, Transfer::ReadWrite}) {
            SCOPED_TRACE(int(publish) * 10 + int(transfer));
            CopyOptions options;
            options.publish = publish;
            options.transfer = transfer;
            QByteArray target = Enc(Mount() + Q("/1/big.bin"));
            EXPECT_EQ(ErrorOf([&] {
                          platform::detail::CopyNoReplace(Enc(Local() + Q("/big.bin")).constData(),
                                                          target, options);
                      }),
                      kNoSpace);
            EXPECT_TRUE(Entries(Mount() + Q("/1")).isEmpty());
        }
    // The space is given back: a small file still fits.
    WriteFile(Local() + Q("/small"), Pattern(100000));
    EXPECT_EQ(platform::CopyFileNoReplace(Local() + Q("/small"), Mount() + Q("/1/small")), 100000);
}

TEST_F(FullDisk, MoveFailsAndKeepsTheSource)
{
    EXPECT_EQ(ErrorOf([&] {
                  platform::MoveFileNoReplace(Local() + Q("/big.bin"), Mount() + Q("/1/big.bin"));
              }),
              kNoSpace);
    EXPECT_EQ(ReadFile(Local() + Q("/big.bin")), Pattern(2 * 1024 * 1024));
    EXPECT_TRUE(Entries(Mount() + Q("/1")).isEmpty());
}

// ---- A read-only destination ----

class ReadOnly : public MountedTmpfs {
protected:
    void SetUp() override
    {
        MountedTmpfs::SetUp();
        MOUNT_OR_SKIP("4m");
        ASSERT_EQ(mkdir(Enc(Mount() + Q("/1")).constData(), 0755), 0);
        WriteFile(Mount() + Q("/kept.bin"), Pattern(10000));
        SetTimes(Mount() + Q("/kept.bin"), 1500000000, 0, 1600000000, 0);
        ASSERT_TRUE(RemountReadOnly()) << std::strerror(errno);
        WriteFile(Local() + Q("/a"), "a");
    }
};

TEST_F(ReadOnly, CopyAndMoveInFailWithTheSystemsText)
{
    for (Publish publish : {Publish::Auto, Publish::NamedRename}) {
        CopyOptions options;
        options.publish = publish;
        QByteArray target = Enc(Mount() + Q("/1/a"));
        EXPECT_EQ(ErrorOf([&] {
                      platform::detail::CopyNoReplace(Enc(Local() + Q("/a")).constData(), target,
                                                      options);
                  }),
                  kReadOnly);
    }
    EXPECT_EQ(ErrorOf([&] { platform::MoveFileNoReplace(Local() + Q("/a"), Mount() + Q("/1/a")); }),
              kReadOnly);
    EXPECT_EQ(ReadFile(Local() + Q("/a")), QByteArrayLiteral("a"));
    EXPECT_TRUE(Entries(Mount() + Q("/1")).isEmpty());
}

TEST_F(ReadOnly, ASubFolderThatCannotBeMadeGivesPathNotFound)
{
    EXPECT_EQ(ErrorOf([&] { platform::CreateDirectory(Mount() + Q("/2")); }), kPathNotFound);
    EXPECT_EQ(ErrorOf([&] { platform::CreateDirectory(Mount() + Q("/2/3")); }), kPathNotFound);
    platform::CreateDirectory(Mount() + Q("/1"));  // there already: fine
}

TEST_F(ReadOnly, AMoveWhoseSourceCannotBeDeletedKeepsBoth)
{
    EXPECT_EQ(ErrorOf([&] {
                  platform::MoveFileNoReplace(Mount() + Q("/kept.bin"), Local() + Q("/kept.bin"));
              }),
              kReadOnly);
    EXPECT_EQ(ReadFile(Mount() + Q("/kept.bin")), Pattern(10000));
    EXPECT_EQ(ReadFile(Local() + Q("/kept.bin")), Pattern(10000));
    EXPECT_EQ(StatOf(Local() + Q("/kept.bin")).st_mtim.tv_sec, 1600000000);
}

}  // namespace
