#pragma once

// Keeps the update check of the main windows made in a window test away from the network and from
// the user's own settings: the server is a loopback port that refuses connections, the settings
// live under `configFolder`.

#include "online/webhost.h"
#include "testserver.h"

#include <QFile>
#include <QString>

inline void KeepUpdateCheckLocal(const QString& configFolder)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configFolder));
    SetServerHostForTesting(QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort()));
}
