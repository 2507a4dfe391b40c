#include "peers.h"

#include <sched.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace bench {

namespace {

constexpr long kTmpfsMagic = 0x01021994;

// The fastest plain shell pipeline for a date move found: one find for the dates, one sort,
// and one mkdir and one mv per day, fed through xargs. Names are passed NUL-separated, so any
// byte but NUL survives; mv -n never replaces. A mv per file (find -exec) or a find per day
// costs a process per file or a walk per day.
constexpr const char* kShellDateMove = R"(cd "$1" && dest=$2 && day= && files=() &&
place() { [ ${#files[@]} -eq 0 ] || { mkdir -p -- "$dest/$day" &&
  printf '%s\0' "${files[@]}" | xargs -0 mv -n -t "$dest/$day" --; }; files=(); }
find . -maxdepth 1 -type f -printf '%TY-%Tm-%Td/%f\0' | LC_ALL=C sort -z | {
  while IFS= read -r -d '' p; do
    [ "${p%%/*}" = "$day" ] || { place; day=${p%%/*}; }
    files+=("${p#*/}")
  done
  place; })";

struct PeerRow {
    std::string run;
    long files;
    std::string program;
    double seconds;
    long maxRssKiB;
    double cliSeconds;   // plarion-cli's on the same run
    std::string placed;  // how the peer's result compares with plarion-cli's
};

void PrintPeerRow(const PeerRow& r)
{
    printf("| %-12s | %9ld | %-22s | %9.3f s | %6.2fx | %8.1f MB | %s |\n", r.run.c_str(), r.files,
           r.program.c_str(), r.seconds, r.seconds / r.cliSeconds, r.maxRssKiB / 1024.0,
           r.placed.c_str());
    fflush(stdout);
}

struct CopyRow {
    std::string direction;
    std::string program;
    double seconds;
    double megabytesPerSecond;
    double cpSeconds;  // cp -p's on the same run
};

void PrintCopyRow(const CopyRow& r)
{
    printf("| %-15s | %-26s | %8.3f s | %7.0f MB/s | %5.2fx |\n", r.direction.c_str(),
           r.program.c_str(), r.seconds, r.megabytesPerSecond, r.cpSeconds / r.seconds);
    fflush(stdout);
}

// Races plarion-cli (the first contender) against the peers after it, and adds a row for each.
void RaceInto(std::vector<PeerRow>& rows, std::vector<Contender>& contenders,
              const std::vector<std::string>& placed, const std::string& run, long files, int runs,
              const std::function<void()>& reset)
{
    Race(contenders, runs, reset);
    const double cli = Median(contenders[0].times);
    for (size_t i = 0; i < contenders.size(); ++i) {
        rows.push_back({run, files, contenders[i].name, Median(contenders[i].times),
                        contenders[i].maxRssKiB, cli, placed[i]});
        PrintPeerRow(rows.back());
    }
}

// Whether a peer is installed; says so where it is not.
bool Available(const std::string& program, const std::string& run)
{
    if (Installed(program))
        return true;
    printf("%s: skipped, %s is not installed\n", run.c_str(), program.c_str());
    return false;
}

// Date splits, moving and copying: exiftool and the shell against plarion-cli. Each peer's
// resulting tree must equal plarion-cli's, file by file, before it is timed.
void DateSplits(const Programs& p, const fs::path& work, long files, int runs,
                std::vector<PeerRow>& rows)
{
    const fs::path source = work / "source", dest = work / "dest";
    MakeCorpus(source, files, true);
    for (const std::string mode : {"move", "copy"}) {
        const auto reset = [&] {
            if (mode == "move" && fs::exists(dest))
                MoveBack(dest, source);
            else
                fs::remove_all(dest);
        };
        const std::string run = "date " + mode;
        std::vector<Contender> contenders = {
            {"plarion-cli", CliCommand(p, "date", mode, source, dest, "0"), {}}};
        if (Available("exiftool", run)) {
            // -ext '*': every file, not only the types exiftool knows; -q -q: no warnings.
            std::vector<std::string> exif = {"exiftool", "-q", "-q", "-ext", "*"};
            if (mode == "copy")
                exif.insert(exif.end(), {"-o", "."});
            exif.insert(exif.end(),
                        {"-d", (dest / "%Y-%m-%d").string(), "-Directory<FileModifyDate", source});
            contenders.push_back({"exiftool", exif, {}});
        }
        if (mode == "move")
            contenders.push_back(
                {"find | sort | mv -n", {"bash", "-c", kShellDateMove, "bash", source, dest}, {}});

        Run(contenders[0].command);
        const std::set<std::string> expected = Tree(dest);
        reset();
        std::vector<std::string> placed = {"-"};
        for (size_t i = 1; i < contenders.size();) {
            Outcome outcome;
            const bool ok = Attempt(contenders[i].command, outcome);
            const bool same = ok && fs::exists(dest) && Tree(dest) == expected;
            reset();
            if (same) {
                placed.push_back("same folders");
                ++i;
                continue;
            }
            printf("%s: %s not timed, it %s\n", run.c_str(), contenders[i].name.c_str(),
                   ok ? "places files elsewhere than plarion-cli" : "failed");
            contenders.erase(contenders.begin() + long(i));
        }
        RaceInto(rows, contenders, placed, run, files, runs, reset);
    }
    fs::remove_all(source);
}

// Each planned file's group, by its name.
using Groups = std::map<std::string, std::string>;

// plarion-cli's plan: `SOURCE -> TARGET`, the group the target's folder.
Groups CliGroups(const std::string& plan)
{
    Groups groups;
    for (const std::string& line : PlanLines(plan)) {
        const size_t arrow = line.find(" -> ");
        const fs::path target = line.substr(arrow + 4);
        groups[fs::path(line.substr(0, arrow)).filename()] = target.parent_path().filename();
    }
    return groups;
}

// fpart's: `GROUP<tab>SIZE<tab>PATH`.
Groups FpartGroups(const std::string& plan)
{
    Groups groups;
    std::stringstream in(plan);
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find('\t'), second = line.find('\t', first + 1);
        if (second != std::string::npos)
            groups[fs::path(line.substr(second + 1)).filename()] = line.substr(0, first);
    }
    return groups;
}

// dirsplit's: one catalog a group, `/NAME=PATH` a line.
Groups DirsplitGroups(const fs::path& catalogs)
{
    Groups groups;
    for (const auto& catalog : fs::directory_iterator(catalogs)) {
        std::ifstream in(catalog.path());
        for (std::string line; std::getline(in, line);) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos)
                groups[fs::path(line.substr(equals + 1)).filename()] = catalog.path().filename();
        }
    }
    return groups;
}

// How a peer's plan compares with plarion-cli's: the same files in the same groups, or only
// as many groups of the same sizes (the corpus' files are all of one size, so equal counts are
// equal bytes), or else different.
std::string ComparePlans(const Groups& expected, const Groups& got)
{
    const auto members = [](const Groups& groups) {
        std::map<std::string, std::vector<std::string>> m;
        for (const auto& [file, group] : groups)
            m[group].push_back(file);
        std::vector<std::vector<std::string>> lists;
        for (auto& [group, files] : m)
            lists.push_back(std::move(files));
        std::sort(lists.begin(), lists.end());
        return lists;
    };
    if (expected.size() != got.size() ||
        !std::equal(expected.begin(), expected.end(), got.begin(),
                    [](const auto& a, const auto& b) { return a.first == b.first; }))
        return "";
    const auto a = members(expected), b = members(got);
    if (a == b)
        return "same groups";
    std::vector<size_t> countsA, countsB;
    for (const auto& files : a)
        countsA.push_back(files.size());
    for (const auto& files : b)
        countsB.push_back(files.size());
    std::sort(countsA.begin(), countsA.end());
    std::sort(countsB.begin(), countsB.end());
    return countsA == countsB ? "same group sizes, other members" : "";
}

// Planning splits by size and by amount: fpart and dirsplit against plarion-cli's dry run.
void Plans(const Programs& p, const fs::path& work, long files, int runs,
           std::vector<PeerRow>& rows)
{
    const fs::path source = work / "source", dest = work / "dest", catalogs = work / "catalogs";
    const fs::path captured = work / "plan";
    MakeCorpus(source, files, false);
    const auto clearCatalogs = [&] {
        fs::remove_all(catalogs);
        fs::create_directories(catalogs);
    };
    for (const std::string type : {"size", "amount"}) {
        const std::string run = type + " plan", limit = LimitOf(type);
        const long groups = (files + kFilesPerFolder - 1) / kFilesPerFolder;
        std::vector<Contender> contenders = {
            {"plarion-cli --dry-run", CliCommand(p, type, "plan", source, dest, limit), {}}};
        if (Available("fpart", run)) {
            if (type == "size") {
                contenders.push_back({"fpart -s", {"fpart", "-s", limit, source}, {}});
            } else {
                contenders.push_back(
                    {"fpart -n", {"fpart", "-n", std::to_string(groups), source}, {}});
                contenders.push_back({"fpart -f", {"fpart", "-f", limit, source}, {}});
            }
        }
        // dirsplit sizes media: it keeps 420,000 bytes of each for the disc's headers and counts
        // 201 bytes a file beyond its size (with -b 1 -o 0); the medium is sized to hold what
        // the limit holds. -S fills in name order, as plarion-cli; its default mode searches
        // for a tighter fill at many times the cost.
        if (type == "size" && Available("dirsplit", run))
            contenders.push_back(
                {"dirsplit -S",
                 {"dirsplit", "-S", "-b", "1", "-o", "0", "-s",
                  std::to_string(atol(limit.c_str()) + 420000 + 201 * kFilesPerFolder), "-p",
                  (catalogs / "vol_").string(), source},
                 {}});

        const Groups expected = CliGroups(Run(contenders[0].command, captured).output);
        std::vector<std::string> placed = {"-"};
        for (size_t i = 1; i < contenders.size();) {
            clearCatalogs();
            Outcome outcome;
            const bool ok = Attempt(contenders[i].command, outcome, captured);
            const std::string verdict =
                !ok ? ""
                    : ComparePlans(expected, contenders[i].name == "dirsplit -S"
                                                 ? DirsplitGroups(catalogs)
                                                 : FpartGroups(outcome.output));
            if (!verdict.empty()) {
                placed.push_back(verdict);
                ++i;
                continue;
            }
            printf("%s: %s not timed, it %s\n", run.c_str(), contenders[i].name.c_str(),
                   ok ? "plans other groups than plarion-cli" : "failed");
            contenders.erase(contenders.begin() + long(i));
        }
        RaceInto(rows, contenders, placed, run, files, runs, clearCatalogs);
    }
    fs::remove_all(source);
    fs::remove_all(catalogs);
    fs::remove(captured);
}

bool IsTmpfs(const fs::path& folder)
{
    struct statfs info {};
    return statfs(folder.c_str(), &info) == 0 && long(info.f_type) == kTmpfsMagic;
}

// A tmpfs of `bytes` at `folder`, mounted for the benchmark where it may mount, else the
// system's /dev/shm where that is a tmpfs with room; empty where there is none.
fs::path Tmpfs(const fs::path& folder, long long bytes, bool& mounted)
{
    fs::create_directories(folder);
    const std::string size = "size=" + std::to_string(bytes);
    mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
    if (mounted)
        return folder;
    fs::remove(folder);
    struct statfs shm {};
    if (IsTmpfs("/dev/shm") && statfs("/dev/shm", &shm) == 0 &&
        static_cast<long long>(shm.f_bavail) * shm.f_bsize > bytes)
        return "/dev/shm/plarion-bench";
    return {};
}

// Empties the kernel's page cache where it may, so that a copy reads its source from the disk.
bool DropCaches()
{
    sync();
    FILE* f = fopen("/proc/sys/vm/drop_caches", "w");
    if (!f)
        return false;
    const bool dropped = fputs("3\n", f) >= 0;
    return fclose(f) == 0 && dropped;
}

// A command as one line for sh, each word in single quotes.
std::string Quoted(const std::vector<std::string>& command)
{
    std::string line;
    for (const std::string& word : command) {
        line += line.empty() ? "'" : " '";
        for (const char c : word)
            line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += "'";
    }
    return line;
}

// Large files copied from one file system to another: plarion-cli's copy (quiet, and with the
// progress line it shows on a terminal, which reports bytes as they are copied) against cp and
// rsync. None of them waits for the copy to reach the disk (plarion-cli does so only for a move
// across file systems, before the source goes), so each is also shown followed by a flush of the
// target's file system, which is what that wait costs.
void LargeCopy(const Programs& p, const fs::path& source, const fs::path& dest,
               const std::string& direction, long long bytes, int runs, std::vector<CopyRow>& rows)
{
    std::vector<std::string> cli =
        CliCommand(p, "size", "copy", source, dest, std::to_string(bytes));
    Run(cli);
    const std::set<std::string> expected = Tree(dest);
    const fs::path folder = dest / fs::path(*expected.begin()).parent_path();
    fs::remove_all(dest);

    std::vector<std::string> shown = cli;
    shown.erase(std::find(shown.begin(), shown.end(), "--quiet"));
    const auto shell = [&](const std::string& copy, bool flush) {
        return std::vector<std::string>{
            "sh", "-c",   "mkdir -p \"$2\" && " + copy + (flush ? " && sync -f \"$2\"" : ""),
            "sh", source, folder};
    };
    std::vector<Contender> contenders = {
        {"cp -p", shell("cp -p \"$1\"/* \"$2\"", false), {}},
        {"cp -p, sync", shell("cp -p \"$1\"/* \"$2\"", true), {}},
        {"plarion-cli", cli, {}},
        {"plarion-cli, progress line",
         {"script", "-q", "-e", "-c", Quoted(shown), "/dev/null"},
         {}},
    };
    if (Available("rsync", "large copy")) {
        contenders.push_back({"rsync -a", shell("rsync -a \"$1\"/ \"$2\"", false), {}});
        contenders.push_back({"rsync -a, sync", shell("rsync -a \"$1\"/ \"$2\"", true), {}});
    }
    for (size_t i = 0; i < contenders.size(); ++i) {
        Run(contenders[i].command);
        if (Tree(dest) != expected)
            Fail(contenders[i].name + " copies large files elsewhere than plarion-cli");
        fs::remove_all(dest);
    }
    const bool dropped = DropCaches();
    Race(contenders, runs, [&] {
        fs::remove_all(dest);
        if (dropped)
            DropCaches();
    });
    printf("%s: %s\n", direction.c_str(),
           dropped ? "the page cache emptied before each run"
                   : "the source in the page cache (it cannot be emptied here)");
    const double cp = Median(contenders[0].times);
    for (const Contender& c : contenders) {
        const double seconds = Median(c.times);
        rows.push_back({direction, c.name, seconds, double(bytes) / 1e6 / seconds, cp});
        PrintCopyRow(rows.back());
    }
}

void LargeCopies(const Programs& p, const fs::path& work, const PeerSizes& sizes, int runs,
                 std::vector<CopyRow>& rows)
{
    if (IsTmpfs(work)) {
        printf("large copies: skipped, the work folder is a tmpfs\n");
        return;
    }
    const long long bytes = static_cast<long long>(sizes.largeFiles) * (sizes.largeMiB << 20);
    bool mounted = false;
    const fs::path tmpfs = Tmpfs(work / "tmpfs", bytes + (64 << 20), mounted);
    if (tmpfs.empty()) {
        printf("large copies: skipped, no tmpfs can be mounted and /dev/shm has no room\n");
        return;
    }
    printf("large copies: the work folder and %s\n",
           mounted ? "a tmpfs mounted for them" : tmpfs.c_str());
    // rsync copies with two processes that work side by side; on the benchmark's one CPU they
    // would take turns. cp and plarion-cli use one process either way.
    cpu_set_t pinned, every;
    sched_getaffinity(0, sizeof pinned, &pinned);
    CPU_ZERO(&every);
    for (long cpu = 0; cpu < sysconf(_SC_NPROCESSORS_ONLN) && cpu < CPU_SETSIZE; ++cpu)
        CPU_SET(cpu, &every);
    sched_setaffinity(0, sizeof every, &every);
    const auto make = [&](const fs::path& folder) {
        fs::create_directories(folder);
        for (int i = 0; i < sizes.largeFiles; ++i)
            MakeFile(folder / FileName(i), sizes.largeMiB << 20, FirstDay(), true);
    };
    const fs::path disk = work / "large", memory = tmpfs / "large";
    make(disk);
    LargeCopy(p, disk, tmpfs / "dest", "ext4 -> tmpfs", bytes, runs, rows);
    fs::remove_all(disk);
    make(memory);
    LargeCopy(p, memory, work / "dest", "tmpfs -> ext4", bytes, runs, rows);
    fs::remove_all(memory);
    if (mounted)
        umount(tmpfs.c_str());
    fs::remove_all(tmpfs);
    sched_setaffinity(0, sizeof pinned, &pinned);
}

}  // namespace

void UnmountLeftTmpfs(const fs::path& work)
{
    umount2((work / "tmpfs").c_str(), MNT_DETACH);
}

void MeasurePeers(const Programs& p, const fs::path& work, const PeerSizes& sizes, int runs)
{
    printf("\npeers (time zone %s for every program)...\n", getenv("TZ") ? getenv("TZ") : "local");
    std::vector<PeerRow> rows;
    if (sizes.dateFiles > 0)
        DateSplits(p, work, sizes.dateFiles, runs, rows);
    for (const long files : sizes.planFiles)
        Plans(p, work, files, runs, rows);
    std::vector<CopyRow> copies;
    if (sizes.largeFiles > 0)
        LargeCopies(p, work, sizes, runs, copies);

    printf("\nPeers (median of %d runs; against plarion-cli on the same run; peak memory)\n\n",
           runs);
    printf("| %-12s | %9s | %-22s | %11s | %7s | %11s | %s |\n", "run", "files", "program", "time",
           "vs cli", "memory", "result against plarion-cli's");
    printf("|---|--:|---|--:|--:|--:|---|\n");
    for (const PeerRow& r : rows)
        PrintPeerRow(r);
    if (copies.empty())
        return;
    printf("\nLarge files, %d of %ld MiB (median of %d runs; speed against cp -p's)\n\n",
           sizes.largeFiles, sizes.largeMiB, runs);
    printf("| %-15s | %-26s | %10s | %12s | %6s |\n", "copy", "program", "time", "speed", "vs cp");
    printf("|---|---|--:|--:|--:|\n");
    for (const CopyRow& r : copies)
        PrintCopyRow(r);
}

}  // namespace bench
