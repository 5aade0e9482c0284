// Disk records as the disk browser reports them (a dictionary: volumes,
// waMA, name, ...), what the agent keeps about disks while it runs (the
// disks the user cancelled, the credentials typed), and the context of one
// decision about a disk. GUI thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv.h"

inline KVStringRef const kDiskSettingsKey = KVSTR("diskSettings");

// Volume flags (adVF); the first volume's decide 0x4 to 0x20 for the disk.
constexpr int64_t kVolumeConnectable = 0x2;
constexpr int64_t kVolumeGuestAccess = 0x4 | 0x8;
constexpr int64_t kVolumeDiskPassword = 0x10;  // one password, no user accounts
constexpr int64_t kVolumeNotOffered = 0x20;

// False only for a dictionary whose first volume's adVF has bit 0x20.
bool IsDiskOfferable(KVTypeRef disk);
// The MAC text of the disk's 6-byte waMA ("00:11:22:AA:BB:CC"); false when
// it has none.
bool DiskMACText(KVTypeRef disk, std::string *text);

// The UTF-8 text of the record's string under key; null when the record is
// no dictionary or the value no string.
const char *DiskRecordText(KVTypeRef record, KVStringRef key);

// adVF of the disk's first volume; false when it has none.
bool FirstVolumeFlags(KVTypeRef disk, int64_t *flags);
// A new string of the MAC text; null when the disk has none.
KVStringRef CopyDiskMACKey(KVTypeRef disk);

// The dictionaries of this run, made at start-up and released at exit: the
// cancelled disks (MAC text -> "canceled") and the credentials typed (MAC
// text -> {username, password}).
int32_t DiskSessions_Create();
void DiskSessions_Release();
// Null before DiskSessions_Create.
KVDictionaryRef DiskCredentials();
bool IsDiskCanceled(KVTypeRef disk);
// kTypeErr when the disk has no MAC text; kNotInitializedErr before
// DiskSessions_Create.
int32_t MarkDiskCanceled(KVTypeRef disk);
// Forgets a cancel; kTypeErr when the disk has no MAC text.
int32_t ClearDiskCanceled(KVTypeRef disk);

// One decision or dialog about a disk: the disk is not retained; the user
// name and password are owned (null until known). mustAsk: the user must
// be asked; hostChanged: because the disk answers from another host than
// the one its credentials were saved for, which the user must confirm.
// credentialsKept: the user name and password were filled from the password
// store or this run's credentials (disk_passwords.h), not given by the
// caller; such credentials go only to the host they were saved for.
struct ConnectContext {
  KVTypeRef disk = nullptr;
  KVStringRef userName = nullptr;
  KVStringRef password = nullptr;
  bool mustAsk = false;
  bool hostChanged = false;
  bool credentialsKept = false;
};

// Releases the user name and password.
void ConnectContext_Clear(ConnectContext *context);
// Replaces the user name and password by the ones the user typed.
// kNoMemoryErr (both then unknown).
int32_t ConnectContext_SetTypedCredentials(ConnectContext *context, const std::string &user,
                                           const std::string &password);
