/*
 * Edits one entry of timed wireless access: a MAC address, a description and a list of time rules.
 * BuildLayout loads the entry and keeps a deep copy of its wirelessAccessTimes in rules; adding,
 * editing and removing change that copy, and OnWizardFinish writes it back, so the settings keep
 * their old rules until then. A row of ruleList stands for the rule at the same index in rules.
 * UpdateButtons decides whether Finish is allowed. The entry with the all-zero address is the
 * default one, whose address is hidden and not stored.
 */
#include "assistant/mini/timed_access_page.h"

#include <cstring>
#include <ctime>

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/edit_time_restrictions_dialog.h"
#include "assistant/mini/mini_assistant.h"
#include "assistant/mini/timed_access_rules.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/text/schedule_text.h"
#include "core/text/text_hex.h"
#include "platform/locale/locale_time.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/settings/scan_records.h"

namespace {

using four_char_codes::C;

constexpr char kDefaultEntryMAC[] = "00:00:00:00:00:00";
constexpr char kNoAccessKeyword[] = "NoAccess";
constexpr char kFullAccessKeyword[] = "FullAccess";
constexpr size_t kMACLength = 6;
constexpr int32_t kNoExpiry = -1;
constexpr int kColumnMargin = 20;
// A new rule: weekdays from 9 to 17.
constexpr uint32_t kWeekdays = 31;
constexpr int kNewRuleStart = 9;
constexpr int kNewRuleEnd = 17;

// The shown text of a description keyword of the default entry; empty for
// other texts.
CString KeywordText(const std::string &description) {
  if (description == kNoAccessKeyword || description == kFullAccessKeyword) {
    return LocalizedText(kAssistantTextsTable, description.c_str());
  }
  return CString();
}

}  // namespace

BEGIN_MESSAGE_MAP(TimedAccessControlMiniAssistantPage, MiniAssistantPage)
ON_BN_CLICKED(IDC_TIMED_ACCESS_ADD, OnAdd)
ON_BN_CLICKED(IDC_TIMED_ACCESS_REMOVE, OnRemove)
ON_BN_CLICKED(IDC_TIMED_ACCESS_EDIT, OnEdit)
ON_BN_CLICKED(IDC_TIMED_ACCESS_THIS_COMPUTER, UseThisComputer)
ON_NOTIFY(NM_DBLCLK, IDC_TIMED_ACCESS_RULES, OnRuleDoubleClick)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_TIMED_ACCESS_RULES, OnRuleChanged)
END_MESSAGE_MAP()

TimedAccessControlMiniAssistantPage::TimedAccessControlMiniAssistantPage(BaseStationConfigWin *session)
    : MiniAssistantPage(session, IDD_TIMED_ACCESS_PAGE) {}

TimedAccessControlMiniAssistantPage::~TimedAccessControlMiniAssistantPage() {
  if (rules) KVRelease(rules);
}

uint32_t TimedAccessControlMiniAssistantPage::GetPageCode() const {
  return C("Time");
}

void TimedAccessControlMiniAssistantPage::DoDataExchange(CDataExchange *dx) {
  MiniAssistantPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_TIMED_ACCESS_RULES, ruleList);
  DDX_Control(dx, IDC_TIMED_ACCESS_MAC, macEdit);
  DDX_Control(dx, IDC_TIMED_ACCESS_DESCRIPTION, descriptionEdit);
}

void TimedAccessControlMiniAssistantPage::Show(UINT id, bool show) {
  if (CWnd *control = GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool TimedAccessControlMiniAssistantPage::BuildLayout() {
  ruleList.DeleteAllItems();
  layout.Reset();
  isDefaultEntry = 0;
  // An entry with no settings yet is new; OnWizardFinish gives it an expiryTime of -1 and leaves
  // the expiry of an existing one alone.
  isNewEntry = owner && owner->settings && KVDictionaryGetCount(owner->settings) > 0 ? 0 : 1;
  if (GetSettingValue("macAddress")) {
    isDefaultEntry = SettingText("macAddress") == kDefaultEntryMAC ? 1 : 0;
    Show(IDC_TIMED_ACCESS_MAC_LABEL, !isDefaultEntry);
    Show(IDC_TIMED_ACCESS_MAC, !isDefaultEntry);
    if (!isDefaultEntry) {
      macEdit.SetWindowText(CString(SettingText("macAddress").c_str()));
      macEdit.SetSel(0, -1);
      macEdit.SetFocus();
    }
  }
  CString intro;
  if (isDefaultEntry) {
    Show(IDC_TIMED_ACCESS_THIS_COMPUTER, false);
    intro = LocalizedText(kAssistantTextsTable, "TimedAccess.Intro.Fallback");
  } else {
    WendockAssistant *assistant = GetWendockAssistant();
    if (!assistant) return true;
    Show(IDC_TIMED_ACCESS_THIS_COMPUTER, assistant->HasWirelessInterface());
    intro = LocalizedText(kAssistantTextsTable, "TimedAccess.Intro");
    if (Settings_HasPreSharedKey(owner ? owner->settings : nullptr) && !AppendExpiry(&intro)) return true;
  }
  SetDlgItemText(IDC_TIMED_ACCESS_INTRO, intro);
  FitIntroduction(intro);
  descriptionEdit.lengthLimit = kTimedAccessDescriptionLength;
  if (!SetRules(GetSettingValue("wirelessAccessTimes"))) return true;

  const std::string description = SettingText("description");
  const CString keyword = isDefaultEntry ? KeywordText(description) : CString();
  descriptionEdit.SetWindowText(keyword.IsEmpty() ? CString(description.c_str()) : keyword);
  SetDlgItemText(IDC_TIMED_ACCESS_INSTRUCTION,
                 LocalizedText(kAssistantTextsTable, isDefaultEntry ? "TimedAccess.Restrictions.Fallback"
                                                                    : "TimedAccess.Restrictions"));
  // Built again, the list still has one column.
  while (ruleList.DeleteColumn(0)) continue;
  CRect client;
  ruleList.GetClientRect(&client);
  ruleList.InsertColumn(0, u"", LVCFMT_LEFT, client.Width() - kColumnMargin);
  const int32_t count = KVArrayGetCount(rules);
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef rule = KVArrayGetValueAtIndex(rules, i);
    // Stops at the first value that is not text instead of skipping it, because a skipped rule
    // would make later rows differ from their index in rules.
    if (!KVIsString(rule)) break;
    AddRuleRow(i, StringText(rule).c_str());
  }
  // An entry without rules starts with the every-day rule, put in both the array and the list, so
  // Finish is not blocked by an empty list.
  if (count == 0) {
    KVOwned everyDay(KVStringCreateWithCString(nullptr, kEveryDayRule, kKVStringEncodingUTF8));
    if (KVArrayAppendValue(rules, everyDay.get()) == 0) AddRuleRow(0, kEveryDayRule);
  }
  SetWizardButtons(PSWIZB_FINISH);
  UpdateListButtons();
  UpdateButtons();
  return true;
}

// Adds nothing and returns true when there is no expiry to mention; false means the settings
// cannot be read as expected, and BuildLayout stops there. An expiryTime of -1 with the no-access
// rule first is shown as an access that has expired; another value is shown as a date.
bool TimedAccessControlMiniAssistantPage::AppendExpiry(CString *intro) {
  int32_t expiry = kNoExpiry;
  if (KVTypeRef value = GetSettingValue("expiryTime")) {
    if (!KVIsNumber(value) || !KVNumberGetValue(value, kKVNumberSInt32Type, &expiry)) return false;
  }
  if (expiry == kNoExpiry) {
    KVTypeRef times = GetSettingValue("wirelessAccessTimes");
    if (!KVIsArray(times) || KVArrayGetCount(times) == 0) return false;
    if (StringText(KVArrayGetValueAtIndex(times, 0)) == kNoAccessRule) {
      const CString expired = LocalizedText(kAssistantTextsTable, "TimedAccessDidExpire");
      const CString explain = LocalizedText(kAssistantTextsTable, "TimedAccessDidExpireExplain");
      intro->AppendFormat(u"\r\n\r\n%s %s", static_cast<LPCWSTR>(expired), static_cast<LPCWSTR>(explain));
    }
    return true;
  }
  // ctime_r writes 26 bytes, the newline and the final null included, so 32 are enough. The text
  // looks like "Sun Sep 16 01:03:52 1973" with a newline after it, which is cut off before the
  // date goes into the sentence.
  const time_t when = expiry;
  char buffer[32];
  if (!ctime_r(&when, buffer)) return true;
  std::string date(buffer);
  while (!date.empty() && (date.back() == '\n' || date.back() == '\r')) date.pop_back();
  CString sentence = LocalizedText(kAssistantTextsTable, "TimedAccessWillExpireOn");
  sentence.Replace(u"%s", CString(date.c_str()));
  intro->AppendFormat(u"\r\n\r\n%s", static_cast<LPCWSTR>(sentence));
  return true;
}

void TimedAccessControlMiniAssistantPage::FitIntroduction(const CString &intro) {
  CWnd *introduction = GetDlgItem(IDC_TIMED_ACCESS_INTRO);
  if (!introduction) return;
  CRect rect;
  introduction->GetWindowRect(&rect);
  ScreenToClient(&rect);
  // If the text needs a height of 66 and the window has 40, grow is 26: the fields move down by 26
  // and the list loses 26 in height, so its lower edge stays where it was.
  const int grow = WDLayoutManager::FitWindowHeightToText(introduction, intro, kMeasureWrap) - rect.Height();
  if (grow <= 0) {
    introduction->MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
    return;
  }
  // The fields move down; the list gives up the room.
  for (UINT id : {IDC_TIMED_ACCESS_MAC_LABEL, IDC_TIMED_ACCESS_MAC, IDC_TIMED_ACCESS_THIS_COMPUTER,
                  IDC_TIMED_ACCESS_DESCRIPTION_LABEL, IDC_TIMED_ACCESS_DESCRIPTION,
                  IDC_TIMED_ACCESS_INSTRUCTION, IDC_TIMED_ACCESS_RULES_LABEL, IDC_TIMED_ACCESS_RULES}) {
    CWnd *control = GetDlgItem(id);
    if (!control) continue;
    CRect place;
    control->GetWindowRect(&place);
    ScreenToClient(&place);
    const int height = id == IDC_TIMED_ACCESS_RULES ? place.Height() - grow : place.Height();
    control->MoveWindow(place.left, place.top + grow, place.Width(), height);
  }
}

bool TimedAccessControlMiniAssistantPage::SetRules(KVTypeRef array) {
  // The copy is made before the old rules are released, so a failed copy leaves the page with what
  // it had. A missing value, or one that is not an array, gives an empty array.
  KVTypeRef copy = KVIsArray(array) ? KVCreateDeepCopy(nullptr, array) : KVArrayCreateStandard();
  if (!copy) return false;
  if (rules) KVRelease(rules);
  rules = copy;
  return true;
}

void TimedAccessControlMiniAssistantPage::AddRuleRow(int index, const char *rule) {
  ruleList.InsertItem(index, RuleToDisplayText(rule));
}

int TimedAccessControlMiniAssistantPage::SelectedRow() const {
  return ruleList.GetSafeHwnd() ? ruleList.GetNextItem(-1, LVNI_SELECTED) : -1;
}

void TimedAccessControlMiniAssistantPage::UpdateListButtons() {
  const bool selected = SelectedRow() >= 0;
  if (CWnd *add = GetDlgItem(IDC_TIMED_ACCESS_ADD)) add->EnableWindow(TRUE);
  if (CWnd *remove = GetDlgItem(IDC_TIMED_ACCESS_REMOVE)) remove->EnableWindow(selected);
  if (CWnd *edit = GetDlgItem(IDC_TIMED_ACCESS_EDIT)) edit->EnableWindow(selected);
}

// complete starts true for the default entry, which needs no address. Another entry needs a MAC
// address with at least one byte that is not zero: 00:00:00:00:00:01 passes, all zeros does not,
// since that address marks the default entry. A description and at least one rule are needed in
// both cases.
void TimedAccessControlMiniAssistantPage::UpdateButtons() {
  bool complete = isDefaultEntry != 0;
  if (!complete && macEdit.GetSafeHwnd()) {
    const std::string text = ControlText(IDC_TIMED_ACCESS_MAC);
    uint8_t mac[kMACLength] = {};
    if (TextToMACAddress(text.c_str(), text.size(), kMACLength, mac) == 0) {
      for (uint8_t byte : mac) complete = complete || byte != 0;
    }
  }
  complete = complete && !ControlText(IDC_TIMED_ACCESS_DESCRIPTION).empty() && ruleList.GetSafeHwnd() &&
             ruleList.GetItemCount() > 0;
  result = complete ? 1 : 0;
  SetWizardButtons(result ? PSWIZB_FINISH : PSWIZB_DISABLEDFINISH);
}

void TimedAccessControlMiniAssistantPage::UseThisComputer() {
  WendockAssistant *assistant = GetWendockAssistant();
  uint8_t mac[kMACLength];
  if (!assistant || assistant->GetComputerWirelessMAC(mac) != 0) return;
  // Six bytes take twelve digits, five separators and a final null: 18 characters, or 3 * 6.
  char text[3 * kMACLength];
  SetControlText(IDC_TIMED_ACCESS_MAC, MACAddressToText(mac, kMACLength, text));
  SetControlText(IDC_TIMED_ACCESS_DESCRIPTION, GetComputerNameW().c_str());
  UpdateButtons();
}

// A negative index starts a new rule, with 31 (binary 11111) as one bit for each of the five
// weekdays. Nothing changes in rules or the list until the dialog ends with OK.
void TimedAccessControlMiniAssistantPage::EditRule(int index) {
  std::string rule;
  if (index < 0) {
    char text[kScheduleTextSize];
    if (ScheduleToText(kWeekdays, kNewRuleStart, 0, 0, kNewRuleEnd, 0, 0, text) != 0) return;
    rule = text;
  } else {
    KVTypeRef value = KVArrayGetValueAtIndex(rules, index);
    if (!KVIsString(value)) return;
    rule = StringText(value);
  }
  EditTimeRestrictionsDialog dialog(this, rule.c_str());
  if (dialog.DoModal() != IDOK) return;
  PutRule(index, dialog.ruleText.c_str());
  ruleList.SetFocus();
}

// The no-access rule stands alone. Putting it in clears the other rules, and a rule put in while
// it is the only one replaces it. With three rules, changing the second to no access leaves one
// row. The index becomes -1 because the old position is gone, so the rule is appended.
void TimedAccessControlMiniAssistantPage::PutRule(int index, const char *rule) {
  KVOwned value(KVStringCreateWithCString(nullptr, rule, kKVStringEncodingUTF8));
  // Tested before anything is cleared, so a string that cannot be made costs no rules.
  if (!value.get() || !rules) return;
  const bool onlyNoAccess =
      KVArrayGetCount(rules) == 1 && StringText(KVArrayGetValueAtIndex(rules, 0)) == kNoAccessRule;
  if (std::strcmp(rule, kNoAccessRule) == 0 || onlyNoAccess) {
    ruleList.DeleteAllItems();
    KVArrayRemoveAllValues(rules);
    index = -1;
  }
  if (index >= 0) {
    // The array changes first and the row only if that worked, which keeps row and index together.
    if (KVArraySetValueAtIndex(rules, index, value.get()) == 0) {
      ruleList.SetItemText(index, 0, RuleToDisplayText(rule));
    }
    return;
  }
  if (KVArrayAppendValue(rules, value.get()) == 0) AddRuleRow(ruleList.GetItemCount(), rule);
}

void TimedAccessControlMiniAssistantPage::OnAdd() {
  EditRule(-1);
  UpdateListButtons();
  UpdateButtons();
}

void TimedAccessControlMiniAssistantPage::OnEdit() {
  const int row = SelectedRow();
  // A double click beside the rows also arrives here, with no row selected, and must not start a
  // new rule, which a row of -1 would do.
  if (row >= 0) EditRule(row);
  UpdateListButtons();
  UpdateButtons();
}

void TimedAccessControlMiniAssistantPage::OnRemove() {
  const int row = SelectedRow();
  if (row >= 0 && rules && KVArrayRemoveValueAtIndex(rules, row) == 0) ruleList.DeleteItem(row);
  UpdateListButtons();
  UpdateButtons();
}

void TimedAccessControlMiniAssistantPage::OnRuleDoubleClick(NMHDR *, LRESULT *result) {
  *result = 0;
  OnEdit();
}

void TimedAccessControlMiniAssistantPage::OnRuleChanged(NMHDR *header, LRESULT *result) {
  const auto *change = reinterpret_cast<NMLISTVIEW *>(header);
  *result = 0;
  // The exclusive or leaves the bits that changed. Moving only the focus, from state 2 to 3, gives
  // 1, which lacks LVIS_SELECTED (2), so the buttons are left alone.
  if ((change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED)) {
    UpdateListButtons();
  }
}

BOOL TimedAccessControlMiniAssistantPage::OnWizardFinish() {
  if (!result) return FALSE;
  if (!isDefaultEntry) StoreTextControl(IDC_TIMED_ACCESS_MAC, "macAddress");
  const std::string description = ControlText(IDC_TIMED_ACCESS_DESCRIPTION);
  // The default entry keeps its keywords when their shown text is unchanged.
  std::string stored = description;
  if (isDefaultEntry) {
    // BuildLayout showed the keyword's localized text, so the comparison is made with that text;
    // an edited description is stored as typed.
    for (const char *keyword : {kNoAccessKeyword, kFullAccessKeyword}) {
      if (CString(description.c_str()) == KeywordText(keyword)) stored = keyword;
    }
  }
  if (!StoreString("description", stored.c_str())) return FALSE;
  // The settings get a copy of their own, so a later change to rules cannot reach them.
  KVOwned copy(rules ? KVCreateDeepCopy(nullptr, rules) : nullptr);
  if (!copy.get()) return FALSE;
  KVOwned key(KVStringCreateWithCString(nullptr, "wirelessAccessTimes", kKVStringEncodingUTF8));
  if (!key.get() || KVDictionarySetValue(owner->settings, key.get(), copy.get()) != 0) return FALSE;
  if (isNewEntry && !StoreNumber("expiryTime", kNoExpiry)) return FALSE;
  return result;
}
