#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The user's folder for roaming application data (the XDG config home here), without a trailing
// separator; empty when the system cannot give one.
QString RoamingAppDataFolder();

// The user's home folder: $HOME when it is an absolute path, else the one the user database
// gives; bytes, without a trailing separator ("/" stays). Empty when there is none.
QByteArray HomeFolder();

// The user's folder for state that outlives a run (records of past runs): $XDG_STATE_HOME when it
// is an absolute path, else ~/.local/state; bytes, as the system names it. Empty when there is no
// home folder.
QByteArray StateHomeFolder();

}  // namespace platform
