#include "Platform/MountTable.h"

#include <QFile>
#include <QList>

#include <sys/sysmacros.h>

#include <string_view>

namespace {

// Kernel and desktop file systems that hold nothing a user keeps: their "files" are views of
// the system (and reading some of them blocks or changes state), or points that mount
// something else when entered.
constexpr std::string_view kPseudoTypes[] = {
    "proc",        "sysfs",    "devtmpfs",        "devpts",      "cgroup",
    "cgroup2",     "tracefs",  "debugfs",         "securityfs",  "pstore",
    "bpf",         "configfs", "fusectl",         "mqueue",      "hugetlbfs",
    "binfmt_misc", "autofs",   "rpc_pipefs",      "nsfs",        "efivarfs",
    "selinuxfs",   "nfsd",     "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs",
    "fuse.doc",
};

} // namespace

MountTable::MountTable() {
    read();
}

bool MountTable::isPseudoType(const QByteArray& type) {
    const std::string_view name(type.constData(), std::size_t(type.size()));
    for (std::string_view pseudo : kPseudoTypes) {
        if (name == pseudo)
            return true;
    }
    return false;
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
    // Lines look like "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw":
    // the device is the third field, the type the first after the lone "-".
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_types.clear();
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 7)
            continue;
        const QList<QByteArray> numbers = fields[2].split(':');
        if (numbers.size() != 2)
            continue;
        bool majorOk = false;
        bool minorOk = false;
        const unsigned major = numbers[0].toUInt(&majorOk);
        const unsigned minor = numbers[1].toUInt(&minorOk);
        if (!majorOk || !minorOk)
            continue;
        qsizetype dash = 6;
        while (dash < fields.size() && fields[dash] != "-")
            ++dash;
        if (dash + 1 >= fields.size())
            continue;
        m_types.emplace(makedev(major, minor), fields[dash + 1]);
    }
}
