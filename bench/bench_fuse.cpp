// Measures plarion-cli on a file system with a round trip: plarion-slowfs, a FUSE pass-through that
// waits a fixed delay on every request (default 1 ms), started on a folder of the work folder and
// stopped at the end. Against the one-at-a-time floor (plarion-floor) and the tools a user would
// otherwise use (cp -r, mv, rsync), each run in the same round on the same mount: a copy and a
// move by amount of small files, with the journal on.
//
// usage: plarion-bench-fuse [--work DIR] [--files N] [--delay-us N] [--runs N]
// Defaults: 2,000 files of 4 KiB, 1000 us, 3 runs. Needs root (or fusermount3) and /dev/fuse.

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

using namespace bench;

// The mount point, unmounted also where the benchmark ends early (Fail).
fs::path gMountPoint;

void UnmountAtExit()
{
    umount2(gMountPoint.c_str(), MNT_DETACH);
}

// The pass-through mounted on `at` over `backing` while the object lives.
class SlowMount {
public:
    SlowMount(const fs::path& program, const fs::path& backing, const fs::path& at, long delayUs)
        : at_(at)
    {
        fs::create_directories(backing);
        fs::create_directories(at);
        gMountPoint = at;
        atexit(UnmountAtExit);
        pid_ = fork();
        if (pid_ == 0) {
            const std::string delay = std::to_string(delayUs);
            execl(program.c_str(), program.c_str(), "--delay-us", delay.c_str(), backing.c_str(),
                  at.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Mounted once the mount point is on another device than its folder.
        for (int i = 0; i < 500; ++i) {
            std::ifstream mounts("/proc/mounts");
            for (std::string line; std::getline(mounts, line);) {
                if (line.find(" " + at.string() + " fuse") != std::string::npos)
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Fail("plarion-slowfs did not mount " + at.string());
    }
    ~SlowMount()
    {
        if (umount2(at_.c_str(), 0) != 0)
            umount2(at_.c_str(), MNT_DETACH);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    SlowMount(const SlowMount&) = delete;
    SlowMount& operator=(const SlowMount&) = delete;

private:
    fs::path at_;
    pid_t pid_ = -1;
};

void PrintRace(const std::string& what, long files, const std::vector<Contender>& contenders)
{
    const double floor = Median(contenders[1].times);
    printf("\n%s of %ld files\n\n| program | time | ratio to the floor |\n|---|--:|--:|\n",
           what.c_str(), files);
    for (const Contender& c : contenders)
        printf("| %s | %.3f s | %.2fx |\n", c.name.c_str(), Median(c.times),
               Median(c.times) / floor);
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && strcmp(argv[1], "--measure") == 0)
        return Measure(argv);
    fs::path work = fs::temp_directory_path() / "plarion-bench-fuse";
    long files = 2000, delayUs = 1000;
    int runs = 3;
    Options("the head of bench/bench_fuse.cpp")
        .Add("work", &work)
        .Add("files", &files)
        .Add("delay-us", &delayUs)
        .Add("runs", &runs)
        .Parse(argc, argv);
    runs = std::max(1, runs);
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const Programs p{self.parent_path() / "plarion-cli", self.parent_path() / "plarion-floor", {}};
    umount2((work / "mnt").c_str(), MNT_DETACH);  // left by a benchmark that was killed
    fs::remove_all(work);
    fs::create_directories(work);
    setenv("XDG_STATE_HOME", (work / "state").c_str(), 1);
    SetMeasurer(self, work / "measurement");
    const SlowMount mount(self.parent_path() / "plarion-slowfs", work / "backing", work / "mnt",
                          delayUs);
    const fs::path source = work / "mnt/source", dest = work / "mnt/dest";
    printf("plarion-slowfs: %ld us a request; %ld files of 4 KiB, %d to a folder\n", delayUs, files,
           kFilesPerFolder);
    MakeCorpus(source, files, true);
    const std::string limit = LimitOf("amount");

    std::vector<Contender> copies = {
        {"plarion-cli", CliCommand(p, "amount", "copy", source, dest, limit), {}},
        {"floor", {p.floor, "copy", "amount", source, dest, limit}, {}},
        {"cp -r", {"cp", "-r", source, dest}, {}},
        {"rsync -a", {"rsync", "-a", source.string() + "/", dest}, {}},
    };
    Race(copies, runs, [&] { fs::remove_all(dest); });
    PrintRace("Copies by amount", files, copies);

    std::vector<Contender> moves = {
        {"plarion-cli", CliCommand(p, "amount", "move", source, dest, limit), {}},
        {"floor", {p.floor, "move", "amount", source, dest, limit}, {}},
        {"mv",
         {"bash", "-c",
          "mkdir -p '" + dest.string() + "' && mv -n '" + source.string() + "'/* '" +
              dest.string() + "/'"},
         {}},
        {"rsync --remove-source-files",
         {"rsync", "-a", "--remove-source-files", source.string() + "/", dest},
         {}},
    };
    Race(moves, runs, [&] { MoveBack(dest, source); });
    PrintRace("Moves by amount", files, moves);
    fs::remove_all(source);
    return 0;
}
