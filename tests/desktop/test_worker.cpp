// The one worker off the interface thread: every progress arrives before the result, all of them on
// the thread that made the worker, and a worker destroyed while its task runs waits for it and
// delivers nothing more.

#include "desktop/worker.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <semaphore>
#include <vector>

class TestWorker : public QObject {
    Q_OBJECT

private slots:
    void progressThenResultOnTheMakersThread()
    {
        std::vector<int> heard;
        int result = 0;
        bool elsewhere = false;
        Worker<int, int> worker(
            [&](const int& progress) {
                elsewhere = elsewhere || QThread::currentThread() != thread();
                heard.push_back(progress);
            },
            [&](const int& value) {
                elsewhere = elsewhere || QThread::currentThread() != thread();
                result = value;
            });
        // Two tasks one after the other: the second waits for the first's thread.
        for (int round = 1; round <= 2; ++round) {
            result = 0;
            heard.clear();
            worker.Start([&worker, round] {
                for (int i = 1; i <= 1000; ++i)
                    worker.SendProgress(i);
                return round;
            });
            QTRY_COMPARE_WITH_TIMEOUT(result, round, 20000);
            QCOMPARE(heard.size(), size_t(1000));
            QCOMPARE(heard.back(), 1000);
        }
        QVERIFY(!elsewhere);
    }

    void destroyedWhileItRunsWaitsAndDeliversNothing()
    {
        std::atomic<bool> ended = false;
        bool delivered = false;
        std::binary_semaphore started(0);
        {
            Worker<bool, int> worker([&](const int&) { delivered = true; },
                                     [&](const bool&) { delivered = true; });
            worker.Start([&] {
                started.release();
                worker.SendProgress(1);
                QThread::msleep(200);
                ended = true;
                return true;
            });
            started.acquire();
        }
        QVERIFY(ended);
        QCoreApplication::processEvents();
        QTest::qWait(50);
        QVERIFY(!delivered);
    }
};

QTEST_GUILESS_MAIN(TestWorker)
#include "test_worker.moc"
