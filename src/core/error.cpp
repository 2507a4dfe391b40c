/*
 * Turns messages and exceptions into the text shown to the user: it adds a full stop where needed
 * and picks the text for a given exception.
 */
#include "core/error.h"

#include <new>

QString WithFullStop(const QString& text)
{
    // The test is by code, so ')' and '"' lie below '.' and get no stop either.
    if (!text.isEmpty() && text.back().unicode() > u'.')
        return text + u'.';
    return text;
}

QString ExceptionText(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const Error*>(&e))
        return error->text();
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr)
        return QStringLiteral("Out of memory");
    return QString::fromUtf8(e.what());
}
