/*
 * Builds the access control page from the security mode and the access mode the session holds, and
 * writes the user's changes back. PopulateControls lays out the mode popup and then the rows of
 * one mode: a local list, a timed list or the RADIUS fields. The two lists are edited through a
 * deep copy, `entries`, whose index equals the row number on screen, so each change touches both
 * in step. OnCommand and OnNotify route popup changes, buttons and double-clicks to the editing
 * methods. Picking another mode stores and refreshes through the parent, with modeChanging set so
 * that the rebuild keeps the popup and the edit flag.
 */
#include "manual/wendock/access_control_sub_page.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/alerts/alerts.h"
#include "app/layout/layout_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/text/ip_text.h"
#include "core/text/text_hex.h"
#include "manual/editors/edit_access_control_dialog.h"
#include "manual/editors/mac_entry_input.h"
#include "platform/res/res_table_ids.h"
#include "station/model/key_paths.h"
#include "station/model/table_records.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/scan_records.h"
#include "station/settings/wireless_keys.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_WARNING = 329;
constexpr UINT IDS_INVALID_IP_ADDRESS = 530;
constexpr UINT IDS_TIMED_ACCESS_CAPTION = 361;
// The most characters a RADIUS secret may have on a station without the 64RS capability.
constexpr int32_t kShortSecret = 32;
constexpr int32_t kRadiusTypeAlternate = 1;
// The RADIUS explanation ends this far above the tab's bottom; the rows
// above it close up to this gap at the least to make room.
constexpr int32_t kRadiusTextBottomInset = 7;
// FitRadiusRows takes no more from a gap that is already this narrow, in pixels.
constexpr int32_t kTightestRowGap = 3;
constexpr char kDefaultEntryMAC[] = "00:00:00:00:00:00";
// Compared as a whole string by TimedDescription and CheckTimedAccessLockout, so the same times
// spelt another way do not count as no access.
constexpr char kNoAccessTimes[] = "days=-------;t=0-0";

// For WM_COMMAND, whose lParam carries the window handle of the sending control. A control that
// the current layout lacks is null here and matches nothing.
bool IsFrom(CWnd *control, LPARAM lParam) {
  return control && control->GetSafeHwnd() == reinterpret_cast<HWND>(lParam);
}

// A value that is not a string reads as empty text, so an empty result does not tell whether the
// key is there; HasKey does.
std::string TextOf(KVTypeRef dictionary, const char *key) {
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  KVTypeRef value = KVDictionaryGetValue(dictionary, name.get());
  return KVIsString(value) ? KVStringGetCStringPtr(value, kKVStringEncodingUTF8) : std::string();
}

bool HasKey(KVTypeRef dictionary, const char *key) {
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  return KVDictionaryGetValue(dictionary, name.get()) != nullptr;
}

// The entry for everyone else is known by its all-zero address, compared as text, and not by its
// position.
bool IsDefaultEntry(KVTypeRef entry) {
  return TextOf(entry, "macAddress") == kDefaultEntryMAC;
}

// Compares the six parsed bytes, so two spellings that the parser reads alike are equal. Text that
// does not parse equals nothing, not even itself.
bool SameMAC(const std::string &a, const std::string &b) {
  uint8_t first[6], second[6];
  return TextToMACAddress(a.c_str(), a.size(), 6, first) == 0 && TextToMACAddress(b.c_str(), b.size(), 6, second) == 0 &&
         std::equal(first, first + 6, second);
}

CString Text(const std::string &utf8) {
  return CString(utf8.c_str());
}

// The second column of a timed entry.
CString TimedDescription(KVTypeRef entry) {
  const std::string description = TextOf(entry, "description");
  if (IsDefaultEntry(entry)) {
    // For the default entry these two descriptions are keywords that serve as keys of the
    // displayed text; any other description is shown as it stands.
    if (description == "NoAccess" || description == "FullAccess") return GeneralText(description.c_str());
    return Text(description);
  }
  if (!Settings_HasPreSharedKey(entry)) return Text(description);
  // -1 stands for an entry without expiryTime. A key that is there but cannot be extracted leaves
  // the column empty.
  int64_t expiry = -1;
  if (HasKey(entry, "expiryTime") && KVExtractFormatted(entry, &expiry, "expiryTime:int64") != 0) return CString();
  KVOwned key(KVStringCreateWithCString(nullptr, "wirelessAccessTimes", kKVStringEncodingUTF8));
  KVTypeRef times = KVDictionaryGetValue(entry, key.get());
  if (!KVIsArray(times) || KVArrayGetCount(times) == 0) return CString();
  KVTypeRef first = KVArrayGetValueAtIndex(times, 0);
  const bool noAccess = KVIsString(first) && std::string(KVStringGetCStringPtr(first, kKVStringEncodingUTF8)) == kNoAccessTimes;
  // Both signs are needed: no expiry time, and a first access time that allows nothing. A "Guest"
  // entry without expiryTime whose first time is "days=-------;t=0-0" shows "Guest" followed by
  // the "Expired" text; with an expiryTime of 500 it shows just "Guest".
  if (expiry == -1 && noAccess) return Text(description) + CString(u" ") + GeneralText("Expired");
  return Text(description);
}

}  // namespace

BOOL AccessControlSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  return TRUE;
}

// On failure *enterprise is not written, so callers have to look at the result first.
bool AccessControlSubPage::ReadEnterprise(bool *enterprise) const {
  int32_t security = 0;
  if (!session || session->GetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsSM")).c_str(), &security) != 0)
    return false;
  *enterprise = IsEnterpriseSecurityMode(security);
  return true;
}

// The mode is the item's data, not its index, so the order of the popup's items is free. -1 means
// no popup, as with Enterprise security, or no selection.
int32_t AccessControlSubPage::ChosenMode() const {
  auto *popup = dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(C("bsAT")));
  const int selected = popup ? popup->GetCurSel() : -1;
  return selected < 0 ? -1 : static_cast<int32_t>(popup->GetItemData(selected));
}

CListCtrl *AccessControlSubPage::List(UINT id) const {
  return dynamic_cast<CListCtrl *>(GetDlgItem(id));
}

// Goes by the mode in the session rather than the popup; a mode that cannot be read gets the
// general topic.
int32_t AccessControlSubPage::GetHelpTopicId() {
  int32_t mode = 0;
  const bool read =
      session && session->GetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsAT")).c_str(), &mode) == 0;
  return read && mode == kModeRadius ? kRadiusHelpTopic : kAccessControlHelpTopic;
}

BEGIN_MESSAGE_MAP(AccessControlSubPage, ConfigPage)
  ON_WM_SIZE()
END_MESSAGE_MAP()

// ---- Layout ----

void AccessControlSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  bool enterprise = false;
  if (!ReadEnterprise(&enterprise)) return;
  // Stands unchanged for Enterprise security, where bsAT is not read, so the switch below goes to
  // the RADIUS rows without a mode popup.
  int32_t mode = kModeRadius;
  // Cleared before the old controls go. UpdateButtons does nothing while these are null, so a list
  // notification during the rebuild cannot reach a button of the former layout.
  addButton = removeButton = editButton = nullptr;
  // The lifts belong to the rows about to be removed. Kept, they would pass the size check of
  // MoveRadiusRows for an equal set of new rows and push those down.
  radiusRowLifts.clear();
  if (enterprise) {
    layoutManager.Reset();
  } else {
    const std::string modePath = MakeRadioKeyPath(kEveryRadio, C("bsAT"));
    if (session->GetIntAtPath(modePath.c_str(), &mode) != 0) return;
    // During a mode change this runs inside the popup's own selection notification, so the popup
    // has to survive: only what follows it is removed. Otherwise the page is laid out from
    // nothing.
    if (modeChanging) {
      layoutManager.TruncateAfterControl(modePath, false);
    } else {
      layoutManager.Reset();
      layoutManager.AddPropertyControlByName(modePath, true, true, 0, false);
    }
    if (auto *popup = dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(C("bsAT")))) {
      // A mode that no item carries selects the first item.
      int item = 0;
      for (int i = 0; i < popup->GetCount(); ++i) {
        if (static_cast<int32_t>(popup->GetItemData(i)) == mode) item = i;
      }
      popup->SetCurSel(item);
    }
    layoutManager.AddSeparatorForCode(C("bsAT"));
  }
  switch (mode) {
    case kModeLocal:
      layoutManager.AddTextBlock("LocalAccessDescription", true, false, false);
      // The fixed id is what List() and OnNotify know the list by, so it has to be set before
      // LoadLocalList looks the list up.
      if (CWnd *list = layoutManager.AddPropertyControlByCode(C("acTa"), false, false, 0, false))
        layoutManager.SetFixedId(list, IDC_LOCAL_ACCESS_LIST);
      LoadLocalList();
      AddListButtons(C("acTa"));
      if (addButton && removeButton && editButton) {
        UpdateButtons();
        int32_t limit = 0;
        // Only a limit the station reports.
        if (session->GetInt(C("maAl"), &limit, kModeDevice) == 0 && limit > 0) maxEntries = limit;
        // The first call used the maxEntries held so far; this one applies the reported limit.
        // With 25 rows, the default of 25 disables Add, and a reported 50 enables it again.
        UpdateButtons();
      }
      break;
    case kModeTimed:
      layoutManager.AddTextBlock("TimedAccessDescription", true, false, false);
      if (CWnd *list = layoutManager.AddPropertyControlByCode(C("tACL"), false, false, 0, false))
        layoutManager.SetFixedId(list, IDC_TIMED_ACCESS_LIST);
      LoadTimedList();
      AddListButtons(C("tACL"));
      if (addButton && removeButton && editButton) UpdateButtons();
      break;
    case kModeRadius:
      AddRadiusRows(enterprise);
      break;
    default:
      // Mode off has no rows of its own. The working copy is dropped on the first population only;
      // later it stays, and StoreSettings can still write a timed one when the mode goes off.
      if (firstPopulationFlag) SetEntries(nullptr, EntriesKind::kNone);
      break;
  }
  // After a mode change the flag has to stay set, or StoreSettings would return before writing the
  // new mode's settings.
  if (!modeChanging) userEdited = 0;
}

void AccessControlSubPage::AddListButtons(uint32_t code) {
  addButton = layoutManager.FindAddButton(code);
  removeButton = layoutManager.FindRemoveButton(code);
  editButton = layoutManager.FindEditButton(code);
}

// Adds the rows in the order RadiusRowFields lists them; the type popup bsrT comes first and is
// left out for Enterprise. A row that cannot be made ends the method, leaving out the explanation
// and the write of bsEC.
void AccessControlSubPage::AddRadiusRows(bool enterprise) {
  if (!enterprise &&
      !layoutManager.AddPropertyControlByName(MakeRadioKeyPath(kEveryRadio, C("bsrT")), true, true, 0, false))
    return;
  const bool longSecrets = session->HasCapability(C("64RS"));
  for (uint32_t code : {C("raI1"), C("raSe"), C("bsP1"), C("raI2"), C("raS2"), C("bsP2")}) {
    const bool secret = code == C("raSe") || code == C("raS2");
    if (secret) {
      layoutManager.AddPasswordPropertyPair(MakeRadioKeyPath(kEveryRadio, code), true);
    } else {
      layoutManager.AddPropertyControlByName(MakeRadioKeyPath(kEveryRadio, code), true, true, 0, false);
    }
    if (!GetDlgItem(code)) return;
    if (secret && !longSecrets) {
      // The limit goes on the secret and on its verify field alike; with a limit on one alone, a
      // long secret could never match its repetition.
      for (CWnd *field : {GetDlgItem(code), layoutManager.FindVerifyField(code)}) {
        if (auto *edit = dynamic_cast<CEdit *>(field)) edit->SetLimitText(kShortSecret);
      }
    }
  }
  if (!enterprise) ShowRadiusTypeText();
  // One-step client enrolment does not go with RADIUS.
  session->SetValue(C("bsEC"), kKVBooleanFalse);
}

// Runs after the rows are laid out and again for each choice in the bsrT popup. On a fresh layout
// radiusRowLifts is empty and the move back does nothing. The old explanation has to be truncated
// before the new one is added, or both would stand under the rows.
void AccessControlSubPage::ShowRadiusTypeText() {
  // Fitted again from where the layout put the rows, for either explanation.
  MoveRadiusRows(RadiusRowFields(), radiusRowLifts, 1);
  radiusRowLifts.clear();
  layoutManager.TruncateAfterProperty(C("bsP2"), false);
  auto *popup = dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(C("bsrT")));
  // Without a popup or a selection the default explanation is shown.
  const int selected = popup ? popup->GetCurSel() : -1;
  const bool alternate = selected >= 0 && static_cast<int32_t>(popup->GetItemData(selected)) == kRadiusTypeAlternate;
  // Under the rows rather than at the page's bottom, which the rows reach.
  FitRadiusRows(
      layoutManager.AddTextBlock(alternate ? "RADIUS_Alternate" : "RADIUS_Default", true, false, false));
}

void AccessControlSubPage::OnSize(UINT type, int width, int height) {
  ConfigPage::OnSize(type, width, height);
  // There is no line before the first layout or with Enterprise security, where the page has no
  // mode popup.
  CWnd *line = layoutManager.FindControl(CodeName(C("bsAT")) + kLineSuffix);
  if (!line) return;
  // Laid out with equal margins on both sides.
  const CRect rect = RectInTab(line);
  // The left margin is taken off twice: with the line at 10 and a width of 400 it becomes 380
  // wide. A tab narrower than its margins gives 0 instead of a negative width.
  line->MoveWindow(rect.left, rect.top, std::max(0, width - 2 * rect.left), rect.Height());
}

// GetWindowRect gives screen coordinates, while MoveWindow on a child takes the parent's client
// coordinates; everything the row methods measure and move is in the latter.
CRect AccessControlSubPage::RectInTab(CWnd *window) const {
  CRect rect;
  window->GetWindowRect(&rect);
  ScreenToClient(&rect);
  return rect;
}

// A secret's verify field is a row of its own, right after the secret. Controls that are not found
// are skipped, so an index is valid only for the same layout.
std::vector<CWnd *> AccessControlSubPage::RadiusRowFields() const {
  std::vector<CWnd *> rows;
  for (uint32_t code : {C("bsrT"), C("raI1"), C("raSe"), C("bsP1"), C("raI2"), C("raS2"), C("bsP2")}) {
    if (CWnd *field = layoutManager.FindControlForCode(code)) rows.push_back(field);
    if (CWnd *verify = layoutManager.FindVerifyField(code)) rows.push_back(verify);
  }
  return rows;
}

// The result follows the sibling order of the child windows, so a caller has to walk them the same
// way, with GW_CHILD and GW_HWNDNEXT, to match it by index.
std::vector<int32_t> AccessControlSubPage::RadiusRowOfChildren(const std::vector<CWnd *> &rows) const {
  // A control goes with the last row whose field starts above its middle
  // (a label with its field); -1 above the first row.
  std::vector<int32_t> tops;
  for (CWnd *row : rows) tops.push_back(RectInTab(row).top);
  std::vector<int32_t> rowOf;
  for (CWnd *child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    const CRect rect = RectInTab(child);
    const int32_t middle = (rect.top + rect.bottom) / 2;
    int32_t row = -1;
    // Stops at the first row below the middle, which relies on tops being ascending. With tops 40
    // and 70, a label from 66 to 86 has its middle at 76 and goes with row 1, although it starts
    // above that row's field.
    for (size_t i = 0; i < tops.size() && tops[i] <= middle; ++i) row = static_cast<int32_t>(i);
    rowOf.push_back(row);
  }
  return rowOf;
}

void AccessControlSubPage::MoveRadiusRows(const std::vector<CWnd *> &rows, const std::vector<int32_t> &lifts,
                                          int32_t direction) {
  // No lifts means nothing was moved. A differing count means the lifts were made for another set
  // of rows, and indexing by them would go wrong.
  if (lifts.empty() || lifts.size() != rows.size()) return;
  const std::vector<int32_t> rowOf = RadiusRowOfChildren(rows);
  std::vector<std::pair<CWnd *, CRect>> moves;
  size_t index = 0;
  for (CWnd *child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT), ++index) {
    const int32_t row = rowOf[index];
    if (row < 0 || lifts[row] == 0) continue;
    CRect rect = RectInTab(child);
    rect.OffsetRect(0, direction * lifts[row]);
    moves.emplace_back(child, rect);
  }
  for (auto &[child, rect] : moves) child->MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
  // Whatever is added next is placed from the cursor, so it follows the last row.
  layoutManager.SetCursorY(layoutManager.CursorY() + direction * lifts.back());
}

// Measures how far the explanation runs past the bottom, takes that many pixels out of the gaps
// above it, and moves the rows up accordingly. When the text already fits, radiusRowLifts stays as
// the caller cleared it.
void AccessControlSubPage::FitRadiusRows(CWnd *explanation) {
  CRect client;
  GetClientRect(&client);
  if (!explanation || client.Height() <= 0) return;
  // Each row by its field, top to bottom, then the explanation.
  std::vector<CWnd *> rows = RadiusRowFields();
  rows.push_back(explanation);
  // With the client bottom at 300 the text may end at 293; a text ending at 305 overflows by 12.
  int32_t overflow = RectInTab(explanation).bottom - (client.bottom - kRadiusTextBottomInset);
  if (overflow <= 0 || rows.size() < 2) return;
  // Each row spans its field and the controls that go with it, a label
  // taller than its field included.
  std::vector<CRect> spans;
  for (CWnd *row : rows) spans.push_back(RectInTab(row));
  const std::vector<int32_t> rowOf = RadiusRowOfChildren(rows);
  size_t index = 0;
  for (CWnd *child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT), ++index) {
    // Controls above the first row, such as the mode popup's, belong to no span and stay where
    // they are.
    if (rowOf[index] < 0) continue;
    CRect &span = spans[rowOf[index]];
    const CRect rect = RectInTab(child);
    span.top = std::min(span.top, rect.top);
    span.bottom = std::max(span.bottom, rect.bottom);
  }
  // A pixel off each gap in turn, none below the tightest gap.
  std::vector<int32_t> cut(rows.size(), 0);
  // Ends when the overflow is used up or a whole round finds no gap left to narrow; in the second
  // case the text still ends too low. Gaps of 10 and 5 with an overflow of 6 lose 1 and 1, then 1
  // and 1, then only the first loses 1 and 1 more, leaving 6 and 3.
  for (bool narrowed = true; overflow > 0 && narrowed;) {
    narrowed = false;
    for (size_t i = 1; i < rows.size() && overflow > 0; ++i) {
      if (spans[i].top - spans[i - 1].bottom - cut[i] <= kTightestRowGap) continue;
      ++cut[i];
      --overflow;
      narrowed = true;
    }
  }
  // Each row rises by all the cuts above it: cuts of 0, 4 and 2 give lifts of 0, 4 and 6. The
  // first row never moves, and the last lift is the whole height gained.
  std::vector<int32_t> lifts(rows.size(), 0);
  for (size_t i = 1; i < rows.size(); ++i) lifts[i] = lifts[i - 1] + cut[i];
  MoveRadiusRows(rows, lifts, -1);
  // The explanation goes with the next truncation; the rows keep theirs.
  lifts.pop_back();
  radiusRowLifts = std::move(lifts);
}

// ---- The lists ----

void AccessControlSubPage::SetEntries(KVTypeRef list, EntriesKind kind) {
  // Takes a reference of its own, so the caller still releases the one it holds.
  entries.reset(list ? KVRetain(list) : nullptr);
  // Without a list the kind is kNone whatever was passed, and the editing methods, which check the
  // kind, then do nothing.
  entriesKind = list ? kind : EntriesKind::kNone;
}

void AccessControlSubPage::LoadLocalList() {
  SetEntries(nullptr, EntriesKind::kNone);
  KVTypeRef stored = session->GetValue(C("acTa"));
  if (!KVIsArray(stored)) return;
  // A deep copy, so that editing an entry in place does not change the value the session holds.
  KVOwned copy(KVCreateDeepCopy(nullptr, stored));
  SetEntries(copy.get(), EntriesKind::kLocal);
  CListCtrl *list = List(IDC_LOCAL_ACCESS_LIST);
  const int32_t count = entries.get() ? KVArrayGetCount(entries.get()) : 0;
  // Row i shows entry i. Adding, editing and removing use the row number as the array index, so
  // the list must not be sorted or filtered on its own.
  for (int32_t i = 0; list && i < count; ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(entries.get(), i);
    const int row = list->InsertItem(i, Text(TextOf(entry, "PeerMAC")).GetString());
    if (HasKey(entry, "Description")) list->SetItemText(row, 1, Text(TextOf(entry, "Description")).GetString());
  }
}

void AccessControlSubPage::LoadTimedList() {
  SetEntries(nullptr, EntriesKind::kNone);
  KVTypeRef timed = session->GetValue(C("tACL"));
  KVOwned key(KVStringCreateWithCString(nullptr, "entries", kKVStringEncodingUTF8));
  // A tACL that is no dictionary, or has no array under "entries", leaves the kind at kNone;
  // StoreTimedAccess then writes nothing over it.
  KVTypeRef stored = KVIsDictionary(timed) ? KVDictionaryGetValue(timed, key.get()) : nullptr;
  if (!KVIsArray(stored)) return;
  KVOwned copy(KVCreateDeepCopy(nullptr, stored));
  SetEntries(copy.get(), EntriesKind::kTimed);
  const int32_t count = entries.get() ? KVArrayGetCount(entries.get()) : 0;
  for (int32_t i = 0; i < count; ++i) SetTimedRow(i, KVArrayGetValueAtIndex(entries.get(), i));
}

// Always inserts a new row, so a caller replacing an entry has to delete the old row first.
void AccessControlSubPage::SetTimedRow(int row, KVTypeRef entry) {
  CListCtrl *list = List(IDC_TIMED_ACCESS_LIST);
  if (!list) return;
  const CString client = IsDefaultEntry(entry) ? GeneralText("EveryoneElse") : Text(TextOf(entry, "macAddress"));
  const int at = list->InsertItem(row, client.GetString());
  if (at >= 0) list->SetItemText(at, 1, TimedDescription(entry).GetString());
}

void AccessControlSubPage::AddLocalEntry() {
  CListCtrl *list = List(IDC_LOCAL_ACCESS_LIST);
  EditAccessControlDialog dialog(this);
  MACEntryInput added{};
  if (!dialog.RunForAccessControl(nullptr, &added) || !list || entriesKind != EntriesKind::kLocal) return;
  bool unreadable = false;
  // Searches from index 0 for the address just entered. If it is already listed, that entry only
  // gets the new description, so adding makes no second entry for one client.
  const int32_t index = FindMACEntry(entries.get(), 0, added.mac, nullptr, &unreadable);
  if (unreadable) return;
  if (index >= 0) {
    KVOwned text(KVStringCreateWithCString(nullptr, added.description, kKVStringEncodingUTF8));
    KVDictionarySetValue(KVArrayGetValueAtIndex(entries.get(), index), KVSTR("Description"), text.get());
    userEdited = 1;
    list->SetItemText(index, 1, CString(added.description).GetString());
    return;
  }
  KVOwned entry(KVDictionaryCreateStandard());
  // The array is extended before the row is inserted; if either step here fails, the list is left
  // alone and both stay equally long.
  if (!entry.get() || !Settings_MakeMACEntry(added.mac, added.description, entry.get()) ||
      KVArrayAppendValue(entries.get(), entry.get()) != 0) {
    return;
  }
  userEdited = 1;
  const int row = list->InsertItem(list->GetItemCount(), Text(MACEntryText(added.mac)).GetString());
  list->SetItemText(row, 1, CString(added.description).GetString());
  UpdateButtons();
}

void AccessControlSubPage::RemoveLocalEntries() {
  CListCtrl *list = List(IDC_LOCAL_ACCESS_LIST);
  if (!list || entriesKind != EntriesKind::kLocal) return;
  // Starts from the top after every deletion because the rows below move up. With rows 1 and 3
  // selected, deleting row 1 turns row 3 into row 2, which the next search finds.
  for (int row = list->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list->GetNextItem(-1, LVNI_SELECTED)) {
    list->DeleteItem(row);
    KVArrayRemoveValueAtIndex(entries.get(), row);
    userEdited = 1;
  }
  UpdateButtons();
}

void AccessControlSubPage::EditLocalEntry() {
  CListCtrl *list = List(IDC_LOCAL_ACCESS_LIST);
  const int row = list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
  if (row < 0 || entriesKind != EntriesKind::kLocal) return;
  MACEntryInput entry{};
  if (!ReadMACEntryInput(entries.get(), row, &entry)) return;
  EditAccessControlDialog dialog(this);
  MACEntryInput edited{};
  if (!dialog.RunForAccessControl(&entry, &edited)) return;
  // Rewrites the entry inside the working copy, so no separate write to the array is needed; the
  // row's two texts are then brought in line.
  if (!Settings_MakeMACEntry(edited.mac, edited.description, KVArrayGetValueAtIndex(entries.get(), row))) return;
  userEdited = 1;
  list->SetItemText(row, 0, Text(MACEntryText(edited.mac)).GetString());
  list->SetItemText(row, 1, CString(edited.description).GetString());
}

// A null entry tells the assistant to make a new one. Nothing is changed until the assistant has
// finished with settings and the array has accepted them.
void AccessControlSubPage::EditTimedEntry(int row) {
  CListCtrl *list = List(IDC_TIMED_ACCESS_LIST);
  if (!list || entriesKind != EntriesKind::kTimed) return;
  KVTypeRef entry = nullptr;
  if (row >= 0) {
    if (row >= KVArrayGetCount(entries.get())) return;
    entry = KVArrayGetValueAtIndex(entries.get(), row);
  }
  // Declared outside the block because the assistant is destroyed at its end; the deep copy
  // carries the result past that.
  KVOwned copy;
  {
    MiniAssistant assistant(session, IDS_TIMED_ACCESS_CAPTION, GetTopLevelParent(), 0);
    if (assistant.Run(C("tACL"), entry, entries.get()) && assistant.settings)
      copy.reset(KVCreateDeepCopy(nullptr, assistant.settings));
  }
  if (!copy.get()) {
    UpdateButtons();
    return;
  }
  if (row < 0) {
    if (KVArrayAppendValue(entries.get(), copy.get()) != 0) return;
    // A new entry was appended to the array, so its row goes at the end of the list too.
    row = list->GetItemCount();
  } else {
    if (KVArraySetValueAtIndex(entries.get(), row, copy.get()) != 0) return;
    list->DeleteItem(row);
  }
  SetTimedRow(row, copy.get());
  StoreTimedAccess();
  UpdateButtons();
}

// Removes whatever is selected, row 0 included. That the default entry stays depends on
// UpdateButtons disabling the Remove button.
void AccessControlSubPage::RemoveTimedEntries() {
  CListCtrl *list = List(IDC_TIMED_ACCESS_LIST);
  if (!list || entriesKind != EntriesKind::kTimed) return;
  for (int row = list->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list->GetNextItem(-1, LVNI_SELECTED)) {
    list->DeleteItem(row);
    KVArrayRemoveValueAtIndex(entries.get(), row);
  }
  StoreTimedAccess();
  UpdateButtons();
}

void AccessControlSubPage::StoreTimedAccess() {
  // A list emptied by removals is still held, so it is written as an empty array.
  if (entries.get() && entriesKind == EntriesKind::kTimed)
    session->SetValueInDictionary(C("tACL"), "entries", entries.get());
}

// Goes by the mode in the session, so a new mode has to be written before the buttons are brought
// up to date.
void AccessControlSubPage::UpdateButtons() {
  int32_t mode = 0;
  if (!session || session->GetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsAT")).c_str(), &mode) != 0) return;
  if (!addButton || !removeButton || !editButton) return;
  if (mode == kModeLocal) {
    CListCtrl *list = List(IDC_LOCAL_ACCESS_LIST);
    if (!list) return;
    const bool selected = list->GetSelectedCount() > 0;
    addButton->EnableWindow(list->GetItemCount() < maxEntries);
    removeButton->EnableWindow(selected);
    editButton->EnableWindow(selected);
  } else if (mode == kModeTimed) {
    CListCtrl *list = List(IDC_TIMED_ACCESS_LIST);
    if (!list) return;
    // This is the topmost selected row, so a value above 0 also means that row 0 is not among the
    // selected ones. With rows 0 and 2 selected it is 0, and Remove is disabled.
    const int first = list->GetNextItem(-1, LVNI_SELECTED);
    addButton->EnableWindow(TRUE);
    // The default entry stays.
    removeButton->EnableWindow(first > 0);
    editButton->EnableWindow(first >= 0);
  }
}

// ---- Checking and storing ----

bool AccessControlSubPage::RefuseField(uint32_t code) {
  ShowPage();
  if (CWnd *field = GetDlgItem(code)) field->SetFocus();
  return false;
}

bool AccessControlSubPage::RefuseAddress(uint32_t code) {
  AlertFormatted(IDS_WARNING, IDS_INVALID_IP_ADDRESS, false, false);
  return RefuseField(code);
}

// The chosen mode is written before the checks, and only after a user edit. Mode off, the local
// list and a popup without a selection have nothing to check; timed access and RADIUS do.
bool AccessControlSubPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  bool enterprise = false;
  if (!ReadEnterprise(&enterprise)) return false;
  int32_t mode = kModeRadius;
  if (!enterprise) {
    mode = ChosenMode();
    if (mode >= 0 && userEdited) WriteMode(mode);
  }
  if (mode == kModeTimed) return CheckTimedAccessLockout();
  if (mode != kModeRadius) return true;
  // A missing or empty field is no address. The flags ask the parser for a bare address, without
  // port or prefix.
  auto isAddress = [this](uint32_t code) {
    CString text;
    if (CWnd *field = GetDlgItem(code)) field->GetWindowText(text);
    uint32_t address = 0;
    const std::string utf8 = text.ToUtf8();
    return !utf8.empty() &&
           TextToIPv4Address(utf8.c_str(), kIPTextNoPort | kIPTextNoPrefix, &address, nullptr, nullptr, nullptr, nullptr) == 0;
  };
  CString secret;
  if (!isAddress(C("raI1"))) return RefuseAddress(C("raI1"));
  if (!layoutManager.CheckPasswordPair(C("raSe"), &secret, false)) return RefuseField(C("raSe"));
  CString second;
  if (CWnd *field = GetDlgItem(C("raI2"))) field->GetWindowText(second);
  // The second server is optional: with its address empty, its secret is not checked either.
  if (second.IsEmpty()) return true;
  if (!isAddress(C("raI2"))) return RefuseAddress(C("raI2"));
  if (!layoutManager.CheckPasswordPair(C("raS2"), &secret, false)) return RefuseField(C("raS2"));
  return true;
}

// Each early true is a case where no warning is due: a station not reached wirelessly, no timed
// list, a first entry that is not the default, or a default that allows some access. Without the
// assistant the check fails, since the connection cannot be judged.
bool AccessControlSubPage::CheckTimedAccessLockout() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant) return false;
  if (!assistant->IsWirelessInterfaceName(session->InterfaceName())) return true;
  if (entriesKind != EntriesKind::kTimed || KVArrayGetCount(entries.get()) == 0) return true;
  KVTypeRef first = KVArrayGetValueAtIndex(entries.get(), 0);
  KVOwned key(KVStringCreateWithCString(nullptr, "wirelessAccessTimes", kKVStringEncodingUTF8));
  KVTypeRef times = KVDictionaryGetValue(first, key.get());
  if (!IsDefaultEntry(first) || !KVIsArray(times)) return true;
  // Only a single access time can mean no access at all; with two or more the check ends without a
  // warning.
  KVTypeRef only = KVArrayGetCount(times) == 1 ? KVArrayGetValueAtIndex(times, 0) : nullptr;
  if (!KVIsString(only) || std::string(KVStringGetCStringPtr(only, kKVStringEncodingUTF8)) != kNoAccessTimes) return true;
  uint8_t mac[6] = {};
  const std::string computer = assistant->GetComputerWirelessMAC(mac) == 0 ? MACEntryText(mac) : std::string();
  // Starts at 1 because entry 0 is the default one just examined. An entry with this computer's
  // address, or one without any address, ends the check without a warning.
  for (int32_t i = 1; i < KVArrayGetCount(entries.get()); ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(entries.get(), i);
    if (!HasKey(entry, "macAddress")) return true;
    if (SameMAC(TextOf(entry, "macAddress"), computer)) return true;
  }
  return AlertWithText(GeneralText("TimedAccessLockoutTitle"), GeneralText("TimedAccessLockoutMessage"), true, false) ==
         IDOK;
}

// Does nothing without a user edit. Otherwise it writes the mode first and then only the settings
// that belong to that mode.
bool AccessControlSubPage::StoreSettings() {
  if (!userEdited) return true;
  bool enterprise = false;
  if (!ReadEnterprise(&enterprise)) return true;
  int32_t mode = kModeRadius;
  if (!enterprise) {
    mode = kModeOff;
    if (layoutManager.FindControlForCode(C("bsAT")) && ChosenMode() >= 0) {
      mode = ChosenMode();
      WriteMode(mode);
    }
  }
  switch (mode) {
    case kModeOff:
      // A station off already keeps its list: only turning it off empties it.
      if (int32_t held = -1; session->GetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsAT")).c_str(), &held,
                                                   kModeDevice) == 0 && held == kModeOff) {
        break;
      }
      // Without the tACL capability, turning the mode off stores an empty local list. With it,
      // acTa is left alone and the timed working copy, if one is held, is written.
      if (!session->HasCapability(C("tACL"))) {
        KVOwned empty(KVArrayCreateStandard());
        session->SetValue(C("acTa"), empty.get());
      } else {
        StoreTimedAccess();
      }
      break;
    case kModeLocal:
      if (entries.get() && entriesKind == EntriesKind::kLocal) session->SetValue(C("acTa"), entries.get());
      break;
    case kModeRadius:
      if (!enterprise && layoutManager.StoreProperty(C("bsrT")) != 0) break;
      for (uint32_t code : {C("raI1"), C("raSe"), C("bsP1"), C("raI2"), C("raS2"), C("bsP2")}) {
        // Stops at the first field that cannot be stored; the fields after it keep their session
        // values, and the method still returns true.
        if (layoutManager.StoreProperty(code) != 0) break;
      }
      break;
    case kModeTimed:
      StoreTimedAccess();
      break;
    default:
      break;
  }
  return true;
}

bool AccessControlSubPage::WriteMode(int32_t mode) {
  const std::string path = MakeRadioKeyPath(kEveryRadio, C("bsAT"));
  int32_t held = -1;
  // A mode that cannot be read counts as different and is written. The result is false both for a
  // mode already held and for a failed write.
  if (session->GetIntAtPath(path.c_str(), &held) == 0 && held == mode) return false;
  return session->SetIntAtPath(path.c_str(), mode) == 0;
}

// ---- Handlers ----

void AccessControlSubPage::OnModeChanged() {
  const int32_t mode = ChosenMode();
  if (mode < 0) return;
  modeChanging = 1;
  userEdited = 1;
  // Picking the mode already held, or a write that fails, causes no store and no rebuild.
  if (WriteMode(mode)) StoreParentAndRefreshAll();
  modeChanging = 0;
}

BOOL AccessControlSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  NoteUserEdit(wParam, lParam);
  const UINT notification = HIWORD(wParam);
  if (notification == CBN_SELCHANGE && IsFrom(layoutManager.FindControlForCode(C("bsAT")), lParam)) {
    OnModeChanged();
    return TRUE;
  }
  if (notification == CBN_SELCHANGE && IsFrom(layoutManager.FindControlForCode(C("bsrT")), lParam)) {
    ShowRadiusTypeText();
    return TRUE;
  }
  if (notification == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_LOCAL_ACCESS_ADD: AddLocalEntry(); return TRUE;
      case IDC_LOCAL_ACCESS_REMOVE: RemoveLocalEntries(); return TRUE;
      case IDC_LOCAL_ACCESS_EDIT: EditLocalEntry(); return TRUE;
      case IDC_TIMED_LIST_ADD: EditTimedEntry(-1); return TRUE;
      case IDC_TIMED_LIST_REMOVE: RemoveTimedEntries(); return TRUE;
      case IDC_TIMED_LIST_EDIT:
        // Without a selection nothing may be called: -1 passed to EditTimedEntry would open the
        // assistant for a new entry.
        if (CListCtrl *list = List(IDC_TIMED_ACCESS_LIST)) {
          const int row = list->GetNextItem(-1, LVNI_SELECTED);
          if (row >= 0) EditTimedEntry(row);
        }
        return TRUE;
      default: break;
    }
  }
  return ConfigPage::OnCommand(wParam, lParam);
}

BOOL AccessControlSubPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) {
  auto *header = reinterpret_cast<NMHDR *>(lParam);
  if (header && (header->idFrom == IDC_LOCAL_ACCESS_LIST || header->idFrom == IDC_TIMED_ACCESS_LIST)) {
    if (header->code == LVN_ITEMCHANGED) {
      auto *change = reinterpret_cast<NMLISTVIEW *>(lParam);
      // The notification also comes for changes of text or focus, so the two states are compared
      // by their selection bit. From focused (1) to focused and selected (3) the difference is 2,
      // LVIS_SELECTED, and the buttons are updated; from 2 to 3 only the focus changed.
      if ((change->uChanged & LVIF_STATE) && ((change->uOldState ^ change->uNewState) & LVIS_SELECTED)) UpdateButtons();
    } else if (header->code == NM_DBLCLK) {
      // Each list edits its own kind of entry.
      if (header->idFrom == IDC_TIMED_ACCESS_LIST) {
        const int row = List(IDC_TIMED_ACCESS_LIST)->GetNextItem(-1, LVNI_SELECTED);
        if (row >= 0) EditTimedEntry(row);
      } else {
        EditLocalEntry();
      }
    }
  }
  return ConfigPage::OnNotify(wParam, lParam, result);
}
