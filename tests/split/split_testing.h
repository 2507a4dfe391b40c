#pragma once

// Helpers shared by the split's tests.

#include "core/error.h"
#include "core/text.h"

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
