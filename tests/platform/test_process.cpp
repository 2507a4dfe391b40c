/*
 * Tests that StartAfterPause starts a program, after about a second, by exactly the path it is
 * given, with no shell expanding it, and that it refuses anything that is not an executable file
 * with an Error naming the program. The first test expects the recorder to write a file named
 * started in its folder holding the path it was run by.
 */
#include "core/error.h"
#include "platform/process.h"
#include "recorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The contents of `path` once it appears, within ten seconds.
QByteArray WaitForFile(const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(path) && clock.elapsed() < 10000)
        QThread::msleep(20);
    // Existing is not the same as written, so reading at once could return partial contents.
    QThread::msleep(20);  // lets the writer finish
    QFile file(path);
    // Empty on timeout, so the comparison fails rather than the test hanging.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(StartAfterPauseTest, StartsAHostilePathAsItIsAfterAboutASecond)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder =
        temp.filePath(u"a b 'c' \"d\" $HOME ${PATH} `touch injected` $(touch injected); x\nz"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + u"/plarion -x"_s;
    ASSERT_TRUE(MakeRecorder(program));
    QElapsedTimer clock;
    clock.start();
    platform::StartAfterPause(program);
    const QByteArray started = WaitForFile(folder + u"/started"_s);
    EXPECT_EQ(started, QFile::encodeName(program));
    EXPECT_GE(clock.elapsed(), 900);
    // A shell expanding the backticks or $(...) would create this in the working directory.
    EXPECT_FALSE(QFile::exists(u"injected"_s));
}

TEST(StartAfterPauseTest, RefusesWhatIsNoExecutableFile)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString plain = temp.filePath(u"plain"_s);
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(MakeRecorder(temp.filePath(u"recorder"_s)));
    for (const QString& program :
         {plain, temp.filePath(u"missing"_s), temp.path(), u"recorder"_s, QString()}) {
        try {
            platform::StartAfterPause(program);
            ADD_FAILURE() << "started " << program.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.text(),
                      u"The program \"%1\" cannot be started again: it is not an "
                      u"executable file"_s.arg(program));
        }
    }
}

}  // namespace
