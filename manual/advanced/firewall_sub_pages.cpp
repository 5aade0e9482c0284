/*
 * Shows each firewall table as a list over a private deep copy of the session's value, with list
 * rows and array entries at the same index. PopulateControls loads the copy; EditEntry runs the
 * mini assistant on one entry, puts the result into the array and the list, and has StoreSettings
 * hand the whole table back to the session. The shared base does this work, while the two pages
 * supply the row text, the check boxes of one and the option boxes of the other.
 */
#include "manual/advanced/firewall_sub_pages.h"

#include <string>

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "manual/advanced/mapping_readdress.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_FIREWALL_ALLOW = 563;
constexpr int32_t kGap = 12;

std::string TextOf(KVTypeRef dictionary, const char *key) {
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  KVTypeRef value = KVIsDictionary(dictionary) ? KVDictionaryGetValue(dictionary, name.get()) : nullptr;
  return KVIsString(value) ? KVStringGetCStringPtr(value, kKVStringEncodingUTF8) : std::string();
}

KVTypeRef EntriesOf(KVTypeRef table) {
  KVTypeRef entries = KVIsDictionary(table) ? KVDictionaryGetValue(table, KVSTR("entries")) : nullptr;
  return KVIsArray(entries) ? entries : nullptr;
}

}  // namespace

// ---- Both tables ----

bool FirewallTableSubPage::LoadTable() {
  // Both are dropped first, so after a failed load EditEntry and StoreSettings find nothing to
  // work on and turn back.
  rows.reset(nullptr);
  table.reset(nullptr);
  KVTypeRef stored = session->GetValue(tableCode_);
  if (!EntriesOf(stored)) return false;
  table.reset(KVCreateDeepCopy(nullptr, stored));
  // A second reference to the array inside the copy, not another copy: a change through rows is a
  // change to the table that gets stored.
  rows.reset(KVRetain(EntriesOf(table.get())));
  return true;
}

void FirewallTableSubPage::InsertRow(int row, KVTypeRef entry) {
  CListCtrl *list = List();
  if (!list) return;
  // Setting a check box from code can notify the page as a click does. While the flag is up
  // OnRowCheckChanged ignores that; otherwise showing an enabled row would open the assistant.
  inserting = 1;
  const int at = list->InsertItem(row, RowText(entry).GetString());
  if (at >= 0) SetRowCheck(at, entry);
  inserting = 0;
}

void FirewallTableSubPage::OnEdit() {
  const int row = SelectedRow();
  if (row >= 0) EditEntry(row);
}

// A negative row adds an entry, any other replaces the one at that index. The array is changed
// first and the list only once that has succeeded, so the two stay in step. When the assistant
// ends without a result, neither is touched.
bool FirewallTableSubPage::EditEntry(int row) {
  CListCtrl *list = List();
  if (!list || !rows.get()) return false;
  KVTypeRef entry = nullptr;
  if (row >= 0) {
    if (row >= KVArrayGetCount(rows.get())) return false;
    entry = KVArrayGetValueAtIndex(rows.get(), row);
  }
  const int32_t index = row;
  KVOwned context(KVNumberCreate(nullptr, kKVNumberSInt32Type, &index));
  KVOwned edited;
  {
    // The result is copied inside this block because the assistant, which holds it, is destroyed
    // at the block's end.
    MiniAssistant assistant(session, IDS_MINI_ASSISTANT_CAPTION, GetTopLevelParent(), 0);
    if (assistant.Run(tableCode_, entry, context.get()) && assistant.settings)
      edited.reset(KVCreateDeepCopy(nullptr, assistant.settings));
  }
  if (!edited.get()) {
    UpdateButtons();
    return false;
  }
  if (row < 0) {
    if (KVArrayAppendValue(rows.get(), edited.get()) != 0) return false;
    // With three rows shown the array now holds four entries, and the count 3 is the index of the
    // new one in both.
    row = list->GetItemCount();
  } else {
    if (KVArraySetValueAtIndex(rows.get(), row, edited.get()) != 0) return false;
    // Deleting and inserting again rebuilds both the text and the check box from the edited entry.
    // The selection goes with the old row, hence SelectRow below.
    list->DeleteItem(row);
  }
  InsertRow(row, edited.get());
  StoreSettings();
  SelectRow(row);
  UpdateButtons();
  return true;
}

bool FirewallTableSubPage::StoreSettings() {
  // Without a loaded table there is nothing to save, which counts as success and does not hold up
  // the caller.
  if (!session || !table.get()) return true;
  KVTypeRef stored = session->GetValue(tableCode_);
  KVTypeRef storedEntries = EntriesOf(stored);
  if (!storedEntries || !rows.get()) return false;
  if (KVArrayGetCount(rows.get()) == 0 && KVArrayGetCount(storedEntries) == 0) return true;
  // An edit that leaves the content as it was causes no write.
  if (KVEqual(table.get(), stored)) return true;
  return session->SetValue(tableCode_, table.get()) == 0;
}

// ---- fire ----

FirewallSubPage::FirewallSubPage() : FirewallTableSubPage(C("fire"), IDC_FIREWALL_LIST) {
  pageCode = kPageAdvanced + 2;
}

void FirewallSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  layoutManager.Reset();
  layoutManager.AddTextBlock("FirewallDescription", true, false, false);
  layoutManager.AddVerticalSpace(kGap);
  AddTable();
  CString allow;
  allow.LoadString(IDS_FIREWALL_ALLOW);
  layoutManager.SetLabelTextForCode(tableCode_, allow);
  uint32_t network = 0;
  // Both reads have to succeed. Without the DHCP network the hosts cannot be placed, so the table
  // is dropped and StoreSettings has nothing to write.
  if (LoadTable() && ReadDHCPNetwork(session, &network)) {
    // Moves the hosts in the working copy only; the session receives them with the next store,
    // whose comparison then finds a difference.
    ReaddressEntryArrays(rows.get(), "hosts", network);
    for (int32_t i = 0; i < KVArrayGetCount(rows.get()); ++i)
      InsertRow(i, KVArrayGetValueAtIndex(rows.get(), i));
  } else {
    rows.reset(nullptr);
    table.reset(nullptr);
  }
  UpdateButtons();
  populated = 1;
}

CString FirewallSubPage::RowText(KVTypeRef entry) const {
  const std::string description = TextOf(entry, "description");
  if (!description.empty()) return CString(description.c_str());
  CString name;
  SharedResourceWrangler::FindString(TextOf(entry, "type").c_str(), &name);
  return name;
}

void FirewallSubPage::SetRowCheck(int row, KVTypeRef entry) {
  KVTypeRef enabled = KVIsDictionary(entry) ? KVDictionaryGetValue(entry, KVSTR("entryEnabled")) : nullptr;
  // An entry whose "entryEnabled" is missing or not a Boolean shows a cleared box.
  if (CListCtrl *list = List()) list->SetCheck(row, KVIsBoolean(enabled) && KVBooleanGetValue(enabled));
}

void FirewallSubPage::OnRowCheckChanged(int row, bool checked) {
  if (inserting || !rows.get() || row < 0 || row >= KVArrayGetCount(rows.get())) return;
  if (checked) {
    // After Finish the row has already been replaced and stored, with its box set from the new
    // entry.
    if (EditEntry(row)) return;
    // The flag keeps this clearing from being taken for the user's, which would write
    // "entryEnabled" false below.
    inserting = 1;
    if (CListCtrl *list = List()) list->SetCheck(row, FALSE);
    inserting = 0;
    return;
  }
  // Changes the entry inside the working copy, so the table written next already contains it.
  KVDictionarySetValue(KVArrayGetValueAtIndex(rows.get(), row), KVSTR("entryEnabled"), kKVBooleanFalse);
  session->SetValue(tableCode_, table.get());
}

// ---- 6fwl ----

IPv6FirewallSubPage::IPv6FirewallSubPage() : FirewallTableSubPage(C("6fwl"), IDC_IPV6_FIREWALL_LIST) {
  pageCode = kPageAdvanced + 6;
}

void IPv6FirewallSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  layoutManager.Reset();
  layoutManager.AddTextBlock("IPv6FirewallTraversals", true, false, false);
  layoutManager.AddVerticalSpace(kGap);
  for (uint32_t code : {C("6pmp"), C("6trd"), C("6sec")})
    layoutManager.AddPropertyIfPresentByCode(code, true, false, 0, false);
  layoutManager.AddVerticalSpace(kGap);
  layoutManager.AddTextBlock("IPv6FirewallDescription", true, false, false);
  layoutManager.AddVerticalSpace(kGap);
  AddTable();
  CString label = GeneralText("IPv6FirewallLabel");
  WDLayoutManager::AppendLabelColon(&label);
  layoutManager.SetLabelTextForCode(tableCode_, label);
  if (LoadTable()) {
    for (int32_t i = 0; i < KVArrayGetCount(rows.get()); ++i)
      InsertRow(i, KVArrayGetValueAtIndex(rows.get(), i));
  }
  UpdateButtons();
  // The option boxes have just been built anew, so clicks on the former ones no longer count.
  userEdited = 0;
  populated = 1;
}

CString IPv6FirewallSubPage::RowText(KVTypeRef entry) const {
  return CString(TextOf(entry, "description").c_str());
}

BOOL IPv6FirewallSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  // BN_CLICKED is 0, the same code a menu command carries; a control's message is told apart by
  // its non-zero lParam.
  if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
    for (uint32_t code : {C("6pmp"), C("6trd"), C("6sec")}) {
      if (IsFrom(layoutManager.FindControlForCode(code), lParam)) userEdited = 1;
    }
  }
  return FirewallTableSubPage::OnCommand(wParam, lParam);
}

bool IPv6FirewallSubPage::StoreSettings() {
  // One click on any of the three boxes stores all of them that exist on the page. The entries are
  // stored regardless, subject to the base class's own comparison.
  if (userEdited) {
    for (uint32_t code : {C("6pmp"), C("6trd"), C("6sec")}) {
      if (layoutManager.FindControlForCode(code)) layoutManager.StoreProperty(code);
    }
  }
  return FirewallTableSubPage::StoreSettings();
}
