/*
 * Fills the table from a deep copy of the station's pmTa array, lets the entry dialog work on
 * single dictionaries, and hands the whole array back to the session on store. List row i and
 * element i of `rows` describe the same mapping, so adding and editing change the array first and
 * touch the list only when that worked. PopulateControls has to come first: while `rows` is null,
 * adding, editing and storing return without effect.
 */
#include "manual/advanced/port_mapping_sub_page.h"

#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "manual/advanced/mapping_readdress.h"
#include "manual/editors/edit_port_mapping_dialog.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_PORTS_ROW = 532;
constexpr UINT IDS_PORT_MAPPING_DESCRIPTION = 533;
constexpr int32_t kGap = 12;

// An entry that is not a dictionary, or a value that is not a string, gives empty text, so such an
// entry still gets its row and the indexes stay aligned.
std::string TextOf(KVTypeRef dictionary, const char *key) {
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  KVTypeRef value = KVIsDictionary(dictionary) ? KVDictionaryGetValue(dictionary, name.get()) : nullptr;
  return KVIsString(value) ? KVStringGetCStringPtr(value, kKVStringEncodingUTF8) : std::string();
}

}  // namespace

PortMappingSubPage::PortMappingSubPage() : TableSubPage(C("pmTa"), IDC_PORT_MAPPING_LIST, kMaxPortMappings) {
  pageCode = kPageAdvanced + 1;
}

void PortMappingSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  layoutManager.Reset();
  CString description;
  description.LoadString(IDS_PORT_MAPPING_DESCRIPTION);
  layoutManager.AddTextBlockWithText("PortMappingDescription", description, false, false, false);
  layoutManager.AddVerticalSpace(kGap);
  AddTable();
  // Dropped before the read: if pmTa is no array or the DHCP network cannot be read, `rows` stays
  // null and a later store writes nothing.
  rows.reset(nullptr);
  KVTypeRef stored = session->GetValue(C("pmTa"));
  uint32_t network = 0;
  if (KVIsArray(stored) && ReadDHCPNetwork(session, &network)) {
    rows.reset(KVCreateDeepCopy(nullptr, stored));
    // Done on the copy before it is shown. An address changed here makes `rows` differ from pmTa,
    // so the next store writes it even without a user edit.
    ReaddressEntryKey(rows.get(), "PORT_MAP_PRIV_IP", network);
    for (int32_t i = 0; i < KVArrayGetCount(rows.get()); ++i)
      SetRow(i, KVArrayGetValueAtIndex(rows.get(), i), true);
  }
  UpdateButtons();
  populated = 1;
}

void PortMappingSubPage::SetRow(int row, KVTypeRef entry, bool insert) {
  CListCtrl *list = List();
  if (!list) return;
  CString format;
  format.LoadString(IDS_PORTS_ROW);
  CString text;
  text.Format(format.GetString(), CString(TextOf(entry, "PORT_MAP_PUB_PORT").c_str()).GetString());
  if (insert) {
    list->InsertItem(row, text.GetString());
  } else {
    list->SetItemText(row, 0, text.GetString());
  }
}

void PortMappingSubPage::OnAdd() {
  CListCtrl *list = List();
  // The limit is tested here as well as on the button, because OnEdit also leads here when no row
  // is selected.
  if (!list || !rows.get() || list->GetItemCount() >= kMaxPortMappings) return;
  KVOwned entry(KVDictionaryCreateStandard());
  EditPortMappingDialog dialog(this);
  if (!dialog.RunAdd(entry.get(), session, rows.get())) return;
  if (KVArrayAppendValue(rows.get(), entry.get()) != 0) return;
  // The item count before the insertion is the index of the appended element: with 3 rows, the
  // entry is element 3 and becomes row 3.
  const int row = list->GetItemCount();
  SetRow(row, entry.get(), true);
  SelectRow(row);
  UpdateButtons();
}

void PortMappingSubPage::OnEdit() {
  const int row = SelectedRow();
  if (row < 0) {
    OnAdd();
    return;
  }
  if (!rows.get() || row >= KVArrayGetCount(rows.get())) return;
  // The dialog gets a deep copy, so leaving it without a result does not touch the element in
  // `rows`.
  KVOwned entry(KVCreateDeepCopy(nullptr, KVArrayGetValueAtIndex(rows.get(), row)));
  EditPortMappingDialog dialog(this);
  if (!dialog.RunEdit(entry.get(), session, rows.get(), row)) return;
  if (KVArraySetValueAtIndex(rows.get(), row, entry.get()) != 0) return;
  SetRow(row, entry.get(), false);
  SelectRow(row);
  UpdateButtons();
}

bool PortMappingSubPage::StoreSettings() {
  if (!session || !rows.get()) return true;
  // A table the user left alone and that did not move stays unwritten.
  if (KVEqual(rows.get(), session->GetValue(C("pmTa")))) return true;
  return session->SetValue(C("pmTa"), rows.get()) == 0;
}
