// Disk records as the disk browser reports them (a dictionary: volumes,
// waMA, name, ...), the disks the user cancelled in this run of the agent,
// and the decision of what to do with a disk. The decision is a stand-in
// for now: a disk with no entry in the saved disk settings asks the user,
// any other is left alone. GUI thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv.h"

inline KVStringRef const kDiskSettingsKey = KVSTR("diskSettings");

// False only for a dictionary whose first volume's adVF has bit 0x20.
bool IsDiskOfferable(KVTypeRef disk);
// The MAC text of the disk's 6-byte waMA ("00:11:22:AA:BB:CC"); false when
// it has none.
bool DiskMACText(KVTypeRef disk, std::string *text);

// The dictionary of cancelled disks of this run: made at start-up, released
// at exit.
int32_t DiskSessions_Create();
void DiskSessions_Release();
bool IsDiskCanceled(KVTypeRef disk);
// kTypeErr when the disk has no MAC text; kNotInitializedErr before
// DiskSessions_Create.
int32_t MarkDiskCanceled(KVTypeRef disk);

// One decision or dialog about a disk: the disk is not retained; the user
// name and password are owned (null until known).
struct ConnectContext {
  KVTypeRef disk;
  KVStringRef userName;
  KVStringRef password;
  bool mustAsk;
};

// Decides; sets mustAsk when the user must be asked.
int32_t ApplyDiskSettings(ConnectContext *context);
// Releases the user name and password.
void ConnectContext_Clear(ConnectContext *context);
