#pragma once

// The command line of plarion-cli.

#include "split/engine.h"

#include <QString>
#include <QStringList>

struct CliOptions {
    enum class Action { Split, Help, Version } action = Action::Split;
    SplitType by = SplitType::BySize;
    QString limitText;  // as given, or the split type's default
    SplitSettings settings;
    bool quiet = false;
    QString source;
    QString destination;
};

// A command line that cannot be understood; the text says why.
struct UsageError {
    QString text;
};

// Throws UsageError.
CliOptions ParseCommandLine(const QStringList& arguments);

// The limit field's number forms, plus the units KB, MB, GB and TB (powers of 1024). Throws Error
// ("'<text>' is not a valid integer value") for anything else, an overflow included.
qint64 ParseLimit(const QString& text);

QString UsageText();
