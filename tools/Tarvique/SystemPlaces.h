#pragma once

#include "ProtectedPlaces.h"

#include <cstdint>
#include <string>
#include <vector>

// The disk's side of ProtectedPlaces: the mount table and the named places as they are at the
// moment of a request, and the places a request's walk reached. Nothing is kept from one
// request to the next: a disk mounted at /boot since the last one, or a bind made since, is
// judged as it is now.
namespace SystemPlaces {

// The mount that the item `name` in the folder open at `dirFd` lies on ("" for the folder
// itself), as statx() names it, without following a link or mounting an automount point;
// 0 where the kernel cannot tell.
std::uint64_t mountIdOf(int dirFd, const char* name = "");

// The table and the named places now: /bin ... /var, / and /home, the homes of the password
// database (those of people: uids from UID_MIN to UID_MAX of /etc/login.defs, whose home
// leads to a folder they own), /home and /var/home, /run/media, the person asking
// (PersonAsking.h), and the layers of the overlays where the rule asks for them, as the
// kernel uses them (OverlayLayers.h). 0, or the errno value of a table that could not be
// read.
int readLayout(std::vector<MountInfoEntry>* mounts, ProtectedPlaces::Layout* layout);

// The rule for the request of `path`: its walk opened the folders on the way with the mounts
// `walkMounts` (the root first, the parent last) and holds the parent open at `parentFd`.
// `isFolder`: the item is a folder now. Reads the table once. 0 or the errno value of the
// refusal (EPERM also when where it lies cannot be told); `answer` gets the rule's answer.
int check(const std::string& path, const std::vector<std::uint64_t>& walkMounts, int parentFd,
          const std::string& name, bool isFolder, ProtectedPlaces::Answer* answer = nullptr);

} // namespace SystemPlaces
