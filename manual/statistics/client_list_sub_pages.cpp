/*
 * Fills two list views from the session's raSL and dhSL values, one row per client or lease.
 * InitLists inserts the columns without looking for existing ones, so it should run once per list
 * and before the rows, whose cells refer to those columns. Each PopulateControls then empties its
 * list and adds the rows anew. A row needs its address to be inserted at all, and the remaining
 * cells are filled from whatever the entry holds. Without a session, a value or a window the rows
 * already shown are left alone.
 */
#include "manual/statistics/client_list_sub_pages.h"

#include <cstdlib>
#include <string>

#include "app/controls/list_columns.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_format_extractor.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

// position is handed to InsertColumn, and titleKey names a general text. The row methods write
// cells by number, so changing a position here means changing the matching cell number there.
struct Column {
  int position;
  const char *titleKey;
  int width;
};

constexpr Column kWirelessColumns[] = {
    {0, "ClientTable_Client", 120}, {1, "ClientTable_Signal", 80}, {2, "ClientTable_Noise", 80},
    {3, "ClientTable_Rate", 120},   {4, "ClientTable_Type", 120},
};
// Inserted in this order, so that the lease time ends up before the client.
constexpr Column kLeaseColumns[] = {
    {0, "ClientTable_IP", 100}, {1, "ClientTable_MAC", 120}, {3, "ClientTable_ClientID", 100},
    {2, "ClientTable_Lease", 160},
};

// Translates the station's opmode string to the key of a readable text; ClientType leaves the type
// blank for a string not listed.
struct OpmodeText {
  const char *opmode;
  const char *key;
};
constexpr OpmodeText kOpmodeTexts[] = {
    {"kWCPRadioSTAListOpmodeWDS", "RadioSTAListOpmodeWDS"},
    {"kWCPRadioSTAListOpmodeDWDS", "RadioSTAListOpmodeDWDS"},
    {"kWCPRadioSTAListOpmodeSTA", "RadioSTAListOpmodeSTA"},
    {"kWCPRadioSTAListOpmodeProxySTA", "RadioSTAListOpmodePSTA"},
};

// N is deduced from the table, so tables of different lengths share this code.
template <size_t N>
bool InitList(CWnd *page, UINT id, const Column (&columns)[N]) {
  auto *list = dynamic_cast<CListCtrl *>(page->GetDlgItem(id));
  if (!list) return false;
  list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  // A position beyond the last column appends. For the leases, ClientID at 3 therefore lands at
  // index 2 and moves to 3 when Lease is inserted at 2. Stretching has to wait until all columns
  // are in, because only then is the last one known.
  for (const Column &column : columns) {
    list->InsertColumn(column.position, GeneralText(column.titleKey), LVCFMT_LEFT, column.width);
  }
  StretchLastColumn(list);
  return true;
}

// The string under key, true when there is one.
bool ReadText(KVTypeRef dictionary, const char *key, std::string *text) {
  // The extracted string belongs to this function and is freed once copied. On failure *text keeps
  // what it held before.
  char *value = nullptr;
  if (KVExtractFormatted(dictionary, &value, "%ks:utf8", key) != 0) return false;
  *text = value;
  free(value);
  return true;
}

bool ReadNumberText(KVTypeRef dictionary, const char *key, CString *text) {
  int32_t number = 0;
  if (KVExtractFormatted(dictionary, &number, "%ks:int", key) != 0) return false;
  *text = CString(std::to_string(number).c_str());
  return true;
}

// phy_mode wins when present, even if it is empty; opmode is looked at only without it.
CString ClientType(KVTypeRef client) {
  std::string text;
  if (ReadText(client, "phy_mode", &text)) return CString(text.c_str());
  if (!ReadText(client, "opmode", &text)) return CString();
  for (const OpmodeText &entry : kOpmodeTexts) {
    if (text == entry.opmode) return GeneralText(entry.key);
  }
  return CString();
}

}  // namespace

// ---- Wireless clients ----

bool WirelessClientsSubPage::InitLists() { return InitList(this, IDC_WIRELESS_CLIENT_LIST, kWirelessColumns); }

// firstPopulation holds the argument only while the list is being filled and is cleared on each
// way through.
void WirelessClientsSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  KVTypeRef clients = session ? session->GetValue(C("raSL")) : nullptr;
  auto *list = GetSafeHwnd() ? dynamic_cast<CListCtrl *>(GetDlgItem(IDC_WIRELESS_CLIENT_LIST)) : nullptr;
  // The list is emptied only once a dictionary is at hand, so a value of another kind leaves the
  // old rows.
  if (clients && list && KVIsDictionary(clients)) {
    list->DeleteAllItems();
    // Each value that is an array lists the clients of one radio.
    KVDictionaryApplyFunction(
        clients,
        [](KVTypeRef, KVTypeRef value, void *context) {
          // The lambda captures nothing, so it can be passed as a plain function pointer; the page
          // reaches it through context.
          if (!KVIsArray(value)) return;
          auto *page = static_cast<WirelessClientsSubPage *>(context);
          for (int32_t i = 0; i < KVArrayGetCount(value); ++i) page->AddClientRow(i, KVArrayGetValueAtIndex(value, i));
        },
        this);
  }
  firstPopulation = 0;
}

// Stops at the first number that is missing and leaves the row in place. With rssi but no noise,
// the address and signal are shown, while rate and type stay blank.
void WirelessClientsSubPage::AddClientRow(int index, KVTypeRef client) {
  auto *list = dynamic_cast<CListCtrl *>(GetDlgItem(IDC_WIRELESS_CLIENT_LIST));
  std::string address;
  if (!list || !ReadText(client, "macAddress", &address)) return;
  // The cells below use the index the list returned, which need not be the one asked for.
  int item = list->InsertItem(index, CString(address.c_str()));
  int column = 1;
  for (const char *key : {"rssi", "noise", "txrate"}) {
    CString text;
    if (!ReadNumberText(client, key, &text)) return;
    list->SetItemText(item, column++, text);
  }
  // column has advanced from 1 past the three numbers and is 4 here, the type column.
  list->SetItemText(item, column, ClientType(client));
}

// ---- DHCP leases ----

bool DHCPClientsSubPage::InitLists() { return InitList(this, IDC_DHCP_CLIENT_LIST, kLeaseColumns); }

void DHCPClientsSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  KVTypeRef leases = session ? session->GetValue(C("dhSL")) : nullptr;
  auto *list = GetSafeHwnd() ? dynamic_cast<CListCtrl *>(GetDlgItem(IDC_DHCP_CLIENT_LIST)) : nullptr;
  if (leases && list) {
    // Cleared before the leases array is looked up, so a value without that array leaves an empty
    // list.
    list->DeleteAllItems();
    KVTypeRef entries = nullptr;
    if (KVExtractFormatted(leases, &entries, "leases:KVArray") == 0) {
      for (int32_t i = 0; i < KVArrayGetCount(entries); ++i) AddLeaseRow(i, KVArrayGetValueAtIndex(entries, i));
    }
  }
  firstPopulation = 0;
}

void DHCPClientsSubPage::AddLeaseRow(int index, KVTypeRef lease) {
  auto *list = dynamic_cast<CListCtrl *>(GetDlgItem(IDC_DHCP_CLIENT_LIST));
  std::string address;
  std::string mac;
  if (!list || !ReadText(lease, "ipAddress", &address)) return;
  int item = list->InsertItem(index, CString(address.c_str()));
  if (!ReadText(lease, "macAddress", &mac)) return;
  list->SetItemText(item, 1, CString(mac.c_str()));
  std::string client;
  // An empty hostname counts as missing, so the client identifier is shown instead; with neither,
  // the cell is blank.
  if (!ReadText(lease, "hostname", &client) || client.empty()) {
    if (!ReadText(lease, "clientIdentifier", &client)) client.clear();
  }
  // Cell numbers follow the final column order: 3 is the client and 2 the lease end. The lease end
  // is read last, so its absence blanks only its own cell.
  list->SetItemText(item, 3, CString(client.c_str()));
  std::string leaseEnds;
  if (ReadText(lease, "leaseEnds", &leaseEnds)) list->SetItemText(item, 2, CString(leaseEnds.c_str()));
}
