// Measures plarion-cli against the plainest program that makes the same safe placements
// (plarion-floor) and against cp -p and mv -n, on one corpus in one run, and prints the ratios.
// Then measures the peak memory of a dry run over a folder of a million files.
//
// usage: plarion-bench [--work DIR] [--files N] [--big N] [--big-mib N] [--runs N] [--million N]

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

struct Measure {
    double seconds;
    long maxRssKiB;
};

// Runs a command, its stdout sent to /dev/null, and measures wall time and peak memory.
Measure RunCommand(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        perror(argv[0]);
        exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "failed: %s\n", args[0].c_str());
        exit(1);
    }
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

void WriteFile(const fs::path& path, size_t size)
{
    static std::vector<char> block(1 << 20, 'p');
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (size_t left = size; left > 0;) {
        const size_t n = std::min(left, block.size());
        if (write(fd, block.data(), n) != ssize_t(n)) {
            perror(path.c_str());
            exit(1);
        }
        left -= n;
    }
    close(fd);
}

// Puts every file of the numbered folders back into the source folder (untimed).
void MoveBack(const fs::path& dest, const fs::path& source)
{
    for (const auto& folder : fs::directory_iterator(dest))
        for (const auto& file : fs::directory_iterator(folder))
            fs::rename(file.path(), source / file.path().filename());
    fs::remove_all(dest);
}

// A shell script doing the split with cp -p or mv -n, one command per numbered folder.
fs::path WriteShellSplit(const fs::path& work, const fs::path& source, const fs::path& dest,
                         const char* tool, int perFolder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(source))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    const fs::path script = work / (std::string(tool) + ".sh");
    FILE* f = fopen(script.c_str(), "w");
    fprintf(f, "set -e\ncd '%s'\n", source.c_str());
    for (size_t i = 0; i < names.size(); i += perFolder) {
        const std::string folder = dest / std::to_string(i / perFolder + 1);
        fprintf(f, "mkdir -p '%s'\n%s", folder.c_str(), tool);
        for (size_t j = i; j < std::min(names.size(), i + perFolder); ++j)
            fprintf(f, " '%s'", names[j].c_str());
        fprintf(f, " '%s/'\n", folder.c_str());
    }
    fclose(f);
    return script;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Contender {
    std::string name;
    std::vector<std::string> command;
    std::vector<double> times;
};

void Compare(const char* title, std::vector<Contender>& contenders, int runs, bool move,
             const fs::path& source, const fs::path& dest)
{
    // Each round starts with another contender, so that none always follows the same one.
    for (int run = 0; run < runs; ++run) {
        for (size_t i = 0; i < contenders.size(); ++i) {
            Contender& c = contenders[(i + size_t(run)) % contenders.size()];
            sync();
            c.times.push_back(RunCommand(c.command).seconds);
            if (move)
                MoveBack(dest, source);
            else
                fs::remove_all(dest);
        }
    }
    const double floor = Median(contenders[1].times);
    printf("\n%s (median of %d runs)\n", title, runs);
    for (const auto& c : contenders)
        printf("  %-14s %8.3f s  %5.2fx the floor\n", c.name.c_str(), Median(c.times),
               Median(c.times) / floor);
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path work = fs::temp_directory_path() / "plarion-bench";
    int files = 20000, big = 2, bigMiB = 200, runs = 5, million = 1000000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--work")
            work = argv[i + 1];
        else if (opt == "--files")
            files = atoi(argv[i + 1]);
        else if (opt == "--big")
            big = atoi(argv[i + 1]);
        else if (opt == "--big-mib")
            bigMiB = atoi(argv[i + 1]);
        else if (opt == "--runs")
            runs = atoi(argv[i + 1]);
        else if (opt == "--million")
            million = atoi(argv[i + 1]);
    }
    const fs::path self = fs::read_symlink("/proc/self/exe").parent_path();
    const std::string cli = self / "plarion-cli", floor = self / "plarion-floor";

    fs::remove_all(work);
    const fs::path source = work / "source", dest = work / "dest";
    fs::create_directories(source);
    printf("corpus: %d files of 4 KiB and %d of %d MiB in %s\n", files, big, bigMiB, work.c_str());
    for (int i = 0; i < files; ++i)
        WriteFile(source / ("file-" + std::to_string(100000 + i) + ".dat"), 4096);
    for (int i = 0; i < big; ++i)
        WriteFile(source / ("file-" + std::to_string(100000 + i * (files / std::max(big, 1))) +
                            "-big.dat"),
                  size_t(bigMiB) << 20);

    const std::string src = source, dst = dest;
    std::vector<Contender> copy = {
        {"plarion-cli", {cli, "split", "--by", "amount", "--quiet", src, dst}, {}},
        {"floor", {floor, "copy", src, dst, "100"}, {}},
        {"cp -p", {"bash", WriteShellSplit(work, source, dest, "cp -p", 100)}, {}},
    };
    Compare("copy by amount", copy, runs, false, source, dest);

    std::vector<Contender> move = {
        {"plarion-cli",
         {cli, "split", "--by", "amount", "--mode", "move", "--quiet", src, dst},
         {}},
        {"floor", {floor, "move", src, dst, "100"}, {}},
        {"mv -n", {"bash", WriteShellSplit(work, source, dest, "mv -n", 100)}, {}},
    };
    Compare("move by amount", move, runs, true, source, dest);
    fs::remove_all(source);

    if (million > 0) {
        const fs::path many = work / "many";
        fs::create_directories(many);
        for (int i = 0; i < million; ++i)
            close(open((many / ("photo-" + std::to_string(1000000 + i) + ".jpg")).c_str(),
                       O_WRONLY | O_CREAT, 0644));
        const Measure m =
            RunCommand({cli, "split", "--by", "amount", "--dry-run", "--quiet", many, dst});
        printf("\ndry run over %d files: %.2f s, peak memory %.1f MB (target under 300 MB)\n",
               million, m.seconds, m.maxRssKiB / 1024.0);
    }
    fs::remove_all(work);
    return 0;
}
