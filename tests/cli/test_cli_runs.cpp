// Runs the real plarion-cli over real folders, its arguments given as bytes.

#include "platform/process.h"

#include "media/fixtures.h"
#include "platform/files_testing.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <map>
#include <set>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using namespace filetest;

struct Result {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts plarion-cli with `args` and the environment plus `env` ("NAME=value"), its stdout going
// to `out` (an open file) and its stderr to a temporary file; returns its exit code and stderr.
// `program` is plarion-cli's path where not the built one's.
Result Spawn(const std::vector<QByteArray>& args, const std::vector<QByteArray>& env, int out,
             QByteArray program = {})
{
    if (program.isEmpty())
        program = QFile::encodeName(platform::ExecutableFolder()) + "plarion-cli";
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e)
        envp.push_back(*e);
    for (const QByteArray& e : env)
        envp.push_back(const_cast<char*>(e.constData()));
    envp.push_back(nullptr);

    char errPath[] = "/tmp/plarion-cli-err-XXXXXX";
    const int err = mkstemp(errPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    Result result;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(err);
    result.err = ReadFile(errPath);
    unlink(errPath);
    return result;
}

Result RunCli(const std::vector<QByteArray>& args, const std::vector<QByteArray>& env = {},
              const QByteArray& program = {})
{
    char outPath[] = "/tmp/plarion-cli-out-XXXXXX";
    const int out = mkstemp(outPath);
    Result result = Spawn(args, env, out, program);
    close(out);
    result.out = ReadFile(outPath);
    unlink(outPath);
    return result;
}

// The same with stdout on a terminal (a pseudo-terminal that passes bytes as they are).
Result RunCliOnTerminal(const std::vector<QByteArray>& args)
{
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};
    struct termios raw;
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    Result result = Spawn(args, {}, slave);
    close(slave);
    char buffer[4096];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0)  // EIO once the program has gone
        result.out.append(buffer, n);
    close(master);
    return result;
}

// The same with stdout a pipe, read while the program writes.
Result RunCliIntoPipe(const std::vector<QByteArray>& args)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    std::future<QByteArray> out = std::async(std::launch::async, [reader = fds[0]] {
        QByteArray bytes;
        char buffer[65536];
        ssize_t n;
        while ((n = read(reader, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, n);
        return bytes;
    });
    Result result = Spawn(args, {}, fds[1]);
    close(fds[1]);
    result.out = out.get();
    close(fds[0]);
    return result;
}

const QByteArray kTryHelp = "Try 'plarion-cli --help' for more information.\n";

// A dry run's output with the free space of its summary line, which changes with whatever else
// writes to the disk, as "N". The output is bytes, as the names in it.
QByteArray FreeSpaceAsN(const QByteArray& out)
{
    const QByteArray free = " free on the destination\n";
    if (!out.endsWith(free))
        return out;
    return out.left(out.lastIndexOf("; ") + 2) + "N" + free;
}

class CliRun : public testing::Test {
protected:
    void SetUp() override
    {
        // The runs' journals go to a folder of the test's own.
        setenv("XDG_STATE_HOME", state_.constData(), 1);
        ASSERT_TRUE(MakePath(source_));
        for (const char* name : {"b.txt", "a.txt", "Ä.txt"})
            WriteFile(source_ + '/' + name, "data");
    }

    void TearDown() override { unsetenv("XDG_STATE_HOME"); }

    TempDir dir_;
    const Path source_ = dir_.path() + "/src";
    const Path dest_ = dir_.path() + "/out";
    const Path state_ = dir_.path() + "/state";
};

TEST_F(CliRun, SplitsByAmountAndExitsZero)
{
    const Result r = RunCli({"split", "--by", "amount", "--limit", "2", source_, dest_});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(Exists(dest_ + "/1/a.txt"));
    EXPECT_TRUE(Exists(dest_ + "/1/b.txt"));
    EXPECT_TRUE(Exists(dest_ + "/2/Ä.txt"));
    EXPECT_TRUE(r.err.isEmpty());  // no progress line when stderr is no terminal
}

TEST_F(CliRun, DryRunPrintsEachPlacementAndTouchesNothing)
{
    const Result r = RunCli(
        {"split", "--by", "size", "--limit", "$8", "--mode", "move", "--dry-run", source_, dest_});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(
        FreeSpaceAsN(r.out),
        source_ + "/a.txt -> " + dest_ + "/1/a.txt\n" + source_ + "/b.txt -> " + dest_ +
            "/1/b.txt\n" + source_ + "/Ä.txt -> " + dest_ + "/2/Ä.txt\n" +
            "3 files, 12 bytes in 2 folders (2 new, 0 existing); N free on the destination\n");
    EXPECT_FALSE(Exists(dest_));
    EXPECT_EQ(Entries(source_).size(), 3);
}

// --date taken: the plan's lines as by any kind, a last line of where the files took their dates,
// and the real run where the plan said.
TEST_F(CliRun, SplitsByTheDateTaken)
{
    WriteFile(source_ + "/photo.jpg", mediatest::Jpeg({"2019:12:31 23:59:58"}));
    SetTimes(source_ + "/a.txt", 981173100, 0, 981173100, 0);  // 2001-02-03 04:05 UTC
    const std::vector<QByteArray> env = {"TZ=UTC"};
    const std::vector<QByteArray> split = {"split",    "--by", "date",  "--date", "taken",
                                           "--format", "yyyy", source_, dest_};
    std::vector<QByteArray> dry = split;
    dry.insert(dry.begin() + 1, "--dry-run");
    const Result plan = RunCli(dry, env);
    EXPECT_EQ(plan.exitCode, 0) << plan.err.toStdString();
    const QList<QByteArray> lines = plan.out.split('\n');
    ASSERT_EQ(lines.size(), 7) << plan.out.toStdString();
    EXPECT_EQ(lines[0], source_ + "/a.txt -> " + dest_ + "/2001/a.txt");
    EXPECT_EQ(lines[2], source_ + "/photo.jpg -> " + dest_ + "/2019/photo.jpg");
    EXPECT_EQ(lines[5],
              "1 by their metadata, 0 by their Takeout data, 0 by their names, 3 by "
              "their modification time");
    EXPECT_FALSE(Exists(dest_));

    const Result run = RunCli(split, env);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(Exists(dest_ + "/2019/photo.jpg"));
    EXPECT_TRUE(Exists(dest_ + "/2001/a.txt"));
}

TEST_F(CliRun, ErrorsGiveTheirTextAndStatus)
{
    struct Case {
        std::vector<QByteArray> args;
        int exitCode;
        QByteArray err;
    };
    const Case cases[] = {
        {{"split", "--by", "size", "--limit", "12a", source_, dest_},
         2,
         "plarion-cli: '12a' is not a valid integer value.\n" + kTryHelp},
        {{"split", "--by", "colour", source_, dest_},
         2,
         "plarion-cli: Unknown split type 'colour'\n" + kTryHelp},
        {{"split", "--by", "size", "-0", source_, dest_},
         2,
         "plarion-cli: -0 and --null belong to --dry-run.\n" + kTryHelp},
        {{"split", "--by", "size", source_ + "x", dest_},
         1,
         "plarion-cli: Directory not found!\n\n" + source_ + "x\n"},
        {{"split", "--by", "size", source_, "   "}, 1, "plarion-cli: Directory error!\n\n   \n"},
        {{"split", "--by", "size", source_, "[None]"},
         1,
         "plarion-cli: Directory error!\n\n[None]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[3].toStdString());
        const Result r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_FALSE(Exists(dest_));
}

// Every error of a run names the file it is about, and the dry run stops where the real run does.
TEST_F(CliRun, AnErrorNamesItsFile)
{
    const std::vector<QByteArray> args{"split", "--by", "amount", source_, dest_};
    ASSERT_EQ(RunCli(args).exitCode, 0);
    const QByteArray exists =
        "plarion-cli: " + source_ + "/a.txt: The specified file already exists.\n";
    const Result again = RunCli(args);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, exists);

    std::vector<QByteArray> dry = args;
    dry.insert(dry.begin() + 3, "--dry-run");
    const Result dryAgain = RunCli(dry);
    EXPECT_EQ(dryAgain.exitCode, 1);
    EXPECT_EQ(dryAgain.err, exists);
    EXPECT_TRUE(dryAgain.out.isEmpty());

    const Result missing = RunCli({"split", "--by", "amount", source_ + "/a.txt", dest_});
    EXPECT_EQ(missing.err, "plarion-cli: Directory not found!\n\n" + source_ + "/a.txt\n");
}

// Given relative SOURCE and DEST, the dry run, the run and the run without a journal name files by
// the same absolute paths.
TEST_F(CliRun, TheDryRunAndTheRunNameFilesAlike)
{
    char* const cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    struct Back {
        char* cwd;
        ~Back()
        {
            EXPECT_EQ(chdir(cwd), 0);
            free(cwd);
        }
    } back{cwd};
    ASSERT_EQ(chdir(dir_.path().constData()), 0);
    const Result plan = RunCli({"split", "--by", "amount", "--dry-run", "src", "out"});
    EXPECT_TRUE(plan.out.startsWith(source_ + "/a.txt -> " + dest_ + "/1/a.txt\n"))
        << plan.out.toStdString();
    ASSERT_EQ(RunCli({"split", "--by", "amount", "src", "out"}).exitCode, 0);
    const QByteArray exists =
        "plarion-cli: " + source_ + "/a.txt: The specified file already exists.\n";
    for (const char* option : {"--dry-run", "--no-journal", "--quiet"}) {
        SCOPED_TRACE(option);
        const Result r = RunCli({"split", "--by", "amount", option, "src", "out"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, exists);
    }
}

// Names, SOURCE and DEST are bytes: a name that is not UTF-8, or holds a line break, is placed,
// planned and printed exactly as it is.
TEST_F(CliRun, NamesAreCarriedAsBytes)
{
    const Path source = dir_.path() + "/in\xFF";
    const Path dest = dir_.path() + "/out\xFE";
    ASSERT_TRUE(mkdir(source.constData(), 0755) == 0);
    for (const Path& name : {Path("caf\xE9"), Path("caf\xC3\xA9"), Path("two\nlines")})
        WriteFile(source + '/' + name, name);

    const Result plan = RunCli({"split", "--by", "amount", "--dry-run", source, dest});
    EXPECT_EQ(plan.exitCode, 0) << plan.err.toStdString();
    const QByteArray summary =
        "3 files, 18 bytes in 1 folder (1 new, 0 existing); N free on the destination\n";
    EXPECT_EQ(FreeSpaceAsN(plan.out), source + "/caf\xC3\xA9 -> " + dest + "/1/caf\xC3\xA9\n" +
                                          source + "/caf\xE9 -> " + dest + "/1/caf\xE9\n" + source +
                                          "/two\nlines -> " + dest + "/1/two\nlines\n" + summary);

    const Result nul = RunCli({"split", "--by", "amount", "--dry-run", "--null", source, dest});
    EXPECT_EQ(nul.exitCode, 0) << nul.err.toStdString();
    EXPECT_EQ(nul.out, source + "/caf\xC3\xA9" + '\0' + dest + "/1/caf\xC3\xA9" + '\0' + source +
                           "/caf\xE9" + '\0' + dest + "/1/caf\xE9" + '\0' + source + "/two\nlines" +
                           '\0' + dest + "/1/two\nlines" + '\0');
    EXPECT_EQ(FreeSpaceAsN(nul.err), summary);  // the NUL-separated plan stays machine-readable

    const Result run = RunCli({"split", "--by", "amount", source, dest});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Entries(dest + "/1"), QByteArrayList({"caf\xC3\xA9", "caf\xE9", "two\nlines"}));
    EXPECT_EQ(ReadFile(dest + "/1/caf\xE9"), QByteArray("caf\xE9"));

    const Result again = RunCli({"split", "--by", "amount", source, dest});
    EXPECT_EQ(again.err, "plarion-cli: " + dir_.path() +
                             "/in\\xFF/caf\xC3\xA9: The specified file already exists.\n");
}

TEST_F(CliRun, OnATerminalThePlanShowsControlCharactersAndStrayBytesEscaped)
{
    WriteFile(source_ + "/line\nbreak", "x");
    WriteFile(source_ + "/\x1b[2Jclear\xFF", "x");
    const Result r = RunCliOnTerminal({"split", "--by", "amount", "--dry-run", source_, dest_});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.left(r.out.lastIndexOf("; ") + 2),
              source_ + "/\\x1B[2Jclear\\xFF -> " + dest_ + "/1/\\x1B[2Jclear\\xFF\n" + source_ +
                  "/a.txt -> " + dest_ + "/1/a.txt\n" + source_ + "/b.txt -> " + dest_ +
                  "/1/b.txt\n" + source_ + "/line\\x0Abreak -> " + dest_ + "/1/line\\x0Abreak\n" +
                  source_ + "/Ä.txt -> " + dest_ + "/1/Ä.txt\n" +
                  "5 files, 14 bytes in 1 folder (1 new, 0 existing); ");
}

// A plan of more than a megabyte, written in large pieces, arrives whole and exact, in lines and in
// NUL-separated fields; a run that stops on an error has first shown all it planned before it.
TEST_F(CliRun, ALargePlanArrivesInAPipeByteForByte)
{
    const Path source = dir_.path() + "/many";
    ASSERT_TRUE(MakePath(source));
    constexpr int kFiles = 2600;
    std::vector<Path> names;
    for (int i = 0; i < kFiles; ++i) {
        // Listed in the order of the numbers; some names hold bytes that are not UTF-8.
        names.push_back("n" + Path::number(i).rightJustified(5, '0') + Path(180, 'x') +
                        (i % 7 == 0 ? "\xFF\n" : ""));
        WriteFile(source + '/' + names.back(), "");
    }
    // The first `count` placements, as lines or as NUL-separated fields.
    const auto plan = [&](int count, bool fields) {
        const QByteArray between = fields ? QByteArray(1, '\0') : QByteArray(" -> ");
        const char end = fields ? '\0' : '\n';
        QByteArray expected;
        for (int i = 0; i < count; ++i) {
            expected +=
                source + '/' + names[size_t(i)] + between + dest_ + "/1/" + names[size_t(i)] + end;
        }
        return expected;
    };

    const Result lines = RunCliIntoPipe(
        {"split", "--by", "amount", "--limit", "100000", "--dry-run", source, dest_});
    EXPECT_EQ(lines.exitCode, 0) << lines.err.toStdString();
    EXPECT_GT(lines.out.size(), 1 << 20);
    EXPECT_TRUE(FreeSpaceAsN(lines.out) ==
                plan(kFiles, false) +
                    "2,600 files, 0 bytes in 1 folder (1 new, 0 existing); N free on the "
                    "destination\n");

    const Result fields = RunCliIntoPipe(
        {"split", "--by", "amount", "--limit", "100000", "--dry-run", "-0", source, dest_});
    EXPECT_EQ(fields.exitCode, 0) << fields.err.toStdString();
    EXPECT_TRUE(fields.out == plan(kFiles, true));

    constexpr int kTaken = 2500;
    ASSERT_TRUE(MakePath(dest_ + "/1"));
    WriteFile(dest_ + "/1/" + names[kTaken], "taken");
    const Result stopped = RunCliIntoPipe(
        {"split", "--by", "amount", "--limit", "100000", "--dry-run", source, dest_});
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_TRUE(stopped.err.endsWith(": The specified file already exists.\n"))
        << stopped.err.toStdString();
    EXPECT_EQ(stopped.out.size(), plan(kTaken, false).size());
    EXPECT_TRUE(stopped.out == plan(kTaken, false));
}

TEST_F(CliRun, APlanThatCannotBeWrittenFails)
{
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const Result r = Spawn({"split", "--by", "amount", "--dry-run", source_, dest_}, {}, full);
    close(full);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "plarion-cli: write error: No space left on device\n");
}

// A dry run whose files would not fit still prints its whole plan and summary, then warns, and
// fails as the real run would.
TEST_F(CliRun, ADryRunWhoseFilesWouldNotFitWarnsAndFails)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small disk";
    ASSERT_EQ(mkdir(dest_.constData(), 0755), 0);
    ASSERT_EQ(mount("tmpfs", dest_.constData(), "tmpfs", 0, "size=1m"), 0) << strerror(errno);
    struct Unmount {
        const Path& at;
        ~Unmount() { umount2(at.constData(), MNT_DETACH); }
    } unmount{dest_};
    WriteFile(source_ + "/huge", QByteArray(2 << 20, 'x'));
    const Result r = RunCli({"split", "--by", "amount", "--dry-run", source_, dest_});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(FreeSpaceAsN(r.out).endsWith(
        "/1/Ä.txt\n4 files, 2.0 MB (2,097,164 bytes) in 1 folder (1 new, 0 existing); N "
        "free on the destination\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.err.startsWith("plarion-cli: warning: The files to copy need 2.0 MB "))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith(" are free on the destination's disk.\n")) << r.err.toStdString();
    EXPECT_EQ(Entries(dest_), QByteArrayList());
}

// In the C locale the regional values are those of English (United States), whose date separator
// "/" nests folders.
TEST_F(CliRun, InTheCLocaleASlashInTheFormatNestsFolders)
{
    SetTimes(source_ + "/a.txt", 1672755720, 0, 1672755720, 0);  // 3 January 2023
    const Result r =
        RunCli({"split", "--by", "date", "--format", "yyyy/mm", "--dry-run", source_ + "/", dest_},
               {"LC_ALL=C", "TZ=UTC"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(source_ + "/a.txt -> " + dest_ + "/2023/01/a.txt\n"))
        << r.out.toStdString();
}

// The history's row of the one recorded run, without its name and time.
QByteArray OnlyRunRow(const Result& history)
{
    const QByteArrayList lines = history.out.split('\n');
    if (lines.size() != 3 || !lines[0].startsWith("RUN ") || !lines[2].isEmpty())
        return "history: " + history.out;
    return lines[1].simplified().split(' ').mid(3).join(' ');  // after the name, date and time
}

// --keep-together by size and by amount: a shot's files share one folder, the run places them
// where its plan says, and the undo brings every file back.
TEST_F(CliRun, KeepTogetherNeverPartsAShotAndItsUndoBringsEveryFileBack)
{
    const std::map<QByteArray, QByteArray> shots = {{"IMG_1.CR2", "1"},  {"IMG_1.CR2.xmp", "1"},
                                                    {"IMG_1.JPG", "1"},  {"IMG_2.AAE", "2"},
                                                    {"IMG_2.HEIC", "2"}, {"IMG_2.MOV", "2"}};
    for (const auto& [name, shot] : shots)
        WriteFile(source_ + '/' + name, "shot " + shot);
    const QByteArrayList before = Entries(source_);
    for (const auto& [by, limit] : {std::pair("size", "$10"), std::pair("amount", "4")}) {
        SCOPED_TRACE(by);
        const std::vector<QByteArray> split = {"split", "--by",   by,     "--limit",
                                               limit,   "--mode", "move", "--keep-together",
                                               source_, dest_};
        std::vector<QByteArray> dry = split;
        dry.insert(dry.begin() + 1, "--dry-run");
        const Result plan = RunCli(dry);
        ASSERT_EQ(plan.exitCode, 0) << plan.err.toStdString();
        EXPECT_TRUE(plan.out.endsWith("2 shots kept together (6 files)\n"))
            << plan.out.toStdString();
        std::map<QByteArray, QByteArray> planned;  // name -> its target's path
        for (const QByteArray& line : plan.out.split('\n')) {
            const qsizetype arrow = line.indexOf(" -> ");
            if (arrow > 0)
                planned[line.left(arrow).mid(source_.size() + 1)] = line.mid(arrow + 4);
        }
        ASSERT_EQ(planned.size(), size_t(before.size()));
        std::map<QByteArray, std::set<QByteArray>> foldersOfShot;
        for (const auto& [name, shot] : shots) {
            const QByteArray& target = planned[name];
            foldersOfShot[shot].insert(target.left(target.lastIndexOf('/')));
        }
        EXPECT_EQ(foldersOfShot["1"].size(), 1U);
        EXPECT_EQ(foldersOfShot["2"].size(), 1U);

        const Result run = RunCli(split);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        for (const auto& [name, target] : planned)
            EXPECT_TRUE(Exists(target)) << target.toStdString();
        EXPECT_EQ(Entries(source_), QByteArrayList());

        const Result undo = RunCli({"undo"});
        EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString();
        EXPECT_EQ(Entries(source_), before);
        EXPECT_FALSE(Exists(dest_));
    }
}

TEST_F(CliRun, UndoPutsBackWhatARunMovedAndSaysSoOnce)
{
    ASSERT_EQ(RunCli({"split", "--by", "amount", "--limit", "2", "--mode", "move", source_, dest_})
                  .exitCode,
              0);
    EXPECT_EQ(OnlyRunRow(RunCli({"history"})), "move amount 3 done no " + source_ + " -> " + dest_);

    const Result dry = RunCli({"undo", "--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    EXPECT_TRUE(dry.out.startsWith("move back " + dest_ + "/2/Ä.txt -> " + source_ + "/Ä.txt\n"))
        << dry.out.toStdString();
    EXPECT_TRUE(dry.out.contains("remove folder " + dest_ + "/1\n")) << dry.out.toStdString();
    EXPECT_TRUE(Exists(dest_ + "/2/Ä.txt"));

    const Result undo = RunCli({"undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString();
    EXPECT_TRUE(
        undo.out.endsWith(" undone: 3 files moved back, 0 copies deleted, 3 folders "
                          "removed.\n"))
        << undo.out.toStdString();
    EXPECT_EQ(Entries(source_), QByteArrayList({"a.txt", "b.txt", "Ä.txt"}));
    EXPECT_FALSE(Exists(dest_));
    EXPECT_EQ(OnlyRunRow(RunCli({"history"})),
              "move amount 3 done yes " + source_ + " -> " + dest_);

    const Result again = RunCli({"undo"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.out.endsWith(" has already been undone; nothing to do.\n"));
}

// ---- Ctrl+C ----

// Starts plarion-cli with `args`, its stdout to `out` and its stderr to `err`; returns its pid.
pid_t StartCli(const std::vector<QByteArray>& args, int out, int err)
{
    const QByteArray program = QFile::encodeName(platform::ExecutableFolder()) + "plarion-cli";
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status of `pid`, once it has ended; -1 where a signal ended it.
int ExitStatus(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Many files with long names, so that a plan of them outgrows a pipe many times over.
Path ManyFiles(const Path& root, int count)
{
    const Path folder = root + "/many";
    if (!MakePath(folder))
        return {};
    for (int i = 0; i < count; ++i)
        WriteFile(folder + "/n" + Path::number(i).rightJustified(5, '0') + Path(150, 'x'), "");
    return folder;
}

// SIGTERM during a dry run: plarion-cli waits on a full pipe in the middle of its plan when the
// signal comes, writes what it planned until the stop, says that it stopped and exits with 130;
// nothing is touched.
TEST_F(CliRun, ASignalStopsADryRunCleanly)
{
    constexpr int kFiles = 10000;
    const Path source = ManyFiles(dir_.path(), kFiles);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    char errPath[] = "/tmp/plarion-cli-err-XXXXXX";
    const int err = mkstemp(errPath);
    const pid_t pid = StartCli(
        {"split", "--by", "amount", "--limit", "100000", "--dry-run", source, dest_}, fds[1], err);
    ASSERT_GT(pid, 0);
    close(fds[1]);
    // The first bytes of the plan: the run has planned its first piece, and waits for the pipe.
    QByteArray out(1, '\0');
    ASSERT_EQ(read(fds[0], out.data(), 1), 1);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    char buffer[65536];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    close(fds[0]);
    EXPECT_EQ(ExitStatus(pid), 130);
    close(err);
    const QByteArray error = ReadFile(errPath);
    unlink(errPath);
    EXPECT_EQ(error, "plarion-cli: The split was stopped.\n");
    const qsizetype lines = out.count('\n');
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, kFiles);
    EXPECT_FALSE(out.contains(" free on the destination"));
    EXPECT_FALSE(Exists(dest_));
}

// Ctrl+C during a real run: it ends between two placements with its journal closed as stopped,
// exits with 130, and the undo puts every file back.
TEST_F(CliRun, CtrlCStopsARunCleanlyAndTheUndoTakesItBack)
{
    constexpr int kFiles = 10000;
    const Path source = ManyFiles(dir_.path(), kFiles);
    char outPath[] = "/tmp/plarion-cli-out-XXXXXX";
    const int out = mkstemp(outPath);
    char errPath[] = "/tmp/plarion-cli-err-XXXXXX";
    const int err = mkstemp(errPath);
    const pid_t pid =
        StartCli({"split", "--by", "amount", "--limit", "100000", "--mode", "move", source, dest_},
                 out, err);
    ASSERT_GT(pid, 0);
    // The first folder is there once the first file is placed.
    bool ended = false;
    while (!Exists(dest_ + "/1") && !ended) {
        siginfo_t info{};
        ended =
            waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
        usleep(1000);
    }
    ASSERT_FALSE(ended);
    ASSERT_EQ(kill(pid, SIGINT), 0);
    EXPECT_EQ(ExitStatus(pid), 130);
    close(out);
    close(err);
    EXPECT_EQ(ReadFile(errPath), "plarion-cli: The split was stopped.\n");
    unlink(outPath);
    unlink(errPath);
    const qsizetype placed = Entries(dest_ + "/1").size();
    EXPECT_GT(placed, 0);
    EXPECT_LT(placed, kFiles);
    EXPECT_EQ(Entries(source).size() + placed, kFiles);
    const QByteArray row = OnlyRunRow(RunCli({"history"}));
    EXPECT_TRUE(row.startsWith("move amount " + QByteArray::number(placed) + " stopped no "))
        << row.toStdString();

    const Result undo = RunCli({"undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString();
    EXPECT_EQ(Entries(source).size(), kFiles);
    EXPECT_FALSE(Exists(dest_));
}

TEST_F(CliRun, UndoKeepsWhatItCannotPutBackAndExitsOne)
{
    ASSERT_EQ(RunCli({"split", "--by", "amount", "--mode", "move", source_, dest_}).exitCode, 0);
    WriteFile(source_ + "/a.txt", "a new a.txt");
    const QByteArray run = RunCli({"history"}).out.split('\n')[1].split(' ')[0];
    const Result undo = RunCli({"undo", run});
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_EQ(undo.err, "plarion-cli: keep " + dest_ +
                            "/1/a.txt: its old name is taken by another file now.\n"
                            "plarion-cli: keep folder " +
                            dest_ + "/1: it still holds files.\nplarion-cli: keep folder " + dest_ +
                            ": it still holds files.\n");
    EXPECT_TRUE(undo.out.endsWith("; 1 kept where it was; 2 folders stay.\n"))
        << undo.out.toStdString();
    EXPECT_EQ(ReadFile(source_ + "/a.txt"), "a new a.txt");
    EXPECT_EQ(ReadFile(dest_ + "/1/a.txt"), "data");
}

// Undo without a run named takes the newest run that can be undone, past a newer one that placed
// nothing; an undo that kept a file may be run again, and exits 1 until nothing is left.
TEST_F(CliRun, UndoTakesTheNewestRunThatCanBeUndoneAndFinishesAPartlyUndoneOne)
{
    ASSERT_EQ(RunCli({"split", "--by", "amount", "--mode", "move", source_, dest_}).exitCode, 0);
    const QByteArray meant = RunCli({"history"}).out.split('\n')[1].split(' ')[0];
    // Stops at its first file: nothing there to place.
    WriteFile(source_ + "/a.txt", "another a.txt");
    ASSERT_EQ(RunCli({"split", "--by", "amount", "--mode", "move", source_, dest_}).exitCode, 1);
    ASSERT_NE(RunCli({"history"}).out.split('\n')[1].split(' ')[0], meant);

    Result undo = RunCli({"undo"});
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_TRUE(undo.out.startsWith("Run " + meant + " undone: 2 files moved back"))
        << undo.out.toStdString();
    EXPECT_TRUE(undo.err.startsWith("plarion-cli: keep " + dest_ +
                                    "/1/a.txt: its old name is taken by another file now.\n"))
        << undo.err.toStdString();

    ASSERT_EQ(unlink((source_ + "/a.txt").constData()), 0);
    undo = RunCli({"undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString();
    EXPECT_TRUE(undo.out.startsWith("Run " + meant + " undone: 1 file moved back"))
        << undo.out.toStdString();
    EXPECT_EQ(ReadFile(source_ + "/a.txt"), "data");
    EXPECT_FALSE(Exists(dest_));
}

// A bare undo means the newest run: where its journal is damaged, it says so naming the journal,
// touches nothing and exits 1, rather than undoing an older run; named, the older run is undone.
TEST_F(CliRun, UndoStopsAtADamagedNewestJournal)
{
    ASSERT_EQ(RunCli({"split", "--by", "amount", "--mode", "move", source_, dest_}).exitCode, 0);
    const QByteArray older = RunCli({"history"}).out.split('\n')[1].split(' ')[0];
    WriteFile(source_ + "/new.txt", "new");
    ASSERT_EQ(RunCli({"split", "--by", "amount", "--mode", "move", source_, dest_ + "2"}).exitCode,
              0);
    const QByteArray newest = RunCli({"history"}).out.split('\n')[1].split(' ')[0];
    ASSERT_NE(newest, older);
    const Path journal = state_ + "/plarion/runs/" + newest + ".journal";
    WriteFile(journal, ReadFile(journal) + "garbage\n", 0600);

    const Result undo = RunCli({"undo"});
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_EQ(undo.out, "");
    EXPECT_TRUE(
        undo.err.startsWith("plarion-cli: " + journal + ": The run journal is damaged at line "))
        << undo.err.toStdString();
    EXPECT_TRUE(Exists(dest_ + "/1/a.txt"));
    EXPECT_TRUE(Exists(dest_ + "2/1/new.txt"));

    const Result named = RunCli({"undo", older});
    EXPECT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_EQ(ReadFile(source_ + "/a.txt"), "data");
    EXPECT_FALSE(Exists(dest_));
}

TEST_F(CliRun, RunsWithoutAJournal)
{
    // Asked for none: nothing recorded, nothing to undo.
    ASSERT_EQ(RunCli({"split", "--by", "amount", "--no-journal", source_, dest_}).exitCode, 0);
    EXPECT_EQ(RunCli({"history"}).out.count('\n'), 1);
    const Result undo = RunCli({"undo"});
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_EQ(undo.err, "plarion-cli: No run has been recorded yet.\n");

    // One that cannot be made: the run places nothing.
    WriteFile(state_, "not a folder");
    const Result r = RunCli({"split", "--by", "amount", "--mode", "move", source_, dest_ + "2"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith("plarion-cli: " + state_ +
                                 "/plarion: The run's journal cannot be made, so nothing is "
                                 "placed: Not a directory."))
        << r.err.toStdString();
    EXPECT_EQ(Entries(source_).size(), 3);
    EXPECT_FALSE(Exists(dest_ + "2"));
}

TEST(CliUsage, UndoAndHistoryTakeTheirOwnArguments)
{
    const std::pair<std::vector<QByteArray>, QByteArray> cases[] = {
        {{"undo", "--mode", "move"}, "--mode belongs to split"},
        {{"undo", "a", "b"}, "undo takes at most one run"},
        {{"history", "x"}, "history takes no arguments"},
        {{"history", "--dry-run"}, "history takes no arguments"},
        {{"splat"}, "Missing command: split, undo or history"},
    };
    for (const auto& [args, text] : cases) {
        const Result r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "plarion-cli: " + text + ".\n" + kTryHelp);
    }
}

TEST(CliInfo, HelpAndVersion)
{
    const Result help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: plarion-cli split"));
    EXPECT_TRUE(help.out.contains("-0, --null"));
    const Result version = RunCli({"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, QByteArray("plarion-cli 1.0 (KESTRIX Plarion)\n"));
}

}  // namespace
