// What the benchmark's parts share: starting a program and measuring its wall time and peak
// memory, the corpus of small files, the trees and plans they leave, and the race of contenders.
#pragma once

#include <time.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

constexpr long long kFileBytes = 4096;
constexpr int kFilesPerFolder = 100;  // also files per day of the corpus' modification times

[[noreturn]] void Fail(const std::string& what);

struct Outcome {
    double seconds;
    long maxRssKiB;
    std::string output;  // stdout, where asked for
};

// A benchmark's options, `--NAME VALUE` each: every name is given with the variable that its
// value sets, which holds the default until then. An unknown name, a missing value or a number
// that is not one ends the benchmark, pointing to `usage`.
class Options {
public:
    using Target = std::variant<long*, int*, fs::path*>;

    explicit Options(std::string usage) : usage_(std::move(usage)) {}
    Options& Add(const std::string& name, Target target);
    void Parse(int argc, char** argv) const;

private:
    std::string usage_;
    std::map<std::string, Target> targets_;
};

// The benchmark started as `plarion-bench --measure REPORT COMMAND...`.
int Measure(char** argv);

// Where the benchmark is, and where its measuring copy reports; set once at start.
void SetMeasurer(const fs::path& self, const fs::path& report);

// Runs a command as Run does and tells whether it succeeded, without ending the benchmark.
bool Attempt(const std::vector<std::string>& args, Outcome& outcome, const fs::path& capture = {});

// Runs a command with stdout to /dev/null, or to `capture` where given, and measures its wall
// time and peak memory. A command that fails ends the benchmark.
Outcome Run(const std::vector<std::string>& args, const fs::path& capture = {});

// The system's load average over the last minute, as /proc/loadavg gives it ("1.23").
std::string LoadAverage();

// Whether a program of that name is on the PATH.
bool Installed(const std::string& program);

time_t FirstDay();
void MakeFile(const fs::path& path, long long size, time_t modified, bool data);
std::string FileName(long i);
void MakeCorpus(const fs::path& source, long files, bool data);
// `files` files as a user's folder holds them: names of every kind (letter cases, accents and
// other scripts, blanks, bytes that are not UTF-8, long ones), sizes from nothing to megabytes
// (holes), modification times spread over ten years, in no order.
void MakeMixedCorpus(const fs::path& source, long files);
void MoveBack(const fs::path& dest, const fs::path& source);
std::set<std::string> Tree(const fs::path& root);
std::vector<std::string> PlanLines(const std::string& output);
double Median(std::vector<double> v);

struct Programs {
    std::string cli;
    std::string floor;
    std::string qtcoreFloor;  // loads QtCore and ends
};

std::string LimitOf(const std::string& type);

// plarion-cli's command for a split of `type` in `mode` (copy, move or plan).
std::vector<std::string> CliCommand(const Programs& p, const std::string& type,
                                    const std::string& mode, const fs::path& source,
                                    const fs::path& dest, const std::string& limit);

struct Contender {
    std::string name;
    std::vector<std::string> command;
    std::vector<double> times;
    long maxRssKiB = 0;
};

// Runs the contenders `runs` times each, each round starting with another one so that none
// always follows the same one, and cleans up after each run with `reset`.
void Race(std::vector<Contender>& contenders, int runs, const std::function<void()>& reset);

}  // namespace bench
