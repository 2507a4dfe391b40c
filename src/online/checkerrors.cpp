#include "online/checkerrors.h"

#include "core/text.h"

// The category and the record are made once and never destroyed: the update check's worker may
// use them after main has returned.
const QLoggingCategory& OnlineLog()
{
    static const auto* const category = new QLoggingCategory("plarion.online", QtWarningMsg);
    return *category;
}

namespace {

bool& Flag = *new bool(false);
QString& Text = *new QString();

}  // namespace

void AddCheckError(const QString& message)
{
    if (Trimmed(message).isEmpty())
        return;
    Flag = true;
    Text = Text.isEmpty() ? message : Text + QStringLiteral("\r\r") + message;
    qCInfo(OnlineLog, "Update check: %s", qUtf8Printable(QString(message).replace(u'\r', u' ')));
}

void ClearCheckErrors()
{
    Flag = false;
    Text.clear();
}

bool CheckErrorFlag()
{
    return Flag;
}

const QString& CheckErrorText()
{
    return Text;
}
