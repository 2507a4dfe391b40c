/*
 * Reads a run journal of any format version into a RecordedRun, from bytes handed over in pieces.
 * The three entry points differ only in where the bytes come from: each passes them through Read
 * to a Reader. The Reader splits them into lines and reads the format line to pick a FormatReader.
 * It then reads the run line through that reader and dispatches each later record by its first
 * field. Records whose fields differ by version go to the FormatReader; the others are read here.
 * A line that cannot be read ends the read with an Error naming the file and the line.
 */
#include "history/journalfile.h"

#include "core/error.h"
#include "history/journalformat.h"
#include "history/journalformat1.h"
#include "history/journalformat2.h"
#include "history/journalformat3.h"
#include "history/journalformat4.h"

#include <QString>

#include <cstring>
#include <functional>
#include <iterator>
#include <utility>

namespace journalfile {

namespace {

// The longest line read: a record holds at most two paths of PATH_MAX bytes, each byte escaped at
// the most to three.
constexpr qsizetype kLongestLine = 64 * 1024;

// The reader of the records of format `version`, one of those this program reads.
const FormatReader& FormatOf(int version)
{
    // Function-local statics, built once on first use and shared by every read.
    static const Format1Reader kFormat1;
    static const Format2Reader kFormat2;
    static const Format3Reader kFormat3;
    static const Format4Reader kFormat4;
    static const FormatReader* const kFormats[] = {&kFormat1, &kFormat2, &kFormat3, &kFormat4};
    // Ties the table to kVersion, so a new version cannot be counted without a reader in the
    // table.
    static_assert(std::size(kFormats) == kVersion);
    // Version 1 is the table's first entry; FormatLine lets no version above kVersion reach here.
    return *kFormats[version - 1];
}

// Takes a journal's bytes in pieces and reads its lines: the format's line, the run line, then
// the records, those of the format's own shape through its reader.
class Reader {
public:
    Reader(bool details, RecordedRun& run) : details_(details), run_(run) {}

    // A piece may cut a line anywhere, and the bytes after its last line break wait in partial_
    // for the rest. For example, pieces "plan 0" and " 1 2\nbat" give one line, "plan 0 1 2", and
    // "bat" waits.
    void Take(const char* data, qsizetype size)
    {
        // Counts every byte, the waiting tail included; WholeBytes takes off what still waits.
        taken_ += size;
        const char* const end = data + size;
        while (data < end) {
            const char* const nl = static_cast<const char*>(memchr(data, '\n', size_t(end - data)));
            if (nl == nullptr) {
                partial_.append(data, end - data);
                // A tail without a line break may grow over several pieces. The count is raised
                // first, so the error names the line being read rather than the one before.
                if (partial_.size() > kLongestLine) {
                    ++line_;
                    throw Damaged{};
                }
                return;
            }
            // A line wholly inside this piece is read in place; fromRawData does not copy it.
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

    // True only once the run line is read, so a journal holding the format line alone counts as
    // having no header.
    bool HasHeader() const { return stage_ == Stage::Records; }
    // The bytes up to the last line break: 100 bytes taken with 12 still waiting gives 88.
    qint64 WholeBytes() const { return taken_ - partial_.size(); }
    qint64 LineNumber() const { return line_; }

private:
    // Where the reader stands: before the format's line, before the run line, among the records.
    enum class Stage { Format, RunLine, Records };

    void Line(const QByteArray& line)
    {
        // Raised before the line is read, so a Damaged thrown anywhere below reports this line,
        // counted from 1.
        ++line_;
        // An empty line splits into one empty field, so f[0] always exists and such a line matches
        // no record kind.
        const Fields f = line.split(' ');
        switch (stage_) {
        case Stage::Format:
            FormatLine(f);
            stage_ = Stage::RunLine;
            return;
        case Stage::RunLine:
            // format_ was set by the format line, which this stage always follows.
            format_->Run(f, run_.request);
            stage_ = Stage::Records;
            return;
        case Stage::Records:
            break;
        }
        // Each record kind maps to the member that reads it; a first field matching none makes the
        // file damaged.
        static constexpr struct {
            const char* kind;
            void (Reader::*read)(const Fields&);
        } kRecords[] = {
            {"batch", &Reader::Batch},
            {"plan", &Reader::Plan},
            {"folder", &Reader::Folder},
            {"publish", &Reader::Publish},
            {"published", &Reader::PublishedRecord},
            {"return", &Reader::Return},
            {"placed", &Reader::Placed},
            {"placed-range", &Reader::PlacedRange},
            {"end", &Reader::End},
            {"undo", &Reader::Undo},
        };
        for (const auto& record : kRecords) {
            if (f[0] == record.kind) {
                (this->*record.read)(f);
                return;
            }
        }
        throw Damaged{};
    }

    void FormatLine(const Fields& f)
    {
        // The first line must be exactly the magic word and one version field.
        Expect(f.size() == 2 && f[0] == kMagic);
        const qint64 version = Int(f[1], 1);
        // A later version is not damage: it gets an Error of its own, with the field cut to 20
        // bytes for the message.
        if (version > kVersion)
            throw Error(QStringLiteral("The run journal is of a later version (%1) than this "
                                       "program reads")
                            .arg(QString::fromLatin1(f[1].left(20))));
        run_.version = int(version);
        format_ = &FormatOf(run_.version);
    }

    void Batch(const Fields& f)
    {
        Expect(f.size() == 2);
        // Plan and folder records after this one carry its time.
        batchNs_ = Int(f[1], 0);
    }

    void Plan(const Fields& f)
    {
        // A plan before any batch record, or after the end record, is damaged.
        Expect(batchNs_ >= 0 && !Ended());
        RecordedPlacement p;
        p.planned = format_->Plan(f, run_.request, details_);
        // INDEX must equal the count of plans so far, so plans go 0, 1, 2 with no gap or repeat;
        // the third plan must say 2. With details this keeps placements as long as planned, so the
        // index checks below keep every placements access in range.
        Expect(Int(f[1], 0) == run_.planned);
        ++run_.planned;
        p.batchNs = batchNs_;
        if (details_)
            run_.placements.push_back(std::move(p));
    }

    void Folder(const Fields& f)
    {
        Expect(f.size() == 2 && batchNs_ >= 0 && !Ended());
        RecordedFolder folder{Unescaped(f[1]), batchNs_};
        // The folder must be one the run can have made.
        Expect(IsRunFolder(run_.request, folder.path));
        if (details_)
            run_.folders.push_back(std::move(folder));
    }

    void Publish(const Fields& f)
    {
        Expect(!Ended());
        const auto [index, file] = format_->File(f);
        // Like every INDEX, it must name a plan already read.
        Expect(index < run_.planned);
        if (details_)
            run_.placements[size_t(index)].published = file;
    }

    void PublishedRecord(const Fields& f)
    {
        Expect(!Ended());
        const auto [index, changed] = format_->Published(f);
        Expect(index < run_.planned);
        if (details_)
            run_.placements[size_t(index)].changedNs = changed;
    }

    void Return(const Fields& f)
    {
        // Unlike publish, a return record is taken after the end record too, as an undo writes it.
        const auto [index, file] = format_->File(f);
        Expect(index < run_.planned);
        if (details_)
            run_.placements[size_t(index)].returned = file;
    }

    void Placed(const Fields& f)
    {
        Expect(f.size() == 4 && !Ended());
        const qint64 index = Int(f[1], 0);
        Expect(index < run_.planned);
        // Counts the placed records; an end record's own count replaces this.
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
    }

    void PlacedRange(const Fields& f)
    {
        Expect(f.size() == 3 && !Ended());
        const qint64 first = Int(f[1], 0);
        const qint64 last = Int(f[2], 0);
        Expect(first <= last && last < run_.planned);
        // Adds the size of the range: 3 to 7 adds 5.
        placedRecords_ += last - first + 1;
        run_.placed = placedRecords_;
        if (details_) {
            for (qint64 i = first; i <= last; ++i)
                run_.placements[size_t(i)].placed = true;
        }
    }

    void End(const Fields& f)
    {
        // Once an end record sets the outcome, Ended() turns true, and a second end is damaged.
        Expect(f.size() >= 3 && !Ended());
        run_.placed = Int(f[2], 0);
        if (f[1] == "done" && f.size() == 3) {
            run_.outcome = RunOutcome::Done;
        } else if (f[1] == "stopped" && f.size() == 4) {
            run_.outcome = RunOutcome::Stopped;
            // The failure text is the fourth field, escaped by the writer.
            run_.failure = QString::fromUtf8(Unescaped(f[3]));
        } else {
            throw Damaged{};
        }
    }

    void Undo(const Fields& f)
    {
        Expect(f.size() == 3 && (f[2] == "done" || f[2] == "kept"));
        // TIME is read only so that a damaged one shows; the run keeps no time of the undo.
        Int(f[1], 0);
        // An undo that kept files may be tried again: the last one tells.
        run_.undone = f[2] == "done";
        run_.undoKept = f[2] == "kept";
    }

    // The outcome leaves Unfinished only at an end record.
    bool Ended() const { return run_.outcome != RunOutcome::Unfinished; }

    // When false, records are still read and checked, but placements and folders are only counted
    // and not kept.
    const bool details_;
    RecordedRun& run_;
    // Null until the format line sets it.
    const FormatReader* format_ = nullptr;
    // The bytes of a line whose break has not come yet.
    QByteArray partial_;
    qint64 taken_ = 0;
    Stage stage_ = Stage::Format;
    // Lines reached so far, the one being read included.
    qint64 line_ = 0;
    // Starts at -1, so plan and folder records before any batch record are damaged.
    qint64 batchNs_ = -1;
    qint64 placedRecords_ = 0;
};

// Reads a journal whose bytes `feed` hands to the reader; errors are about `path`.
bool Read(const QByteArray& path, bool details, RecordedRun& run,
          const std::function<void(Reader&)>& feed)
{
    // Starts from an empty run, so nothing of an earlier read stays in it.
    run = RecordedRun();
    Reader reader(details, run);
    try {
        feed(reader);
    } catch (Error& error) {
        // An Error from deeper down keeps a path it already names.
        if (error.path().isEmpty())
            error.SetPath(path);
        throw;
    } catch (const Damaged&) {
        Error error(QStringLiteral("The run journal is damaged at line %1; it cannot be used")
                        .arg(reader.LineNumber()));
        error.SetPath(path);
        throw error;
    }
    // Set only when the read succeeds.
    run.wholeBytes = reader.WholeBytes();
    return reader.HasHeader();
}

}  // namespace

bool ReadRun(const QByteArray& path, bool details, RecordedRun& run)
{
    return Read(path, details, run, [&](Reader& reader) {
        platform::ReadInPieces(path,
                               [&](const char* data, qsizetype size) { reader.Take(data, size); });
    });
}

bool ReadRun(platform::AppendFile& file, bool details, RecordedRun& run)
{
    return Read(file.path(), details, run, [&](Reader& reader) {
        file.ReadInPieces([&](const char* data, qsizetype size) { reader.Take(data, size); });
    });
}

bool ReadRunText(const QByteArray& text, bool details, RecordedRun& run)
{
    // With no path, an error names no file.
    return Read({}, details, run,
                [&](Reader& reader) { reader.Take(text.constData(), text.size()); });
}

}  // namespace journalfile
