// Connecting a disk's SMB shares (platform/wnet): "\\server\share" with the
// server name of the disk (disk_server.h), as guest ("guest", empty
// password) or as "workgroup\user" (the disk's SMBw, else "WORKGROUP").
// Results are the layer's Windows error numbers or the agent's codes. GUI
// thread: every call blocks while the share is mounted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "agent/disks/disk_records.h"
#include "core/kv/kv.h"

inline constexpr char kDefaultWorkgroup[] = "WORKGROUP";
inline constexpr char kGuestUser[] = "guest";

// kUnsupportedErr when the volume's adVF lacks 0x2; kParamErr without the
// disk's text dnsName or the volume's text adVN.
int32_t ConnectShareAsGuest(KVTypeRef disk, KVTypeRef volume);
// kUnsupportedErr when volumeFlags lacks 0x2; kParamErr for a missing text.
int32_t ConnectShareAsUser(KVTypeRef disk, int64_t volumeFlags, KVTypeRef dnsName, KVTypeRef shareName,
                           KVTypeRef user, KVTypeRef password);
// Every element of `volumes` as guest (kNotFoundErr without); the first
// failure stops.
int32_t ConnectAllVolumesAsGuest(KVTypeRef disk);
// kParamErr without the disk's text dnsName or a known user name and
// password; credentials the context kept (not the caller's) are known only
// while the disk answers from the host they were saved for (else kParamErr
// and hostChanged, nothing sent). Unless the disk uses one disk password (0x10), the share named
// after the user first; then every volume (kNotFoundErr without adVF or
// adVN, kTypeErr for an adVN that is no text). The first failure stops.
int32_t ConnectAllAsUser(ConnectContext *context);

// Success at once when the share is connected from the disk already (by the
// server name, the DNS name, any address of `sockaddrs` or any address of the
// disk's saved entry). Else MapShare with the server name only when the name
// leads to one of the disk's addresses; else, or when that gives
// ERROR_BAD_NETPATH, with each address of `sockaddrs` in turn while the
// result is ERROR_BAD_NETPATH. The last result; ERROR_BAD_NETPATH without
// addresses.
int32_t MapShareWithRetry(KVTypeRef disk, const char *server, size_t serverLength, const char *share,
                          const char *workgroup, const char *user, const char *password);
// Connects "\\server\share" unless it is connected already; on
// ERROR_SESSION_CREDENTIAL_CONFLICT cancels the server's connections (the
// share and IPC$) and tries once more. workgroup may be null.
int32_t MapShare(const char *server, size_t serverLength, const char *share, const char *workgroup,
                 const char *user, const char *password);
