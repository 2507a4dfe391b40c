#pragma once

// What only the tests ask of the safe copy and move (safecopy_linux.cpp): the ways that this
// machine's file systems would never take, and the points at which a test may change the source.

#include "platform/copypublish_linux.h"
#include "platform/copytransfer_linux.h"
#include "platform/files.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace platform::detail {

struct CopyOptions;

// The ways a copy takes; Auto picks the best this machine's file systems allow.
struct ForcedWays {
    Publish publish = Publish::Auto;
    Transfer transfer = Transfer::Auto;
};

// CopyNoReplace taking the ways `ways`.
qint64 CopyNoReplace(const char* source, QByteArray& target, const CopyOptions& options,
                     ForcedWays ways);

enum class MoveWay {
    Auto,         // renameat2(RENAME_NOREPLACE); LinkUnlink on EINVAL; CrossDevice on EXDEV
    LinkUnlink,   // link() + unlink(), as where the file system refuses RENAME_NOREPLACE
    CrossDevice,  // as after EXDEV: durable safe copy (a link recreated), then unlink the source
};

// Moves as MoveFileNoReplace does, the way `way`; returns what the target's file system refused
// to keep.
QString MoveNoReplace(const char* source, QByteArray& target, MoveWay way,
                      const CopyProgress& progress = {}, const PublishListener& publishing = {},
                      LinkedCopies* linked = nullptr);

// The points of a copy at which a test may change the source, to show that the change is caught:
// the data is copied (and durable, for a move) but not yet published; and, for a move that is no
// plain rename, the copy (or second name) is published but the source not yet deleted.
enum class CopyStage { DataCopied, Published };
// Called at each of those points while set; never set outside the tests.
extern std::function<void(CopyStage)> copyStageHook;

}  // namespace platform::detail
