/*
 * Builds the preference controls in code, fills them from the program's and the agent's preference
 * domains, and writes each setting back from its click handler. The handlers also serve as the
 * last step of setting up a group: the row builders set the boxes and then call them, so dependent
 * controls are enabled or greyed and the shown values are stored as the dialog opens. A write that
 * changes the agent's domain ends in a broadcast, while the program's own setting is stored
 * silently. Saved passwords come from a separate store, and deleting them takes effect at once.
 */
#include "utility/preferences_dialog/wu_prefs_dialog.h"

#include <string>
#include <vector>

#include "app/controls/combo_helpers.h"
#include "app/controls/control_access.h"
#include "app/controls/window_sizing.h"
#include "app/prefs/preference_setters.h"
#include "app/prefs/program_preferences.h"
#include "app/prefs/saved_passwords.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/stores/prefs.h"
#include "platform/msg/msg_broadcast.h"
#include "platform/res/res_table_ids.h"

namespace {

using four_char_codes::C;

constexpr int32_t kMargin = 20;
constexpr int32_t kRowGap = 8;
constexpr int32_t kSectionGap = 32;
constexpr int32_t kPopupColumnWidth = 150;
constexpr int32_t kDescriptionGap = 12;
constexpr int32_t kListColumnPadding = 20;
constexpr int32_t kHelpGap = 12;

constexpr UINT kSavedPasswordsLabelString = 128;
constexpr UINT kDeleteString = 132;
constexpr char16_t kWidestMACText[] = u"00:00:00:00:00:00";

struct IntervalChoice {
  const char *key;
  int32_t seconds;
};
// The seconds serve three purposes: the value stored, the popup's item data and the test in
// StoredInterval. A day is 86400, and the monthly choice is 30 days, 30 * 86400 = 2592000. The
// popup lists them in this order.
const IntervalChoice kIntervalChoices[] = {
    {"SUDaily", 86400},
    {"SUWeekly", kDefaultMonitorUpdatesInterval},
    {"SUMonthly", 2592000},
};

// Unset, or stored as anything but a boolean, counts as `fallback`.
bool StoredBoolean(KVStringRef key, KVStringRef domain, bool fallback) {
  bool valid = false;
  const bool value = Prefs_GetAppBooleanValue(key, domain, &valid);
  return valid ? value : fallback;
}

// The stored interval when it is one of the choices, else a week.
int32_t StoredInterval() {
  bool valid = false;
  const int32_t stored = Prefs_GetAppIntegerValue(kPrefMonitorUpdatesInterval, kAgentPrefsDomain, &valid);
  for (const IntervalChoice &choice : kIntervalChoices) {
    // The 0 that OnBackgroundUpdatesClicked stores for an unticked box matches no choice, so after
    // checks were off the popup opens at a week and not at the interval used before.
    if (valid && choice.seconds == stored) return stored;
  }
  return kDefaultMonitorUpdatesInterval;
}

// Reads the item's value under a four-character code as UTF-8. The extractor allocates the text,
// so it is copied and freed here; a failure gives an empty string, which shows as an empty cell.
std::string ItemText(KVTypeRef item, uint32_t code) {
  char *text = nullptr;
  if (KVExtractFormatted(item, &text, "%kC:utf8", code) != kNoErr) return {};
  std::string result(text);
  free(text);
  return result;
}

}  // namespace

BEGIN_MESSAGE_MAP(WUPrefsDialog, CDialog)
  ON_BN_CLICKED(kAutoCheckUpdatesBoxId, OnAutoCheckClicked)
  ON_BN_CLICKED(kBackgroundUpdatesBoxId, OnBackgroundUpdatesClicked)
  ON_CBN_SELCHANGE(kUpdateIntervalPopupId, OnIntervalChanged)
  ON_BN_CLICKED(kMonitorProblemsBoxId, OnMonitorProblemsClicked)
  ON_BN_CLICKED(kMonitorMineBoxId, OnMonitorMineClicked)
  ON_BN_CLICKED(kWideAreaMonitorBoxId, OnWideAreaClicked)
  ON_NOTIFY(LVN_ITEMCHANGED, kSavedPasswordsListId, OnPasswordSelectionChanged)
  ON_BN_CLICKED(kDeletePasswordsButtonId, OnDeletePasswords)
  ON_BN_CLICKED(kPrefsHelpButtonId, OnHelp)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

WUPrefsDialog::WUPrefsDialog(CWnd *parent) : CDialog(kPrefsDialogTemplate, parent) {}

BOOL WUPrefsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Needed before any rows are added: AddUpdateRows and AddMonitorRows run handlers that may
  // broadcast, and until this line agentMessage_ is 0.
  agentMessage_ = RegisterWindowMessageW(kAgentPrefsMessageName);
  layout_.Attach(this, kMargin, kMargin);
  layout_.SetFullColumnWidth();
  AddUpdateRows();
  AddMonitorRows();
  AddSavedPasswordRows();
  // Comes last because it measures from the last control the layout has registered.
  FitDialogBelowControls();
  return TRUE;
}

void WUPrefsDialog::AddUpdateRows() {
  layout_.AddCheckbox("SUAutoCheckCheckbox", LocalizedText(kGeneralTextsTable, "SUAutoCheckCheckbox"), nullptr,
                      kAutoCheckUpdatesBoxId, false);
  // The preference says "don't check", so box and stored value are opposites: unset reads as false
  // and the box starts ticked.
  SetChecked(kAutoCheckUpdatesBoxId, !StoredBoolean(kPrefDontAutocheckForUpdates, kProgramPrefsDomain, false));

  layout_.AddVerticalSpace(kRowGap);
  layout_.SetCursorX(kMargin);
  // This narrower column is for the popup; AddMonitorRows sets the full width again for the rows
  // below.
  layout_.SetColumnWidth(kPopupColumnWidth);
  CComboBox *popup =
      layout_.AddPopupWithCheckboxLabel("SUBackground", LocalizedText(kGeneralTextsTable, "SUBackgroundCheckbox"),
                                        true, nullptr, kBackgroundUpdatesBoxId, kUpdateIntervalPopupId);
  if (popup != nullptr) {
    for (const IntervalChoice &choice : kIntervalChoices)
      AddComboItem(this, kUpdateIntervalPopupId, LocalizedText(kGeneralTextsTable, choice.key),
                   static_cast<DWORD_PTR>(choice.seconds), -1);
    // The selection has to be made before the handler call below, which reads it back and stores
    // it; with nothing selected it would store 0 as the interval.
    SelectComboItemByData(this, kUpdateIntervalPopupId, static_cast<DWORD_PTR>(StoredInterval()));
  }
  SetChecked(kBackgroundUpdatesBoxId, StoredBoolean(kPrefMonitorUpdates, kAgentPrefsDomain, true));
  // Run for its side effects: it greys the popup when the box is clear, and it writes both
  // settings, so defaults that were never stored become stored values.
  OnBackgroundUpdatesClicked();
}

void WUPrefsDialog::AddMonitorRows() {
  layout_.AddVerticalSpace(kSectionGap);
  layout_.SetFullColumnWidth();
  layout_.AddCheckbox("backgroundMonitor", LocalizedText(kGeneralTextsTable, "backgroundMonitor"), nullptr,
                      kMonitorProblemsBoxId, false);
  SetChecked(kMonitorProblemsBoxId, StoredBoolean(kPrefMonitorProblems, kAgentPrefsDomain, true));
  layout_.Indent();
  layout_.AddCheckbox("backgroundMonitorMine", LocalizedText(kGeneralTextsTable, "backgroundMonitorMine"), nullptr,
                      kMonitorMineBoxId, false);
  SetChecked(kMonitorMineBoxId, StoredBoolean(kPrefMonitorFiltered, kAgentPrefsDomain, true));
  layout_.AddCheckbox("backgroundMonitorWAT", LocalizedText(kGeneralTextsTable, "backgroundMonitorWAT"), nullptr,
                      kWideAreaMonitorBoxId, false);
  // Another inverted preference, but here unset reads as true, so wide-area monitoring starts
  // unticked.
  SetChecked(kWideAreaMonitorBoxId, !StoredBoolean(kPrefNoWideAreaBrowsing, kAgentPrefsDomain, true));
  // Called only after all three boxes are set, since it reads the first two and, when the main box
  // is clear, clears the two indented ones.
  OnMonitorProblemsClicked();

  layout_.Outdent();
  layout_.AddVerticalSpace(kRowGap);
  layout_.AddTextBlockAt("backgroundMonitorDescription", CString("backgroundMonitorDescription"), kMargin, 0, true,
                         false, false);
  layout_.AddVerticalSpace(kDescriptionGap);
}

void WUPrefsDialog::AddSavedPasswordRows() {
  std::string service;
  // OnDeletePasswords looks up this same label for its query, so the entries listed and the
  // entries deleted share one service name.
  SharedResourceWrangler::LookupUTF8String(kLabelsTable, "hushcaseBaseStationType", &service);
  KVOwned serviceText(KVStringCreateWithCString(nullptr, service.c_str(), kKVStringEncodingUTF8));
  KVArrayRef items = nullptr;
  if (ListSavedPasswords(static_cast<KVStringRef>(serviceText.get()), &items) != kNoErr) return;
  // Owns the array until the function returns, which covers the loop that still reads it through
  // `items`.
  KVOwned owned(items);
  // Without entries there is neither list nor delete button; the other methods therefore check for
  // a missing list.
  if (KVArrayGetCount(items) < 1) return;

  CString label;
  label.LoadString(kSavedPasswordsLabelString);
  CListCtrl *list = layout_.AddListControl("SavedPasswords", label, kSavedPasswordsListId);
  if (list == nullptr) return;
  layout_.AddVerticalSpace(kRowGap);
  CRect listRect;
  list->GetClientRect(&listRect);
  // The address column fits the sample text plus padding and the name column takes the rest, less
  // one more padding. With a client width of 400 and a text width of 110, the columns are 400 -
  // 130 - 20 = 250 and 130, leaving 20 free.
  const int32_t macWidth = WDLayoutManager::MeasureTextWidth(list, CString(kWidestMACText), 0) + kListColumnPadding;
  list->InsertColumn(0, LocalizedText(kAssistantTextsTable, "name"), LVCFMT_LEFT,
                     listRect.Width() - macWidth - kListColumnPadding);
  list->InsertColumn(1, LocalizedText(kAssistantTextsTable, "macAddress"), LVCFMT_LEFT, macWidth);
  for (int32_t i = 0; i < KVArrayGetCount(items); ++i) {
    KVTypeRef item = KVArrayGetValueAtIndex(items, i);
    const int row = list->InsertItem(i, CString(ItemText(item, C("labl")).c_str()));
    // This cell is also data: OnDeletePasswords reads column 1 back as the account to delete, so
    // its text must stay exactly the stored account.
    list->SetItemText(row, 1, CString(ItemText(item, C("acct")).c_str()));
  }

  const CRect place(ControlRectInParent(list));
  // Only the left edge, taken from the list, and the top, taken from the layout's cursor, carry
  // meaning; width and height are zero.
  CRect buttonPlace(place.left, layout_.CursorY(), place.left, layout_.CursorY());
  CString title;
  title.LoadString(kDeleteString);
  // Nothing is selected yet, so the button starts disabled; UpdateDeleteButton enables it later.
  if (CButton *remove = layout_.AddPushButton("DeletePassword", title, &buttonPlace, kDeletePasswordsButtonId))
    remove->EnableWindow(FALSE);
}

void WUPrefsDialog::FitDialogBelowControls() {
  CWnd *help = GetDlgItem(kPrefsHelpButtonId);
  // The last registered control is taken to be the lowest one, so a control added after the others
  // must also stand below them.
  const std::vector<LayoutEntry> &registry = layout_.Registry();
  if (help == nullptr || registry.empty() || registry.back().window == this) return;
  const int32_t helpTop = ControlRectInParent(registry.back().window).bottom + kHelpGap;
  MoveControlTo(this, kPrefsHelpButtonId, -1, helpTop);
  CRect client;
  GetClientRect(&client);
  const int32_t helpBottom = ControlRectInParent(help).bottom;
  // The growth is what the client area lacks. If the last control ends at 360, Help starts at 372;
  // with a height of 23 it ends at 395, and a client height of 300 grows by 395 + 12 - 300 = 107.
  // A client area that is already taller gives a negative amount.
  GrowWindowAnimated(this, 0, helpBottom + kHelpGap - client.Height(), false);
}

void WUPrefsDialog::OnDestroy() {
  layout_.DestroyAllControls();
  CDialog::OnDestroy();
}

// The "mine" box is stored through OnMonitorProblemsClicked. The wide-area preference is written
// here only when the main monitoring box is clear.
void WUPrefsDialog::OnOK() {
  OnAutoCheckClicked();
  OnBackgroundUpdatesClicked();
  OnMonitorProblemsClicked();
  EndDialog(IDOK);
}

void WUPrefsDialog::OnAutoCheckClicked() {
  // No change flag is asked for, because this setting is not in the agent's domain and needs no
  // broadcast.
  SetBooleanPreference(kPrefDontAutocheckForUpdates, !Checked(kAutoCheckUpdatesBoxId), kProgramPrefsDomain,
                       nullptr);
}

void WUPrefsDialog::OnBackgroundUpdatesClicked() {
  const bool checked = Checked(kBackgroundUpdatesBoxId);
  bool changed = false;
  // Returning before the popup is enabled or greyed keeps it in step with the stored value when
  // the write fails.
  if (SetBooleanPreference(kPrefMonitorUpdates, checked, kAgentPrefsDomain, &changed) != kNoErr) return;
  EnableControl(this, kUpdateIntervalPopupId, checked);
  // Unticking stores 0 but leaves the popup's selection alone, so ticking the box again while the
  // dialog is open stores the interval still shown there.
  const int32_t interval = checked ? SelectedInterval() : 0;
  if (SetIntegerPreference(kPrefMonitorUpdatesInterval, interval, kAgentPrefsDomain, &changed) != kNoErr) return;
  // Sent after both writes, so an agent that reads its domain on the message finds the switch and
  // the interval together.
  if (changed) BroadcastAgentChange();
}

void WUPrefsDialog::OnIntervalChanged() {
  bool changed = false;
  if (SetIntegerPreference(kPrefMonitorUpdatesInterval, SelectedInterval(), kAgentPrefsDomain, &changed) != kNoErr)
    return;
  if (changed) BroadcastAgentChange();
}

void WUPrefsDialog::OnMonitorProblemsClicked() {
  const bool checked = Checked(kMonitorProblemsBoxId);
  bool changed = false;
  if (SetBooleanPreference(kPrefMonitorProblems, checked, kAgentPrefsDomain, &changed) != kNoErr) return;
  EnableControl(this, kMonitorMineBoxId, checked);
  EnableControl(this, kWideAreaMonitorBoxId, checked);
  if (checked) {
    if (StoreMonitorMine(&changed) != kNoErr) return;
  } else {
    if (SetBooleanPreference(kPrefMonitorFiltered, false, kAgentPrefsDomain, &changed) != kNoErr ||
        SetBooleanPreference(kPrefNoWideAreaBrowsing, true, kAgentPrefsDomain, &changed) != kNoErr) {
      return;
    }
    // The boxes are cleared only once both writes succeeded. Their earlier states are not kept:
    // ticking the main box again enables them but leaves them unticked.
    SetChecked(kMonitorMineBoxId, false);
    SetChecked(kWideAreaMonitorBoxId, false);
  }
  if (changed) BroadcastAgentChange();
}

void WUPrefsDialog::OnMonitorMineClicked() {
  bool changed = false;
  if (StoreMonitorMine(&changed) == kNoErr && changed) BroadcastAgentChange();
}

int32_t WUPrefsDialog::StoreMonitorMine(bool *changed) {
  const bool checked = Checked(kMonitorMineBoxId);
  if (int32_t err = SetBooleanPreference(kPrefMonitorFiltered, checked, kAgentPrefsDomain, changed)) return err;
  // Clearing the box leaves the seeded filter list as it is; only ticking it writes the list.
  return checked ? SeedMonitorFilterFromConfiguredList(changed) : kNoErr;
}

void WUPrefsDialog::OnWideAreaClicked() {
  bool changed = false;
  if (SetBooleanPreference(kPrefNoWideAreaBrowsing, !Checked(kWideAreaMonitorBoxId), kAgentPrefsDomain,
                           &changed) == kNoErr &&
      changed) {
    BroadcastAgentChange();
  }
}

void WUPrefsDialog::OnPasswordSelectionChanged(NMHDR *, LRESULT *result) {
  UpdateDeleteButton();
  *result = 0;
}

void WUPrefsDialog::OnDeletePasswords() {
  auto *list = dynamic_cast<CListCtrl *>(GetDlgItem(kSavedPasswordsListId));
  if (list == nullptr) return;
  std::string service, description;
  SharedResourceWrangler::LookupUTF8String(kLabelsTable, "hushcaseBaseStationType", &service);
  SharedResourceWrangler::LookupUTF8String(kLabelsTable, "hushcaseBaseStationDescription", &description);
  // The selection is taken first: each removal moves the rows after it up.
  std::vector<int> selected;
  // The rows come in ascending order, which the index correction below depends on.
  for (int row = list->GetNextItem(-1, LVNI_SELECTED); row != -1; row = list->GetNextItem(row, LVNI_SELECTED))
    selected.push_back(row);
  int removed = 0;
  for (int row : selected) {
    // Each row deleted so far has moved this one up by one. For selected rows 1, 3 and 4 the
    // current indexes are 1, 3 - 1 = 2 and 4 - 2 = 2.
    const int current = row - removed;
    KVTypeRef query = nullptr;
    if (KVCreateFormatted(nullptr, &query, "{%kC=%s%kC=%s%kC=%s}", C("acct"),
                          list->GetItemText(current, 1).ToUtf8().c_str(), C("svce"), service.c_str(), C("desc"),
                          description.c_str()) != kNoErr) {
      break;
    }
    KVOwned owned(query);
    // The row goes only after its password is gone from the store. The first failure ends the
    // loop: rows deleted before it stay deleted, while this one and the later ones stay listed.
    if (DeleteSavedPasswords(query) != kNoErr) break;
    list->DeleteItem(current);
    removed++;
  }
  // The deleted rows took their selection with them, so the button's state is worked out again.
  UpdateDeleteButton();
}

void WUPrefsDialog::OnHelp() {
  if (WendockAssistant *assistant = GetWendockAssistant()) assistant->ShowHelp(m_pParentWnd, kPrefsHelpTopic);
}

void WUPrefsDialog::UpdateDeleteButton() {
  auto *list = dynamic_cast<CListCtrl *>(GetDlgItem(kSavedPasswordsListId));
  EnableControl(this, kDeletePasswordsButtonId, list != nullptr && list->GetSelectedCount() > 0);
}

bool WUPrefsDialog::Checked(UINT id) {
  // Any state other than checked, an indeterminate one included, counts as unticked.
  return GetCheckState(this, id) == BST_CHECKED;
}

void WUPrefsDialog::SetChecked(UINT id, bool checked) {
  SetCheckState(this, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

int32_t WUPrefsDialog::SelectedInterval() {
  return static_cast<int32_t>(GetComboSelectionData(this, kUpdateIntervalPopupId));
}

void WUPrefsDialog::BroadcastAgentChange() const {
  // Posting returns without waiting for the receivers. A registered name yields the same message
  // number in each process that registers it, which is how the agent can recognise it.
  PostMessageW(HWND_BROADCAST, agentMessage_, 0, 0);
}
