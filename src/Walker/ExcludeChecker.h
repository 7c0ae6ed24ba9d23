#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class FileSystemItem;

// Says whether a scanned item falls under the user's skip lists (excluded folders, files
// and extensions) and carries the switch for scanning hidden folders. It is a snapshot of
// the settings taken when it is made: later changes of the settings reach the next
// checker, never a running scan. Immutable after construction, so any number of threads
// may ask it at once without a lock.
//
// Paths are compared as raw bytes: the settings' paths are encoded with the file-name
// encoding and compared, case-sensitively, with the item's path bytes.
//
// The entry "/run" stands for the system's runtime state, which is all of /run but the
// places where the desktop mounts the user's disks: udisks' removable disks under
// /run/media and GVFS's phones, cameras and network shares under /run/user/<uid>/gvfs. Those
// are compared like any folder, whatever else lies in /run; an entry naming one of them, or
// a place inside one, still excludes it.
class ExcludeChecker final {
public:
    // Why an item is excluded.
    enum class Exclusion {
        None,
        Path,      // its path is listed, or lies under a listed folder
        Extension, // its name's extension is listed
    };

    // A snapshot of the settings store (scanInHiddenFolders, excludeExtensions,
    // excludeFiles, excludeFolders).
    ExcludeChecker();
    // A snapshot of the given lists, read by the same rules.
    ExcludeChecker(bool scanInHiddenFolders, const QStringList& excludeExtensions,
                   const QStringList& excludeFiles, const QStringList& excludeFolders);

    bool isScanInHiddenFolders() const { return m_bScanInHiddenFolders; }

    // True when the item (file or folder) is to be skipped; a null item is. An item
    // excluded by its path is also marked checked (setIsCheckedForDuplicates(true)); one
    // excluded only by its extension is not.
    bool isFileItemExcluded(FileSystemItem* item) const;

    // The rule behind isFileItemExcluded for a path and the item's own name (for a root,
    // the whole start path): a listed path, then a listed folder prefix, then the name's
    // extension, lower-cased.
    Exclusion exclusionForPath(QByteArrayView path, QByteArrayView name) const;

    // Whether a path rule can exclude anything directly inside the folder whose path, ending
    // in "/", is `folderPath`: a listed path below it, or a listed folder holding it. When
    // not, exclusionForPath() of each child is exclusionForName() of its name alone, and the
    // children's paths need not be made.
    bool hasPathRulesInside(QByteArrayView folderPath) const;
    // The extension rule alone: Extension or None.
    Exclusion exclusionForName(QByteArrayView name) const;

    // Whether the folder whose path, ending in "/", is `folderPath` holds, below it, a place
    // the entry "/run" leaves to be compared (a folder of the runtime state that leads to the
    // desktop's mounts of the user's disks). Such a folder is excluded itself, but a walk
    // passes through it to those places.
    bool holdsPlacesNotExcluded(QByteArrayView folderPath) const;
    // Whether `path` is, or lies inside, a place where the desktop mounts the user's disks
    // (/run/media, /run/user/<uid>/gvfs).
    static bool isDesktopMountPlace(QByteArrayView path);

private:
    bool m_bScanInHiddenFolders = false;
    // Lower-case extensions without their first character.
    QSet<QString> m_arrExcludeExtensions;
    // Those of them that are ASCII, as bytes.
    QSet<QByteArray> m_arrExcludeAsciiExtensions;
    // Excluded folders, each ending in "/", in list order.
    std::vector<QByteArray> m_arrExcludeFolders;
    // Excluded file paths and excluded folder paths as listed, plus each listed folder
    // without its trailing "/".
    QSet<QByteArray> m_arrExcludeFiles;
    // Whether "/run" is listed, so the desktop's mounts below it are left to be compared.
    bool m_bRunIsRuntimeState = false;
};
