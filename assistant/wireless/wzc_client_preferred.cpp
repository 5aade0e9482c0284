// WZCClient: the interface's list of preferred networks.
#include <algorithm>

#include "assistant/wireless/wzc_client.h"
#include "assistant/wireless/wzc_client_internal.h"
#include "assistant/wireless/wzc_profile_xml.h"
#include "platform/sync/sync_wait.h"

// Edits the interface's preferred list by reading the whole list from the service, changing a
// private copy of the record bytes and writing the whole block back. ReadPreferred and
// WritePreferred are the two ends of that exchange; removing, adding and moving to the front
// differ in what they do to the bytes in between. The public operations call CheckInterface before
// they touch the list, and the exchanges share the one interface record in support_. ReadPreferred
// copies the records out because the service's block goes when its query ends.
DWORD WZCClient::ReadPreferred(std::vector<BYTE> *records, DWORD *count) {
  Query query(*this);
  WZCRecordList list;
  DWORD err = ReadList(query, INTF_PREFLIST, &list);
  if (err != ERROR_SUCCESS) return err;
  records->assign(list.records, list.records + size_t{list.count} * list.stride);
  *count = list.count;
  return ERROR_SUCCESS;
}

DWORD WZCClient::WritePreferred(const std::vector<BYTE> &records, DWORD count) {
  std::vector<BYTE> block(wzc_config::kListHeader);
  WzcWriteDword(block.data(), 0, count);
  block.insert(block.end(), records.begin(), records.end());
  WZC_REF reference = WzcMemory_Alloc(block.data(), static_cast<DWORD>(block.size()));
  if (reference == 0) return ERROR_NOT_ENOUGH_MEMORY;
  // ClearRecord zeroes the whole record, so it has to run before SetPreferredList puts the
  // reference to the block in.
  support_.ClearRecord(interfaceRef_);
  support_.SetPreferredList(RAW_DATA{static_cast<DWORD>(block.size()), reference});
  DWORD outFlags = 0;
  DWORD err = WZCGuarded([&] {
    return setInterface_(nullptr, INTF_PREFLIST, support_.Record(), support_.RecordSize(), &outFlags);
  });
  WzcMemory_Free(reference);
  return err;
}

DWORD WZCClient::RemovePreferredNetwork(const CString &ssid) {
  DWORD err = CheckInterface();
  std::vector<BYTE> records;
  DWORD count = 0;
  if (err == ERROR_SUCCESS) err = ReadPreferred(&records, &count);
  if (err != ERROR_SUCCESS) return err;
  int found = WZCFindRecord(records.data(), count, RecordSize(), ssid);
  if (found < 0) return kWZCNotPreferredErr;
  auto first = records.begin() + static_cast<ptrdiff_t>(found) * RecordSize();
  records.erase(first, first + RecordSize());
  // A record was found, so count is at least 1 and count - 1 cannot wrap; removing the only entry
  // writes an empty list.
  err = WritePreferred(records, count - 1);
  // The wait runs whether or not the write succeeded.
  Sleep(kWZCRemoveSettleMs);
  return err;
}

DWORD WZCClient::AddPreferredNetwork(const CString &ssid, const WZCNetworkSettings &settings) {
  DWORD err = CheckInterface();
  std::vector<BYTE> records;
  DWORD count = 0;
  if (err == ERROR_SUCCESS) err = ReadPreferred(&records, &count);
  if (err == ERROR_SUCCESS && WZCFindRecord(records.data(), count, RecordSize(), ssid) >= 0) {
    // The removal writes a list without the old entry, so the copy read above is out of date and
    // is read again before the new record goes in front of it.
    err = RemovePreferredNetwork(ssid);
    if (err == ERROR_SUCCESS) err = ReadPreferred(&records, &count);
  }
  if (err != ERROR_SUCCESS) return err;
  std::vector<BYTE> list(RecordSize());
  err = WZCRecordFromSettings(ssid.GetString(), settings, list.data(), RecordSize());
  if (err != ERROR_SUCCESS) return err;
  list.insert(list.end(), records.begin(), records.end());
  if (longRecords_) Provision(ssid, settings);
  return WritePreferred(list, count + 1);
}

void WZCClient::Provision(const CString &ssid, const WZCNetworkSettings &settings) {
  std::string xml;
  GUID id{};
  if (!WZCBuildProvisioningXML(ssid.GetString(), settings, &xml) ||
      !GUIDFromInterfaceName(Utf16ToUtf8(interfaceId_.GetString()).c_str(), &id))
    return;
  std::u16string document = Utf8ToUtf16(xml);
  WZCGuarded([&] { return static_cast<DWORD>(WirelessProvisioning_CreateProfile(document.c_str(), id)); });
}

DWORD WZCClient::MakeConnectedNetworkFirst(const CString &ssid) {
  DWORD err = CheckInterface();
  if (err != ERROR_SUCCESS) return err;
  CString current;
  err = ERROR_RETRY;
  for (int ask = 0; ask < kWZCMaxRetries && err == ERROR_RETRY; ++ask) err = ReadCurrentSSID(&current);
  if (err != ERROR_SUCCESS || !(current == ssid)) return err;
  {
    // Only the outcome of this query counts. The inner block ends it, and releases what it holds,
    // before ReadPreferred starts its own query on the same record.
    Query visible(*this);
    err = visible.RunWithRetries(queryInterface_, INTF_BSSIDLIST, interfaceRef_);
  }
  std::vector<BYTE> records;
  DWORD count = 0;
  if (err == ERROR_SUCCESS) {
    err = ERROR_RETRY;
    for (int ask = 0; ask < kWZCMaxRetries && err == ERROR_RETRY; ++ask)
      err = ReadPreferred(&records, &count);
  }
  if (err != ERROR_SUCCESS) return err;
  int found = WZCFindRecord(records.data(), count, RecordSize(), ssid);
  if (found < 0) return kWZCNotPreferredErr;
  auto first = records.begin() + static_cast<ptrdiff_t>(found) * RecordSize();
  // Brings one record to the front and keeps the order of the others: A B C with found 2 becomes C
  // A B.
  std::rotate(records.begin(), first, first + RecordSize());
  return WritePreferred(records, count);
}
