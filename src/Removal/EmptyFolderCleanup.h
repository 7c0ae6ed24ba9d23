#pragma once

#include "Platform/FileManager.h"
#include "Removal/ScannedCopy.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <memory>

// The disk work of the remover's empty-folder pass: whether a folder left by a run holds
// nothing but the names the scan never takes (".DS_Store", "Thumbs.db", ".localized"), and
// its removal with those. Any thread; nothing here follows a symbolic link.
namespace EmptyFolderCleanup {

// True when the folder at `path` (a real folder, not reached through a link) can be listed
// and holds only those names (none at all qualifies); `leftovers` then gets them.
bool isEmptyFolderCanHaveFiles(const FileManager& fileManager, const QByteArray& path,
                               QList<QByteArray>* leftovers);

// Removes the leftovers one by one and the folder with rmdir, so whatever appeared in the
// folder since it was listed stays, and so does the folder. False with `error` on a failure;
// `asListed` then gets the folder's identity as the attempt left it, for the privileged
// tool (which takes nothing changed in it later), or nothing when it could not be read.
// `stop`, once set (by another thread), is looked at right before each unlink and the rmdir:
// nothing more is removed (ECANCELED, and no identity for the tool).
bool deleteEmptyFolder(const QByteArray& path, const QList<QByteArray>& leftovers, FileError* error,
                       std::shared_ptr<const ScannedCopy>* asListed,
                       const std::atomic<bool>* stop = nullptr);

} // namespace EmptyFolderCleanup
