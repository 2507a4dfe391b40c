#include "online/checkerrors.h"

#include "core/text.h"

Q_LOGGING_CATEGORY(OnlineLog, "plarion.online", QtWarningMsg)

namespace {

bool Flag = false;
QString Text;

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
