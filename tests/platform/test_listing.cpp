// The identities a listing gives a move: the files' own where the file system's directory entries
// carry them, none where they may not (FUSE), so that the move looks them up instead.

#include "platform/files.h"

#include "platform/files_testing.h"

#include <optional>

namespace {

using namespace filetest;

enum class Where { Disk, Tmpfs, Fuse };

// The test's folder on the disk, or a tmpfs or bindfs mounted in it; false where it cannot be.
class Place {
public:
    Place(Where where, const Path& root, std::string& why)
    {
        path_ = root + "/files";
        if (where == Where::Tmpfs) {
            if (!MakePath(path_) || mount("tmpfs", path_.constData(), "tmpfs", 0, "size=1m") != 0) {
                why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
                return;
            }
            tmpfs_ = true;
        } else if (where == Where::Fuse) {
            fuse_.emplace(root + "/backing", path_);
            if (!fuse_->Mounted()) {
                why = fuse_->Why();
                return;
            }
        }
        ready_ = MakePath(path_);
    }
    ~Place()
    {
        if (tmpfs_)
            umount2(path_.constData(), MNT_DETACH);
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    bool Ready() const { return ready_; }
    const Path& Folder() const { return path_; }

private:
    Path path_;
    bool tmpfs_ = false;
    bool ready_ = false;
    std::optional<Bindfs> fuse_;
};

TEST(ListFiles, IdentitiesAreTheFilesOwnWhereTheListingTellsThem)
{
    for (const Where where : {Where::Disk, Where::Tmpfs, Where::Fuse}) {
        SCOPED_TRACE(int(where));
        TempDir tmp;
        std::string why;
        const Place place(where, tmp.path(), why);
        if (!place.Ready()) {
            std::printf("skipped: %s\n", why.c_str());
            continue;
        }
        const Path folder = place.Folder();
        // More names than one, a second name of one file, a link (its own identity: a move takes
        // the link), and a folder, which is not listed.
        for (int i = 0; i < 40; ++i)
            WriteFile(folder + "/f" + QByteArray::number(39 - i), "x");
        ASSERT_EQ(link((folder + "/f1").constData(), (folder + "/second").constData()), 0);
        MakeLink("f2", folder + "/link");
        ASSERT_TRUE(MakePath(folder + "/sub"));

        const platform::ListedFiles listed = platform::ListFiles(folder, true);
        EXPECT_EQ(listed.names, platform::ListFileNames(folder));
        EXPECT_TRUE(platform::ListFiles(folder, false).inodes.empty());
        if (where == Where::Fuse) {
            EXPECT_TRUE(listed.inodes.empty()) << "FUSE's entries may carry other numbers";
            continue;
        }
        ASSERT_EQ(listed.inodes.size(), listed.names.size());
        for (size_t i = 0; i < listed.names.size(); ++i) {
            struct stat st;
            ASSERT_TRUE(Lstat(folder + '/' + listed.names[i], st));
            EXPECT_EQ(listed.inodes[i], quint64(st.st_ino)) << S(listed.names[i]);
            EXPECT_EQ(listed.device, quint64(st.st_dev));
        }
    }
}

}  // namespace
