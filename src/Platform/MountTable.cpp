/*
 * Maps each device to the file-system type of its mounts, read from the mountinfo table when
 * built; a lookup that misses reads the table again, at most once per table, under the mutex.
 */
#include "Platform/MountTable.h"

#include "Platform/MountInfo.h"

#include <string_view>
#include <vector>

MountTable::MountTable() {
    read();
}

bool MountTable::isPseudoType(const QByteArray& type) {
    return MountInfo::isPseudoType(std::string_view(type.constData(), std::size_t(type.size())));
}

QByteArray MountTable::typeOfDevice(dev_t device) {
    std::lock_guard lock(m_mutex);
    auto found = m_types.find(device);
    if (found == m_types.end() && !m_reread) {
        m_reread = true;
        read();
        found = m_types.find(device);
    }
    return found == m_types.end() ? QByteArray() : found->second;
}

void MountTable::read() {
    std::vector<MountInfoEntry> entries;
    if (MountInfo::read(&entries) != 0)
        return;
    // Cleared only after a successful read, so a failed reread keeps the old map; emplace keeps
    // the first type listed for a device.
    m_types.clear();
    for (const MountInfoEntry& entry : entries)
        m_types.emplace(entry.device, QByteArray::fromStdString(entry.type));
}
