#include "core/error.h"

QString ExceptionText(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const Error*>(&e))
        return error->text();
    return QString::fromUtf8(e.what());
}

QString WithFullStop(const QString& text)
{
    if (!text.isEmpty() && text.back().unicode() > u'.')
        return text + u'.';
    return text;
}
