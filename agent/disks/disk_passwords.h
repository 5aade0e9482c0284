// The user name and password of a disk: kept in the password store (class
// genp; labl the disk's name, desc the disk password description, acct the
// user name, svce the disk's MAC text; the secret the password's UTF-8
// bytes) when the user chose to remember them, and in the credentials of
// this run (disk_records.h) when typed. An item is found by svce and desc.
// GUI thread.
#pragma once

#include <cstdint>

#include "agent/disks/disk_records.h"
#include "core/kv/kv.h"

// The context's user name or password; when it has none, filled (both) from
// the password store, else from the credentials of this run. Owned by the
// context; null when unknown.
KVStringRef GetDiskUserName(ConnectContext *context);
KVStringRef GetDiskPassword(ConnectContext *context);

// New strings of the first stored item of the disk. kNotFoundErr without
// one, kTypeErr for an item without acct, kMalformedErr for a text that is no
// UTF-8, kGenericErr when the description cannot be made, kParamErr for a
// disk without MAC.
int32_t FindStoredDiskPassword(KVTypeRef disk, KVStringRef *user, KVStringRef *password);
// Replaces every stored item of the disk by one with the context's user
// name and password. kParamErr without disk, user name or password.
int32_t StoreDiskPassword(ConnectContext *context);
// Removes every stored item of the disk. kParamErr without a disk MAC.
int32_t DeleteStoredDiskPasswords(ConnectContext *context);
// Keeps the context's user name and password for the rest of this run.
// kParamErr without disk, user name or password.
int32_t RememberDiskCredentials(ConnectContext *context);
