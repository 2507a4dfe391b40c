/*
 * Turns a dry run into text people read. SummaryText builds the closing lines from a PlanSummary,
 * and PlanLine joins two paths with " -> ". PlanRecorder hears each placement as a SplitObserver
 * and appends it to one byte block, while starts_ keeps the offset where each placement begins. A
 * placement ends where the next one starts, and the last ends at the end of paths_. Line and
 * LongestLines both depend on this layout to find a placement's bytes.
 */
#include "split/plantext.h"

#include "core/text.h"
#include "split/space.h"

#include <functional>
#include <queue>
#include <utility>

QString SummaryText(const PlanSummary& summary, const Wording& wording)
{
    // A negative freeBytes means the amount is unknown, so the summary shows no figure for it.
    const QString free =
        summary.freeBytes < 0
            ? wording.Word(QStringLiteral("the free space on the destination is not known"))
            : wording.Sentence(QStringLiteral("%1 free on the destination"),
                               {ShortByteAmount(summary.freeBytes, wording)});
    QString text = wording.Sentence(
        QStringLiteral("%1, %2 in %3 (%4 new, %5 existing); %6"),
        {wording.Count(summary.files, QStringLiteral("1 file"), QStringLiteral("%1 files")),
         ByteAmountText(summary.bytes, wording),
         wording.Count(summary.newFolders + summary.existingFolders, QStringLiteral("1 folder"),
                       QStringLiteral("%1 folders")),
         wording.Number(summary.newFolders), wording.Number(summary.existingFolders), free});
    // The line of date sources appears only when taken.Total() is above zero.
    if (const PlanSummary::TakenFrom& taken = summary.takenFrom; taken.Total() > 0)
        text += u'\n' +
                wording.Sentence(QStringLiteral("%1 by their metadata, %2 by their Takeout "
                                                "data, %3 by their names, %4 by their "
                                                "modification time"),
                                 {wording.Number(taken.metadata), wording.Number(taken.takeout),
                                  wording.Number(taken.name), wording.Number(taken.modification)});
    // Exactly one shot takes its own singular sentence, which names only the file count.
    if (summary.shots > 0)
        text += u'\n' + (summary.shots == 1
                             ? wording.Sentence(QStringLiteral("1 shot kept together (%1 files)"),
                                                {wording.Number(summary.shotFiles)})
                             : wording.Sentence(QStringLiteral("%1 shots kept together (%2 files)"),
                                                {wording.Number(summary.shots),
                                                 wording.Number(summary.shotFiles)}));
    return text;
}

QString PlanLine(const QByteArray& source, const QByteArray& target, const Wording& wording)
{
    return wording.Value(TerminalText(source)) + QStringLiteral(" -> ") +
           wording.Value(TerminalText(target));
}

void PlanRecorder::Placed(const QByteArray& source, const QByteArray& target, qint64)
{
    // The offset is recorded before the append, so it points at the first byte of the source.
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
        // The length taken includes the NUL between source and target.
        const qint64 end = index + 1 < Count() ? starts_[size_t(index + 1)] : paths_.size();
        longest.emplace(end - starts_[size_t(index)], index);
        if (qsizetype(longest.size()) > count)
            longest.pop();
    }
    std::vector<qint64> indexes;
    // Popping gives the shortest line first, so the indexes come out in ascending order of length.
    for (; !longest.empty(); longest.pop())
        indexes.push_back(longest.top().second);
    return indexes;
}

QString PlanRecorder::Line(qint64 index, const Wording& wording) const
{
    const qint64 start = starts_[size_t(index)];
    const qint64 end = index + 1 < Count() ? starts_[size_t(index + 1)] : paths_.size();
    // The first NUL after start separates source from target, because a name holds no NUL. The
    // target then runs from nul + 1 up to end.
    const qint64 nul = paths_.indexOf('\0', start);
    return PlanLine(paths_.sliced(start, nul - start), paths_.sliced(nul + 1, end - nul - 1),
                    wording);
}
