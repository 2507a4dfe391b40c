#pragma once

// What plarion-cli shows of recorded runs: the history table and the steps of an undo.

#include "history/runstore.h"
#include "history/undo.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The history as a table, newest run first; paths as TerminalText shows them.
QString HistoryTable(const std::vector<HistoryEntry>& runs);

// One step of an undo as a line: "move back TARGET -> SOURCE", "delete copy TARGET",
// "remove folder FOLDER", "keep TARGET: REASON".
QString StepLine(const UndoStep& step);
