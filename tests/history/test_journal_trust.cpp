// The journals' folder as another user attacks it: a level above it that they may change makes
// it untrusted, whatever they swap in meanwhile; and what is named like a journal but is no
// regular file (a FIFO, a folder) is passed over without waiting on it.

#include "history/journaledsplit.h"
#include "history/journalfile.h"
#include "history/runstore.h"
#include "history/undo.h"

#include "history/history_testing.h"
#include "split/split_testing.h"

#include <csignal>
#include <set>

#include <sys/stat.h>

namespace {

using namespace historytest;

constexpr uid_t kVictim = 65534;
constexpr uid_t kAttacker = 65533;

SplitRequest MoveSettings()
{
    SplitRequest settings;
    settings.mode = PlacementMode::Move;
    return settings;
}

void GiveTree(const Path& root, uid_t user)
{
    ASSERT_EQ(chown(root.constData(), user, user), 0);
    for (const QByteArray& name : Entries(root)) {
        struct stat st;
        ASSERT_TRUE(Lstat(root + '/' + name, st));
        if (S_ISDIR(st.st_mode))
            GiveTree(root + '/' + name, user);
        else
            ASSERT_EQ(lchown((root + '/' + name).constData(), user, user), 0);
    }
}

// The victim's state folder is in a folder that all may write (no sticky bit). The attacker
// swaps it, again and again, with a folder of theirs whose journal, under the victim's run's
// name, would have the undo delete a file of the victim's (an equal file stands at its "source").
// Asked again and again, the history, the undo and its dry run refuse every time, naming the
// open level, and touch nothing.
TEST_F(HistoryTest, ARunsFolderAnotherUserCanSwapIsNeverUsed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two other users";
    ASSERT_EQ(chmod(tmp.path().constData(), 0755), 0);
    const Path shared = tmp.path() + "/shared";
    const Path home = tmp.path() + "/victim";
    ASSERT_TRUE(MakePath(shared));
    ASSERT_EQ(chmod(shared.constData(), 0755), 0);
    ASSERT_TRUE(MakePath(home + "/source"));
    ASSERT_TRUE(MakePath(home + "/files/1"));
    for (int i = 0; i < 5; ++i)
        WriteFile(home + "/source/file" + QByteArray::number(i), "run's own");
    const Path precious = home + "/files/1/precious";
    WriteFile(precious, "precious");
    ASSERT_TRUE(MakePath(shared + "/state"));
    GiveTree(home, kVictim);
    GiveTree(shared + "/state", kVictim);
    ASSERT_EQ(chmod(home.constData(), 0755), 0);
    const Path victimState = shared + "/state";
    setenv("XDG_STATE_HOME", victimState.constData(), 1);

    // The victim's own run, made while the shared folder was still closed to others.
    const QString ran = AsUnprivileged(
        [&] {
            return ErrorOf([&] {
                SplitWithJournal(RequestOf(SplitType::ByAmount, home + "/source",
                                           home + "/destination", 10, MoveSettings()),
                                 nullptr);
            });
        },
        kVictim);
    ASSERT_EQ(ran, QStringLiteral("(no error)"));
    const QByteArrayList journals = Entries(victimState + "/plarion/runs");
    ASSERT_EQ(journals.size(), 1);
    const Path name = journals[0];
    const Tree homeBefore = Snapshot(home);

    // The attacker's folder: a journal of a copy into the victim's folder, the copy being the
    // victim's file, its source an equal file of the attacker's.
    const Path evil = shared + "/evil";
    ASSERT_TRUE(MakePath(evil + "/plarion/runs"));
    ASSERT_TRUE(MakePath(evil + "/from"));
    WriteFile(evil + "/from/precious", "precious");
    const struct stat target = StatOf(precious);
    const struct timespec times[2] = {target.st_atim, target.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, (evil + "/from/precious").constData(), times, 0), 0);
    const Path modified =
        Path::number(qint64(target.st_mtim.tv_sec) * 1000000000 + target.st_mtim.tv_nsec);
    const Path identity =
        Path::number(quint64(target.st_dev)) + ' ' + Path::number(quint64(target.st_ino));
    WriteFile(evil + "/plarion/runs/" + name,
              "plarion-journal 3\nrun 1 copy amount 1 modified x " +
                  journalfile::Escaped(evil + "/from") + ' ' +
                  journalfile::Escaped(home + "/files") + " -1 -\nbatch 1\nplan 0 8 " + modified +
                  " 0 0 precious 1\npublish 0 " + identity + " 8 " + modified + "\nplaced 0 " +
                  identity + "\nend done 1\n",
              0600);
    GiveTree(evil, kAttacker);
    ASSERT_EQ(chmod(shared.constData(), 0777), 0);

    const pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kAttacker) != 0 || setuid(kAttacker) != 0)
            _exit(1);
        for (;;)
            renameat2(AT_FDCWD, victimState.constData(), AT_FDCWD, evil.constData(),
                      RENAME_EXCHANGE);
    }
    // Each refusal's text, and every step an undo took or planned.
    const QString told = AsUnprivileged(
        [&] {
            std::set<QString> refusals;
            QString steps;
            HistoryEntry named;
            named.id = name.chopped(8);
            named.path = victimState + "/plarion/runs/" + name;
            for (int i = 0; i < 300; ++i) {
                Recorder recorder;
                const QString error = ErrorOf([&] {
                    switch (i % 4) {
                    case 0:
                        ListRuns();
                        break;
                    case 1:
                        UndoRun(FindRun(named.id), true, &recorder);
                        break;
                    case 2:
                        UndoRun(named, true, &recorder);
                        break;
                    default:
                        UndoRun(named, false, &recorder);
                        break;
                    }
                });
                refusals.insert(error);
                for (const UndoStep& step : recorder.steps)
                    steps += QString::fromUtf8(step.path) + u'\n';
            }
            QString text;
            for (const QString& refusal : refusals)
                text += refusal + u'\n';
            return text + QStringLiteral("steps:\n") + steps;
        },
        kVictim);
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);

    const QString openLevel =
        QStringLiteral(
            "Other users may change the folder %1, above the run journals, so the "
            "journals are not used; \"chmod go-w %1\" makes it private")
            .arg(QString::fromUtf8(shared));
    const QString notOurs = QStringLiteral(
        "The folder of the run journals is not a folder of this user, so its "
        "journals are not used");
    EXPECT_TRUE(told.startsWith(openLevel + u'\n') || told.startsWith(notOurs + u'\n'))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral("\nsteps:\n"))) << told.toStdString();
    for (const QString& line :
         told.split(u'\n').mid(0, told.split(u'\n').indexOf(QStringLiteral("steps:"))))
        EXPECT_TRUE(line == openLevel || line == notOurs) << line.toStdString();
    EXPECT_EQ(ReadFile(precious), "precious");
    EXPECT_EQ(Snapshot(home), homeBefore);
}

// A FIFO or a folder named like a journal, the newest and the oldest: the history lists them as
// no journals without opening them to wait, a bare undo passes over them to the run, and the
// pruning of old journals by a new run passes over them too.
TEST_F(HistoryTest, WhatIsNoRegularFileIsPassedOver)
{
    MakeFiles(3);
    const Tree before = Snapshot(source);
    SplitWithJournal(RequestOf(SplitType::ByAmount, source, destination, 10, MoveSettings()),
                     nullptr);
    const HistoryEntry run = FindRun({});
    const Path runs = RunsFolder();
    const Path newestFifo = runs + "/29991231-000000-000-1.journal";
    const Path newestFolder = runs + "/29991231-000000-000-2.journal";
    const Path oldestFifo = runs + "/19700101-000000-000-1.journal";
    const Path oldestFolder = runs + "/19700101-000000-000-2.journal";
    for (const Path& fifo : {newestFifo, oldestFifo})
        ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    for (const Path& folder : {newestFolder, oldestFolder})
        ASSERT_TRUE(MakePath(folder));

    std::vector<HistoryEntry> listed;
    EXPECT_EQ(ErrorWithin([&] { listed = ListRuns(); }, newestFifo), QStringLiteral("(no error)"));
    ASSERT_EQ(listed.size(), 5u);
    for (const HistoryEntry& entry : listed) {
        if (entry.id == run.id)
            continue;
        EXPECT_FALSE(entry.journal) << entry.id.toStdString();
        EXPECT_EQ(entry.damage,
                  QStringLiteral("The run journal is not a regular file, so it is not used"));
    }
    HistoryEntry toUndo;
    EXPECT_EQ(ErrorWithin([&] { toUndo = FindRunToUndo(); }, newestFifo),
              QStringLiteral("(no error)"));
    EXPECT_EQ(toUndo.id, run.id);
    EXPECT_EQ(ErrorWithin([&] { UndoRun(FindRun("29991231-000000-000-1"), false); }, newestFifo),
              QStringLiteral("The run journal is not a regular file, so it is not used"));
    EXPECT_EQ(UndoRun(toUndo, false).movedBack, 3);
    EXPECT_EQ(Snapshot(source), before);

    // As many journals as are kept, the run's among them: the next run removes the oldest of
    // them, and nothing else.
    for (int i = 0; i < kKeptRuns - 1; ++i)
        WriteFile(runs + "/2000010" + QByteArray::number(i % 10) + "-000000-" +
                      QByteArray::number(100 + i) + "-1.journal",
                  ReadFile(run.path), 0600);
    const Path oldestJournal = runs + "/20000100-000000-100-1.journal";
    ASSERT_TRUE(Exists(oldestJournal));
    EXPECT_EQ(ErrorWithin(
                  [&] {
                      SplitWithJournal(
                          RequestOf(SplitType::ByAmount, source, destination, 10, MoveSettings()),
                          nullptr);
                  },
                  oldestFifo),
              QStringLiteral("(no error)"));
    EXPECT_FALSE(Exists(oldestJournal));
    for (const Path& kept : {newestFifo, newestFolder, oldestFifo, oldestFolder})
        EXPECT_TRUE(Exists(kept)) << kept.toStdString();
    EXPECT_EQ(Entries(runs).size(), kKeptRuns + 4);
}

}  // namespace
