#pragma once

#include <QFile>
#include <QString>

// Makes a program at `path` that writes the path it was started by into "started" beside itself.
// False when it cannot be made.
inline bool MakeRecorder(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/sh\nprintf '%s' \"$0\" > \"${0%/*}/started\"\n");
    file.close();
    return file.setPermissions(file.permissions() | QFile::ExeOwner);
}
