#pragma once

// How the bytes of a safe copy get from the source to the copy (copytransfer_linux.cpp).

#include "platform/files.h"

#include <QByteArray>
#include <QtGlobal>

#include <sys/stat.h>

namespace platform::detail {

// How the bytes get from the source to the copy.
enum class Transfer {
    Auto,       // FICLONE, then copy_file_range, then sendfile, then read/write
    SendFile,   // sendfile, then read/write
    ReadWrite,  // read/write through a reused 1 MiB buffer
};

// Copies the source's `st.st_size` bytes into the empty copy in `target`'s folder. Returns the
// number of bytes copied. `progress`, where given, hears how far the copy has come.
qint64 CopyData(int source, int copy, const struct stat& st, const QByteArray& target, Transfer how,
                const CopyProgress& progress);

}  // namespace platform::detail
