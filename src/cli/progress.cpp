#include "cli/progress.h"

#include <QByteArray>

namespace {

constexpr auto kFirstDraw = std::chrono::milliseconds(500);
constexpr auto kRedraw = std::chrono::milliseconds(200);

QByteArray HumanBytes(double bytes)
{
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    return QByteArray::number(bytes, 'f', unit == 0 ? 0 : 1) + ' ' + units[unit];
}

QByteArray MinutesSeconds(qint64 seconds)
{
    return QByteArray::number(seconds / 60) + ':' +
           QByteArray::number(seconds % 60).rightJustified(2, '0');
}

}  // namespace

CliObserver::CliObserver(bool printPlacements, bool showProgress)
    : printPlacements_(printPlacements), showProgress_(showProgress)
{
    // A dry run over a huge folder prints a line per file: buffer generously.
    if (printPlacements_)
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
}

CliObserver::~CliObserver()
{
    Finish();
}

void CliObserver::Started(qint64 fileCount)
{
    total_ = fileCount;
    start_ = Clock::now();
    nextDraw_ = start_ + kFirstDraw;
}

void CliObserver::Placed(const QString& source, const QString& target, qint64 bytes)
{
    ++done_;
    bytes_ += bytes;
    if (printPlacements_) {
        const QByteArray line = (source + QStringLiteral(" -> ") + target).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
    }
    if (showProgress_) {
        const auto now = Clock::now();
        if (now >= nextDraw_) {
            DrawProgress(now);
            nextDraw_ = now + kRedraw;
        }
    }
}

void CliObserver::DrawProgress(Clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double filesPerSecond = done_ / seconds;
    QByteArray line = "\r" + QByteArray::number(done_) + '/' + QByteArray::number(total_) +
                      " files  " + HumanBytes(double(bytes_)) + "  " +
                      HumanBytes(bytes_ / seconds) + "/s";
    if (filesPerSecond > 0)
        line += "  " + MinutesSeconds(qint64((total_ - done_) / filesPerSecond)) + " left";
    line += "\x1b[K";  // clear what a longer earlier line left behind
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    drawn_ = true;
}

void CliObserver::Finish()
{
    if (drawn_) {
        std::fputs("\r\x1b[K", stderr);
        drawn_ = false;
    }
    std::fflush(stdout);
}
