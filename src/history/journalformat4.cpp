/*
 * Writes each record of the current journal format as one newline-ended line and reads it back.
 * Format4Reader reads the fields the writer functions write. Its protected helpers read the fields
 * that sit alike in every version, so the older readers, which derive from it, reuse them.
 * FileFields and FileNumbers must keep one field order.
 */
#include "history/journalformat4.h"

#include "core/bytepath.h"
#include "core/error.h"
#include "history/journalpaths.h"
#include "split/splitwords.h"

#include <cstdio>
#include <limits>

namespace journalfile {

namespace {

QByteArray Number(qint64 n)
{
    return QByteArray::number(n);
}

// INDEX DEVICE INODE SIZE MODIFIED SOURCECHANGED, the order in which FileNumbers and File read
// them.
QByteArray FileFields(qint64 index, const platform::PublishedFile& file)
{
    return Number(index) + ' ' + QByteArray::number(file.device) + ' ' +
           QByteArray::number(file.inode) + ' ' + Number(file.size) + ' ' +
           Number(file.modifiedNs) + ' ' + Number(file.sourceChangedNs) + '\n';
}

}  // namespace

QByteArray HeaderLines(const RecordedRequest& s)
{
    // The run line ends in "-", room for fields a later version may add before it.
    return QByteArray(kMagic) + ' ' + Number(kVersion) + "\nrun " + Number(s.startNs) + ' ' +
           WordOf(s.mode) + ' ' + WordOf(s.type) + ' ' + Number(s.limit) + ' ' +
           WordOf(s.dateKind) + ' ' + Escaped(s.dateFormat.toUtf8()) + ' ' + Escaped(s.source) +
           ' ' + Escaped(s.destination) + ' ' + Number(s.sourceMode) + " -\n";
}

QByteArray BatchLine(qint64 ns)
{
    return "batch " + Number(ns) + '\n';
}

void AppendPlanLine(QByteArray& out, const RecordedRequest& run, qint64 index,
                    const PlannedPlacement& p)
{
    // The placement's paths are the run's own: SOURCE/NAME and DESTINATION/FOLDER/NAME.
    const QByteArrayView source(p.source);
    const QByteArrayView target(p.target);
    // Where NAME starts in the source: a source of "/a" gives 3, past its slash; a source of "/"
    // gives 1.
    const qsizetype from = run.source.endsWith('/') ? run.source.size() : run.source.size() + 1;
    // Where FOLDER starts in the target, as bytepath::SplitFolder joins them.
    const qsizetype to = run.destination.size() + 1;
    const QByteArrayView name = source.size() > from ? source.sliced(from) : QByteArrayView();
    // The source must be the run's source split at a level boundary and then NAME, so a source of
    // "/a" refuses "/ab/x". The target must be DESTINATION, a slash, FOLDER, a slash and NAME.
    const bool ours = IsRunName(name) && source.startsWith(run.source) && source[from - 1] == '/' &&
                      target.startsWith(run.destination) && target.size() >= to + name.size() + 1 &&
                      target[to - 1] == '/' && target.endsWith(name) &&
                      target[target.size() - name.size() - 1] == '/';
    // With destination "/d" and target "/d/f/x.jpg", to is 3 and NAME "x.jpg" is 5 bytes, so
    // FOLDER is 10 - 3 - 5 - 1 = 1 byte long: "f". A target of "/d//x.jpg" gives an empty FOLDER.
    const QByteArrayView folder =
        ours ? target.sliced(to, target.size() - to - name.size() - 1) : QByteArrayView();
    if (!ours || !IsRunSubFolder(folder))
        throw Error(QStringLiteral("A placement outside the run's folders cannot be recorded"));
    char numbers[80];
    const int n = std::snprintf(
        numbers, sizeof numbers, "plan %lld %lld %lld %llu %llu ", static_cast<long long>(index),
        static_cast<long long>(p.size), static_cast<long long>(p.modifiedNs),
        static_cast<unsigned long long>(p.device), static_cast<unsigned long long>(p.inode));
    out.append(numbers, n);
    // Only NAME and FOLDER are written; the reader rebuilds the paths from the run line.
    AppendEscaped(out, name);
    out.append(' ');
    AppendEscaped(out, folder);
    out.append('\n');
}

QByteArray FolderLine(const QByteArray& folder)
{
    return "folder " + Escaped(folder) + '\n';
}

QByteArray PublishLine(qint64 index, const platform::PublishedFile& file)
{
    return "publish " + FileFields(index, file);
}

QByteArray ReturnLine(qint64 index, const platform::PublishedFile& file)
{
    return "return " + FileFields(index, file);
}

QByteArray PublishedLine(qint64 index, qint64 changedNs)
{
    return "published " + Number(index) + ' ' + Number(changedNs) + '\n';
}

QByteArray PlacedLine(qint64 index, quint64 device, quint64 inode)
{
    return "placed " + Number(index) + ' ' + QByteArray::number(device) + ' ' +
           QByteArray::number(inode) + '\n';
}

QByteArray PlacedRangeLine(qint64 first, qint64 last)
{
    return "placed-range " + Number(first) + ' ' + Number(last) + '\n';
}

QByteArray EndLine(bool done, qint64 placed, const QString& failure)
{
    if (done)
        return "end done " + Number(placed) + '\n';
    // The failure is escaped so that it stays one field.
    return "end stopped " + Number(placed) + ' ' + Escaped(failure.toUtf8()) + '\n';
}

QByteArray UndoLine(qint64 ns, bool kept)
{
    return "undo " + Number(ns) + (kept ? " kept\n" : " done\n");
}

void Format4Reader::Run(const Fields& f, RecordedRequest& s) const
{
    // Eleven fields: the ten of version 1 and SOURCEMODE before the closing "-".
    Expect(f.size() == 11);
    RequestFields(f, s);
    s.sourceMode = Int(f[9], -1);
    // SOURCEMODE may not pass 07777, the largest permission bits.
    Expect(s.sourceMode <= 07777);
}

PlannedPlacement Format4Reader::Plan(const Fields& f, const RecordedRequest& run,
                                     bool details) const
{
    Expect(f.size() == 8);
    PlannedPlacement p = PlanNumbers(f, true);
    const QByteArray name = Unescaped(f[6]);
    const QByteArray folder = Unescaped(f[7]);
    Expect(IsRunName(name) && IsRunSubFolder(folder));
    if (details) {
        // Rebuilds the paths as AppendPlanLine split them: SOURCE/NAME and
        // DESTINATION/FOLDER/NAME.
        p.source = bytepath::AsFolder(run.source) + name;
        p.target = bytepath::SplitTarget(bytepath::SplitFolder(run.destination, folder), name);
    }
    return p;
}

std::pair<qint64, platform::PublishedFile> Format4Reader::File(const Fields& f) const
{
    Expect(f.size() == 7);
    auto file = FileNumbers(f);
    // SOURCECHANGED, which version 3 lacks; there FileNumbers leaves it at -1.
    file.second.sourceChangedNs = Int(f[6], -1);
    return file;
}

std::pair<qint64, qint64> Format4Reader::Published(const Fields& f) const
{
    Expect(f.size() == 3);
    const qint64 index = Int(f[1], 0);
    return {index, Int(f[2], -1)};
}

void Format4Reader::RequestFields(const Fields& f, RecordedRequest& s)
{
    Expect(f[0] == "run");
    s.startNs = Int(f[1], 0);
    s.mode = Known(PlacementModeNamed(f[2]));
    s.type = Known(SplitTypeNamed(f[3]));
    s.limit = Int(f[4], std::numeric_limits<qint64>::min());
    s.dateKind = Known(DateKindNamed(f[5]));
    s.dateFormat = QString::fromUtf8(Unescaped(f[6]));
    s.source = Unescaped(f[7]);
    s.destination = Unescaped(f[8]);
    // SOURCEMODE, where present, sits between DESTINATION and the closing "-", which f.last()
    // finds at either run-line length.
    Expect(f.last() == "-" && IsPlainAbsolute(s.source) && IsPlainAbsolute(s.destination));
}

PlannedPlacement Format4Reader::PlanNumbers(const Fields& f, bool hasIdentity)
{
    PlannedPlacement p;
    // SIZE and MODIFIED sit at the same places in the plans of every version.
    p.size = Int(f[2], -1);
    p.modifiedNs = Int(f[3], std::numeric_limits<qint64>::min());
    if (hasIdentity) {
        p.device = UInt(f[4]);
        p.inode = UInt(f[5]);
    }
    return p;
}

std::pair<qint64, platform::PublishedFile> Format4Reader::FileNumbers(const Fields& f)
{
    const qint64 index = Int(f[1], 0);
    return {
        index,
        {UInt(f[2]), UInt(f[3]), Int(f[4], 0), Int(f[5], std::numeric_limits<qint64>::min()), -1}};
}

}  // namespace journalfile
