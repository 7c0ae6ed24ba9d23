#pragma once

#include <QByteArray>

#include <sys/types.h>

#include <mutex>
#include <unordered_map>

// The file-system types of the mounted devices, read from /proc/self/mountinfo, so a walk can
// tell a mounted disk (entered) from a pseudo file system (proc, sysfs, cgroup, autofs...,
// never entered) before it opens the mount point: opening an automount point would mount it.
// One table serves one walk; any thread may ask it.
class MountTable final {
public:
    MountTable();
    MountTable(const MountTable&) = delete;
    MountTable& operator=(const MountTable&) = delete;

    // The type ("ext4", "tmpfs", "proc") of the file system on `device`; empty when no mount
    // of it is known. A device not in the table makes the table read again once (a disk
    // mounted since the walk began).
    QByteArray typeOfDevice(dev_t device);

    // True for the types of pseudo file systems: kernel interfaces, automount points and
    // desktop bridges that hold no files of the user's.
    static bool isPseudoType(const QByteArray& type);

private:
    void read();

    std::mutex m_mutex;
    std::unordered_map<dev_t, QByteArray> m_types;
    bool m_reread = false;
};
