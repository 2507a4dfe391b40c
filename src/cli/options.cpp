#include "cli/options.h"

#include "core/error.h"
#include "core/numbers.h"

#include <QCommandLineParser>

#include <limits>

namespace {

constexpr struct {
    char16_t letter;
    int shift;
} kUnits[] = {{u'K', 10}, {u'M', 20}, {u'G', 30}, {u'T', 40}};

}  // namespace

qint64 ParseLimit(const QString& text)
{
    // None of K, M, G and T is a hexadecimal digit, so a unit never eats part of a number.
    if (text.size() > 2 && text.back().toUpper() == u'B') {
        const QChar unit = text[text.size() - 2].toUpper();
        for (const auto& u : kUnits) {
            if (unit != u.letter)
                continue;
            const qint64 bound = std::numeric_limits<qint64>::max() >> u.shift;
            try {
                const qint64 number = StrToInt64(text.left(text.size() - 2));
                if (number >= -bound && number <= bound)
                    return number * (qint64(1) << u.shift);
            } catch (const Error&) {
            }
            throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }
    return StrToInt64(text);
}

QString UsageText()
{
    return QStringLiteral(
        "Usage: plarion-cli split --by size|amount|date [--limit N] [--format FMT]\n"
        "                         [--date created|modified|accessed] [--mode copy|move]\n"
        "                         [--dry-run] [--quiet] SOURCE DEST\n"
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
        "  --format FMT   date folder name format; \\ or / nest folders (yyyy\\mm)\n"
        "  --date KIND    the file time of a date split: created, modified (default)\n"
        "                 or accessed\n"
        "  --mode MODE    copy (default) or move\n"
        "  --dry-run      print every placement as SOURCE -> TARGET, touch nothing\n"
        "  --quiet        no progress line\n"
        "\n"
        "Exit status: 0 done, 1 the split stopped on an error, 2 usage error.\n");
}

CliOptions ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption by(QStringLiteral("by"), {}, QStringLiteral("type"));
    const QCommandLineOption limit(QStringLiteral("limit"), {}, QStringLiteral("n"));
    const QCommandLineOption format(QStringLiteral("format"), {}, QStringLiteral("fmt"));
    const QCommandLineOption date(QStringLiteral("date"), {}, QStringLiteral("kind"));
    const QCommandLineOption mode(QStringLiteral("mode"), {}, QStringLiteral("mode"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"));
    const QCommandLineOption quiet(QStringLiteral("quiet"));
    parser.addOptions({help, version, by, limit, format, date, mode, dryRun, quiet});
    if (!parser.parse(arguments))
        throw UsageError{parser.errorText()};

    CliOptions options;
    if (parser.isSet(help)) {
        options.action = CliOptions::Action::Help;
        return options;
    }
    if (parser.isSet(version)) {
        options.action = CliOptions::Action::Version;
        return options;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty() || positional.first() != u"split")
        throw UsageError{QStringLiteral("Missing command: split")};
    if (positional.size() != 3)
        throw UsageError{QStringLiteral("Expected SOURCE and DEST after split")};
    options.source = positional[1];
    options.destination = positional[2];

    // An option given twice is a mistake worth telling, not a silent "last one wins".
    for (const QCommandLineOption* o : {&by, &limit, &format, &date, &mode}) {
        if (parser.values(*o).size() > 1)
            throw UsageError{QStringLiteral("--%1 given more than once").arg(o->names().first())};
    }

    const QString byValue = parser.value(by);
    if (byValue == u"size")
        options.by = SplitType::BySize;
    else if (byValue == u"amount")
        options.by = SplitType::ByAmount;
    else if (byValue == u"date")
        options.by = SplitType::ByDate;
    else if (byValue.isEmpty())
        throw UsageError{QStringLiteral("Missing --by size|amount|date")};
    else
        throw UsageError{QStringLiteral("Unknown split type '%1'").arg(byValue)};

    if (parser.isSet(limit))
        options.limitText = parser.value(limit);
    else if (options.by != SplitType::ByDate)
        options.limitText =
            options.by == SplitType::BySize ? QStringLiteral("1073741824") : QStringLiteral("100");
    if (parser.isSet(format))
        options.settings.DateFolderFormat = parser.value(format);

    const QString dateValue = parser.isSet(date) ? parser.value(date) : QStringLiteral("modified");
    if (dateValue == u"created")
        options.settings.dateKind = DateKind::Created;
    else if (dateValue == u"modified")
        options.settings.dateKind = DateKind::Modified;
    else if (dateValue == u"accessed")
        options.settings.dateKind = DateKind::Accessed;
    else
        throw UsageError{QStringLiteral("Unknown date kind '%1'").arg(dateValue)};

    const QString modeValue = parser.isSet(mode) ? parser.value(mode) : QStringLiteral("copy");
    if (modeValue == u"copy")
        options.settings.SplitMode = PlacementMode::Copy;
    else if (modeValue == u"move")
        options.settings.SplitMode = PlacementMode::Move;
    else
        throw UsageError{QStringLiteral("Unknown mode '%1'").arg(modeValue)};

    if (options.by != SplitType::ByDate && (parser.isSet(format) || parser.isSet(date)))
        throw UsageError{QStringLiteral("--format and --date belong to --by date")};
    if (options.by == SplitType::ByDate && parser.isSet(limit))
        throw UsageError{QStringLiteral("--limit does not apply to --by date")};

    options.settings.dryRun = parser.isSet(dryRun);
    options.quiet = parser.isSet(quiet);
    return options;
}
