#include "platform/appdata.h"

#include <QStandardPaths>

namespace platform {

QString RoamingAppDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

}  // namespace platform
