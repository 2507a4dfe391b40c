#pragma once

// Where the program's own data (the Languages folder, license.txt) lies: beside the executable, as
// in a build folder or a portable copy, or where an install puts it, ../share/plarion/ relative to
// the executable's folder.

#include <QString>

// The path of `name` among the data of the executable in `executableFolder` (ending in "/"):
// beside the executable when it is there, else in the installed data folder when it is there,
// else beside the executable.
QString ProgramDataPath(const QString& executableFolder, const QString& name);
