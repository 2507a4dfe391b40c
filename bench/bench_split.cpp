// Measures plarion-cli against plarion-floor, the plainest program doing the same work, in one
// run on one machine: splits by size, amount and date, copying and moving, and dry runs of each
// type, at several folder sizes. Prints the medians and their ratio to the floor, also of each
// real run without its journal, the start-up cost on an empty folder, and on request the system
// calls per file of both. A small untimed check first makes sure that both place every
// file in the same folder.
//
// usage: plarion-bench [--work DIR] [--sizes N,N,...] [--dry-sizes N,N,...] [--million]
//                      [--types size,amount,date] [--runs N] [--syscalls N] [--shell]

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

constexpr long long kFileBytes = 4096;
constexpr int kFilesPerFolder = 100;  // also files per day of the corpus' modification times

[[noreturn]] void Fail(const std::string& what)
{
    fprintf(stderr, "plarion-bench: %s\n", what.c_str());
    exit(1);
}

struct Outcome {
    double seconds;
    long maxRssKiB;
    std::string output;  // stdout, where asked for
};

struct Spawned {
    double seconds;
    long maxRssKiB;
    int status;
};

// Starts a command with stdout to `out` (unchanged where empty) and waits for it.
Spawned Spawn(char* const* argv, const char* out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ) != 0)
        Fail(std::string("cannot start ") + argv[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss, status};
}

// The benchmark started as `plarion-bench --measure REPORT COMMAND...`: runs the command and
// writes its time, peak memory and status to REPORT. A child that the benchmark started itself
// would count the benchmark's own peak memory as its own (the system carries it over to the
// child at exec); this fresh process has next to none.
int Measure(char** argv)
{
    const Spawned s = Spawn(argv + 3, nullptr);
    FILE* report = fopen(argv[2], "w");
    if (!report)
        return 1;
    fprintf(report, "%.9f %ld %d\n", s.seconds, s.maxRssKiB, s.status);
    return fclose(report) == 0 ? 0 : 1;
}

fs::path gSelf;         // this program
fs::path gMeasurement;  // where --measure reports

// Runs a command with stdout to /dev/null, or to `capture` where given, and measures its wall
// time and peak memory. A command that fails ends the benchmark.
Outcome Run(const std::vector<std::string>& args, const fs::path& capture = {})
{
    std::vector<std::string> measured = {gSelf, "--measure", gMeasurement};
    measured.insert(measured.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const auto& a : measured)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const Spawned measurer = Spawn(argv.data(), capture.empty() ? "/dev/null" : capture.c_str());
    Spawned s{};
    FILE* report = fopen(gMeasurement.c_str(), "r");
    if (measurer.status != 0 || !report ||
        fscanf(report, "%lf %ld %d", &s.seconds, &s.maxRssKiB, &s.status) != 3)
        Fail("cannot measure " + args[0]);
    fclose(report);
    if (!WIFEXITED(s.status) || WEXITSTATUS(s.status) != 0)
        Fail("failed: " + args[0] + " " + (args.size() > 1 ? args[1] : std::string()));
    Outcome outcome{s.seconds, s.maxRssKiB, {}};
    if (!capture.empty()) {
        std::ifstream in(capture, std::ios::binary);
        outcome.output.assign(std::istreambuf_iterator<char>(in), {});
    }
    return outcome;
}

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

// Noon of 1 March 2026, local time: the first day of the corpus.
time_t FirstDay()
{
    tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 2;
    day.tm_mday = 1;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    return mktime(&day);
}

// A file of `size` bytes modified at `modified`; with `data` false the bytes are a hole, which
// is quicker to make and is all a dry run needs.
void MakeFile(const fs::path& path, long long size, time_t modified, bool data)
{
    static const std::vector<char> block(1 << 16, 'p');
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        Fail("cannot make " + path.string());
    if (data) {
        for (long long left = size; left > 0;) {
            const size_t n =
                size_t(std::min<long long>(left, static_cast<long long>(block.size())));
            if (write(fd, block.data(), n) != ssize_t(n))
                Fail("cannot write " + path.string());
            left -= n;
        }
    } else if (ftruncate(fd, size) != 0) {
        Fail("cannot size " + path.string());
    }
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    futimens(fd, times);
    close(fd);
}

std::string FileName(long i)
{
    char name[32];
    snprintf(name, sizeof name, "file-%07ld.dat", i);
    return name;
}

// `files` files of 4 KiB, a hundred modified on each day, in name order.
void MakeCorpus(const fs::path& source, long files, bool data)
{
    fs::remove_all(source);
    fs::create_directories(source);
    const time_t first = FirstDay();
    for (long i = 0; i < files; ++i)
        MakeFile(source / FileName(i), kFileBytes, first + (i / kFilesPerFolder) * 86400, data);
}

// Puts every file of the destination's folders back into the source folder (untimed).
void MoveBack(const fs::path& dest, const fs::path& source)
{
    // Listed first: a folder changed while it is read may or may not list what moved.
    std::vector<fs::path> placed;
    for (const auto& entry : fs::recursive_directory_iterator(dest)) {
        if (entry.is_regular_file())
            placed.push_back(entry.path());
    }
    for (const fs::path& path : placed)
        fs::rename(path, source / path.filename());
    fs::remove_all(dest);
}

// Every file under `root`, as its path below it, sorted.
std::set<std::string> Tree(const fs::path& root)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), root));
    }
    return files;
}

// The lines of a plan, without anything else plarion-cli may print with them.
std::vector<std::string> PlanLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::stringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.find(" -> ") != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Programs {
    std::string cli;
    std::string floor;
};

// The limit each type is measured with: a hundred 4 KiB files a folder.
std::string LimitOf(const std::string& type)
{
    return type == "size"     ? std::to_string(kFilesPerFolder * kFileBytes)
           : type == "amount" ? std::to_string(kFilesPerFolder)
                              : "0";
}

// plarion-cli's command for a split of `type` in `mode` (copy, move or plan).
std::vector<std::string> CliCommand(const Programs& p, const std::string& type,
                                    const std::string& mode, const fs::path& source,
                                    const fs::path& dest, const std::string& limit)
{
    std::vector<std::string> command = {p.cli, "split", "--by", type, "--quiet"};
    if (type != "date")
        command.insert(command.end(), {"--limit", limit});
    if (mode == "plan")
        command.push_back("--dry-run");
    else
        command.insert(command.end(), {"--mode", mode});
    command.insert(command.end(), {source, dest});
    return command;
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

struct Contender {
    std::string name;
    std::vector<std::string> command;
    std::vector<double> times;
    long maxRssKiB = 0;
};

// Runs the contenders `runs` times each, each round starting with another one so that none
// always follows the same one, and cleans up after each run with `reset`.
template <typename Reset>
void Race(std::vector<Contender>& contenders, int runs, Reset reset)
{
    for (int run = 0; run < runs; ++run) {
        for (size_t i = 0; i < contenders.size(); ++i) {
            Contender& c = contenders[(i + size_t(run)) % contenders.size()];
            sync();
            const Outcome o = Run(c.command);
            c.times.push_back(o.seconds);
            c.maxRssKiB = std::max(c.maxRssKiB, o.maxRssKiB);
            reset();
        }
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

// Start-up: a split of an empty folder, many times, against the floor's.
void MeasureStartUp(const Programs& p, const fs::path& work, int runs)
{
    const fs::path empty = work / "empty", dest = work / "dest";
    fs::create_directories(empty);
    std::vector<Contender> contenders = {
        {"plarion-cli", CliCommand(p, "amount", "move", empty, dest, "100"), {}},
        {"floor", FloorCommand(p, "amount", "move", empty, dest, "100"), {}},
    };
    Race(contenders, runs * 4, [&] { fs::remove_all(dest); });
    printf(
        "\nstart-up, a split of an empty folder (median of %d runs): plarion-cli %.1f ms, "
        "floor %.1f ms\n",
        runs * 4, Median(contenders[0].times) * 1000, Median(contenders[1].times) * 1000);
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
    bool million = false, shell = false, drySizesGiven = false;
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
        else if (opt == "--syscalls" && hasValue)
            syscallFiles = atol(argv[++i]);
        else
            Fail("unknown option " + opt +
                 " (see the head of bench/bench_split.cpp or docs/performance.md)");
    }
    if (!drySizesGiven)
        drySizes = sizes;
    if (million)
        drySizes.push_back(1000000);

    gSelf = fs::read_symlink("/proc/self/exe");
    const int cpu = PinToOneCpu();
    const Programs p{gSelf.parent_path() / "plarion-cli", gSelf.parent_path() / "plarion-floor"};
    fs::remove_all(work);
    fs::create_directories(work);
    // The runs' journals go to the work folder: the user's own history of runs is kept to the
    // last runs, which the benchmark's hundreds of runs would push out.
    setenv("XDG_STATE_HOME", (work / "state").c_str(), 1);
    gMeasurement = work / "measurement";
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

    PrintHeader("Splits", runs);
    for (const Row& r : real)
        PrintRow(r);
    PrintHeader("Dry runs (the plan to /dev/null)", runs);
    for (const Row& r : dry)
        PrintRow(r);

    if (syscallFiles > 0) {
        if (Run({"sh", "-c", "command -v strace || true"}, work / "strace").output.empty()) {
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
    fs::remove_all(work);
    return 0;
}
