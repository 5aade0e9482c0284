/*
 * Connects the shares of a disk as Windows network drives, as guest or with a user name and
 * password. The public connect functions check flags and texts, then go through MapShareWithRetry,
 * which looks for an existing connection, tries the server name if it resolves to the disk, and
 * falls back to the disk's numeric addresses. MapShare makes the single attempt and clears a
 * credential conflict once. Functions that connect several shares stop at the first error and
 * leave the earlier ones connected.
 */
#include "agent/disks/disk_shares.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "agent/disks/disk_passwords.h"
#include "agent/disks/disk_server.h"
#include "agent/disks/disk_settings.h"
#include "agent/disks/saved_sockaddrs.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "core/net/sock_addr.h"
#include "platform/ui/ui_string.h"
#include "platform/wnet/wnet.h"

namespace {

constexpr char kIPCShare[] = "IPC$";

// Server "NAS" and share "Public" give \\NAS\Public.
std::u16string UncPath(const std::string &server, const char *share) {
  return Utf8ToUtf16("\\\\" + server + "\\" + share);
}

// The resource names no local device, so CONNECT_REDIRECT lets Windows choose a drive letter. That
// letter arrives in accessName and is not used further; success or failure is in the returned code
// alone.
DWORD Connect(const std::u16string &unc, const std::u16string &user, const std::u16string &password) {
  NETRESOURCEW resource{RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE,
                        nullptr, const_cast<WCHAR *>(unc.c_str()), nullptr, nullptr};
  WCHAR accessName[8];
  DWORD accessNameSize = 8;
  DWORD result = 0;
  return WNetUseConnectionW(nullptr, &resource, password.c_str(), user.c_str(), CONNECT_REDIRECT, accessName,
                            &accessNameSize, &result);
}

const char *Text(KVTypeRef string) {
  return KVIsString(string) ? KVStringGetCStringPtr(string, kKVStringEncodingUTF8) : nullptr;
}

KVTypeRef DiskValue(KVTypeRef disk, const char *key) {
  if (!KVIsDictionary(disk)) return nullptr;
  KVStringRef name = KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8);
  KVTypeRef value = name ? KVDictionaryGetValue(disk, name) : nullptr;
  KVRelease(name);
  return value;
}

bool VolumeFlags(KVTypeRef volume, int64_t *flags) {
  KVTypeRef value = KVIsDictionary(volume) ? KVDictionaryGetValue(volume, KVSTR("adVF")) : nullptr;
  return KVIsNumber(value) && KVNumberGetValue(value, kKVNumberSInt64Type, flags);
}

// A failed query counts as not connected, so the caller goes on to try the connection.
bool IsConnected(const std::string &server, const char *share) {
  BOOL connected = FALSE;
  return WNetIsConnectedW(UncPath(server, share).c_str(), &connected) == ERROR_SUCCESS && connected;
}

// The addresses of a sockaddrs array (in the saved form when `saved`) as
// numeric server names, in their order, appended to servers.
void AppendAddressServers(KVTypeRef sockaddrs, bool saved, std::vector<std::string> *servers) {
  int32_t count = KVIsArray(sockaddrs) ? KVArrayGetCount(sockaddrs) : 0;
  for (int32_t i = 0; i < count; i++) {
    sockaddr_storage address{};
    if (!SockAddrFromData(KVArrayGetValueAtIndex(sockaddrs, i), saved, &address)) continue;
    char text[kSockAddrTextSize];
    if (SockAddrToText(reinterpret_cast<sockaddr *>(&address), kSockAddrTextNoPort, text) != kNoErr) continue;
    servers->emplace_back(text);
  }
}

// The disk's addresses as numeric server names, in the order of `sockaddrs`.
std::vector<std::string> AddressServers(KVTypeRef disk) {
  std::vector<std::string> servers;
  AppendAddressServers(DiskValue(disk, "sockaddrs"), false, &servers);
  return servers;
}

// Every name a share of the disk may be mounted under: the server name, the
// DNS name, the record's addresses and those its saved entry holds (a record
// may bring only some of the addresses the disk answers from). No repeats.
std::vector<std::string> DiskServerNames(KVTypeRef disk, const std::string &server) {
  std::vector<std::string> names;
  if (!server.empty()) names.push_back(server);
  if (const char *dnsName = Text(DiskValue(disk, "dnsName"))) {
    std::string name(dnsName);
    // A fully qualified name may end in a dot, which would make it differ from the name used in a
    // UNC path: "nas.local." is looked up as "nas.local". A lone "." becomes empty and is left
    // out.
    if (!name.empty() && name.back() == '.') name.pop_back();
    if (!name.empty()) names.push_back(name);
  }
  AppendAddressServers(DiskValue(disk, "sockaddrs"), false, &names);
  // The entry must stay owned until its addresses have been turned into text, because DiskValue
  // returns a value without retaining it.
  KVOwned entry(CopyDiskEntry(disk));
  AppendAddressServers(DiskValue(entry.get(), "sockaddrs"), true, &names);
  std::vector<std::string> unique;
  for (const std::string &name : names) {
    // The first occurrence is kept, so the order of lookup stays server name, DNS name, current
    // addresses, saved addresses.
    if (std::find(unique.begin(), unique.end(), name) == unique.end()) unique.push_back(name);
  }
  return unique;
}

// Whether the share is connected from the disk already, under any name of it.
bool IsMountedFromDisk(KVTypeRef disk, const std::string &server, const char *share) {
  for (const std::string &name : DiskServerNames(disk, server)) {
    if (IsConnected(name, share)) return true;
  }
  return false;
}

// Each address in turn while the disk is not reached there
// (ERROR_BAD_NETPATH); any other answer, a refused password above all, is
// the disk's own and ends the tries.
int32_t MapWithAddresses(KVTypeRef disk, const char *share, const char *workgroup, const char *user,
                         const char *password) {
  // This is also the result for a disk without a usable address, where the loop never runs.
  int32_t result = ERROR_BAD_NETPATH;
  for (const std::string &address : AddressServers(disk)) {
    result = MapShare(address.c_str(), address.size(), share, workgroup, user, password);
    if (result != static_cast<int32_t>(ERROR_BAD_NETPATH)) break;
  }
  return result;
}

// The flags passed on are this volume's own, so each volume is judged by its own connectable bit
// and not by the first volume's.
int32_t ConnectVolumeAsUser(ConnectContext *context, KVTypeRef dnsName, KVTypeRef volume, KVTypeRef user,
                            KVTypeRef password) {
  int64_t flags = 0;
  KVTypeRef name = KVIsDictionary(volume) ? KVDictionaryGetValue(volume, KVSTR("adVN")) : nullptr;
  if (!VolumeFlags(volume, &flags) || !name) return kNotFoundErr;
  if (!KVIsString(name)) return kTypeErr;
  return ConnectShareAsUser(context->disk, flags, dnsName, name, user, password);
}

}  // namespace

int32_t MapShare(const char *server, size_t serverLength, const char *share, const char *workgroup,
                 const char *user, const char *password) {
  if (!server || !share || !user || !password) return kParamErr;
  // At most serverLength bytes are read, so the server text needs no terminator within that
  // length.
  std::string serverName(server, strnlen(server, serverLength));
  std::u16string unc = UncPath(serverName, share);
  // Workgroup "HOME" and user "anna" give HOME\anna; with a null workgroup the user name goes
  // alone, as for guests.
  std::u16string userName = Utf8ToUtf16(workgroup ? std::string(workgroup) + "\\" + user : std::string(user));
  std::u16string secret = Utf8ToUtf16(password);
  // An existing connection counts as success whichever user it was made for; the given credentials
  // are then not tried.
  if (IsConnected(serverName, share)) return ERROR_SUCCESS;
  DWORD error = Connect(unc, userName, secret);
  if (error != ERROR_SESSION_CREDENTIAL_CONFLICT) return static_cast<int32_t>(error);
  // Windows refuses a second user name for a server while a session under another one is open.
  // Both the share and the IPC$ connection can hold that session, so both are canceled before the
  // one retry. FALSE leaves connections with open files in place; the retry then reports what
  // still stands in the way.
  WNetCancelConnection2W(unc.c_str(), CONNECT_UPDATE_PROFILE, FALSE);
  WNetCancelConnection2W(UncPath(serverName, kIPCShare).c_str(), CONNECT_UPDATE_PROFILE, FALSE);
  return static_cast<int32_t>(Connect(unc, userName, secret));
}

int32_t MapShareWithRetry(KVTypeRef disk, const char *server, size_t serverLength, const char *share,
                          const char *workgroup, const char *user, const char *password) {
  if (!server) return kParamErr;
  std::string serverName(server, strnlen(server, serverLength));
  // This comes first because the share may be mounted under another name of the disk, and a new
  // attempt under this name would give it a second drive letter.
  if (share && IsMountedFromDisk(disk, serverName, share)) return ERROR_SUCCESS;
  // The credentials go to the name only if it resolves to an address of the disk; otherwise the
  // record's addresses are used directly.
  if (ServerNameReachesDisk(serverName, disk)) {
    int32_t result = MapShare(server, serverLength, share, workgroup, user, password);
    // Only an unreachable path leads on to the addresses. A logon failure is returned at once, so
    // a wrong password is not repeated at every address.
    if (result != static_cast<int32_t>(ERROR_BAD_NETPATH)) return result;
  }
  return MapWithAddresses(disk, share, workgroup, user, password);
}

int32_t ConnectShareAsGuest(KVTypeRef disk, KVTypeRef volume) {
  int64_t flags = 0;
  // The test needs bit 0x2 in the volume's own adVF: 0x6 passes, while 0x4 has a guest bit but
  // gives kUnsupportedErr.
  if (!VolumeFlags(volume, &flags) || !(flags & kVolumeConnectable)) return kUnsupportedErr;
  const char *dnsName = Text(DiskValue(disk, "dnsName"));
  const char *share = Text(KVDictionaryGetValue(volume, KVSTR("adVN")));
  if (!dnsName || !share) return kParamErr;
  std::string server = DiskServerName(dnsName);
  // The password is an empty text and not null, since MapShare answers null with kParamErr.
  return MapShareWithRetry(disk, server.c_str(), server.size(), share, nullptr, kGuestUser, "");
}

int32_t ConnectShareAsUser(KVTypeRef disk, int64_t volumeFlags, KVTypeRef dnsName, KVTypeRef shareName,
                           KVTypeRef user, KVTypeRef password) {
  // For a home share the caller passes the first volume's flags, as that share has no volume
  // record of its own.
  if (!(volumeFlags & kVolumeConnectable)) return kUnsupportedErr;
  const char *host = Text(dnsName);
  const char *share = Text(shareName);
  const char *userText = Text(user);
  const char *passwordText = Text(password);
  if (!host || !share || !userText || !passwordText) return kParamErr;
  const char *workgroup = Text(DiskValue(disk, "SMBw"));
  // A missing SMBw and an empty one are treated alike, so the user name always gets a workgroup
  // prefix here.
  if (!workgroup || !*workgroup) workgroup = kDefaultWorkgroup;
  std::string server = DiskServerName(host);
  return MapShareWithRetry(disk, server.c_str(), server.size(), share, workgroup, userText, passwordText);
}

int32_t ConnectAllVolumesAsGuest(KVTypeRef disk) {
  KVTypeRef volumes = DiskValue(disk, "volumes");
  if (!KVIsArray(volumes)) return kNotFoundErr;
  for (int32_t i = 0; i < KVArrayGetCount(volumes); i++) {
    // A volume without the connectable bit also ends the loop, with kUnsupportedErr. Calling again
    // is cheap for shares already connected, because MapShareWithRetry reports them as success.
    if (int32_t error = ConnectShareAsGuest(disk, KVArrayGetValueAtIndex(volumes, i))) return error;
  }
  return kNoErr;
}

int32_t ConnectAllAsUser(ConnectContext *context) {
  if (!context) return kParamErr;
  KVTypeRef dnsName = DiskValue(context->disk, "dnsName");
  // Both getters run before the host check because they may fill the context from the store, and
  // credentialsKept has its meaning only after that. The context owns both strings, so it must not
  // be cleared before the last share is connected.
  KVStringRef user = GetDiskUserName(context);
  KVStringRef password = GetDiskPassword(context);
  if (!KVIsString(dnsName) || !user || !password) return kParamErr;
  // Kept credentials are not known to another host than theirs.
  if (context->credentialsKept && !DiskAnswersFromSavedHost(context->disk)) {
    // Missing credentials give the same kParamErr, so this flag is what tells the caller that the
    // host is the reason.
    context->hostChanged = true;
    return kParamErr;
  }
  int64_t flags = 0;
  // Without a first volume's adVF the flags stay 0, and the home share below then fails with
  // kUnsupportedErr.
  FirstVolumeFlags(context->disk, &flags);
  // A disk with one password has no user accounts and so no home share: 0x12 goes straight to the
  // volumes, while 0x2 first connects the share named after the user.
  if (!(flags & kVolumeDiskPassword)) {
    if (int32_t error = ConnectShareAsUser(context->disk, flags, dnsName, user, user, password)) return error;
  }
  KVTypeRef volumes = DiskValue(context->disk, "volumes");
  int32_t count = KVIsArray(volumes) ? KVArrayGetCount(volumes) : 0;
  for (int32_t i = 0; i < count; i++) {
    int32_t error = ConnectVolumeAsUser(context, dnsName, KVArrayGetValueAtIndex(volumes, i), user, password);
    if (error != kNoErr) return error;
  }
  return kNoErr;
}
