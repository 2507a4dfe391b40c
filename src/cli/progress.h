#pragma once

// What plarion-cli shows while a split runs: the dry run's placement lines on stdout, and a
// progress line on stderr for runs longer than about half a second.

#include "split/engine.h"

#include <chrono>
#include <cstdio>

class CliObserver : public SplitObserver {
public:
    CliObserver(bool printPlacements, bool showProgress);
    ~CliObserver() override;

    void Started(qint64 fileCount) override;
    void Placed(const QString& source, const QString& target, qint64 bytes) override;
    // Clears the progress line, if one is shown.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    void DrawProgress(Clock::time_point now);

    const bool printPlacements_;
    const bool showProgress_;
    qint64 total_ = 0;
    qint64 done_ = 0;
    qint64 bytes_ = 0;
    Clock::time_point start_;
    Clock::time_point nextDraw_;
    bool drawn_ = false;
};
