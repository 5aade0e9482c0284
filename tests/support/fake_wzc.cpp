/*
 * Plays a wireless configuration library whose interface records are raw bytes holding references
 * to WzcMemory blocks. Each query, set or refresh finds its interface through the id text the
 * record refers to. QueryInterface builds a fresh record with newly allocated lists, SetInterface
 * reads the preferred list back out of the caller's record, and DeleteIntfObj frees what a query
 * allocated. Block raises liveBlocks and DeleteIntfObj lowers it, so a test can tell whether
 * answers were released.
 */
#include "tests/support/fake_wzc.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/sync/sync_clock.h"
#include "platform/wlan/wlan.h"

namespace wdtest {

namespace {

void WriteNetwork(const FakeWzc::Network &network, BYTE *record, DWORD size) {
  memset(record, 0, size);
  WzcWriteDword(record, wzc_config::kLength, size);
  WzcWriteDword(record, wzc_config::kControlFlags, network.controlFlags);
  memcpy(record + wzc_config::kMacAddress, network.mac, sizeof network.mac);
  // The full length is written although the copy below stops at the field's capacity, so an
  // overlong SSID gives a record whose length exceeds its field.
  WzcWriteDword(record, wzc_config::kSSIDLength, static_cast<DWORD>(network.ssid.size()));
  memcpy(record + wzc_config::kSSID, network.ssid.data(),
         std::min(network.ssid.size(), wzc_config::kSSIDCapacity));
  WzcWriteDword(record, wzc_config::kPrivacy, network.privacy);
  WzcWriteDword(record, wzc_config::kRSSI, network.rssi);
  WzcWriteDword(record, wzc_config::kConfigurationLength, wzc_config::kConfigurationSize);
  WzcWriteDword(record, wzc_config::kDSFrequency, network.frequency);
  WzcWriteDword(record, wzc_config::kInfrastructureMode, network.infrastructureMode);
  WzcWriteDword(record, wzc_config::kKeyIndex, network.keyIndex);
  WzcWriteDword(record, wzc_config::kKeyLength, network.keyLength);
  memcpy(record + wzc_config::kKeyMaterial, network.key,
         std::min<size_t>(network.keyLength, sizeof network.key));
  WzcWriteDword(record, wzc_config::kAuthenticationMode, network.authenticationMode);
}

FakeWzc::Network ReadNetwork(const BYTE *record) {
  FakeWzc::Network network;
  // Clamped because the stored length may exceed the field, and assign would then read into the
  // fields after it.
  DWORD ssidLength =
      std::min<DWORD>(WzcReadDword(record, wzc_config::kSSIDLength), wzc_config::kSSIDCapacity);
  network.ssid.assign(reinterpret_cast<const char *>(record + wzc_config::kSSID), ssidLength);
  memcpy(network.mac, record + wzc_config::kMacAddress, sizeof network.mac);
  network.controlFlags = WzcReadDword(record, wzc_config::kControlFlags);
  network.privacy = WzcReadDword(record, wzc_config::kPrivacy);
  network.rssi = WzcReadDword(record, wzc_config::kRSSI);
  network.frequency = WzcReadDword(record, wzc_config::kDSFrequency);
  network.infrastructureMode = WzcReadDword(record, wzc_config::kInfrastructureMode);
  network.keyIndex = WzcReadDword(record, wzc_config::kKeyIndex);
  network.keyLength = WzcReadDword(record, wzc_config::kKeyLength);
  memcpy(network.key, record + wzc_config::kKeyMaterial, sizeof network.key);
  network.authenticationMode = WzcReadDword(record, wzc_config::kAuthenticationMode);
  return network;
}

}  // namespace

FakeWzc::Network FakeWzc::Named(const std::string &ssid) {
  Network network;
  network.ssid = ssid;
  return network;
}

FakeWzc::Interface FakeWzc::Enabled(const char16_t *id) {
  Interface found;
  found.id = id;
  return found;
}

bool FakeWzc::Load(const std::u16string &fileName) {
  ++loads;
  return present && fileName == kWZCLibraryName;
}

void FakeWzc::Unload() {
  ++unloads;
}

bool FakeWzc::HasEntryPoint(const std::string &name) {
  return std::find(missingEntryPoints.begin(), missingEntryPoints.end(), name) == missingEntryPoints.end();
}

bool FakeWzc::FileVersion(DWORD *ms, DWORD *ls) {
  *ms = versionMS;
  *ls = versionLS;
  return true;
}

DWORD FakeWzc::EnumInterfaces(std::vector<std::u16string> *list) {
  ++enums;
  for (const Interface &found : interfaces) list->push_back(found.id);
  return ERROR_SUCCESS;
}

// Returns null for a record too short to hold a reference, a reference without memory, a block
// that is not whole UTF-16 units, or an id that is not listed.
FakeWzc::Interface *FakeWzc::Find(const std::vector<BYTE> &record) {
  if (record.size() < sizeof(WZC_REF)) return nullptr;
  WZC_REF reference = WzcReadDword(record.data(), wzc_layout::kGuid);
  DWORD size = WzcMemory_Size(reference);
  const BYTE *text = WzcMemory_Get(reference, size);
  if (text == nullptr || size % sizeof(WCHAR) != 0) return nullptr;
  std::u16string id(reinterpret_cast<const WCHAR *>(text), size / sizeof(WCHAR));
  // Cuts at the first terminator: for "ab" plus a null, size is 3 and find gives 2. Without a
  // terminator find gives npos and the whole text stays.
  id.resize(std::min(id.size(), id.find(u'\0')));
  for (Interface &found : interfaces) {
    if (found.id == id) return &found;
  }
  return nullptr;
}

WZC_REF FakeWzc::Block(const std::vector<BYTE> &bytes) {
  WZC_REF reference = WzcMemory_Alloc(bytes.data(), static_cast<DWORD>(bytes.size()));
  if (reference != 0) ++liveBlocks;
  return reference;
}

// The count sits at offset 0 and the records follow the header back to back. An empty list is
// still a block, of a header alone with count 0.
std::vector<BYTE> FakeWzc::ListBlock(const std::vector<Network> &networks) const {
  std::vector<BYTE> block(wzc_config::kListHeader + networks.size() * NetworkRecordSize());
  WzcWriteDword(block.data(), 0, static_cast<DWORD>(networks.size()));
  for (size_t i = 0; i < networks.size(); ++i)
    WriteNetwork(networks[i], block.data() + wzc_config::kListHeader + i * NetworkRecordSize(),
                 NetworkRecordSize());
  return block;
}

DWORD FakeWzc::QueryInterface(DWORD inFlags, std::vector<BYTE> *record, DWORD *outFlags) {
  ++queries;
  queryFlags.push_back(inFlags);
  // Thrown after the call is counted but before a queued error is taken, so the queue is kept for
  // later queries.
  if (throwInQuery) throw std::runtime_error("query");
  if (!queryErrors.empty()) {
    DWORD err = queryErrors.front();
    queryErrors.pop_front();
    // A queued ERROR_SUCCESS lets one query through normally, which places a failure later:
    // success then an error fails the second query only.
    if (err != ERROR_SUCCESS) return err;
  }
  Interface *found = Find(*record);
  if (found == nullptr) return ERROR_NOT_FOUND;
  // Starts zeroed with just the leading reference copied, so references from an earlier answer are
  // not carried over and freed twice.
  std::vector<BYTE> answer(wzc_layout::InterfaceRecordSize(layoutKind));
  memcpy(answer.data(), record->data(), sizeof(WZC_REF));
  *outFlags = 0;
  // A silent query succeeds with no flags and no data. Only queries asking for one of silentFlags
  // use up the count.
  if (silentQueries > 0 && (inFlags & silentFlags) != 0) {
    --silentQueries;
    *record = answer;
    return ERROR_SUCCESS;
  }
  WzcWriteDword(answer.data(), wzc_layout::kControlFlags, found->controlFlags);
  if ((inFlags & INTF_CTLFLAGS) != 0) *outFlags |= INTF_CTLFLAGS;
  // Pairs exist only in layout kind 3; for other kinds the flag is not reported back.
  if ((inFlags & INTF_CAPABILITIES) != 0 && layoutKind == 3) {
    std::vector<BYTE> pairs(found->pairs.size() * wzc_layout::kPairSize);
    for (size_t i = 0; i < found->pairs.size(); ++i) {
      WzcWriteDword(pairs.data(), i * wzc_layout::kPairSize, found->pairs[i].first);
      WzcWriteDword(pairs.data(), i * wzc_layout::kPairSize + 4, found->pairs[i].second);
    }
    WzcWriteDword(answer.data(), wzc_layout::kPairCount, static_cast<DWORD>(found->pairs.size()));
    // With no pairs the reference stays 0, which DeleteIntfObj skips.
    if (!pairs.empty()) WzcWriteDword(answer.data(), wzc_layout::kPairList, Block(pairs));
    *outFlags |= INTF_CAPABILITIES;
  }
  // Allocates a block for the bytes and stores its length and reference in the item's slot;
  // DeleteIntfObj later frees it.
  auto put = [&](wzc_layout::RawItem item, const std::vector<BYTE> &bytes) {
    WzcWriteRaw(answer.data(), wzc_layout::RawItemOffset(layoutKind, item),
                RAW_DATA{static_cast<DWORD>(bytes.size()), Block(bytes)});
  };
  // Without a current SSID the item stays zero and its flag is left out of outFlags.
  if ((inFlags & INTF_SSID) != 0 && !found->currentSSID.empty()) {
    put(wzc_layout::kCurrentSSID, std::vector<BYTE>(found->currentSSID.begin(), found->currentSSID.end()));
    *outFlags |= INTF_SSID;
  }
  if ((inFlags & INTF_BSSIDLIST) != 0) {
    put(wzc_layout::kVisibleList, ListBlock(found->visible));
    *outFlags |= INTF_BSSIDLIST;
  }
  if ((inFlags & INTF_PREFLIST) != 0) {
    put(wzc_layout::kPreferredList, ListBlock(found->preferred));
    *outFlags |= INTF_PREFLIST;
  }
  *record = answer;
  return ERROR_SUCCESS;
}

DWORD FakeWzc::SetInterface(DWORD inFlags, std::vector<BYTE> *record, DWORD *outFlags) {
  ++sets;
  // Time and count are taken before the error check, so failed attempts show up as well.
  setTimes.push_back(SyncClock_Now());
  if (setError != 0) return setError;
  Interface *found = Find(*record);
  if (found == nullptr) return ERROR_NOT_FOUND;
  if (record->size() < wzc_layout::InterfaceRecordSize(layoutKind)) return ERROR_INVALID_DATA;
  // Only the preferred list is stored; the other requested flags are just echoed in outFlags.
  if ((inFlags & INTF_PREFLIST) != 0) {
    RAW_DATA item =
        WzcReadRaw(record->data(), wzc_layout::RawItemOffset(layoutKind, wzc_layout::kPreferredList));
    const BYTE *block = WzcMemory_Get(item.pData, item.dwDataLen);
    if (block == nullptr || item.dwDataLen < wzc_config::kListHeader) return ERROR_INVALID_DATA;
    DWORD count = WzcReadDword(block, 0);
    // Multiplied in 64 bits because a large count could wrap in 32: 0x40000000 records of 4 bytes
    // would come to 0 and pass. The subtraction cannot wrap, as the length was checked against the
    // header above.
    if (uint64_t{count} * NetworkRecordSize() > item.dwDataLen - wzc_config::kListHeader)
      return ERROR_INVALID_DATA;
    // Replaced only after all checks, so a rejected set leaves the old list in place.
    found->preferred.clear();
    for (DWORD i = 0; i < count; ++i)
      found->preferred.push_back(
          ReadNetwork(block + wzc_config::kListHeader + size_t{i} * NetworkRecordSize()));
  }
  *outFlags = inFlags;
  return ERROR_SUCCESS;
}

DWORD FakeWzc::RefreshInterface(DWORD inFlags, std::vector<BYTE> *record, DWORD *outFlags) {
  ++refreshes;
  if (Find(*record) == nullptr) return ERROR_NOT_FOUND;
  // A silent refresh reports success but no flags; a normal one confirms at most INTF_LIST_SCAN.
  if (silentRefreshes > 0) {
    --silentRefreshes;
    *outFlags = 0;
    return ERROR_SUCCESS;
  }
  *outFlags = inFlags & INTF_LIST_SCAN;
  return ERROR_SUCCESS;
}

void FakeWzc::DeleteIntfObj(BYTE *record, DWORD recordSize) {
  // The offsets below depend on the layout, so a record of another size is left untouched.
  if (recordSize != wzc_layout::InterfaceRecordSize(layoutKind)) return;
  auto release = [&](size_t offset) {
    WZC_REF reference = WzcReadDword(record, offset);
    if (reference == 0) return;
    WzcMemory_Free(reference);
    // Cleared after freeing so that a second call on the same record neither frees the block again
    // nor lowers liveBlocks twice.
    WzcWriteDword(record, offset, 0);
    --liveBlocks;
  };
  release(wzc_layout::kDescription);
  // A raw item is a 4-byte length followed by its reference, hence the + 4. The id reference at
  // kGuid is left alone, as the query did not allocate it.
  for (size_t item = 0; item < wzc_layout::kRawItemCount; ++item)
    release(wzc_layout::RawItemOffset(layoutKind, item) + 4);
  if (layoutKind == 3) release(wzc_layout::kPairList);
}

HRESULT FakeWzc::CreateProfile(const std::u16string &profileXml, const GUID &interfaceId) {
  ++createProfiles;
  // The two lists grow together, so the same index in both belongs to one call, whatever result it
  // returned.
  provisioned.push_back(profileXml);
  provisionedFor.push_back(interfaceId);
  return createProfileResult;
}

}  // namespace wdtest
