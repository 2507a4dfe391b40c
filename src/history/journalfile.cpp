#include "history/journalfile.h"

#include "core/bytepath.h"
#include "core/error.h"
#include "core/text.h"
#include "platform/journalfiles.h"

#include <QList>

#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

namespace journalfile {

namespace {

constexpr char kMagic[] = "plarion-journal";
constexpr int kVersion = 2;
// The longest line read: a record holds at most two paths of PATH_MAX bytes, each byte escaped at
// the most to three.
constexpr qsizetype kLongestLine = 64 * 1024;

constexpr char kHex[] = "0123456789ABCDEF";

bool NeedsEscape(unsigned char c)
{
    return c <= ' ' || c == '%' || c == 0x7F;
}

const char* KindWord(DateKind kind)
{
    switch (kind) {
    case DateKind::Created:
        return "created";
    case DateKind::Modified:
        return "modified";
    case DateKind::Accessed:
        return "accessed";
    }
    return "";
}

QByteArray Number(qint64 n)
{
    return QByteArray::number(n);
}

// A line that cannot be read: the whole file is taken as damaged.
struct Damaged {};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    throw Damaged{};
}

QByteArray Unescaped(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            bytes += field[i];
            continue;
        }
        if (i + 2 >= field.size())
            throw Damaged{};
        bytes += char(HexValue(field[i + 1]) * 16 + HexValue(field[i + 2]));
        i += 2;
    }
    return bytes;
}

qint64 Int(const QByteArray& field, qint64 lowest)
{
    bool ok = false;
    const qint64 n = field.toLongLong(&ok);
    if (!ok || n < lowest || field.startsWith('+'))
        throw Damaged{};
    return n;
}

quint64 UInt(const QByteArray& field)
{
    bool ok = false;
    const quint64 n = field.toULongLong(&ok);
    if (!ok || field.startsWith('+') || field.startsWith('-'))
        throw Damaged{};
    return n;
}

template <typename T, size_t N>
T Word(const QByteArray& field, const char* (*name)(T), const T (&values)[N])
{
    for (const T value : values) {
        if (field == name(value))
            return value;
    }
    throw Damaged{};
}

class Reader {
public:
    Reader(bool details, RecordedRun& run) : details_(details), run_(run) {}

    void Take(const char* data, qsizetype size)
    {
        const char* const end = data + size;
        while (data < end) {
            const char* const nl = static_cast<const char*>(memchr(data, '\n', size_t(end - data)));
            if (nl == nullptr) {
                partial_.append(data, end - data);
                if (partial_.size() > kLongestLine) {
                    ++line_;
                    throw Damaged{};
                }
                return;
            }
            if (partial_.isEmpty()) {
                Line(QByteArray::fromRawData(data, nl - data));
            } else {
                partial_.append(data, nl - data);
                if (partial_.size() > kLongestLine) {
                    ++line_;
                    throw Damaged{};
                }
                Line(partial_);
                partial_.clear();
            }
            data = nl + 1;
        }
    }

    bool HasHeader() const { return stage_ >= 2; }
    qint64 LineNumber() const { return line_; }

private:
    void Line(const QByteArray& line)
    {
        ++line_;
        const QList<QByteArray> f = line.split(' ');
        if (stage_ == 0) {
            if (f.size() != 2 || f[0] != kMagic)
                throw Damaged{};
            const qint64 version = Int(f[1], 1);
            if (version > kVersion)
                throw Error(QStringLiteral("The run journal is of a later version (%1) than this "
                                           "program reads")
                                .arg(QString::fromLatin1(f[1].left(20))));
            run_.version = int(version);
            stage_ = 1;
            return;
        }
        const bool v1 = run_.version == 1;
        if (stage_ == 1) {
            if (f.size() != (v1 ? 10 : 11) || f[0] != "run")
                throw Damaged{};
            RunSettings& s = run_.settings;
            s.startNs = Int(f[1], 0);
            s.mode = Word(f[2], ModeWord, {PlacementMode::Copy, PlacementMode::Move});
            s.type =
                Word(f[3], TypeWord, {SplitType::BySize, SplitType::ByAmount, SplitType::ByDate});
            s.limit = Int(f[4], std::numeric_limits<qint64>::min());
            s.dateKind =
                Word(f[5], KindWord, {DateKind::Created, DateKind::Modified, DateKind::Accessed});
            s.dateFormat = QString::fromUtf8(Unescaped(f[6]));
            s.source = Unescaped(f[7]);
            s.destination = Unescaped(f[8]);
            if (!v1)
                s.sourceMode = Int(f[9], -1);
            if (f.last() != "-" || s.sourceMode > 07777 || !IsPlainAbsolute(s.source) ||
                !IsPlainAbsolute(s.destination))
                throw Damaged{};
            stage_ = 2;
            return;
        }
        const QByteArray& kind = f[0];
        if (kind == "batch" && f.size() == 2) {
            batchNs_ = Int(f[1], 0);
        } else if (kind == "plan" && f.size() == (v1 ? 6 : 8) && batchNs_ >= 0 && !Ended()) {
            if (Int(f[1], 0) != run_.planned)
                throw Damaged{};
            ++run_.planned;
            // Every field is read, so that a damaged one shows also where the records are only
            // counted.
            RecordedPlacement p;
            p.planned.size = Int(f[2], -1);
            p.planned.modifiedNs = Int(f[3], std::numeric_limits<qint64>::min());
            if (!v1) {
                p.planned.device = UInt(f[4]);
                p.planned.inode = UInt(f[5]);
            }
            p.planned.source = Unescaped(f[f.size() - 2]);
            p.planned.target = Unescaped(f[f.size() - 1]);
            if (!IsRunPlacement(run_.settings, p.planned.source, p.planned.target))
                throw Damaged{};
            p.batchNs = batchNs_;
            if (details_)
                run_.placements.push_back(std::move(p));
        } else if (kind == "folder" && f.size() == 2 && batchNs_ >= 0 && !Ended()) {
            RecordedFolder folder{Unescaped(f[1]), batchNs_};
            if (!IsRunFolder(run_.settings, folder.path))
                throw Damaged{};
            if (details_)
                run_.folders.push_back(std::move(folder));
        } else if (kind == "publish" && f.size() == 6 && !v1 && !Ended()) {
            const qint64 index = Int(f[1], 0);
            if (index >= run_.planned)
                throw Damaged{};
            const platform::PublishedFile file = FileOf(f);
            if (details_)
                run_.placements[size_t(index)].published = file;
        } else if (kind == "return" && f.size() == 6 && !v1) {
            const qint64 index = Int(f[1], 0);
            if (index >= run_.planned)
                throw Damaged{};
            const platform::PublishedFile file = FileOf(f);
            if (details_)
                run_.placements[size_t(index)].returned = file;
        } else if (kind == "placed" && f.size() == 4 && !Ended()) {
            const qint64 index = Int(f[1], 0);
            if (index >= run_.planned)
                throw Damaged{};
            ++placedRecords_;
            run_.placed = placedRecords_;
            const quint64 device = UInt(f[2]);
            const quint64 inode = UInt(f[3]);
            if (details_) {
                RecordedPlacement& p = run_.placements[size_t(index)];
                p.placed = true;
                p.device = device;
                p.inode = inode;
            }
        } else if (kind == "placed-range" && f.size() == 3 && !Ended()) {
            const qint64 first = Int(f[1], 0);
            const qint64 last = Int(f[2], 0);
            if (first > last || last >= run_.planned)
                throw Damaged{};
            placedRecords_ += last - first + 1;
            run_.placed = placedRecords_;
            if (details_) {
                for (qint64 i = first; i <= last; ++i)
                    run_.placements[size_t(i)].placed = true;
            }
        } else if (kind == "end" && f.size() >= 3 && !Ended()) {
            run_.placed = Int(f[2], 0);
            if (f[1] == "done" && f.size() == 3) {
                run_.outcome = RunOutcome::Done;
            } else if (f[1] == "stopped" && f.size() == 4) {
                run_.outcome = RunOutcome::Stopped;
                run_.failure = QString::fromUtf8(Unescaped(f[3]));
            } else {
                throw Damaged{};
            }
        } else if (kind == "undo" && f.size() == 3 && (f[2] == "done" || f[2] == "kept")) {
            Int(f[1], 0);
            // An undo that kept files may be tried again: the last one tells.
            run_.undone = f[2] == "done";
            run_.undoKept = f[2] == "kept";
        } else {
            throw Damaged{};
        }
    }

    bool Ended() const { return run_.outcome != RunOutcome::Unfinished; }

    // The file of a publish or return record: INDEX DEVICE INODE SIZE MODIFIED.
    static platform::PublishedFile FileOf(const QList<QByteArray>& f)
    {
        return {UInt(f[2]), UInt(f[3]), Int(f[4], 0),
                Int(f[5], std::numeric_limits<qint64>::min())};
    }

    const bool details_;
    RecordedRun& run_;
    QByteArray partial_;
    int stage_ = 0;  // 0: before the first line, 1: before the run line, 2: records
    qint64 line_ = 0;
    qint64 batchNs_ = -1;
    qint64 placedRecords_ = 0;
};

}  // namespace

const char* ModeWord(PlacementMode mode)
{
    return mode == PlacementMode::Copy ? "copy" : "move";
}

const char* TypeWord(SplitType type)
{
    switch (type) {
    case SplitType::BySize:
        return "size";
    case SplitType::ByAmount:
        return "amount";
    case SplitType::ByDate:
        return "date";
    }
    return "";
}

namespace {

// Appends `bytes` to `out`, escaped; runs of bytes that need no escape go in one piece.
void AppendEscaped(QByteArray& out, const QByteArray& bytes)
{
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    const char* run = begin;
    for (const char* p = begin; p != end; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        if (!NeedsEscape(u))
            continue;
        out.append(run, p - run);
        const char escape[3] = {'%', kHex[u >> 4], kHex[u & 15]};
        out.append(escape, 3);
        run = p + 1;
    }
    out.append(run, end - run);
}

}  // namespace

QByteArray Escaped(const QByteArray& bytes)
{
    QByteArray text;
    text.reserve(bytes.size());
    AppendEscaped(text, bytes);
    return text;
}

QByteArray HeaderLines(const RunSettings& s)
{
    // The run line ends in "-", room for fields a later version may add before it.
    return QByteArray(kMagic) + ' ' + Number(kVersion) + "\nrun " + Number(s.startNs) + ' ' +
           ModeWord(s.mode) + ' ' + TypeWord(s.type) + ' ' + Number(s.limit) + ' ' +
           KindWord(s.dateKind) + ' ' + Escaped(s.dateFormat.toUtf8()) + ' ' + Escaped(s.source) +
           ' ' + Escaped(s.destination) + ' ' + Number(s.sourceMode) + " -\n";
}

QByteArray BatchLine(qint64 ns)
{
    return "batch " + Number(ns) + '\n';
}

void AppendPlanLine(QByteArray& out, qint64 index, const PlannedPlacement& p)
{
    char numbers[80];
    const int n = std::snprintf(
        numbers, sizeof numbers, "plan %lld %lld %lld %llu %llu ", static_cast<long long>(index),
        static_cast<long long>(p.size), static_cast<long long>(p.modifiedNs),
        static_cast<unsigned long long>(p.device), static_cast<unsigned long long>(p.inode));
    out.append(numbers, n);
    AppendEscaped(out, p.source);
    out.append(' ');
    AppendEscaped(out, p.target);
    out.append('\n');
}

QByteArray WithoutEmptyLevels(const QByteArray& path)
{
    QByteArray plain;
    for (const QByteArray& level : path.split('/')) {
        if (!level.isEmpty() && level != ".")
            plain += '/' + level;
    }
    return plain.isEmpty() ? QByteArrayLiteral("/") : plain;
}

QByteArray FolderLine(const QByteArray& folder)
{
    return "folder " + Escaped(folder) + '\n';
}

namespace {

QByteArray FileFields(qint64 index, const platform::PublishedFile& file)
{
    return Number(index) + ' ' + QByteArray::number(file.device) + ' ' +
           QByteArray::number(file.inode) + ' ' + Number(file.size) + ' ' +
           Number(file.modifiedNs) + '\n';
}

}  // namespace

QByteArray PublishLine(qint64 index, const platform::PublishedFile& file)
{
    return "publish " + FileFields(index, file);
}

QByteArray ReturnLine(qint64 index, const platform::PublishedFile& file)
{
    return "return " + FileFields(index, file);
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
    return "end stopped " + Number(placed) + ' ' + Escaped(failure.toUtf8()) + '\n';
}

QByteArray UndoLine(qint64 ns, bool kept)
{
    return "undo " + Number(ns) + (kept ? " kept\n" : " done\n");
}

namespace {

// Reads a journal whose bytes `feed` hands to the reader; errors are about `path`.
bool Read(const QByteArray& path, bool details, RecordedRun& run,
          const std::function<void(Reader&)>& feed)
{
    run = RecordedRun();
    Reader reader(details, run);
    try {
        feed(reader);
    } catch (Error& error) {
        if (error.path().isEmpty())
            error.SetPath(path);
        throw;
    } catch (const Damaged&) {
        Error error(QStringLiteral("The run journal is damaged at line %1; it cannot be used")
                        .arg(reader.LineNumber()));
        error.SetPath(path);
        throw error;
    }
    return reader.HasHeader();
}

// Splits `path` after its first `prefix` bytes into its levels.
QList<QByteArray> LevelsAfter(const QByteArray& path, qsizetype prefix)
{
    return path.mid(prefix).split('/');
}

}  // namespace

bool ReadRun(const QByteArray& path, bool details, RecordedRun& run)
{
    return Read(path, details, run, [&](Reader& reader) {
        platform::ReadInPieces(path,
                               [&](const char* data, qsizetype size) { reader.Take(data, size); });
    });
}

bool ReadRunText(const QByteArray& text, bool details, RecordedRun& run)
{
    return Read({}, details, run,
                [&](Reader& reader) { reader.Take(text.constData(), text.size()); });
}

bool IsPlainAbsolute(const QByteArray& path)
{
    if (path == "/")
        return true;
    if (!path.startsWith('/'))
        return false;
    for (const QByteArray& level : LevelsAfter(path, 1)) {
        if (level.isEmpty() || level == "." || level == "..")
            return false;
    }
    return true;
}

bool IsRunPlacement(const RunSettings& run, const QByteArray& source, const QByteArray& target)
{
    const QByteArray from = bytepath::AsFolder(run.source);
    const QByteArray to = bytepath::AsFolder(run.destination);
    if (!source.startsWith(from) || !target.startsWith(to))
        return false;
    const QByteArray name = source.mid(from.size());
    if (name.isEmpty() || name.contains('/') || name == "." || name == ".." ||
        !target.endsWith('/' + name) || target.size() < to.size() + name.size())
        return false;
    // The levels between: a date format may give empty or "." levels, which lead nowhere else.
    const QList<QByteArray> levels = LevelsAfter(target, to.size());
    return !levels.contains("..");
}

bool IsRunFolder(const RunSettings& run, const QByteArray& folder)
{
    // The destination, a folder in it, or a level above it that the run made to reach it.
    if (!IsPlainAbsolute(folder))
        return false;
    return folder == run.destination || folder.startsWith(bytepath::AsFolder(run.destination)) ||
           run.destination.startsWith(bytepath::AsFolder(folder));
}

}  // namespace journalfile
