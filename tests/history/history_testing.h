#pragma once

// Helpers of the journal and undo tests: a source folder of real files, the runs' state folder in
// a temporary folder, and snapshots of whole trees to compare byte for byte.

#include "history/undo.h"
#include "platform/files_testing.h"

#include <map>

namespace historytest {

using namespace filetest;

// One entry of a tree: a folder, or a file with its content and modification time.
struct Entry {
    bool folder = false;
    QByteArray content;
    qint64 modifiedNs = 0;
    bool operator==(const Entry&) const = default;
};
using Tree = std::map<QByteArray, Entry>;

inline void PrintTo(const Entry& e, std::ostream* os)
{
    if (e.folder)
        *os << "folder";
    else
        *os << e.content.size() << " bytes, modified " << e.modifiedNs;
}

inline void Take(const Path& root, const Path& relative, Tree& tree)
{
    for (const QByteArray& name : Entries(root + relative)) {
        const Path rel = relative + '/' + name;
        struct stat st;
        if (!Lstat(root + rel, st))
            continue;
        Entry entry;
        entry.folder = S_ISDIR(st.st_mode);
        entry.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if (entry.folder)
            entry.modifiedNs = 0;  // a folder's time changes with its entries
        else
            entry.content = ReadFile(root + rel);
        tree[rel] = entry;
        if (entry.folder)
            Take(root, rel, tree);
    }
}

// Everything under `root` by relative path; empty when `root` is not there.
inline Tree Snapshot(const Path& root)
{
    Tree tree;
    if (Exists(root))
        Take(root, {}, tree);
    return tree;
}

inline std::string Names(const Tree& tree)
{
    std::string names;
    for (const auto& [name, entry] : tree)
        names += name.toStdString() + (entry.folder ? "/ " : " ");
    return names;
}

// Names a run must carry byte for byte: not UTF-8, blanks, line breaks, the escape character.
inline const QByteArrayList kOddNames = {"caf\xE9.jpg", "two words.txt", "line\nbreak",
                                         "%41 percent", "tab\there",     "\xFF\xFE"};

// What an undo told, step by step.
struct Recorder final : UndoObserver {
    void Step(const UndoStep& step, qint64) override { steps.push_back(step); }
    std::vector<UndoStep> Of(UndoStep::Kind kind) const
    {
        std::vector<UndoStep> found;
        for (const UndoStep& s : steps) {
            if (s.kind == kind)
                found.push_back(s);
        }
        return found;
    }
    std::vector<UndoStep> steps;
};

// A source folder with files, the runs' state folder pointed into the same temporary folder.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(tmp.path().isEmpty());
        state = tmp.path() + "/state";
        source = tmp.path() + "/source";
        destination = tmp.path() + "/destination";
        setenv("XDG_STATE_HOME", state.constData(), 1);
        ASSERT_TRUE(MakePath(source));
    }
    void TearDown() override { unsetenv("XDG_STATE_HOME"); }

    // `count` files of differing sizes and times, the odd names among them.
    void MakeFiles(int count)
    {
        for (int i = 0; i < count; ++i) {
            const Path name = i < kOddNames.size() ? kOddNames[i] : "file" + QByteArray::number(i);
            const Path path = source + '/' + name;
            WriteFile(path, Pattern(100 + i * 37, i));
            SetTimes(path, 1700000000, 0, 1700000000 + i * 3600, 123456789);
        }
    }

    TempDir tmp;
    Path state;
    Path source;
    Path destination;
};

}  // namespace historytest
