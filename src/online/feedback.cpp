#include "online/feedback.h"

#include "core/identity.h"
#include "core/text.h"
#include "online/postform.h"

#include <QRegularExpression>

bool IsValidEmail(const QString& address)
{
    const QRegularExpression pattern(
        QStringLiteral("^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$"));
    return pattern.match(address).hasMatch();
}

QStringList FeedbackLines(const QString& feedback, const QString& email)
{
    QStringList lines = {QStringLiteral("cmd=feedback"), QStringLiteral("appname=") + AppTitle(),
                         QStringLiteral("version=") + AppVersion(),
                         QStringLiteral("feedback=") + feedback};
    if (!email.isEmpty())
        lines << QStringLiteral("email=") + email;
    return lines;
}

bool IsFeedbackReceived(const QString& body)
{
    // Line breaks inside the answer are blanks and so trimmed away, or stand between two
    // non-blank lines, which is no "OK" however they are written.
    return Trimmed(body) == QStringLiteral("OK");
}

bool PostFeedback(const QStringList& lines, const QString& host, int timeoutMs)
{
    try {
        return IsFeedbackReceived(
            PostForm(QStringLiteral("https://") + host + QStringLiteral("/php/feedback.php"), lines,
                     timeoutMs));
    } catch (const std::exception&) {
        return false;  // never again in the clear: the text and the address stay private
    }
}
