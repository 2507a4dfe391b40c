// plarion-cli: the split engine from the command line.

#include "cli/options.h"
#include "cli/progress.h"
#include "core/error.h"
#include "platform/process.h"
#include "platform/versioninfo.h"
#include "split/folderchecks.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void PrintText(std::FILE* stream, const QString& text)
{
    // Messages join their parts with carriage returns; a terminal wants line breaks.
    QString shown = text;
    shown.replace(u'\r', u'\n');
    std::fputs(shown.toUtf8().append('\n').constData(), stream);
}

void RunSplit(const CliOptions& options)
{
    const qint64 limit = options.by == SplitType::ByDate ? 0 : ParseLimit(options.limitText);
    CliObserver observer(options.settings.dryRun,
                         !options.quiet && platform::IsTerminal(fileno(stderr)));
    SplitFolder(options.by, options.source, options.destination, limit, options.settings,
                &observer);
}

QString VersionText()
{
    TEXEVersionData data;
    ReadVersionInfo(platform::ExecutablePath(), data);
    const quint32 version = GetFileVersion(platform::ExecutablePath());
    return QStringLiteral("plarion-cli %1.%2 (%3 %4)")
        .arg(version >> 16)
        .arg(version & 0xFFFF)
        .arg(data.CompanyName, data.ProductName);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    CliOptions options;
    try {
        options = ParseCommandLine(app.arguments());
    } catch (const UsageError& e) {
        PrintText(stderr, e.text);
        PrintText(stderr, QStringLiteral("Try 'plarion-cli --help'."));
        return 2;
    }
    try {
        switch (options.action) {
        case CliOptions::Action::Help:
            std::fputs(UsageText().toUtf8().constData(), stdout);
            return 0;
        case CliOptions::Action::Version:
            PrintText(stdout, VersionText());
            return 0;
        case CliOptions::Action::Split:
            if (const QString warning = SplitFolderWarning(options.source, options.destination);
                !warning.isEmpty()) {
                PrintText(stderr, warning);  // a warning, so no full stop is added
                return 1;
            }
            RunSplit(options);
            return 0;
        }
    } catch (const Error& e) {
        std::fflush(stdout);
        PrintText(stderr, WithFullStop(e.text()));
    }
    return 1;
}
