#pragma once

// The program's own modules, loaded only where a feature needs them: a library linked into the
// programs costs every start, whether the feature is used or not.

#include <QByteArray>

namespace platform {

// The address of `symbol` in the module at `path` (absolute), which is loaded at the first call
// and stays loaded. Throws Error with the loader's reason when it cannot be loaded or lacks the
// symbol.
void* ModuleSymbol(const QByteArray& path, const char* symbol);

}  // namespace platform
