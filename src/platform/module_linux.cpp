#include "platform/module.h"

#include "core/error.h"

#include <dlfcn.h>

namespace platform {

void* ModuleSymbol(const QByteArray& path, const char* symbol)
{
    const auto failure = [&path] {
        const char* reason = dlerror();
        return Error(QStringLiteral("The program's module \"%1\" cannot be loaded: %2")
                         .arg(QString::fromLocal8Bit(path),
                              QString::fromLocal8Bit(reason ? reason : "unknown reason")));
    };
    // Bound at once, so that a module that does not fit fails here and not in the middle of a
    // run; kept to itself, so that its libraries' symbols never stand in for the program's.
    void* module = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        throw failure();
    void* address = dlsym(module, symbol);
    if (address == nullptr)
        throw failure();
    return address;
}

}  // namespace platform
