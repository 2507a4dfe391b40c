#pragma once

// The one way the windows work off the interface thread: a task runs on a thread of its own and
// reports back to the thread that made its Worker, queued: its progress any number of times, then
// its result once, last.
//
// The threading contract of every task: it runs on its own thread from Start until it returns. It
// may touch what it captured by value and what it owns, the files, and this Worker's SendProgress;
// nothing of a window. What it returns reaches the worker's thread after every progress it sent.
// The Worker waits for the task's end before it is destroyed, and a report still queued then is
// dropped, so a task may also read what the Worker's owner keeps unchanged until its result comes.

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <variant>

// The thread under a Worker, and the queue back to the thread that made it.
class WorkerThread final {
public:
    WorkerThread() = default;
    ~WorkerThread();  // waits for a task that is still going
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `run` on a new thread, after the last one has ended.
    void Start(std::function<void()> run);
    // Calls `call` on the thread that made this, after what was queued before it; never once this
    // is destroyed.
    void Post(std::function<void()> call);

private:
    QObject receiver_;  // lives on the thread that made this; takes the queued calls
    std::unique_ptr<QThread> thread_;
};

// A task whose result is a `Result` and whose reports are `Progress`es; one task at a time.
template <typename Result, typename Progress = std::monostate>
class Worker final {
public:
    Worker(std::function<void(const Progress&)> onProgress,
           std::function<void(const Result&)> onFinished)
        : onProgress_(std::move(onProgress)), onFinished_(std::move(onFinished))
    {
    }
    explicit Worker(std::function<void(const Result&)> onFinished)
        : Worker([](const Progress&) {}, std::move(onFinished))
    {
    }

    // Starts `task` on a new thread; what it returns goes to onFinished.
    void Start(std::function<Result()> task)
    {
        thread_.Start([this, task = std::move(task)] {
            thread_.Post([this, result = task()] { onFinished_(result); });
        });
    }
    // Called by the task: sends `progress` on to onProgress.
    void SendProgress(const Progress& progress)
    {
        thread_.Post([this, progress] { onProgress_(progress); });
    }

private:
    const std::function<void(const Progress&)> onProgress_;
    const std::function<void(const Result&)> onFinished_;
    WorkerThread thread_;  // last, so that it is destroyed first: it waits for the task
};
