// Which files of a listing make one shot: main files by their stem, sidecars by their main file's
// name or stem, iPhone's edited copies with their original; orphans and documents on their own.

#include "split/shots.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using Names = std::vector<QByteArray>;
using Groups = std::set<std::set<QByteArray>>;

// The shots of `names` (listed in that order) as sets of names; files on their own are left out.
Groups GroupsOf(const Names& names)
{
    // Shots is built from the listing alone; the names are looked up again below only to turn
    // positions back into names.
    const Shots shots(names);
    Groups groups;
    const std::vector<qsizetype>& order = shots.Order();
    // The walk goes over positions in Order(), not over listing indices, and lands only on the
    // first position of each shot or lone file.
    for (size_t p = 0; p < order.size();) {
        // FilesFrom gives the number of files of the shot whose first file sits at this position,
        // 1 for a file on its own and 0 for positions inside a shot, as the test of the order
        // below pins.
        const qsizetype files = shots.FilesFrom(qsizetype(p));
        // Only groups of two or more are gathered, so a file on its own never appears in the
        // result and a listing without shots yields an empty set.
        if (files > 1) {
            std::set<QByteArray> group;
            for (qsizetype k = 0; k < files; ++k)
                group.insert(names[size_t(order[p + size_t(k)])]);
            groups.insert(group);
        }
        // Jumps over the whole shot. With FilesFrom {1, 3, 0, 0, 1, 1}, p goes 0, 1, 4, 5, 6. The
        // max with 1 keeps a 0 from stalling the walk.
        p += size_t(std::max<qsizetype>(files, 1));
    }
    return groups;
}

// One listing with the shots it must give: names in listing order, shots as sets of names with
// files on their own left out.
struct GroupCase {
    std::string label;
    Names names;
    Groups shots;
};

// Lets gtest show a failing case by its label instead of dumping the names' bytes.
void PrintTo(const GroupCase& c, std::ostream* os)
{
    *os << c.label;
}

class Grouping : public testing::TestWithParam<GroupCase> {};

// Sets are compared, so neither the order of the shots nor the order of files within one is
// checked here; the next test pins the order.
TEST_P(Grouping, TiesEachShotsFilesAndNoOthers)
{
    EXPECT_EQ(GroupsOf(GetParam().names), GetParam().shots);
}

// The last argument names each generated test after the case's label.
INSTANTIATE_TEST_SUITE_P(
    Shots, Grouping,
    testing::Values(
        GroupCase{"RawAndJpegWithSidecarsOfBothForms",
                  {"IMG_0001.CR2", "IMG_0001.CR2.pp3", "IMG_0001.CR2.xmp", "IMG_0001.dop",
                   "IMG_0001.JPG", "IMG_0001.xmp", "IMG_0002.CR2"},
                  {{"IMG_0001.CR2", "IMG_0001.CR2.pp3", "IMG_0001.CR2.xmp", "IMG_0001.JPG",
                    "IMG_0001.xmp"}}},
        GroupCase{
            "LivePhotoWithItsEditsAndEditedCopy",
            {"IMG_0002.AAE", "IMG_0002.HEIC", "IMG_0002.MOV", "IMG_E0002.HEIC", "IMG_O0002.AAE",
             "IMG_E12.txt"},
            {{"IMG_0002.AAE", "IMG_0002.HEIC", "IMG_0002.MOV", "IMG_E0002.HEIC", "IMG_O0002.AAE"}}},
        GroupCase{"FilmAndThumbnail",
                  {"MVI_0003.MOV", "MVI_0003.THM"},
                  {{"MVI_0003.MOV", "MVI_0003.THM"}}},
        GroupCase{"TakeoutDataOnlyAfterTheWholeName",
                  {"a.jpg", "a.jpg.json", "a.json", "b.mp4", "b.mp4.supplemental-metadata.json",
                   "c.png", "c.aae.json"},
                  {{"a.jpg", "a.jpg.json"}, {"b.mp4", "b.mp4.supplemental-metadata.json"}}},
        GroupCase{"LetterCaseIsFoldedAsAscii",
                  {"img_0004.cr2", "IMG_0004.Jpg", "Img_0004.CR2.XMP", "\xC3\x89t\xC3\xA9.jpg",
                   "\xC3\xA9t\xC3\xA9.XMP"},
                  {{"img_0004.cr2", "IMG_0004.Jpg", "Img_0004.CR2.XMP"}}},
        GroupCase{"NamesThatAreNotUtf8GroupLikeAnyOther",
                  {"caf\xE9.JPG", "caf\xE9.jpg.xmp", "CAF\xE9.nef", "caf\xC9.jpg"},
                  {{"caf\xE9.JPG", "caf\xE9.jpg.xmp", "CAF\xE9.nef"}}},
        GroupCase{"DocumentsAndSidecarsOfThemAreNoShot",
                  {"report.docx", "report.pdf", "report.pdf.xmp", "report.xmp", "notes.thm"},
                  {}},
        GroupCase{"ASidecarOfAnotherExtensionIsAnOrphan",
                  {"IMG_0005.CR2.xmp", "IMG_0005.JPG", "IMG_0006.thm", "IMG_0007.NEF.pp3",
                   "IMG_0007.pp3"},
                  {}},
        GroupCase{
            "AMainFileAloneIsNoShot", {"IMG_0008.JPG", ".xmp", ".jpg", "x.jpg.json.xmp"}, {}}),
    ByLabel());

// M.txt (index 3) is pushed behind the shot, whose files 1, 2 and 4 are gathered at the position
// of its first file, 1. FilesFrom is 3 there and 0 at the two positions inside the shot. Count
// counts shots and FileCount counts only the files inside them, so 3 and not 6.
TEST(Shots, EachShotIsPlacedAtItsFirstFileWithItsFilesInListingOrder)
{
    const Names names = {"A.JPG", "IMG_0002.HEIC",  "IMG_0002.MOV",
                         "M.txt", "IMG_E0002.HEIC", "Z.jpg"};
    const Shots shots(names);
    EXPECT_EQ(shots.Order(), (std::vector<qsizetype>{0, 1, 2, 4, 3, 5}));
    std::vector<qsizetype> sizes;
    for (size_t p = 0; p < names.size(); ++p)
        sizes.push_back(shots.FilesFrom(qsizetype(p)));
    EXPECT_EQ(sizes, (std::vector<qsizetype>{1, 3, 0, 0, 1, 1}));
    EXPECT_EQ(shots.Count(), 1);
    EXPECT_EQ(shots.FileCount(), 3);
}

// Lead gives the listing index of the file whose date the whole shot takes. The tif (3) leads over
// the CR2, its sidecar and the MOV. The NEF (5) leads over the MP4. Of two films, the one listed
// first (6) leads. A file on its own leads itself (8).
TEST(Shots, APicturesDateWinsOverItsRawFilesAndItsFilms)
{
    const Names names = {"IMG_0001.CR2", "IMG_0001.CR2.xmp", "IMG_0001.MOV",
                         "IMG_0001.tif", "IMG_0002.MP4",     "IMG_0002.NEF",
                         "IMG_0003.MOV", "IMG_0003.mp4",     "IMG_0004.jpg"};
    const Shots shots(names);
    const std::vector<qsizetype> expected = {3, 3, 3, 3, 5, 5, 6, 6, 8};
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(shots.Lead(qsizetype(i)), expected[i]) << names[i].constData();
}

// Same stems with no picture or film pairing (c.mov, c.txt) form no shot, so Order stays the
// identity and each file is its own lead.
TEST(Shots, AFolderWithoutShotsKeepsItsOrder)
{
    const Names names = {"a.txt", "b.jpg", "c.mov", "c.txt"};
    const Shots shots(names);
    EXPECT_EQ(shots.Order(), (std::vector<qsizetype>{0, 1, 2, 3}));
    EXPECT_EQ(shots.Count(), 0);
    EXPECT_EQ(shots.Lead(2), 2);
}

}  // namespace
