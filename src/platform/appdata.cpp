/*
 * Finds the user's config, home and state folders from the environment, with the user database as
 * fallback for home.
 */
#include "platform/appdata.h"

#include <QStandardPaths>

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace platform {

QString RoamingAppDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QByteArray HomeFolder()
{
    QByteArray home = qgetenv("HOME");
    // An unset or relative HOME falls back to the passwd entry.
    if (!home.startsWith('/')) {
        const struct passwd* user = getpwuid(getuid());
        home = user != nullptr && user->pw_dir != nullptr ? QByteArray(user->pw_dir) : QByteArray();
    }
    if (!home.startsWith('/'))
        return {};
    // "/home/u//" becomes "/home/u", while a bare "/" is kept.
    while (home.size() > 1 && home.endsWith('/'))
        home.chop(1);
    return home;
}

QByteArray StateHomeFolder()
{
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    if (state.startsWith('/'))
        return state;
    const QByteArray home = HomeFolder();
    if (home.isEmpty())
        return {};
    // A home of "/" gives "/.local/state", not "//.local/state".
    return (home == "/" ? QByteArray() : home) + "/.local/state";
}

}  // namespace platform
