#pragma once

// What a safe copy keeps of its source besides the bytes (copymetadata_linux.cpp).

#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace platform::detail {

// Gives the open `copy` what is kept of the open `source` (looked at as `st` when it was opened)
// besides its bytes: the permission bits and the modification time; with `keepOwner` the owner
// where permitted (with the set-user-ID, set-group-ID and sticky bits where that worked); with
// `keepAccessTime` the access time (else now); where `attributesNotKept` is given, the extended
// attributes, each one the copy's file system refuses added there as "NAME (REASON)".
void KeepSourceAttributes(int source, int copy, const struct stat& st, bool keepOwner,
                          bool keepAccessTime, QStringList* attributesNotKept);

// Gives the link `copy` what is kept of the link `source` (looked at as `st`): its owner where
// permitted, its extended attributes (those refused are added to `notKept`) and its times, all
// as far as the system allows.
void KeepLinkAttributes(const char* source, const char* copy, const struct stat& st,
                        QStringList& notKept);

// What a move's target refused to keep, as a sentence; empty where it kept everything.
QString NotKeptText(const QStringList& notKept);

}  // namespace platform::detail
