/*
 * Runs the tab on which a station's wireless distribution role and its peers are edited.
 * PopulateControls deep-copies wdLs from the session into peers, builds the layout for the role
 * and fills the list and main MAC field from that copy. The handlers pass button clicks to methods
 * that change peers and the list rows in step, and a new popup choice to ChangeMode. StoreSettings
 * rebuilds peers from the controls and writes it to the session. While modeChanging is set,
 * StoreSettings and PopulateControls act for a role change.
 */
#include "manual/wendock/wds_sub_page.h"

#include <algorithm>
#include <string>

#include "app/alerts/alerts.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/text/text_hex.h"
#include "manual/editors/edit_access_control_dialog.h"
#include "manual/editors/mac_entry_input.h"
#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"
#include "station/model/table_records.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_WARNING = 329;
constexpr char kMainKey[] = "MAIN";
// Stands for a main station not known yet: InsertMainEntry writes it for an empty text, and
// LoadPeerList leaves the field alone when it meets it.
constexpr char kNoMainMAC[] = "00:00:00:00:00:00";
// The connection (bsIC) and its sharing (bsRM) of each role.
constexpr int32_t kMainConnection = 1;
constexpr int32_t kMainSharing = 0;
constexpr int32_t kPeerConnection = 4;
constexpr int32_t kPeerSharing = 3;

bool IsFrom(CWnd *control, LPARAM lParam) {
  return control && control->GetSafeHwnd() == reinterpret_cast<HWND>(lParam);
}

// The mark is the presence of the MAIN key, whatever its value. Entry 0 alone is looked at, so the
// main entry must stay first.
bool HasMain(KVTypeRef peers) {
  KVTypeRef first = KVArrayGetCount(peers) > 0 ? KVArrayGetValueAtIndex(peers, 0) : nullptr;
  return first && KVDictionaryGetValue(first, KVSTR("MAIN"));
}

bool SetText(KVTypeRef dictionary, const char *key, const std::string &text) {
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  KVOwned value(KVStringCreateWithCString(nullptr, text.c_str(), kKVStringEncodingUTF8));
  return name.get() && value.get() && KVDictionarySetValue(dictionary, name.get(), value.get()) == 0;
}

const char *DescriptionKey(int32_t mode) {
  switch (mode) {
    case WDSSubPage::kModeMain: return "WDSPrimaryBaseStationDescription";
    case WDSSubPage::kModeRelay: return "WDSRelayBaseStationDescription";
    case WDSSubPage::kModeRemote: return "WDSRemoteBaseStationDescription";
    default: return nullptr;
  }
}

}  // namespace

// The insertion comes last in the chain, so an entry that could not be completed does not reach
// peers. On success the entries already there move up by one.
bool InsertMainEntry(KVTypeRef peers, const char *macText) {
  KVOwned entry(KVDictionaryCreateStandard());
  const std::string mac = macText && macText[0] ? macText : kNoMainMAC;
  return entry.get() && SetText(entry.get(), "PeerMAC", mac) && SetText(entry.get(), "Description", "") &&
         SetText(entry.get(), kMainKey, "") && KVArrayInsertValueAtIndex(peers, 0, entry.get()) == 0;
}

BOOL WDSSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  return TRUE;
}

std::string WDSSubPage::RadioPath(uint32_t code) const {
  return MakeRadioKeyPath(BaseStationHandle_Get2GHzRadioIndex(session->GetHandle()), code);
}

// The role as the session holds it. Inside ChangeMode this differs from ChosenMode at first,
// because the popup already shows the new choice.
bool WDSSubPage::ReadMode(int32_t *mode) const {
  return session && session->GetIntAtPath(RadioPath(C("bsWM")).c_str(), mode) == 0;
}

// Takes the mode from the item's data, not its position: PopulateControls deletes the off item, so
// positions need not match mode values.
int32_t WDSSubPage::ChosenMode() const {
  auto *popup = dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(C("bsWM")));
  const int selected = popup ? popup->GetCurSel() : -1;
  return selected < 0 ? -1 : static_cast<int32_t>(popup->GetItemData(selected));
}

CListCtrl *WDSSubPage::PeerList() const {
  return dynamic_cast<CListCtrl *>(GetDlgItem(IDC_WDS_PEER_LIST));
}

// With peers [main, a, b] the rows are a = 0 and b = 1, so row 1 is entry 2. Without a main entry,
// row and entry numbers are equal.
int32_t WDSSubPage::PeerRowOffset() const {
  return HasMain(peers.get()) ? 1 : 0;
}

// ---- Layout ----

void WDSSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  int32_t mode = 0;
  if (!ReadMode(&mode)) return;
  KVTypeRef stored = session->GetValueAtPath(RadioPath(C("wdLs")).c_str());
  if (!stored) return;
  peers.reset(KVCreateDeepCopy(nullptr, stored));
  if (!peers.get()) return;
  if (mode == WDSSubPage::kModeRelay || mode == WDSSubPage::kModeRemote) {
    // A relay or a remote always has its main station's entry, even before
    // the main station is known.
    if (KVArrayGetCount(peers.get()) == 0) {
      InsertMainEntry(peers.get(), "");
    } else {
      // Entry 0 is taken as the main station's even when it came without the mark. From here on
      // HasMain is true and the rows start at entry 1.
      SetText(KVArrayGetValueAtIndex(peers.get(), 0), kMainKey, "");
    }
  }
  // The layout that holds the old buttons is about to be taken down. UpdateButtons does nothing
  // while these are null, so a selection notice during LoadPeerList changes nothing.
  addButton = removeButton = editButton = nullptr;
  const std::string modePath = RadioPath(C("bsWM"));
  if (modeChanging) {
    // A role change runs inside the popup's own notification, so the popup must outlive this call
    // and just the controls after it are removed.
    layoutManager.TruncateAfterControl(modePath, false);
    layoutManager.AddSeparatorForCode(C("bsWM"));
  } else {
    layoutManager.Reset();
    auto *popup = dynamic_cast<CComboBox *>(layoutManager.AddPropertyControlByName(modePath, true, true, 0, false));
    // Runs from the last item down, because deleting an item shifts the later ones.
    for (int i = popup ? popup->GetCount() - 1 : -1; i >= 0; --i) {
      if (popup->GetItemData(i) == static_cast<DWORD_PTR>(WDSSubPage::kModeOff)) popup->DeleteString(static_cast<UINT>(i));
    }
    layoutManager.AddSeparatorForCode(C("bsWM"));
  }
  layoutManager.AddPropertyControlByName(RadioPath(C("bsAC")), true, false, 0, false);
  if (mode == WDSSubPage::kModeRelay || mode == WDSSubPage::kModeRemote) {
    if (CEdit *field = layoutManager.AddTextField(kWDSMainFieldName, GeneralText(kWDSMainLabelKey), nullptr, false, 0, false))
      field->SetLimitText(static_cast<UINT>(kMACAddressTextLength));
  }
  if (mode == WDSSubPage::kModeMain || mode == WDSSubPage::kModeRelay) {
    CWnd *list = layoutManager.AddPropertyControlByName(RadioPath(C("wdLs")), false, false, 0, false);
    // PeerList and OnNotify know the list by this id.
    if (list) layoutManager.SetFixedId(list, IDC_WDS_PEER_LIST);
  }
  LoadPeerList();
  const char *description = DescriptionKey(mode);
  if (mode == WDSSubPage::kModeMain || mode == WDSSubPage::kModeRelay) {
    addButton = layoutManager.FindAddButton(C("wdLs"));
    removeButton = layoutManager.FindRemoveButton(C("wdLs"));
    editButton = layoutManager.FindEditButton(C("wdLs"));
    if (addButton && removeButton && editButton) {
      // Comes after LoadPeerList and the button lookups, because UpdateButtons needs the row count
      // and all three buttons.
      EnableControls(true);
      layoutManager.AddBottomTextBlockForKey(description, true, false);
    }
  } else if (mode == WDSSubPage::kModeRemote) {
    layoutManager.AddBottomTextBlockForKey(description, true, false);
  }
  // The controls now match the session. During a role change the flag stays set, so that the next
  // StoreSettings does not return early.
  if (!modeChanging) userEdited = 0;
}

// Goes by the session's role, not the popup's. A remote has no list and is done after the MAC
// field. An entry whose MAC or description is not a string ends the load with kNotFoundErr.
int32_t WDSSubPage::LoadPeerList() {
  int32_t mode = 0;
  if (!ReadMode(&mode)) return kNotFoundErr;
  if ((mode == WDSSubPage::kModeRelay || mode == WDSSubPage::kModeRemote) && HasMain(peers.get())) {
    KVTypeRef mac = KVDictionaryGetValue(KVArrayGetValueAtIndex(peers.get(), 0), KVSTR("PeerMAC"));
    if (!KVIsString(mac)) return kNotFoundErr;
    const std::string text = KVStringGetCStringPtr(mac, kKVStringEncodingUTF8);
    CWnd *field = layoutManager.FindControl(kWDSMainFieldName);
    if (field && text != kNoMainMAC) field->SetWindowText(CString(text.c_str()));
  }
  CListCtrl *list = PeerList();
  if (!list || (mode != WDSSubPage::kModeMain && mode != WDSSubPage::kModeRelay)) return 0;
  list->DeleteAllItems();
  const int32_t count = KVArrayGetCount(peers.get());
  // A relay starts behind its main entry, so [main, a, b] gives two rows. For a main station the
  // MAIN test below skips such an entry if one is still there.
  for (int32_t i = mode == WDSSubPage::kModeMain ? 0 : 1; i < count; ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(peers.get(), i);
    if (KVDictionaryGetValue(entry, KVSTR("MAIN"))) continue;
    KVTypeRef mac = KVDictionaryGetValue(entry, KVSTR("PeerMAC"));
    KVTypeRef text = KVDictionaryGetValue(entry, KVSTR("Description"));
    if (!KVIsString(mac) || !KVIsString(text)) return kNotFoundErr;
    const int row = list->InsertItem(list->GetItemCount(), CString(KVStringGetCStringPtr(mac, kKVStringEncodingUTF8)).GetString());
    list->SetItemText(row, 1, CString(KVStringGetCStringPtr(text, kKVStringEncodingUTF8)).GetString());
  }
  return 0;
}

void WDSSubPage::UpdateButtons() {
  int32_t mode = 0;
  CListCtrl *list = PeerList();
  if (!ReadMode(&mode) || !list || !addButton || !removeButton || !editButton) return;
  if (mode != WDSSubPage::kModeMain && mode != WDSSubPage::kModeRelay) return;
  const bool selected = list->GetSelectedCount() > 0;
  // The limit counts list rows, without the main entry: a relay with four peers has five entries
  // in peers.
  addButton->EnableWindow(list->GetItemCount() < kMaxPeers);
  removeButton->EnableWindow(selected);
  editButton->EnableWindow(selected);
}

void WDSSubPage::EnableControls(bool enable) {
  layoutManager.EnableProperty(C("bsAC"), enable);
  if (CListCtrl *list = PeerList()) list->EnableWindow(enable);
  if (CWnd *label = layoutManager.FindLabel(C("wdLs"))) label->EnableWindow(enable);
  UpdateButtons();
}

// ---- The peer list ----

void WDSSubPage::AddPeer() {
  CListCtrl *list = PeerList();
  if (!list || !peers.get()) return;
  EditAccessControlDialog dialog(this);
  MACEntryInput added{};
  if (!dialog.RunForWDS(nullptr, &added)) return;
  bool unreadable = false;
  const int32_t index = FindMACEntry(peers.get(), 0, added.mac, kMainKey, &unreadable);
  if (unreadable) return;
  // A MAC already in peers gets the new description instead of a second row. Behind a main entry,
  // entry 3 is row 2.
  if (index >= 0) {
    SetText(KVArrayGetValueAtIndex(peers.get(), index), "Description", added.description);
    userEdited = 1;
    list->SetItemText(index - PeerRowOffset(), 1, CString(added.description).GetString());
    return;
  }
  KVOwned entry(KVDictionaryCreateStandard());
  if (!entry.get() || !Settings_MakeMACEntry(added.mac, added.description, entry.get()) ||
      KVArrayAppendValue(peers.get(), entry.get()) != 0) {
    return;
  }
  userEdited = 1;
  const int row = list->InsertItem(list->GetItemCount(), CString(MACEntryText(added.mac).c_str()).GetString());
  list->SetItemText(row, 1, CString(added.description).GetString());
  UpdateButtons();
}

void WDSSubPage::RemovePeers() {
  CListCtrl *list = PeerList();
  if (!list || !peers.get()) return;
  // The search restarts from the top after each deletion because the numbers shift. With [main, a,
  // b, c] and rows 0 and 2 selected, row 0 removes entry 1 and leaves [main, b, c]; c is now row 1
  // and goes as entry 2.
  for (int row = list->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list->GetNextItem(-1, LVNI_SELECTED)) {
    list->DeleteItem(row);
    KVArrayRemoveValueAtIndex(peers.get(), row + PeerRowOffset());
    userEdited = 1;
  }
  UpdateButtons();
}

// Takes the first selected row and rewrites its entry in place, so row and entry keep matching.
// Without a selection, as after a double click on empty space, row is -1 and no dialog opens.
void WDSSubPage::EditPeer() {
  CListCtrl *list = PeerList();
  const int row = list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
  if (row < 0 || !peers.get()) return;
  const int32_t index = row + PeerRowOffset();
  MACEntryInput entry{};
  if (!ReadMACEntryInput(peers.get(), index, &entry)) return;
  EditAccessControlDialog dialog(this);
  MACEntryInput edited{};
  if (!dialog.RunForWDS(&entry, &edited)) return;
  if (!Settings_MakeMACEntry(edited.mac, edited.description, KVArrayGetValueAtIndex(peers.get(), index))) return;
  userEdited = 1;
  list->SetItemText(row, 0, CString(MACEntryText(edited.mac).c_str()).GetString());
  list->SetItemText(row, 1, CString(edited.description).GetString());
}

// ---- The role ----

void WDSSubPage::ChangeMode(int32_t mode) {
  // Must be set before StoreSection: StoreSettings then uses previousMode and leaves bsWM alone,
  // though the popup shows the new role. Without userEdited it would store nothing. Every way out
  // calls done, so modeChanging does not outlast the change.
  modeChanging = 1;
  userEdited = 1;
  auto done = [this] { modeChanging = 0; };
  if (!ReadMode(&previousMode)) return done();
  // This tab under its previous role, with the other tabs: the refill
  // below drops what they hold only in their controls.
  StoreSection();
  // Written after the old role's contents are stored and before the refill, because
  // PopulateControls picks the layout from bsWM.
  if (session->SetIntAtPath(RadioPath(C("bsWM")).c_str(), mode) != 0) return done();
  if (mode != WDSSubPage::kModeOff) {
    bool clients = false;
    if (session->GetBoolAtPath(RadioPath(C("bsAC")).c_str(), clients) != 0) return done();
    if (!clients) {
      if (session->SetBoolAtPath(RadioPath(C("bsAC")).c_str(), true) != 0) return done();
      if (auto *box = dynamic_cast<CButton *>(layoutManager.FindControlForCode(C("bsAC")))) box->SetCheck(BST_CHECKED);
    }
    const bool main = mode == WDSSubPage::kModeMain;
    // The connection and its sharing belong to the whole station.
    if (session->SetInt(C("bsIC"), main ? kMainConnection : kPeerConnection) != 0 ||
        session->SetInt(C("bsRM"), main ? kMainSharing : kPeerSharing) != 0) {
      return done();
    }
    // Brings entry 0 in line with the new role and keeps the peers: relay to main turns [main, a,
    // b] into [a, b], and main to relay puts an all-zero main entry in front again.
    if (main && HasMain(peers.get())) KVArrayRemoveValueAtIndex(peers.get(), 0);
    if (!main && !HasMain(peers.get())) InsertMainEntry(peers.get(), kNoMainMAC);
    // The next layout reads wdLs again: it must see the entry just changed.
    session->SetValueAtPath(RadioPath(C("wdLs")).c_str(), peers.get());
  }
  // modeChanging is still set here, which makes PopulateControls keep the popup and userEdited.
  PopulateAllPages();
  done();
  UpdateButtons();
}

// ---- Checking and storing ----

bool WDSSubPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  const int32_t mode = ChosenMode();
  CWnd *field = layoutManager.FindControl(kWDSMainFieldName);
  if ((mode != WDSSubPage::kModeRelay && mode != WDSSubPage::kModeRemote) || !field) return true;
  CString text;
  field->GetWindowText(text);
  const std::string mac = text.ToUtf8();
  const char *problem = nullptr;
  uint8_t main[6];
  if (mac.empty()) {
    problem = "valNeedWDSRmt";
  } else if (TextToMACAddress(mac.c_str(), mac.size(), 6, main) != 0) {
    problem = "InvalidMACAddress";
  } else if (CListCtrl *list = PeerList()) {
    // Compares the parsed bytes, not the texts, and passes over a listed MAC that does not parse.
    // A remote has no list, so nothing is compared for it.
    for (int row = 0; row < list->GetItemCount() && !problem; ++row) {
      const std::string listed = list->GetItemText(row, 0).ToUtf8();
      uint8_t peer[6];
      if (TextToMACAddress(listed.c_str(), listed.size(), 6, peer) == 0 && std::equal(peer, peer + 6, main))
        problem = "InvalidMACAddress";
    }
  }
  if (!problem) return true;
  CString title;
  title.LoadString(IDS_WARNING);
  AlertWithText(title, GeneralText(problem), false, false);
  ShowPage();
  field->SetFocus();
  return false;
}

// The list rows are the source and the main entry is kept. [main, x, y] with rows b and c becomes
// [main, b, c]; an array already emptied by StoreSettings becomes [b, c].
void WDSSubPage::RebuildPeersFromList() {
  if (!HasMain(peers.get())) {
    KVArrayRemoveAllValues(peers.get());
  } else {
    while (KVArrayGetCount(peers.get()) > 1) KVArrayRemoveValueAtIndex(peers.get(), 1);
  }
  CListCtrl *list = PeerList();
  for (int row = 0; list && row < list->GetItemCount(); ++row) {
    KVOwned entry(KVDictionaryCreateStandard());
    if (!entry.get() || !SetText(entry.get(), "PeerMAC", list->GetItemText(row, 0).ToUtf8()) ||
        !SetText(entry.get(), "Description", list->GetItemText(row, 1).ToUtf8()) ||
        KVArrayAppendValue(peers.get(), entry.get()) != 0) {
      return;
    }
  }
}

void WDSSubPage::StoreMainEntry() {
  CWnd *field = layoutManager.FindControl(kWDSMainFieldName);
  if (!field) return;
  CString text;
  field->GetWindowText(text);
  const std::string mac = text.ToUtf8();
  // The main station's description stays as the session holds it.
  std::string description;
  // Read from the session because StoreSettings may have emptied peers, and both branches below
  // make the entry with an empty description.
  KVTypeRef held = session->GetValueAtPath(RadioPath(C("wdLs")).c_str());
  KVTypeRef heldMain = KVIsArray(held) && KVArrayGetCount(held) > 0 ? KVArrayGetValueAtIndex(held, 0) : nullptr;
  KVTypeRef heldText = KVIsDictionary(heldMain) ? KVDictionaryGetValue(heldMain, KVSTR("Description")) : nullptr;
  if (KVIsString(heldText)) description = KVStringGetCStringPtr(heldText, kKVStringEncodingUTF8);
  if (!HasMain(peers.get())) {
    InsertMainEntry(peers.get(), mac.c_str());
  } else {
    uint8_t bytes[6] = {};
    // An empty field leaves six zero bytes, the address of an unknown main station. A text that
    // does not parse leaves the entry as it is.
    if (!mac.empty() && TextToMACAddress(mac.c_str(), mac.size(), 6, bytes) != 0) return;
    Settings_MakeMACEntry(bytes, "", KVArrayGetValueAtIndex(peers.get(), 0));
  }
  SetText(KVArrayGetValueAtIndex(peers.get(), 0), "Description", description);
}

// Succeeds without writing when nothing was edited. Normally the role comes from the popup, or
// from the session when there is no choice; during a role change it is previousMode, and
// ChangeMode writes bsWM itself.
bool WDSSubPage::StoreSettings() {
  if (!session || !peers.get() || !userEdited) return true;
  int32_t mode = previousMode;
  if (!modeChanging) {
    mode = ChosenMode();
    if (mode < 0 && !ReadMode(&mode)) return false;
    if (ChosenMode() >= 0 && session->SetIntAtPath(RadioPath(C("bsWM")).c_str(), mode) != 0) return false;
    // What is stored now comes from the controls. A relay with rows a and b gets [a, b] and then
    // the main entry in front; a remote ends with the main entry alone.
    KVArrayRemoveAllValues(peers.get());
  }
  if (mode == WDSSubPage::kModeMain || mode == WDSSubPage::kModeRelay || mode == WDSSubPage::kModeRemote) {
    if (layoutManager.StoreProperty(C("bsAC")) != 0) return false;
    if (mode != WDSSubPage::kModeRemote) RebuildPeersFromList();
    if (mode != WDSSubPage::kModeMain) StoreMainEntry();
  }
  return session->SetValueAtPath(RadioPath(C("wdLs")).c_str(), peers.get()) == 0;
}

// ---- Handlers ----

BOOL WDSSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  NoteUserEdit(wParam, lParam);
  const UINT notification = HIWORD(wParam);
  if (notification == CBN_SELCHANGE && IsFrom(layoutManager.FindControlForCode(C("bsWM")), lParam)) {
    const int32_t mode = ChosenMode();
    if (mode >= 0) ChangeMode(mode);
    return TRUE;
  }
  if (notification == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_WDS_ADD_PEER: AddPeer(); return TRUE;
      case IDC_WDS_REMOVE_PEER: RemovePeers(); return TRUE;
      case IDC_WDS_EDIT_PEER: EditPeer(); return TRUE;
      default: break;
    }
  }
  return ConfigPage::OnCommand(wParam, lParam);
}

BOOL WDSSubPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) {
  auto *header = reinterpret_cast<NMHDR *>(lParam);
  if (header && header->idFrom == IDC_WDS_PEER_LIST) {
    if (header->code == LVN_ITEMCHANGED) {
      auto *change = reinterpret_cast<NMLISTVIEW *>(lParam);
      // The exclusive or keeps the state bits that changed. From focused (1) to focused and
      // selected (3) it gives 2, the selected bit, and the buttons are updated; a mere focus move
      // from 0 to 1 gives 1 and is ignored.
      if ((change->uChanged & LVIF_STATE) && ((change->uOldState ^ change->uNewState) & LVIS_SELECTED)) UpdateButtons();
    } else if (header->code == NM_DBLCLK) {
      EditPeer();
    }
  }
  return ConfigPage::OnNotify(wParam, lParam, result);
}
