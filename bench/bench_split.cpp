// Measures plarion-cli against plarion-floor, the plainest program doing the same work, in one
// run on one machine: splits by size, amount and date, copying and moving, and dry runs of each
// type, at several folder sizes. Prints the medians and their ratio to the floor, also of each
// real run without its journal, the start-up cost on an empty folder, and on request the system
// calls per file of both. A small untimed check first makes sure that both place every
// file in the same folder. Then dry runs of a mixed folder (--mixed N files, default 100,000; 0
// for none) into a destination that is not there yet. Then a folder of shots (--shots N files,
// default 100,000; 0 for none) split by size, copying and as a dry run, with --keep-together
// against the same split without it. With --peers, also the programs a user would otherwise use
// (peers.h).
//
// usage: plarion-bench [--work DIR] [--sizes N,N,...] [--dry-sizes N,N,...] [--million]
//                      [--types size,amount,date] [--runs N] [--syscalls N] [--shell]
//                      [--mixed N] [--shots N]
//                      [--peers [--peer-date-files N] [--peer-plan-files N,N,...]
//                               [--large-files N] [--large-mib N]]

#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "peers.h"

namespace {

using namespace bench;

// Makes this program, and so every program it starts, run on the first CPU it may use, and
// returns that CPU. Where CPUs differ (here, the one that takes the disk's interrupts ran a split
// at 1.5x the time of the other), a run that wakes from a flush on another CPU than the floor ran
// on would measure that difference. `taskset -c N plarion-bench` chooses the CPU.
int PinToOneCpu()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        Fail("cannot read the CPUs this program may use");
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed))
        ++cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0)
        Fail("cannot run on CPU " + std::to_string(cpu));
    return cpu;
}

std::vector<long> NumberList(const std::string& text)
{
    std::vector<long> numbers;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        numbers.push_back(atol(item.c_str()));
    return numbers;
}

std::vector<std::string> WordList(const std::string& text)
{
    std::vector<std::string> words;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        words.push_back(item);
    return words;
}

std::vector<std::string> FloorCommand(const Programs& p, const std::string& type,
                                      const std::string& mode, const fs::path& source,
                                      const fs::path& dest, const std::string& limit)
{
    return {p.floor, mode, type, source, dest, limit};
}

// Makes plarion-cli and the floor split a small corpus of mixed sizes and days, for real and as
// a plan, and ends the benchmark unless they place every file alike: a floor that did less work
// would flatter the ratios.
void CheckFloorMatches(const Programs& p, const fs::path& work)
{
    const fs::path source = work / "check", a = work / "check-plarion", b = work / "check-floor";
    fs::remove_all(source);
    fs::create_directories(source);
    const time_t first = FirstDay();
    for (long i = 0; i < 240; ++i)
        MakeFile(source / FileName(i), (i * 7919) % 9000, first + (i * 37 % 11) * 43200, true);
    const std::map<std::string, std::string> limits = {
        {"size", "20000"}, {"amount", "7"}, {"date", "0"}};
    for (const auto& [type, limit] : limits) {
        fs::remove_all(a);
        fs::remove_all(b);
        Run(CliCommand(p, type, "copy", source, a, limit));
        Run(FloorCommand(p, type, "copy", source, b, limit));
        if (Tree(a) != Tree(b) || Tree(a).size() != 240)
            Fail("the floor and plarion-cli place files differently by " + type);
        const auto cli =
            Run(CliCommand(p, type, "plan", source, a / "planned", limit), work / "plan-plarion");
        const auto floor =
            Run(FloorCommand(p, type, "plan", source, a / "planned", limit), work / "plan-floor");
        if (PlanLines(cli.output) != PlanLines(floor.output) || PlanLines(cli.output).size() != 240)
            Fail("the floor and plarion-cli plan differently by " + type);
    }
    for (const fs::path& path : {source, a, b, work / "plan-plarion", work / "plan-floor"})
        fs::remove_all(path);
    printf("check: the floor places and plans every file as plarion-cli does\n");
}

// `files` files of 4 KiB in shots of three, as a camera and a raw developer leave them:
// IMG_NNNNNN.CR2, IMG_NNNNNN.CR2.xmp and IMG_NNNNNN.JPG.
void MakeShotCorpus(const fs::path& source, long files)
{
    fs::remove_all(source);
    fs::create_directories(source);
    const time_t first = FirstDay();
    static const char* const kEndings[] = {".CR2", ".CR2.xmp", ".JPG"};
    for (long i = 0; i < files; ++i) {
        char name[40];
        snprintf(name, sizeof name, "IMG_%06ld%s", i / 3, kEndings[i % 3]);
        MakeFile(source / name, kFileBytes, first + (i / kFilesPerFolder) * 86400, true);
    }
}

struct Row {
    std::string what;
    long files;
    double cli, floor;
    long cliRssKiB;
    double unjournalled = 0;  // the same run with --no-journal, where measured
};

void PrintRow(const Row& r)
{
    char unjournalled[16] = "-";
    if (r.unjournalled > 0)
        snprintf(unjournalled, sizeof unjournalled, "%.2fx", r.unjournalled / r.floor);
    printf("| %-14s | %9ld | %9.3f s | %9.3f s | %5.2fx | %10s | %7.1f MB |\n", r.what.c_str(),
           r.files, r.cli, r.floor, r.cli / r.floor, unjournalled, r.cliRssKiB / 1024.0);
    fflush(stdout);
}

void PrintHeader(const char* title, int runs)
{
    printf("\n%s (median of %d runs; memory: plarion-cli's peak)\n\n", title, runs);
    printf("| %-14s | %9s | %11s | %11s | %6s | %10s | %10s |\n", "run", "files", "plarion-cli",
           "floor", "ratio", "no journal", "memory");
    printf("|---|--:|--:|--:|--:|--:|--:|\n");
}

// Start-up: a split of an empty folder, many times, against the floor's, and against a program
// that only loads QtCore (the start-up's own target: within 1.25x of it).
void MeasureStartUp(const Programs& p, const fs::path& work, int runs)
{
    const fs::path empty = work / "empty", dest = work / "dest";
    fs::create_directories(empty);
    std::vector<Contender> contenders = {
        {"plarion-cli", CliCommand(p, "amount", "move", empty, dest, "100"), {}},
        {"floor", FloorCommand(p, "amount", "move", empty, dest, "100"), {}},
        {"QtCore", {p.qtcoreFloor}, {}},
    };
    Race(contenders, runs * 4, [&] { fs::remove_all(dest); });
    const double cli = Median(contenders[0].times), qtcore = Median(contenders[2].times);
    printf(
        "\nstart-up, a split of an empty folder (median of %d runs): plarion-cli %.1f ms, "
        "floor %.1f ms, a program that only loads QtCore %.1f ms: %.2fx of it\n",
        runs * 4, cli * 1000, Median(contenders[1].times) * 1000, qtcore * 1000, cli / qtcore);
    fs::remove(empty);
}

// A shell script doing the split with cp -p or mv -n, one command per numbered folder.
fs::path WriteShellSplit(const fs::path& work, const fs::path& source, const fs::path& dest,
                         const char* tool)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(source))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    const fs::path script = work / (std::string(tool).substr(0, 2) + ".sh");
    FILE* f = fopen(script.c_str(), "w");
    fprintf(f, "set -e\ncd '%s'\n", source.c_str());
    for (size_t i = 0; i < names.size(); i += kFilesPerFolder) {
        const std::string folder = dest / std::to_string(i / kFilesPerFolder + 1);
        fprintf(f, "mkdir -p '%s'\n%s", folder.c_str(), tool);
        for (size_t j = i; j < std::min(names.size(), i + kFilesPerFolder); ++j)
            fprintf(f, " '%s'", names[j].c_str());
        fprintf(f, " '%s/'\n", folder.c_str());
    }
    fclose(f);
    return script;
}

// strace -c -f of one command: calls per system call.
std::map<std::string, long> CountCalls(const std::vector<std::string>& command,
                                       const fs::path& report)
{
    std::vector<std::string> traced = {"strace", "-f", "-c", "-o", report};
    traced.insert(traced.end(), command.begin(), command.end());
    Run(traced);
    std::map<std::string, long> calls;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
        std::stringstream fields(line);
        std::vector<std::string> f;
        for (std::string word; fields >> word;)
            f.push_back(word);
        // % time, seconds, usecs/call, calls, [errors,] name
        if (f.size() < 5 || !isdigit(static_cast<unsigned char>(f[0][0])) || f.back() == "total")
            continue;
        calls[f.back()] += atol(f[3].c_str());
    }
    return calls;
}

void PrintCalls(const std::string& what, long files, const std::map<std::string, long>& cli,
                const std::map<std::string, long>& floor)
{
    std::set<std::string> names;
    for (const auto* counts : {&cli, &floor})
        for (const auto& [name, n] : *counts)
            names.insert(name);
    long cliTotal = 0, floorTotal = 0;
    std::string table;
    for (const std::string& name : names) {
        const long c = cli.count(name) ? cli.at(name) : 0;
        const long f = floor.count(name) ? floor.at(name) : 0;
        cliTotal += c;
        floorTotal += f;
        if (c * 100 < files && f * 100 < files)
            continue;  // under one call in a hundred files: start-up
        char row[128];
        snprintf(row, sizeof row, "| %-17s | %6.2f | %6.2f |\n", name.c_str(), double(c) / files,
                 double(f) / files);
        table += row;
    }
    printf("\n%s, %ld files: system calls per file\n\n| %-17s | %6s | %6s |\n|---|---|---|\n%s",
           what.c_str(), files, "call", "cli", "floor", table.c_str());
    printf("| %-17s | %6.2f | %6.2f |\n", "all", double(cliTotal) / files,
           double(floorTotal) / files);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && strcmp(argv[1], "--measure") == 0)
        return Measure(argv);
    fs::path work = fs::temp_directory_path() / "plarion-bench";
    std::vector<long> sizes = {1000, 10000, 100000};
    std::vector<long> drySizes;
    std::vector<std::string> types = {"size", "amount", "date"};
    int runs = 5;
    long syscallFiles = 0;
    long mixedFiles = 100000;
    long shotFiles = 100000;
    bool million = false, shell = false, drySizesGiven = false, peers = false;
    PeerSizes peerSizes;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        const bool hasValue = i + 1 < argc;
        if (opt == "--million")
            million = true;
        else if (opt == "--shell")
            shell = true;
        else if (opt == "--work" && hasValue)
            work = argv[++i];
        else if (opt == "--sizes" && hasValue)
            sizes = NumberList(argv[++i]);
        else if (opt == "--dry-sizes" && hasValue)
            drySizes = NumberList(argv[++i]), drySizesGiven = true;
        else if (opt == "--types" && hasValue)
            types = WordList(argv[++i]);
        else if (opt == "--runs" && hasValue)
            runs = std::max(1, atoi(argv[++i]));
        else if (opt == "--mixed" && hasValue)
            mixedFiles = atol(argv[++i]);
        else if (opt == "--shots" && hasValue)
            shotFiles = atol(argv[++i]);
        else if (opt == "--syscalls" && hasValue)
            syscallFiles = atol(argv[++i]);
        else if (opt == "--peers")
            peers = true;
        else if (opt == "--peer-date-files" && hasValue)
            peerSizes.dateFiles = atol(argv[++i]);
        else if (opt == "--peer-plan-files" && hasValue)
            peerSizes.planFiles = NumberList(argv[++i]);
        else if (opt == "--large-files" && hasValue)
            peerSizes.largeFiles = atoi(argv[++i]);
        else if (opt == "--large-mib" && hasValue)
            peerSizes.largeMiB = atol(argv[++i]);
        else
            Fail("unknown option " + opt +
                 " (see the head of bench/bench_split.cpp or docs/performance.md)");
    }
    if (!drySizesGiven)
        drySizes = sizes;
    if (million)
        drySizes.push_back(1000000);

    const fs::path self = fs::read_symlink("/proc/self/exe");
    const int cpu = PinToOneCpu();
    const Programs p{self.parent_path() / "plarion-cli", self.parent_path() / "plarion-floor",
                     self.parent_path() / "plarion-qtcore-floor"};
    UnmountLeftTmpfs(work);
    fs::remove_all(work);
    fs::create_directories(work);
    // The runs' journals go to the work folder: the user's own history of runs is kept to the
    // last runs, which the benchmark's hundreds of runs would push out.
    setenv("XDG_STATE_HOME", (work / "state").c_str(), 1);
    SetMeasurer(self, work / "measurement");
    const fs::path source = work / "source", dest = work / "dest";
    printf(
        "work folder %s; files of 4 KiB, %d to a folder (by size: %lld bytes; by date: %d "
        "files a day)\n",
        work.c_str(), kFilesPerFolder, kFilesPerFolder * kFileBytes, kFilesPerFolder);
    printf("every program runs on CPU %d\n", cpu);

    CheckFloorMatches(p, work);
    MeasureStartUp(p, work, runs);

    std::set<long> all(sizes.begin(), sizes.end());
    all.insert(drySizes.begin(), drySizes.end());
    std::vector<Row> real, dry;
    for (const long files : all) {
        const bool measureReal = std::count(sizes.begin(), sizes.end(), files) > 0;
        const bool measureDry = std::count(drySizes.begin(), drySizes.end(), files) > 0;
        printf("\n%ld files...\n", files);
        fflush(stdout);
        MakeCorpus(source, files, measureReal);
        for (const std::string& type : types) {
            const std::string limit = LimitOf(type);
            for (const std::string mode : {"copy", "move"}) {
                if (!measureReal)
                    break;
                std::vector<std::string> unjournalled =
                    CliCommand(p, type, mode, source, dest, limit);
                unjournalled.insert(unjournalled.begin() + 2, "--no-journal");
                std::vector<Contender> contenders = {
                    {"plarion-cli", CliCommand(p, type, mode, source, dest, limit), {}},
                    {"floor", FloorCommand(p, type, mode, source, dest, limit), {}},
                    {"no journal", unjournalled, {}},
                };
                if (shell && type == "amount") {
                    const char* tool = mode == std::string("copy") ? "cp -p" : "mv -n";
                    contenders.push_back(
                        {tool, {"bash", WriteShellSplit(work, source, dest, tool)}, {}});
                }
                Race(contenders, runs, [&] {
                    if (mode == std::string("move"))
                        MoveBack(dest, source);
                    else
                        fs::remove_all(dest);
                });
                real.push_back({type + " " + mode, files, Median(contenders[0].times),
                                Median(contenders[1].times), contenders[0].maxRssKiB,
                                Median(contenders[2].times)});
                PrintRow(real.back());
                for (size_t i = 3; i < contenders.size(); ++i)
                    printf("  %s: %.3f s, %.2fx the floor\n", contenders[i].name.c_str(),
                           Median(contenders[i].times),
                           Median(contenders[i].times) / Median(contenders[1].times));
            }
            if (!measureDry)
                continue;
            std::vector<Contender> contenders = {
                {"plarion-cli", CliCommand(p, type, "plan", source, dest, limit), {}},
                {"floor", FloorCommand(p, type, "plan", source, dest, limit), {}},
            };
            Race(contenders, runs, [] {});
            dry.push_back({type + " dry run", files, Median(contenders[0].times),
                           Median(contenders[1].times), contenders[0].maxRssKiB});
            PrintRow(dry.back());
        }
    }

    // A user's first dry run: a mixed folder into a destination that is not there yet.
    std::vector<Row> mixed;
    if (mixedFiles > 0) {
        printf("\n%ld files of a mixed folder...\n", mixedFiles);
        MakeMixedCorpus(source, mixedFiles);
        for (const std::string type : {"size", "date"}) {
            const std::string limit = LimitOf(type);
            std::vector<Contender> contenders = {
                {"plarion-cli", CliCommand(p, type, "plan", source, dest / "new", limit), {}},
                {"floor", FloorCommand(p, type, "plan", source, dest / "new", limit), {}},
            };
            Race(contenders, runs, [] {});
            mixed.push_back({type + " dry run", mixedFiles, Median(contenders[0].times),
                             Median(contenders[1].times), contenders[0].maxRssKiB});
            PrintRow(mixed.back());
        }
    }

    // Shots kept together against the same split without: the grouping's whole cost.
    std::vector<std::string> shotRows;
    if (shotFiles > 0) {
        printf("\n%ld files in shots of three...\n", shotFiles);
        MakeShotCorpus(source, shotFiles);
        for (const std::string mode : {"copy", "plan"}) {
            const std::vector<std::string> apart =
                CliCommand(p, "size", mode, source, dest, LimitOf("size"));
            std::vector<std::string> together = apart;
            together.insert(together.begin() + 2, "--keep-together");
            std::vector<Contender> contenders = {{"apart", apart, {}}, {"together", together, {}}};
            Race(contenders, runs, [&] { fs::remove_all(dest); });
            char row[160];
            snprintf(row, sizeof row, "| size %-8s | %7ld | %8.3f | %11.3f | %5.3fx |\n",
                     mode == std::string("plan") ? "dry run" : mode.c_str(), shotFiles,
                     Median(contenders[0].times), Median(contenders[1].times),
                     Median(contenders[1].times) / Median(contenders[0].times));
            shotRows.push_back(row);
            printf("%s", row);
        }
    }

    PrintHeader("Splits", runs);
    for (const Row& r : real)
        PrintRow(r);
    PrintHeader("Dry runs (the plan to /dev/null)", runs);
    for (const Row& r : dry)
        PrintRow(r);

    if (!mixed.empty()) {
        PrintHeader("Dry runs of a mixed folder into a new destination", runs);
        for (const Row& r : mixed)
            PrintRow(r);
    }

    if (!shotRows.empty()) {
        printf("\n### Shots kept together (median of %d runs)\n\n", runs);
        printf("| split         |   files | apart, s | together, s | ratio |\n");
        printf("|---------------|--------:|---------:|------------:|------:|\n");
        for (const std::string& row : shotRows)
            printf("%s", row.c_str());
    }

    if (syscallFiles > 0) {
        if (!Installed("strace")) {
            printf("\nsystem calls: skipped, strace is not installed\n");
        } else {
            MakeCorpus(source, syscallFiles, true);
            for (const std::string& type : types) {
                const std::string limit = LimitOf(type);
                for (const std::string mode : {"copy", "move", "plan"}) {
                    const auto reset = [&] {
                        if (mode == std::string("move"))
                            MoveBack(dest, source);
                        else
                            fs::remove_all(dest);
                    };
                    const auto cli =
                        CountCalls(CliCommand(p, type, mode, source, dest, limit), work / "trace");
                    reset();
                    const auto floor = CountCalls(FloorCommand(p, type, mode, source, dest, limit),
                                                  work / "trace");
                    reset();
                    PrintCalls(type + " " + (mode == std::string("plan") ? "dry run" : mode),
                               syscallFiles, cli, floor);
                }
            }
        }
    }
    if (peers)
        MeasurePeers(p, work, peerSizes, runs);
    fs::remove_all(work);
    return 0;
}
