#pragma once

// The error record of the update check: what went wrong in its run, shown nowhere. Each noted
// message also goes to the logging category "plarion.online" (info level, off unless switched on,
// e.g. QT_LOGGING_RULES="plarion.online.info=true"). Written by the check's worker only.

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(OnlineLog)

// Notes `message` unless it is blank once trimmed: sets the flag and appends the message,
// untrimmed, after two carriage returns.
void AddCheckError(const QString& message);
void ClearCheckErrors();

// Set when a message was noted since the record was last cleared.
bool CheckErrorFlag();
// The noted messages in order, joined by two carriage returns.
const QString& CheckErrorText();
