#include "harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

extern char** environ;

namespace bench {

namespace {

fs::path gSelf;         // this program
fs::path gMeasurement;  // where --measure reports

struct Spawned {
    double seconds;
    long maxRssKiB;
    int status;
};

// Starts a command with stdout to `out` and stderr to `err` (each unchanged where null) and
// waits for it.
Spawned Spawn(char* const* argv, const char* out, const char* err = nullptr)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    if (err)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err, O_WRONLY | O_CREAT | O_TRUNC,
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

fs::path ErrorsFile()
{
    return gMeasurement.string() + ".err";
}

}  // namespace

void Fail(const std::string& what)
{
    fprintf(stderr, "plarion-bench: %s\n", what.c_str());
    exit(1);
}

// The benchmark started as `plarion-bench --measure REPORT COMMAND...`: runs the command and
// writes its time, peak memory and status to REPORT. A child that the benchmark started itself
// would count the benchmark's own peak memory as its own (the system carries it over to the
// child at exec); this fresh process has next to none.
Options& Options::Add(const std::string& name, Target target)
{
    targets_.emplace("--" + name, target);
    return *this;
}

void Options::Parse(int argc, char** argv) const
{
    for (int i = 1; i < argc; ++i) {
        const auto found = targets_.find(argv[i]);
        if (found == targets_.end() || i + 1 == argc)
            Fail(std::string(found == targets_.end() ? "unknown option " : "no value for ") +
                 argv[i] + " (see " + usage_ + ")");
        const std::string value = argv[++i];
        if (auto* path = std::get_if<fs::path*>(&found->second)) {
            **path = value;
            continue;
        }
        char* end = nullptr;
        errno = 0;
        const long number = strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || errno != 0 || number < 0)
            Fail("not a number: " + found->first + " " + value);
        if (auto* count = std::get_if<long*>(&found->second))
            **count = number;
        else
            *std::get<int*>(found->second) = int(std::min<long>(number, 1000000));
    }
}

int Measure(char** argv)
{
    const Spawned s = Spawn(argv + 3, nullptr);
    FILE* report = fopen(argv[2], "w");
    if (!report)
        return 1;
    fprintf(report, "%.9f %ld %d\n", s.seconds, s.maxRssKiB, s.status);
    return fclose(report) == 0 ? 0 : 1;
}

void SetMeasurer(const fs::path& self, const fs::path& report)
{
    gSelf = self;
    gMeasurement = report;
}

bool Attempt(const std::vector<std::string>& args, Outcome& outcome, const fs::path& capture)
{
    std::vector<std::string> measured = {gSelf, "--measure", gMeasurement};
    measured.insert(measured.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const auto& a : measured)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Peers write progress and warnings to stderr; it is shown only when a command fails.
    const Spawned measurer =
        Spawn(argv.data(), capture.empty() ? "/dev/null" : capture.c_str(), ErrorsFile().c_str());
    Spawned s{};
    FILE* report = fopen(gMeasurement.c_str(), "r");
    if (measurer.status != 0 || !report ||
        fscanf(report, "%lf %ld %d", &s.seconds, &s.maxRssKiB, &s.status) != 3)
        Fail("cannot measure " + args[0]);
    fclose(report);
    outcome = {s.seconds, s.maxRssKiB, {}};
    if (!capture.empty()) {
        std::ifstream in(capture, std::ios::binary);
        outcome.output.assign(std::istreambuf_iterator<char>(in), {});
    }
    return WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0;
}

Outcome Run(const std::vector<std::string>& args, const fs::path& capture)
{
    Outcome outcome;
    if (!Attempt(args, outcome, capture)) {
        std::ifstream in(ErrorsFile(), std::ios::binary);
        std::string errors(4096, '\0');
        errors.resize(size_t(in.read(errors.data(), std::streamsize(errors.size())).gcount()));
        Fail("failed: " + args[0] + " " + (args.size() > 1 ? args[1] : std::string()) + "\n" +
             errors);
    }
    return outcome;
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

void MakeMixedCorpus(const fs::path& source, long files)
{
    static const char* const kStems[] = {
        "IMG_",
        "img_",
        "DSC",
        "Photo ",
        "caf\xC3\xA9 ",
        "\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE-",
        "\xE5\x86\x99\xE7\x9C\x9F",
        "scan\xE9-",
        "Report (final) ",
        ".hidden-",
        "a-rather-long-name-of-a-document-that-someone-wrote-without-thinking-of-limits-",
        "Z"};
    static const char* const kEndings[] = {".jpg", ".JPG", ".png",    ".mp4",
                                           ".txt", "",     ".tar.gz", ".heic"};
    fs::remove_all(source);
    fs::create_directories(source);
    const time_t last = FirstDay();
    const time_t tenYears = time_t(3652) * 86400;
    unsigned long long x = 88172645463325252ULL;
    const auto next = [&x] {  // xorshift: the same corpus on every run
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (long i = 0; i < files; ++i) {
        const unsigned long long r = next();
        std::string name = kStems[r % std::size(kStems)];
        name += std::to_string(next() % 1000000000ULL) + "-" + std::to_string(i);
        name += kEndings[(r >> 8) % std::size(kEndings)];
        // Sizes of every order: nothing, bytes, kilobytes, megabytes.
        const int order = int((r >> 16) % 4);
        const long long size = order == 0 ? 0 : (long long)((r >> 20) % 1000) << (10 * (order - 1));
        const time_t modified = last - time_t((r >> 32) % (unsigned long long)(tenYears));
        MakeFile(source / name, size, modified, false);
    }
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

// The limit each type is measured with: a hundred 4 KiB files a folder.
std::string LimitOf(const std::string& type)
{
    return type == "size"     ? std::to_string(kFilesPerFolder * kFileBytes)
           : type == "amount" ? std::to_string(kFilesPerFolder)
                              : "0";
}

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

void Race(std::vector<Contender>& contenders, int runs, const std::function<void()>& reset)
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

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string minute;
    in >> minute;
    return minute;
}

bool Installed(const std::string& program)
{
    return !Run({"sh", "-c", "command -v " + program + " || true"},
                gMeasurement.parent_path() / "which")
                .output.empty();
}

}  // namespace bench
