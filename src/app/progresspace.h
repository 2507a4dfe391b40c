#pragma once

// The pace of a worker's progress reports: the first at once, then one every 100 ms at the most,
// so that the interface thread is never flooded, however fast files go by. Also the name of the
// file a report shows, and the sender of a worker's progress at that pace.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <functional>

class ProgressPace {
public:
    ProgressPace() { clock_.start(); }

    bool Due() const { return clock_.elapsed() >= next_; }
    void Sent() { next_ = clock_.elapsed() + 100; }

private:
    QElapsedTimer clock_;
    qint64 next_ = 0;
};

// The last level of `path`, shown as text.
QString ShownName(const QByteArray& path);

// A worker's progress of type `Progress` (which shows the file at hand as `current`), sent on
// through `send` (the worker's SendProgress) at the pace above. Per file it only keeps the path and
// reads the clock.
template <typename Progress>
class PacedProgress {
public:
    explicit PacedProgress(std::function<void(const Progress&)> send) : send_(std::move(send)) {}

    // What the next report carries; `current` is filled in from the path given last.
    Progress value;

    void SetCurrent(const QByteArray& path) { currentPath_ = path; }

    // The progress as it stands, its `current` filled in.
    const Progress& Current()
    {
        value.current = ShownName(currentPath_);
        return value;
    }

    void Send()
    {
        send_(Current());
        pace_.Sent();
    }

    void SendWhenDue()
    {
        if (pace_.Due())
            Send();
    }

private:
    const std::function<void(const Progress&)> send_;
    QByteArray currentPath_;
    ProgressPace pace_;
};
