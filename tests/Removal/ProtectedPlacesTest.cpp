// The privileged tool's rule of where it may remove, apart from the disk: mount tables of the
// layouts Linux systems have, and what the rule answers for items in them. The facts of an
// item are what the tool's walk would find: the mount of every folder it opens, as the
// kernel resolves a path through the table.
#include "ProtectedPlaces.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using ProtectedPlaces::Answer;
using ProtectedPlaces::ItemFacts;
using ProtectedPlaces::Layout;
using ProtectedPlaces::NamedPlaces;
using ProtectedPlaces::Place;

struct Account {
    std::string name;
    std::string home;
    bool person;
};

std::vector<std::string> componentsOf(const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t start = 1; start < path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// A system's mount table, its accounts, and the links among the names the tool looks up
// (an atomic desktop's /home -> /var/home).
class MountLayout {
public:
    MountLayout(const char* table, std::vector<Account> accounts,
                std::map<std::string, std::string> links = {})
        : m_mounts(MountInfo::parse(table)), m_accounts(std::move(accounts)),
          m_links(std::move(links)) {}

    // The person asking, for the rule on FUSE mounts.
    void setAsker(std::optional<std::uint32_t> asker) { m_asker = asker; }

    // Takes an overlay's layers for what its options name: the tool's own look at the disk
    // confirms them with the kernel (PrivilegedRemovalPlacesTest).
    Layout layout() const {
        return Layout::make(m_mounts, named(), [&](const MountInfoEntry& overlay) {
            ProtectedPlaces::StackedMount stacked;
            const auto layers = ProtectedPlaces::overlayLayersOf(overlay);
            std::vector<std::string> paths;
            if (layers) {
                paths = layers->lower;
                paths.insert(paths.end(), layers->dataOnly.begin(), layers->dataOnly.end());
                if (layers->upper)
                    paths.push_back(*layers->upper);
            }
            stacked.known = !paths.empty();
            for (const std::string& path : paths) {
                const auto place =
                    !path.empty() && path[0] == '/' ? placeOfName(path, true) : std::nullopt;
                if (place)
                    stacked.sources.push_back(*place);
                stacked.known = stacked.known && place;
            }
            return stacked;
        });
    }

    // What the tool's walk finds for a request of `path`: links are not followed there.
    ItemFacts factsOf(const std::string& path, bool isFolder) const {
        std::vector<std::string> names = componentsOf(path);
        ItemFacts facts;
        facts.name = names.back();
        names.pop_back();
        const std::vector<std::uint64_t> mounts = walk(names);
        facts.parent = ProtectedPlaces::placeOfWalk(m_mounts, mounts, names).value_or(Place{});
        facts.isFolder = isFolder;
        facts.isMountPoint = topmost(mounts.back(), path) != mounts.back();
        return facts;
    }

private:
    // The mount a walk is on at `point` when it came from `mount`: the last one stacked there.
    std::uint64_t topmost(std::uint64_t mount, const std::string& point) const {
        for (bool found = true; found;) {
            found = false;
            for (const MountInfoEntry& entry : m_mounts) {
                if (entry.parentId == mount && entry.id != mount && entry.mountPoint == point) {
                    mount = entry.id;
                    found = true;
                    break;
                }
            }
        }
        return mount;
    }
    // The mount of every folder a walk from the root to `names` opens, the root first.
    std::vector<std::uint64_t> walk(const std::vector<std::string>& names) const {
        std::uint64_t root = 0;
        for (const MountInfoEntry& entry : m_mounts) {
            if (entry.mountPoint == "/" && root == 0)
                root = topmost(entry.id, "/");
        }
        std::vector<std::uint64_t> mounts{root};
        std::string at;
        for (const std::string& name : names) {
            at += "/" + name;
            mounts.push_back(topmost(mounts.back(), at));
        }
        return mounts;
    }
    std::optional<Place> placeOfName(std::string path, bool enterLast) const {
        for (const auto& [link, target] : m_links) {
            if (path == link || path.rfind(link + "/", 0) == 0)
                path = target + path.substr(link.size());
        }
        std::vector<std::string> names = componentsOf(path);
        if (enterLast || names.empty())
            return ProtectedPlaces::placeOfWalk(m_mounts, walk(names), names);
        const std::string last = names.back();
        names.pop_back();
        const std::optional<Place> parent =
            ProtectedPlaces::placeOfWalk(m_mounts, walk(names), names);
        return parent ? std::optional<Place>(ProtectedPlaces::child(*parent, last)) : parent;
    }
    // As the tool finds them on a system.
    NamedPlaces named() const {
        NamedPlaces named;
        for (const char* path :
             {"/bin", "/boot", "/dev", "/efi", "/etc", "/lib", "/lib32", "/lib64", "/libx32",
              "/opt", "/proc", "/run", "/sbin", "/sys", "/usr", "/var"})
            named.system.push_back(*placeOfName(path, false));
        named.holders = {*placeOfName("/", true), *placeOfName("/home", true)};
        named.removableMedia = placeOfName("/run/media", true);
        named.homeFolder = placeOfName("/home", true);
        named.varHomeFolder = placeOfName("/var/home", true);
        named.varFolder = placeOfName("/var", false);
        named.asker = m_asker;
        for (const Account& account : m_accounts) {
            named.homes.push_back(*placeOfName(account.home, false));
            if (account.person) {
                named.userHomes.push_back(named.homes.back());
                named.userNames.push_back(account.name);
            }
        }
        return named;
    }

    std::vector<MountInfoEntry> m_mounts;
    std::vector<Account> m_accounts;
    std::map<std::string, std::string> m_links;
    std::optional<std::uint32_t> m_asker;
};

enum Kind { File, Folder };

struct Case {
    const char* path;
    Kind kind;
    Answer answer;
};

void expectAnswers(const MountLayout& system, const std::vector<Case>& cases) {
    const Layout layout = system.layout();
    for (const Case& c : cases) {
        const Answer answer =
            ProtectedPlaces::judge(system.factsOf(c.path, c.kind == Folder), layout);
        EXPECT_EQ(answer, c.answer) << c.path << ": " << ProtectedPlaces::describe(answer)
                                    << ", expected " << ProtectedPlaces::describe(c.answer);
    }
}

const std::vector<Account> kAccounts = {
    {"root", "/root", false},
    {"www-data", "/var/www", false},
    {"alice", "/home/alice", true},
    {"bob", "/var/home/bob", true},
};

// One ext4 root with the usual kernel and tmpfs mounts, bind mounts made by backup tools
// and containers, and the disks udisks mounts for users.
TEST(ProtectedPlacesTest, OnePartitionWithBindMountsAndRemovableDisks) {
    const MountLayout system("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                             "21 20 0:5 / /dev rw - devtmpfs udev rw\n"
                             "22 20 0:20 / /proc rw - proc proc rw\n"
                             "23 20 0:21 / /sys rw - sysfs sysfs rw\n"
                             "24 20 0:25 / /run rw - tmpfs tmpfs rw\n"
                             "25 20 0:26 / /tmp rw - tmpfs tmpfs rw\n"
                             "26 24 0:40 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                             "27 24 8:17 / /run/media/alice/USB rw - vfat /dev/sdb1 rw\n"
                             "28 24 8:33 / /run/media/mallory/USB rw - vfat /dev/sdc1 rw\n"
                             "29 24 8:1 /etc /run/media/alice/etcbind rw - ext4 /dev/sda1 rw\n"
                             "30 20 8:1 /etc/ssh /srv/sshbind rw - ext4 /dev/sda1 rw\n"
                             "31 20 8:1 /var/tmp /srv/vartmp rw - ext4 /dev/sda1 rw\n"
                             "32 20 8:1 / /mnt/again rw - ext4 /dev/sda1 rw\n"
                             "33 20 0:27 / /srv/deep/inner rw - tmpfs tmpfs rw\n"
                             "34 20 8:1 /etc /var/home/bob/etcbind rw - ext4 /dev/sda1 rw\n"
                             "35 20 8:1 /srv/data/shared /opt/shared rw - ext4 /dev/sda1 rw\n"
                             "36 20 8:1 / /var/lib/machines/host rw - ext4 /dev/sda1 rw\n",
                             kAccounts);
    expectAnswers(
        system,
        {
            {"/etc/ssh/sshd_config", File, Answer::SystemContent},
            // The same folders through bind mounts and a second mount of the whole disk.
            {"/srv/sshbind/sshd_config", File, Answer::SystemContent},
            {"/srv/sshbind/keys", Folder, Answer::SystemContent},
            {"/srv/vartmp/cache", File, Answer::SystemContent},
            {"/mnt/again/etc/passwd", File, Answer::SystemContent},
            {"/srv/sshbind", Folder, Answer::MountPoint},
            {"/mnt/again/srv", Folder, Answer::DirectlyInHolder},
            // A home's content is the user's by where it lies, whatever the way to it.
            {"/mnt/again/var/home/bob/doc", File, Answer::Allowed},
            // Content bound into /opt is system content wherever it is reached, and the folder
            // holding it is not removed either.
            {"/opt/shared/lib.so", File, Answer::SystemContent},
            {"/srv/data/shared/lib.so", File, Answer::SystemContent},
            {"/srv/data", Folder, Answer::HoldsProtected},
            {"/srv/data/copy", File, Answer::Allowed},
            {"/srv/other", Folder, Answer::Allowed},
            {"/srv/deep", Folder, Answer::MountBelow},
            {"/srv", Folder, Answer::DirectlyInHolder},
            {"/tmp/x", File, Answer::Allowed},
            // Removable disks: their content, never the places above it nor the mount points.
            {"/run/media/alice/USB/photo.jpg", File, Answer::Allowed},
            {"/run/media/alice/USB/DCIM", Folder, Answer::Allowed},
            {"/run/media/alice/USB", Folder, Answer::SystemContent},
            {"/run/media/alice", Folder, Answer::SystemContent},
            {"/run/media", Folder, Answer::SystemContent},
            {"/run/media/mallory/USB/x", File, Answer::SystemContent}, // not an account
            {"/run/media/alice/etcbind/passwd", File, Answer::SystemContent},
            {"/run/user/1000/x", File, Answer::SystemContent},
            // Homes: their content, never the home itself; a system account's home gives nothing.
            {"/home/alice/x", File, Answer::Allowed},
            {"/home/alice", Folder, Answer::Home},
            {"/var/home/bob/doc", File, Answer::Allowed},
            {"/var/home/bob/docs", Folder, Answer::Allowed},
            {"/var/home/bob", Folder, Answer::Home},
            {"/var/home", Folder, Answer::SystemContent},
            {"/var/home/carol/x", File, Answer::SystemContent},
            {"/var/home/bob/etcbind/passwd", File, Answer::SystemContent},
            {"/var/www/index.html", File, Answer::SystemContent},
            {"/proc/1/environ", File, Answer::SystemContent},
        });
}

// Separate partitions for /boot (with the EFI partition inside), /var and /var/log, bound
// elsewhere in part or whole.
TEST(ProtectedPlacesTest, SeparateBootAndVarPartitions) {
    const MountLayout system("20 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                             "21 20 8:1 / /boot rw - ext4 /dev/sda1 rw\n"
                             "22 21 8:3 / /boot/efi rw - vfat /dev/sda3 rw\n"
                             "23 20 8:4 / /var rw - xfs /dev/sda4 rw\n"
                             "24 23 8:5 / /var/log rw - ext4 /dev/sda5 rw\n"
                             "25 20 8:1 / /srv/bootbind rw - ext4 /dev/sda1 rw\n"
                             "26 20 8:5 /journal /srv/logs rw - ext4 /dev/sda5 rw\n"
                             "27 20 8:6 / /media/backup rw - ext4 /dev/sdb1 rw\n"
                             "28 20 8:4 /home/bob /srv/bobbind rw - xfs /dev/sda4 rw\n",
                             kAccounts);
    expectAnswers(system, {
                              {"/boot/vmlinuz", File, Answer::SystemContent},
                              {"/boot/efi/EFI/BOOT/BOOTX64.EFI", File, Answer::SystemContent},
                              {"/srv/bootbind/vmlinuz", File, Answer::SystemContent},
                              {"/srv/bootbind/grub", Folder, Answer::SystemContent},
                              {"/srv/logs/system.journal", File, Answer::SystemContent},
                              {"/var/lib/dpkg/status", File, Answer::SystemContent},
                              {"/var/home/bob/doc", File, Answer::Allowed},
                              {"/srv/bobbind/doc", File, Answer::Allowed},
                              {"/srv/bobbind", Folder, Answer::MountPoint},
                              {"/media/backup/x", File, Answer::Allowed},
                              {"/media/backup", Folder, Answer::MountPoint},
                              {"/media", Folder, Answer::DirectlyInHolder},
                          });
}

// One btrfs volume: the root and /home are subvolumes, the whole volume is mounted again to
// manage it, the root subvolume a second time elsewhere, and the volume once more by udisks.
TEST(ProtectedPlacesTest, BtrfsSubvolumesMountedTwice) {
    const MountLayout system("20 1 0:30 /@ / rw - btrfs /dev/sda2 rw\n"
                             "21 20 0:30 /@home /home rw - btrfs /dev/sda2 rw\n"
                             "22 20 0:30 /@log /var/log rw - btrfs /dev/sda2 rw\n"
                             "23 20 0:30 / /mnt/pool rw - btrfs /dev/sda2 rw\n"
                             "24 20 0:30 /@ /srv/root2 rw - btrfs /dev/sda2 rw\n"
                             "25 20 0:25 / /run rw - tmpfs tmpfs rw\n"
                             "26 25 0:30 / /run/media/alice/pool rw - btrfs /dev/sda2 rw\n"
                             "27 25 0:30 /@/etc/ssh /run/media/alice/ssh rw - btrfs /dev/sda2 rw\n",
                             kAccounts);
    expectAnswers(
        system, {
                    {"/mnt/pool/@/etc/fstab", File, Answer::SystemContent},
                    {"/mnt/pool/@/usr/bin", Folder, Answer::SystemContent},
                    {"/mnt/pool/@", Folder, Answer::HoldsProtected},
                    {"/mnt/pool/@/srv/x", File, Answer::Allowed},
                    {"/mnt/pool/@home/alice/x", File, Answer::Allowed},
                    {"/mnt/pool/@home/alice", Folder, Answer::Home},
                    {"/mnt/pool/@home", Folder, Answer::HoldsProtected},
                    {"/mnt/pool/@log/syslog", File, Answer::SystemContent},
                    {"/srv/root2/etc/fstab", File, Answer::SystemContent},
                    {"/srv/root2/srv/x", File, Answer::Allowed},
                    // The nearest place counts: the disk is the user's, its system folders are not.
                    {"/run/media/alice/pool/@/etc/fstab", File, Answer::SystemContent},
                    {"/run/media/alice/pool/@home/alice/x", File, Answer::Allowed},
                    {"/run/media/alice/pool/@snapshots/x", File, Answer::Allowed},
                    // A mount never makes system content a user's.
                    {"/run/media/alice/ssh/ssh_host_key", File, Answer::SystemContent},
                });
}

// systemd's automount points: an untouched one, and one the walk went through, which
// mounted the EFI partition on the automount point's own root.
TEST(ProtectedPlacesTest, AutomountedEfiAndBoot) {
    const MountLayout system("20 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                             "21 20 0:50 / /efi rw - autofs systemd-1 rw\n"
                             "22 21 259:1 / /efi rw - vfat /dev/nvme0n1p1 rw\n"
                             "23 20 0:51 / /boot rw - autofs systemd-1 rw\n"
                             "24 20 259:1 /EFI /srv/espbind rw - vfat /dev/nvme0n1p1 rw\n",
                             kAccounts);
    expectAnswers(system, {
                              {"/efi/EFI/BOOT/BOOTX64.EFI", File, Answer::SystemContent},
                              {"/efi/EFI", Folder, Answer::SystemContent},
                              {"/srv/espbind/BOOT/BOOTX64.EFI", File, Answer::SystemContent},
                              {"/boot/vmlinuz", File, Answer::SystemContent},
                              {"/srv/x", File, Answer::Allowed},
                          });
}

// An atomic desktop (ostree): the root is a deployment's folder, /var another folder of the
// same disk, /home a link to /var/home, and the whole disk at /sysroot.
TEST(ProtectedPlacesTest, AtomicDesktopWithHomesUnderVar) {
    const MountLayout system(
        "20 1 259:3 /ostree/deploy/fedora/deploy/abc.0 / rw - ext4 /dev/nvme0n1p3 rw\n"
        "21 20 259:3 / /sysroot ro - ext4 /dev/nvme0n1p3 rw\n"
        "22 20 259:3 /ostree/deploy/fedora/var /var rw - ext4 /dev/nvme0n1p3 rw\n"
        "23 20 259:3 /ostree/deploy/fedora/deploy/abc.0/usr /usr ro - ext4 /dev/nvme0n1p3 rw\n"
        "24 20 0:25 / /run rw - tmpfs tmpfs rw\n"
        "25 24 8:17 / /run/media/bob/USB rw - exfat /dev/sdb1 rw\n",
        {{"root", "/var/roothome", false}, {"bob", "/home/bob", true}}, {{"/home", "/var/home"}});
    expectAnswers(
        system,
        {
            {"/var/home/bob/doc", File, Answer::Allowed},
            {"/var/home/bob", Folder, Answer::Home},
            {"/var/home/carol", Folder, Answer::DirectlyInHolder},
            {"/sysroot/ostree/deploy/fedora/var/home/bob/doc", File, Answer::Allowed},
            {"/sysroot/ostree/deploy/fedora/var/lib/rpm/x", File, Answer::SystemContent},
            {"/sysroot/ostree/deploy/fedora/deploy/abc.0/etc/passwd", File, Answer::SystemContent},
            {"/var/lib/flatpak/x", File, Answer::SystemContent},
            {"/run/media/bob/USB/x", File, Answer::Allowed},
        });
}

// A home is a person's only where it lies in no system content, but below /home and
// /var/home: homes that lead into /etc (at /etc/sys1, through a link to /etc, a home not
// made yet that someone turned into a link to /etc/sys1), into /boot or /var/lib give
// nothing, and neither does one that would take all of /var/home. A home reached through a
// link elsewhere, one on a removable disk and those on a /var/home subvolume stay.
// (Whether the folder is the person's own is read from the disk: PrivilegedRemovalPlacesTest.)
TEST(ProtectedPlacesTest, HomesThatLeadIntoSystemContentAreNoOnes) {
    const MountLayout system("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                             "21 20 8:2 / /boot rw - ext4 /dev/sda2 rw\n"
                             "22 20 0:25 / /run rw - tmpfs tmpfs rw\n"
                             "23 22 8:17 / /run/media/alice/USB rw - vfat /dev/sdb1 rw\n"
                             "24 20 0:30 /@home /var/home rw - btrfs /dev/sda3 rw\n",
                             {
                                 {"alice", "/home/alice", true},
                                 {"guest", "/tmp/guest-x", true},
                                 {"etcuser", "/etc/sys1", true},
                                 {"linkuser", "/srv/etclink/sys2", true},
                                 {"carol", "/srv/homelink/carol", true},
                                 {"bob", "/var/home/bob", true},
                                 {"dave", "/home/dave", true},
                                 {"erin", "/boot/erin", true},
                                 {"frank", "/var/lib/frank", true},
                                 {"gina", "/run/media/alice/USB/gina", true},
                                 {"hank", "/var/home", true},
                             },
                             {
                                 {"/tmp/guest-x", "/etc/sys1"},
                                 {"/srv/etclink", "/etc"},
                                 {"/srv/homelink", "/srv/vh"},
                                 {"/home/dave", "/var/home/dave"},
                             });
    expectAnswers(system, {
                              {"/etc/sys1/other", File, Answer::SystemContent},
                              {"/etc/sys1/sub", Folder, Answer::SystemContent},
                              {"/etc/sys1", Folder, Answer::Home},
                              {"/etc/sys2/other", File, Answer::SystemContent},
                              {"/boot/erin/x", File, Answer::SystemContent},
                              {"/var/lib/frank/x", File, Answer::SystemContent},
                              {"/var/home/x", File, Answer::SystemContent},
                              // Controls.
                              {"/srv/vh/carol/x", File, Answer::Allowed},
                              {"/srv/vh/carol", Folder, Answer::Home},
                              {"/var/home/bob/x", File, Answer::Allowed},
                              {"/var/home/bob/docs", Folder, Answer::Allowed},
                              {"/var/home/bob", Folder, Answer::Home},
                              {"/var/home/dave/x", File, Answer::Allowed},
                              {"/run/media/alice/USB/gina/x", File, Answer::Allowed},
                              {"/home/alice/x", File, Answer::Allowed},
                          });
}

// Overlays are what their layers are: an overlay with a layer in /etc or /usr, one of the
// whole root, one whose layers cannot be told (relative paths, none named, a backslash in
// upperdir) or that lies on such an overlay is system content wherever it is mounted; one
// whose layers lie in a home or on the removable disk is not.
TEST(ProtectedPlacesTest, OverlaysAreJudgedByTheirLayers) {
    const MountLayout system(
        "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "21 20 0:25 / /run rw - tmpfs tmpfs rw\n"
        "22 21 8:17 / /run/media/alice/USB rw - vfat /dev/sdb1 rw\n"
        "30 20 0:60 / /home/alice/ov rw - overlay overlay "
        "rw,lowerdir=/srv/low,upperdir=/etc/ovup,workdir=/etc/ovwork\n"
        "31 21 0:61 / /run/media/alice/OV rw - overlay overlay "
        "rw,lowerdir=/srv/low,upperdir=/etc/ovup2,workdir=/etc/ovwork2\n"
        "32 20 0:62 / /home/alice/ro rw - overlay overlay ro,lowerdir=/home/alice/low:/usr/share\n"
        "33 20 0:63 / /home/alice/ok rw - overlay overlay "
        "rw,lowerdir=/home/alice/low,upperdir=/home/alice/up,workdir=/home/alice/work\n"
        "34 21 0:64 / /run/media/alice/OK rw - overlay overlay "
        "rw,lowerdir=/run/media/alice/USB/low,upperdir=/run/media/alice/USB/up,"
        "workdir=/run/media/alice/USB/work\n"
        "35 20 0:65 / /srv/ov rw - overlay overlay "
        "rw,lowerdir=/srv/low,upperdir=/etc/ovup5,workdir=/etc/w5\n"
        "36 20 0:66 / /srv/wholeroot rw - overlay overlay "
        "rw,lowerdir=/,upperdir=/srv/up,workdir=/srv/work\n"
        "37 20 0:67 / /home/alice/rel rw - overlay overlay rw,lowerdir=low,upperdir=up,workdir=w\n"
        "38 20 0:68 / /home/alice/esc rw - overlay overlay "
        "rw,lowerdir=/home/alice/a\\134:b\\134\\134c::/home/alice/d\\054e,"
        "upperdir=/home/alice/u\\040v,workdir=/home/alice/w\n"
        // "\\" then a colon: /etc/ovlow is a layer of its own.
        "39 20 0:69 / /home/alice/hidden rw - overlay overlay "
        "ro,lowerdir=/home/alice/x\\134\\134:/etc/ovlow\n"
        "40 20 0:70 / /home/alice/plus rw - overlay overlay "
        "ro,lowerdir+=/home/alice/low,datadir+=/etc/data\n"
        "41 20 0:71 / /home/alice/nested rw - overlay overlay ro,lowerdir=/srv/ov/sub\n"
        "42 20 0:72 / /home/alice/none rw - overlay overlay rw\n"
        "43 20 0:73 / /home/alice/bs rw - overlay overlay "
        "rw,lowerdir=/home/alice/low,upperdir=/home/alice/u\\134v,workdir=/home/alice/w\n",
        {{"alice", "/home/alice", true}});
    expectAnswers(system, {
                              {"/home/alice/ov/upfile", File, Answer::SystemContent},
                              {"/home/alice/ov/sub", Folder, Answer::SystemContent},
                              {"/home/alice/ov", Folder, Answer::MountPoint},
                              {"/run/media/alice/OV/sub", Folder, Answer::SystemContent},
                              {"/home/alice/ro/x", File, Answer::SystemContent},
                              {"/srv/ov/file", File, Answer::SystemContent},
                              {"/srv/wholeroot/etc/passwd", File, Answer::SystemContent},
                              {"/srv/wholeroot/x", File, Answer::SystemContent},
                              {"/home/alice/rel/x", File, Answer::SystemContent},
                              {"/home/alice/hidden/x", File, Answer::SystemContent},
                              {"/home/alice/plus/x", File, Answer::SystemContent},
                              {"/home/alice/nested/x", File, Answer::SystemContent},
                              {"/home/alice/none/x", File, Answer::SystemContent},
                              {"/home/alice/bs/x", File, Answer::SystemContent},
                              // Controls.
                              {"/home/alice/ok/x", File, Answer::Allowed},
                              {"/home/alice/ok/sub", Folder, Answer::Allowed},
                              {"/run/media/alice/OK/x", File, Answer::Allowed},
                              {"/home/alice/esc/x", File, Answer::Allowed},
                              {"/home/alice/doc", File, Answer::Allowed},
                          });
    const std::vector<MountInfoEntry> escaped =
        MountInfo::parse("38 20 0:68 / /home/alice/esc rw - overlay overlay "
                         "rw,lowerdir=/home/alice/a\\134:b\\134\\134c::/home/alice/d\\054e,"
                         "upperdir=/home/alice/u\\040v,workdir=/home/alice/w\n");
    ASSERT_EQ(escaped.size(), 1u);
    const auto layers = ProtectedPlaces::overlayLayersOf(escaped[0]);
    ASSERT_TRUE(layers);
    EXPECT_EQ(layers->lower, (std::vector<std::string>{"/home/alice/a:b\\c"}));
    EXPECT_EQ(layers->dataOnly, (std::vector<std::string>{"/home/alice/d,e"}));
    EXPECT_EQ(layers->upper, "/home/alice/u v");
    EXPECT_FALSE(ProtectedPlaces::overlayLayersOf(
        MountInfo::parse("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n")[0]));
}

// Homes that would give away a whole system folder give nothing; a table that does not know
// the walk's mounts tells no place.
TEST(ProtectedPlacesTest, HomesOverSystemFoldersAndUnknownMountsGiveNothing) {
    const MountLayout system("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n",
                             {{"odd", "/var", true}, {"odder", "/", true}});
    expectAnswers(system, {
                              {"/var/lib/x", File, Answer::SystemContent},
                              {"/etc/passwd", File, Answer::SystemContent},
                              {"/srv/x", File, Answer::Allowed},
                          });
    const std::vector<MountInfoEntry> mounts =
        MountInfo::parse("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    EXPECT_TRUE(ProtectedPlaces::placeOfWalk(mounts, {20, 20}, {"srv"}));
    EXPECT_FALSE(ProtectedPlaces::placeOfWalk(mounts, {20, 99}, {"srv"}));
    EXPECT_FALSE(ProtectedPlaces::placeOfWalk(mounts, {20, 0}, {"srv"}));
    // A root that is not a mount's root (a chroot into a folder) lies nowhere known.
    EXPECT_FALSE(ProtectedPlaces::placeOfWalk(
        MountInfo::parse("20 1 8:1 / /outside rw - ext4 /dev/sda1 rw\n"), {20}, {}));
}

// A FUSE mount shows what the process serving it answers: one served for anyone but the
// person asking (root's too, as its table entry's owner says, or one that names none) is
// system content wherever it is mounted; the person's own act with their own rights and are
// judged by where they lie. With no one known to ask, none is anyone's.
TEST(ProtectedPlacesTest, FuseMountsOfOthersShowWhatCannotBeTold) {
    MountLayout system(
        "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "21 20 0:25 / /run rw - tmpfs tmpfs rw\n"
        "30 20 0:60 / /home/alice/mine rw - fuse.sshfs alice@host: rw,user_id=1001,group_id=1001\n"
        "31 20 0:61 / /home/alice/mirror rw - fuse.mirror root "
        "rw,user_id=0,group_id=0,allow_other\n"
        "32 21 0:62 / /run/media/alice/MIRROR rw - fuse root rw,user_id=0,group_id=0,allow_other\n"
        "33 21 8:17 / /run/media/alice/NTFS rw - fuseblk /dev/sdb1 "
        "rw,user_id=0,group_id=0,allow_other\n"
        "34 20 0:63 / /srv/mirror rw - fuse.mirror root rw,group_id=0,allow_other\n"
        "35 20 0:64 / /home/alice/bobs rw - fuse.sshfs bob@host: rw,user_id=1002,group_id=1002\n"
        "36 21 8:33 / /run/media/alice/USB rw - vfat /dev/sdc1 rw\n"
        "37 20 0:65 / /home/alice/ctl rw - fusectl fusectl rw\n",
        {{"alice", "/home/alice", true}, {"bob", "/home/bob", true}});
    system.setAsker(1001);
    expectAnswers(system, {
                              {"/home/alice/mirror/passwd", File, Answer::SystemContent},
                              {"/run/media/alice/MIRROR/passwd", File, Answer::SystemContent},
                              {"/run/media/alice/NTFS/x", File, Answer::SystemContent},
                              {"/srv/mirror/x", File, Answer::SystemContent},
                              {"/home/alice/bobs/x", File, Answer::SystemContent},
                              // Controls.
                              {"/home/alice/mine/x", File, Answer::Allowed},
                              {"/home/alice/mine/sub", Folder, Answer::Allowed},
                              {"/run/media/alice/USB/x", File, Answer::Allowed},
                              {"/home/alice/doc", File, Answer::Allowed},
                          });
    system.setAsker(std::nullopt);
    expectAnswers(system, {{"/home/alice/mine/x", File, Answer::SystemContent},
                           {"/run/media/alice/USB/x", File, Answer::Allowed}});
    const auto owner = [](const char* line) {
        return ProtectedPlaces::fuseOwnerOf(MountInfo::parse(line).at(0));
    };
    EXPECT_EQ(owner("30 20 0:60 / /a rw - fuse x rw,user_id=1001,group_id=7\n"), 1001u);
    EXPECT_EQ(owner("30 20 0:60 / /a rw - fuse x rw,group_id=7\n"), std::nullopt);
    EXPECT_EQ(owner("30 20 0:60 / /a rw - fuse x rw,user_id=1x,group_id=7\n"), std::nullopt);
    EXPECT_EQ(owner("30 20 0:60 / /a rw - fuse x rw,user_id=99999999999\n"), std::nullopt);
}

// /home (or /var/home) bound from a folder of /etc gives a person's folder there no way to be
// removed: a place of homes counts only where it is no system content itself, /var/home where
// it is none but by lying in /var. Controls: /var/home in /var, and on a subvolume of its own.
TEST(ProtectedPlacesTest, PlacesOfHomesThatAreSystemContentGiveNothing) {
    const std::vector<Account> accounts = {{"alice", "/home/alice", true},
                                           {"bob", "/var/home/bob", true}};
    const MountLayout homeFromEtc("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                  "21 20 8:1 /etc/homes /home rw - ext4 /dev/sda1 rw\n",
                                  accounts);
    expectAnswers(homeFromEtc, {
                                   {"/home/alice/x", File, Answer::SystemContent},
                                   {"/etc/homes/alice/x", File, Answer::SystemContent},
                                   {"/home/alice/sub", Folder, Answer::SystemContent},
                                   {"/var/home/bob/x", File, Answer::Allowed},
                               });
    const MountLayout varHomeFromEtc("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                     "21 20 8:1 /etc/homes /var/home rw - ext4 /dev/sda1 rw\n",
                                     accounts);
    expectAnswers(varHomeFromEtc, {
                                      {"/var/home/bob/x", File, Answer::SystemContent},
                                      {"/home/alice/x", File, Answer::Allowed},
                                  });
    const MountLayout varHomeOfItsOwn("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                      "21 20 0:30 /@home /var/home rw - btrfs /dev/sda3 rw\n"
                                      "22 20 0:30 /@home /home rw - btrfs /dev/sda3 rw\n",
                                      accounts);
    expectAnswers(varHomeOfItsOwn, {
                                       {"/var/home/bob/x", File, Answer::Allowed},
                                       {"/home/bob/x", File, Answer::Allowed},
                                       {"/var/home/x", File, Answer::DirectlyInHolder},
                                   });
}

} // namespace
