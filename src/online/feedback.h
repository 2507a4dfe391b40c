#pragma once

// The feedback post: the address check, the request, and its delivery to the maker's server.

#include <QString>
#include <QStringList>

// True when the whole of `address` matches the e-mail pattern: letters, digits and "_.+-", "@",
// letters, digits and "-", a dot, then letters, digits, "-" and dots ending in a letter or digit.
// Only ASCII letters count.
bool IsValidEmail(const QString& address);

// The request's field lines in order: cmd, appname, version, feedback, and email unless `email`
// is empty.
QStringList FeedbackLines(const QString& feedback, const QString& email);

// True when the server's answer, trimmed, reads exactly "OK".
bool IsFeedbackReceived(const QString& body);

// Posts `lines` to "/php/feedback.php" on `host` over HTTPS only, waiting `timeoutMs` to connect
// and again for the answer. True when the answer says the feedback was received. Never throws;
// blocks its caller.
bool PostFeedback(const QStringList& lines, const QString& host, int timeoutMs);
