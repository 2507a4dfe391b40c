#pragma once

// The command line of plarion-cli.

#include "split/splitrequest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct CliOptions {
    enum class Action { Split, Undo, History, Help, Version } action = Action::Split;
    // split: what to run, the paths exactly the bytes given; the limit as given, or the split
    // type's default.
    SplitRequest split;
    bool quiet = false;
    // The dry run's plan as SOURCE NUL TARGET NUL, for scripts (names may hold line breaks).
    bool nullSeparated = false;
    // A real split keeps a journal of its placements, for undo, unless told not to.
    bool journal = true;
    bool undoDryRun = false;  // undo: only tell what would be done
    QByteArray undoRun;       // undo: the run's id; empty for the last run
};

// A command line that cannot be understood; the text says why.
struct UsageError {
    QString text;
};

// The program's arguments as text that keeps every byte: valid UTF-8 is decoded, and each other
// byte becomes the lone surrogate U+DC80 to U+DCFF, which no decoded text holds.
QStringList ArgumentsFrom(int argc, char** argv);
// The bytes of an argument made by ArgumentsFrom.
QByteArray ArgumentBytes(const QString& argument);

// Throws UsageError, a bad --limit included.
CliOptions ParseCommandLine(const QStringList& arguments);

// The limit field's number forms, plus the units KB, MB, GB and TB (powers of 1024). Throws Error
// ("'<text>' is not a valid integer value") for anything else, an overflow included.
qint64 ParseLimit(const QString& text);

QString UsageText();
