#pragma once

// Helpers shared by the split's tests.

#include "core/error.h"
#include "core/text.h"
#include "split/splitrequest.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The text of the Error that `run` throws, followed by " @ " and the path it names, if any; empty
// when it throws nothing.
inline QString ErrorAndPathOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const Error& e) {
        return e.path().isEmpty() ? e.text()
                                  : e.text() + QStringLiteral(" @ ") + ShownPath(e.path());
    }
    return {};
}

// A split of `type` from `source` to `destination` by `limit`; the rest as `options` has it.
inline SplitRequest RequestOf(SplitType type, const QByteArray& source,
                              const QByteArray& destination, qint64 limit,
                              SplitRequest options = {})
{
    options.type = type;
    options.source = source;
    options.destination = destination;
    options.limit = limit;
    return options;
}
