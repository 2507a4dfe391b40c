#pragma once

// Where the program's own files lie: beside the executable, as in a build folder or a portable
// copy, or where an install puts them, relative to the executable's folder: its data (the
// Languages folder, license.txt) in ../share/plarion/, its modules in ../lib/.../plarion/.

#include <QString>

// The path of `name` among the data of the executable in `executableFolder` (ending in "/"):
// beside the executable when it is there, else in the installed data folder when it is there,
// else beside the executable.
QString ProgramDataPath(const QString& executableFolder, const QString& name);
