// What the agent does with a disk, remembered per disk in the preference
// diskSettings of the disk agent's domain: a dictionary keyed by the disk's
// MAC text whose entries are the disk record as saved (its sockaddrs in the
// saved form, saved_sockaddrs.h) with `action` (only 1, ignore),
// `homeAction` (1 or 3, not for guest or disk-password disks),
// `homeVolumeName`, and `action` in every volume (1 ignore, 2 guest, 3 user
// and password). WDDiskPrefs edits the same preference: every
// read-modify-write holds the registry lock. GUI thread.
#pragma once

#include <cstdint>

#include "agent/disks/disk_records.h"
#include "core/kv/kv.h"

constexpr int32_t kDiskActionIgnore = 1;
constexpr int32_t kDiskActionGuest = 2;
constexpr int32_t kDiskActionUser = 3;

// Decides on the context's disk by its saved entry and connects what it
// says. Sets mustAsk when the user must be asked: no entry, a failed
// connection (its error returned), missing credentials (kAuthenticationErr)
// or, before any connection with credentials, a disk that answers from
// another host than the entry's (an announcement under another dnsName,
// without case, or an address not among the saved ones, whatever name it
// answers under), which also sets hostChanged. kParamErr (and
// mustAsk) for a disk without a text dnsName or MAC.
int32_t ApplyDiskSettings(ConnectContext *context);

// The disk's entry in diskSettings, retained; null when it has none.
KVTypeRef CopyDiskEntry(KVTypeRef disk);
// Whether the disk answers only from the host its saved entry names (the
// rule ApplyDiskSettings keeps before any connection with credentials); false
// without an entry. Known credentials are offered to no other host.
bool DiskAnswersFromSavedHost(KVTypeRef disk);

// Saves the disk's entry for action, with homeUser (may be null) as the
// home folder's user. kTypeErr for a disk that is no dictionary,
// kNotFoundErr without a first volume's adVF, kNoMemoryErr, the preference
// store's errors.
int32_t SaveDiskSettings(KVTypeRef disk, int32_t action, KVStringRef homeUser);

// Changes the action of the entry stored now under the MAC of entry (a
// saved entry, maybe an older copy) as SaveDiskSettings changes it without
// a home user; every other field stays as stored. kTypeErr for an entry
// that is no dictionary or has no MAC, kNotFoundErr when no entry is stored
// under its MAC or the stored one has no first volume's adVF, the
// preference store's errors.
int32_t SetDiskAction(KVTypeRef entry, int32_t action);
// Removes the entry from diskSettings: kNotFoundErr without the preference,
// kTypeErr when it is no dictionary or the entry has no MAC.
int32_t DeleteDiskEntry(KVTypeRef entry);
