#include "split/plantext.h"

#include "core/text.h"
#include "split/space.h"

#include <QLocale>

#include <functional>
#include <queue>
#include <utility>

namespace {

QString Word(Words words, const QString& english)
{
    return words != nullptr ? words(english) : english;
}

}  // namespace

QString SummaryText(const PlanSummary& summary, Words words)
{
    const auto count = [words](qint64 n, const QString& one, const QString& many) {
        return n == 1 ? Word(words, one) : Word(words, many).arg(n);
    };
    const QString free =
        summary.freeBytes < 0
            ? Word(words, QStringLiteral("the free space on the destination is not known"))
            : Word(words, QStringLiteral("%1 free on the destination"))
                  .arg(ShortByteAmount(summary.freeBytes));
    QString text =
        Word(words, QStringLiteral("%1, %2 in %3 (%4 new, %5 existing); %6"))
            .arg(count(summary.files, QStringLiteral("1 file"), QStringLiteral("%1 files")),
                 ByteAmountText(summary.bytes),
                 count(summary.newFolders + summary.existingFolders, QStringLiteral("1 folder"),
                       QStringLiteral("%1 folders")),
                 QString::number(summary.newFolders), QString::number(summary.existingFolders),
                 free);
    if (const PlanSummary::TakenFrom& taken = summary.takenFrom; taken.Total() > 0) {
        const QLocale figures(QLocale::English);
        text +=
            u'\n' + Word(words, QStringLiteral("%1 by their metadata, %2 by their Takeout data, "
                                               "%3 by their names, %4 by their modification "
                                               "time"))
                        .arg(figures.toString(taken.metadata), figures.toString(taken.takeout),
                             figures.toString(taken.name), figures.toString(taken.modification));
    }
    return text;
}

QString PlanLine(const QByteArray& source, const QByteArray& target)
{
    return TerminalText(source) + QStringLiteral(" -> ") + TerminalText(target);
}

void PlanRecorder::Placed(const QByteArray& source, const QByteArray& target, qint64)
{
    starts_.push_back(paths_.size());
    paths_.append(source).append('\0').append(target);
}

void PlanRecorder::Summary(const PlanSummary& summary)
{
    summary_ = summary;
}

std::vector<qint64> PlanRecorder::LongestLines(qsizetype count) const
{
    // The longest so far, shortest first: a new line takes the shortest one's place.
    using Length = std::pair<qint64, qint64>;  // bytes, index
    std::priority_queue<Length, std::vector<Length>, std::greater<>> longest;
    for (qint64 index = 0; index < Count(); ++index) {
        const qint64 end = index + 1 < Count() ? starts_[size_t(index + 1)] : paths_.size();
        longest.emplace(end - starts_[size_t(index)], index);
        if (qsizetype(longest.size()) > count)
            longest.pop();
    }
    std::vector<qint64> indexes;
    for (; !longest.empty(); longest.pop())
        indexes.push_back(longest.top().second);
    return indexes;
}

QString PlanRecorder::Line(qint64 index) const
{
    const qint64 start = starts_[size_t(index)];
    const qint64 end = index + 1 < Count() ? starts_[size_t(index + 1)] : paths_.size();
    const qint64 nul = paths_.indexOf('\0', start);
    return PlanLine(paths_.sliced(start, nul - start), paths_.sliced(nul + 1, end - nul - 1));
}
