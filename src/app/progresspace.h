#pragma once

// The pace of a worker's progress reports: the first at once, then one every 100 ms at the most,
// so that the interface thread is never flooded, however fast files go by. Also the name of the
// file a report shows.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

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
