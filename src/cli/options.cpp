/*
 * Turns the program's raw arguments into a CliOptions. ArgumentsFrom makes text that keeps every
 * byte, and ParseCommandLine reads that text with the QCommandLineParser held in Parsed. It then
 * hands off on the first positional word to ParseSplit, ParseUndo or ParseHistory. Paths and run
 * names go back to their exact bytes through ArgumentBytes, which undoes the escaping
 * ArgumentsFrom applied. Each command-line fault leaves as a UsageError, and ParseSplit rethrows a
 * bad --limit's Error as one too.
 */
#include "cli/options.h"

#include "core/error.h"
#include "core/numbers.h"
#include "core/text.h"
#include "split/splitwords.h"

#include <QCommandLineParser>

#include <cstring>
#include <limits>
#include <optional>

namespace {

// Each unit letter with the power of two it multiplies by, as a left shift: K is 1 << 10 = 1024, T
// is 1 << 40.
constexpr struct {
    char16_t letter;
    int shift;
} kUnits[] = {{u'K', 10}, {u'M', 20}, {u'G', 30}, {u'T', 40}};

// Base of the byte escape: byte b is stored as kEscapedByte + b, so byte 0xFF becomes U+DCFF.
constexpr char16_t kEscapedByte = 0xDC00;

}  // namespace

// Walks each argv string one UTF-8 sequence at a time; Utf8SequenceAt gives the sequence's length
// and code point, and 0 where none starts at p.
QStringList ArgumentsFrom(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const char* p = argv[i];
        const char* const end = p + std::strlen(p);
        QString argument;
        while (p < end) {
            char32_t code = 0;
            const int length = Utf8SequenceAt(p, end, code);
            // Only the one byte at p is escaped and the walk goes on at the next byte, so a bad
            // byte never swallows valid text after it.
            if (length == 0) {
                argument += QChar(char16_t(kEscapedByte + static_cast<unsigned char>(*p++)));
                continue;
            }
            // QString holds UTF-16, so code points above U+FFFF go in as a pair: U+1F600 becomes
            // D83D DE00.
            if (QChar::requiresSurrogates(code)) {
                argument += QChar(QChar::highSurrogate(code));
                argument += QChar(QChar::lowSurrogate(code));
            } else {
                argument += QChar(char16_t(code));
            }
            p += length;
        }
        arguments.append(argument);
    }
    return arguments;
}

// Cuts the argument at each escaped unit and encodes each stretch between them to UTF-8 whole, so
// a surrogate pair inside a stretch is never split.
QByteArray ArgumentBytes(const QString& argument)
{
    QByteArray bytes;
    qsizetype from = 0;
    // The loop runs one past the end so that the last stretch is flushed by the same code as the
    // others.
    for (qsizetype i = 0; i <= argument.size(); ++i) {
        // Lone low surrogates U+DC80 to U+DCFF stand for bytes; the text between them is UTF-8.
        const bool escaped = i < argument.size() && argument[i].isLowSurrogate() &&
                             (i == 0 || !argument[i - 1].isHighSurrogate()) &&
                             argument[i].unicode() >= kEscapedByte + 0x80 &&
                             argument[i].unicode() <= kEscapedByte + 0xFF;
        // The high-surrogate test keeps the low half of a real pair out: U+10080 is D800 DC80,
        // whose DC80 is text and not byte 0x80.
        if (!escaped && i < argument.size())
            continue;
        // For "a", U+DCFF, "b": at i = 1 "a" is flushed and then byte 0xFF, from becomes 2, and at
        // i = 3 "b" is flushed, giving 61 FF 62.
        bytes += QStringView(argument).sliced(from, i - from).toUtf8();
        if (escaped)
            bytes += char(argument[i].unicode() - kEscapedByte);
        from = i + 1;
    }
    return bytes;
}

// A unit needs at least one character before it, so "KB" on its own goes whole to StrToInt64.
qint64 ParseLimit(const QString& text)
{
    // None of K, M, G and T is a hexadecimal digit, so a unit never eats part of a number.
    if (text.size() > 2 && text.back().toUpper() == u'B') {
        // The unit letter is folded to upper case, so "4kb" and "4KB" both give 4096.
        const QChar unit = text[text.size() - 2].toUpper();
        for (const auto& u : kUnits) {
            if (unit != u.letter)
                continue;
            // bound is the largest number whose product still fits in qint64. For G it is (2^63 -
            // 1) >> 30 = 8589934591, so 8589934591GB passes and 8589934592GB fails.
            const qint64 bound = std::numeric_limits<qint64>::max() >> u.shift;
            try {
                const qint64 number = StrToInt64(text.left(text.size() - 2));
                if (number >= -bound && number <= bound)
                    return number * (qint64(1) << u.shift);
            } catch (const Error&) {
            }
            // An out-of-range number and an unreadable one both end here, with a message that
            // names the whole text, unit included.
            throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }
    // Text whose last-but-one character is no unit letter goes whole to StrToInt64.
    return StrToInt64(text);
}

QString UsageText()
{
    // The help text; keep it in step with the checks in ParseSplit, ParseUndo and ParseHistory
    // below.
    return QStringLiteral(
        "Usage: plarion-cli split --by size|amount|date [--limit N] [--format FMT]\n"
        "                         [--date created|modified|accessed|taken]\n"
        "                         [--mode copy|move] [--keep-together]\n"
        "                         [--dry-run [-0]] [--quiet] [--no-journal] SOURCE DEST\n"
        "       plarion-cli undo [--dry-run] [RUN]\n"
        "       plarion-cli history\n"
        "       plarion-cli --help | --version\n"
        "\n"
        "Splits the files in the top level of SOURCE into sub-folders of DEST, never\n"
        "overwriting a file.\n"
        "\n"
        "  --by size      numbered folders of at most --limit bytes each (default 1GB)\n"
        "  --by amount    numbered folders of --limit files each (default 100)\n"
        "  --by date      one folder per date, named by --format (default yyyy-mm-dd)\n"
        "  --limit N      decimal or hexadecimal ($FF, 0xFF) number, optionally with\n"
        "                 KB, MB, GB or TB (powers of 1024)\n"
        "  --format FMT   date folder name format; \\ nests folders (yyyy\\mm), as does a\n"
        "                 quoted '/'; a bare / is the regional date separator and nests\n"
        "                 only where that is / (en_US, and C or POSIX, taken as en_US)\n"
        "  --date KIND    the time of a date split: the file's created, modified\n"
        "                 (default) or accessed time, or taken: the capture time in a\n"
        "                 picture's or film's own metadata, else its Takeout data,\n"
        "                 else a date in its name, else its modified time\n"
        "  --mode MODE    copy (default) or move\n"
        "  --keep-together\n"
        "                 keep a shot's files together (a raw file, its JPEG, a Live\n"
        "                 Photo's film, their sidecars such as .xmp, .aae, .thm): by size\n"
        "                 a shot weighs as one item, by amount it counts as its files and\n"
        "                 goes whole to the next folder where this one has no room, by\n"
        "                 date it goes by its picture's date; --date taken always does\n"
        "  --dry-run      print every placement as SOURCE -> TARGET, touch nothing;\n"
        "                 stop where the real run would; end with a line of the files,\n"
        "                 bytes and folders, and the destination's free space (by\n"
        "                 taken, and a line of how many files took each source)\n"
        "  -0, --null     with --dry-run: print each placement as SOURCE, a NUL byte,\n"
        "                 TARGET and a NUL byte, for xargs -0 and the like (the summary\n"
        "                 goes to stderr)\n"
        "  --quiet        no progress line\n"
        "  --no-journal   keep no journal of the run; it cannot be undone\n"
        "\n"
        "Every real split records its placements in a journal in\n"
        "$XDG_STATE_HOME/plarion/runs (else ~/.local/state/plarion/runs); the last 50\n"
        "runs are kept.\n"
        "\n"
        "  undo           undo the last run, or RUN as history names it: moved files go\n"
        "                 back, the run's copies and the folders it made are removed;\n"
        "                 a file changed since, or one standing at a name a file\n"
        "                 would go back to, is kept and reported\n"
        "  undo --dry-run print what undo would do, touch nothing\n"
        "  history        list the recorded runs, newest first\n"
        "\n"
        "The plan gives the names' exact bytes when it goes to a file or a pipe; on a\n"
        "terminal, control characters and bytes that are not UTF-8 are shown as \\xHH.\n"
        "\n"
        "A copy, or a move to another file system, does not start when its files do not\n"
        "fit in the destination's free space.\n"
        "\n"
        "Exit status: 0 done, 1 the split stopped on an error (or, in a dry run, the files\n"
        "would not fit), or the undo kept or could not undo something, 2 usage error.\n");
}

namespace {

// The options of every command, as the parser has read them.
struct Parsed {
    QCommandLineParser parser;
    const QCommandLineOption help{QStringList{QStringLiteral("help"), QStringLiteral("h")}};
    const QCommandLineOption version{QStringLiteral("version")};
    const QCommandLineOption by{QStringLiteral("by"), {}, QStringLiteral("type")};
    const QCommandLineOption limit{QStringLiteral("limit"), {}, QStringLiteral("n")};
    const QCommandLineOption format{QStringLiteral("format"), {}, QStringLiteral("fmt")};
    const QCommandLineOption date{QStringLiteral("date"), {}, QStringLiteral("kind")};
    const QCommandLineOption mode{QStringLiteral("mode"), {}, QStringLiteral("mode")};
    const QCommandLineOption dryRun{QStringLiteral("dry-run")};
    const QCommandLineOption quiet{QStringLiteral("quiet")};
    const QCommandLineOption null{QStringList{QStringLiteral("0"), QStringLiteral("null")}};
    const QCommandLineOption noJournal{QStringLiteral("no-journal")};
    const QCommandLineOption keepTogether{QStringLiteral("keep-together")};
    QStringList positional;

    explicit Parsed(const QStringList& arguments)
    {
        // A single-dash word such as -dry-run is read as --dry-run rather than as a cluster of
        // letters; -h and -0 still match because "h" and "0" are registered names.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({help, version, by, limit, format, date, mode, dryRun, quiet, null,
                           noJournal, keepTogether});
        // parse() does not act on --help or --version itself; its failures come back as text and
        // become a UsageError.
        if (!parser.parse(arguments))
            throw UsageError{parser.errorText()};
        // The positional list starts with the command word, so split needs 3 entries, undo 1 or 2,
        // and history exactly 1.
        positional = parser.positionalArguments();
    }

    // Refuses the options that only split takes.
    void CheckNoSplitOptions() const
    {
        // --dry-run is absent because undo takes it too; names().last() reports -0 as --null.
        for (const QCommandLineOption* o :
             {&by, &limit, &format, &date, &mode, &quiet, &null, &noJournal, &keepTogether}) {
            if (parser.isSet(*o))
                throw UsageError{QStringLiteral("--%1 belongs to split").arg(o->names().last())};
        }
    }
};

// The value the table names by `word`; a usage error that starts with `what` for any other.
template <typename T>
T Named(const std::optional<T>& value, const char* what, const QString& word)
{
    // An empty optional means the word was not found, e.g. "Unknown split type 'week'".
    if (!value)
        throw UsageError{QStringLiteral("Unknown %1 '%2'").arg(QLatin1String(what), word)};
    return *value;
}

CliOptions ParseHistory(const Parsed& p)
{
    p.CheckNoSplitOptions();
    // --dry-run passes CheckNoSplitOptions, because undo takes it, so history refuses it here.
    if (p.positional.size() != 1 || p.parser.isSet(p.dryRun))
        throw UsageError{QStringLiteral("history takes no arguments")};
    CliOptions options;
    options.action = CliOptions::Action::History;
    return options;
}

CliOptions ParseUndo(const Parsed& p)
{
    p.CheckNoSplitOptions();
    if (p.positional.size() > 2)
        throw UsageError{QStringLiteral("undo takes at most one run")};
    CliOptions options;
    options.action = CliOptions::Action::Undo;
    options.undoDryRun = p.parser.isSet(p.dryRun);
    // With no RUN, undoRun stays empty, which stands for the last run.
    if (p.positional.size() == 2)
        options.undoRun = ArgumentBytes(p.positional[1]);
    return options;
}

CliOptions ParseSplit(const Parsed& p)
{
    const QCommandLineParser& parser = p.parser;
    if (p.positional.size() != 3)
        throw UsageError{QStringLiteral("Expected SOURCE and DEST after split")};
    CliOptions options;
    SplitRequest& request = options.split;
    // positional[0] is the word "split"; SOURCE and DEST keep the exact bytes given.
    request.source = ArgumentBytes(p.positional[1]);
    request.destination = ArgumentBytes(p.positional[2]);

    // An option given twice is a mistake worth telling, not a silent "last one wins".
    for (const QCommandLineOption* o : {&p.by, &p.limit, &p.format, &p.date, &p.mode}) {
        // values() lists every occurrence, so "--by size --by date" counts 2. Flags such as
        // --quiet are not checked and may repeat.
        if (parser.values(*o).size() > 1)
            throw UsageError{QStringLiteral("--%1 given more than once").arg(o->names().first())};
    }

    const QString byValue = parser.value(p.by);
    // An unset --by and an explicit empty one both end here.
    if (byValue.isEmpty())
        throw UsageError{QStringLiteral("Missing --by %1").arg(SplitTypeWords())};
    request.type = Named(SplitTypeNamed(byValue.toUtf8()), "split type", byValue);

    if (parser.isSet(p.limit)) {
        try {
            request.limit = ParseLimit(parser.value(p.limit));
        } catch (const Error& e) {
            // Rethrown as a UsageError so that a bad --limit exits as a usage error.
            throw UsageError{e.text()};
        }
    } else {
        request.limit = DefaultLimit(request.type);
    }
    if (parser.isSet(p.format))
        request.dateFormat = parser.value(p.format);
    if (parser.isSet(p.date)) {
        const QString kind = parser.value(p.date);
        request.dateKind = Named(DateKindNamed(kind.toUtf8()), "date kind", kind);
    }
    if (parser.isSet(p.mode)) {
        const QString mode = parser.value(p.mode);
        request.mode = Named(PlacementModeNamed(mode.toUtf8()), "mode", mode);
    }

    // These checks come after every value is read, so an unknown --date word is reported before
    // this mismatch.
    if (request.type != SplitType::ByDate && (parser.isSet(p.format) || parser.isSet(p.date)))
        throw UsageError{QStringLiteral("--format and --date belong to --by date")};
    if (!TakesLimit(request.type) && parser.isSet(p.limit))
        throw UsageError{QStringLiteral("--limit does not apply to --by %1")
                             .arg(QLatin1String(WordOf(request.type)))};

    request.dryRun = parser.isSet(p.dryRun);
    request.keepTogether = parser.isSet(p.keepTogether);
    options.quiet = parser.isSet(p.quiet);
    options.nullSeparated = parser.isSet(p.null);
    options.journal = !parser.isSet(p.noJournal);
    // -0 changes only how the dry run's plan is printed, so it is refused without --dry-run.
    if (options.nullSeparated && !request.dryRun)
        throw UsageError{QStringLiteral("-0 and --null belong to --dry-run")};
    return options;
}

}  // namespace

// --help wins over --version and over any command, but only after parsing succeeds, so an unknown
// option fails even next to --help.
CliOptions ParseCommandLine(const QStringList& arguments)
{
    const Parsed parsed(arguments);
    CliOptions options;
    if (parsed.parser.isSet(parsed.help)) {
        options.action = CliOptions::Action::Help;
        return options;
    }
    if (parsed.parser.isSet(parsed.version)) {
        options.action = CliOptions::Action::Version;
        return options;
    }
    // With no positional word the command is empty and falls through to the missing-command error.
    const QString command = parsed.positional.isEmpty() ? QString() : parsed.positional.first();
    if (command == u"split")
        return ParseSplit(parsed);
    if (command == u"undo")
        return ParseUndo(parsed);
    if (command == u"history")
        return ParseHistory(parsed);
    throw UsageError{QStringLiteral("Missing command: split, undo or history")};
}
