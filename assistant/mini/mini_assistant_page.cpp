/*
 * Provides what wizard pages have in common: placing controls at run time, moving values between
 * controls and the sheet's settings, and answering the wizard buttons. OnInitDialog attaches the
 * layout and builds the page, unless the sheet still lacks its frame. From then on, activation and
 * edit changes run UpdateButtons, and the flag a page leaves in result decides whether Next and
 * Finish go through. The settings helpers work on the owner's dictionary and report failure, or an
 * empty value, when there is none.
 */
#include "assistant/mini/mini_assistant_page.h"

#include <algorithm>

#include "app/fields/mac_address_edit.h"
#include "app/layout/layout_ipv4_text.h"
#include "app/layout/layout_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/kv/kv.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "platform/res/res_dialog_ids.h"

namespace {

// The page's layout. The control column is cut where the page is narrower,
// so that an error arrow still fits beside a field.
constexpr int32_t kLabelColumn = 250;
constexpr int32_t kTopMargin = 0;
constexpr int32_t kColumnWidth = 250;
// The error arrow starts kArrowGap (8) into this room, which leaves 26 pixels for the arrow
// itself.
constexpr int32_t kRoomRightOfColumn = 34;
// Text fields as the layout manager makes them.
constexpr int32_t kFieldHeight = 20;
constexpr int32_t kRowGap = 8;
constexpr int32_t kFieldLabelOffset = 3;
// The error arrow beside its control.
constexpr int32_t kArrowGap = 8;
constexpr int32_t kArrowDrop = 2;

// The edit field of a text check.
FilteredEditText *MakeField(int32_t textCheck) {
  // A MAC address field is a class of its own, while the other checks are filters on the common
  // field. A check not named here, such as kMiniTextFree, gets a field without a filter.
  if (textCheck == kMiniTextMACAddress) return new MACAddressEdit;
  auto *field = new FilteredEditText;
  if (textCheck == kMiniTextIPv6Address) field->SetFilter(kFilterIPv6Address);
  if (textCheck == kMiniTextPortList) field->SetFilter(kFilterPortList);
  return field;
}

}  // namespace

BEGIN_MESSAGE_MAP(MiniAssistantPage, CPropertyPage)
ON_CONTROL_RANGE(EN_CHANGE, 0, 0xFFFF, OnEditChange)
END_MESSAGE_MAP()

MiniAssistantPage::MiniAssistantPage(BaseStationConfigWin *session, UINT templateId)
    : CPropertyPage(templateId), session(session) {
  layout.SetConfigWin(session);
}

MiniAssistantPage::~MiniAssistantPage() {
  // The window has to go while the layout member still exists, as members are destroyed after this
  // body. Virtual calls made meanwhile reach this class and no longer the derived page.
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL MiniAssistantPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  layout.Attach(this, kLabelColumn, kTopMargin);
  CRect client;
  GetClientRect(&client);
  // A page 500 wide gets a column of 500 - 250 - 34 = 216. From 534 on, the full 250 fits.
  layout.SetColumnWidth(std::min(kColumnWidth, client.Width() - kLabelColumn - kRoomRightOfColumn));
  if (!owner || owner->HasFrame()) BuildLayout();
  return TRUE;
}

// Setting a field's text from code also raises EN_CHANGE, so UpdateButtons can run in the middle
// of BuildLayout, when later controls do not exist yet. Overrides must cope with that; ControlText
// helps by answering empty for a missing control.
void MiniAssistantPage::OnEditChange(UINT) {
  UpdateButtons();
}

BOOL MiniAssistantPage::OnSetActive() {
  UpdateButtons();
  return CPropertyPage::OnSetActive();
}

LRESULT MiniAssistantPage::OnWizardNext() {
  // Posted rather than sent, so the sheet changes pages after this handler has returned. The -1
  // keeps the property sheet from moving by itself, and on an incomplete page it leaves the user
  // where they are.
  if (GetResult() && owner) owner->PostMessage(WM_WD_ASSISTANT_GO_NEXT);
  return -1;
}

LRESULT MiniAssistantPage::OnWizardBack() {
  if (owner) owner->PostMessage(WM_WD_ASSISTANT_GO_BACK);
  return -1;
}

BOOL MiniAssistantPage::OnWizardFinish() {
  // Zero keeps the sheet open; any other value lets it end.
  return GetResult();
}

void MiniAssistantPage::SetWizardButtons(DWORD flags) {
  if (owner) owner->SetWizardButtons(flags);
}

// ---- Settings ----

KVTypeRef MiniAssistantPage::GetSettingValue(const char *key) const {
  // The result still belongs to the dictionary, so use it before replacing or removing the same
  // key.
  if (!owner || !owner->settings) return nullptr;
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  return name.get() ? KVDictionaryGetValue(owner->settings, name.get()) : nullptr;
}

std::string MiniAssistantPage::SettingText(const char *key) const {
  return StringText(GetSettingValue(key));
}

std::string MiniAssistantPage::StringText(KVTypeRef value) {
  if (!KVIsString(value)) return std::string();
  const char *text = nullptr;
  char *toFree = nullptr;
  if (KVStringGetUTF8Text(value, &text, &toFree) != 0) return std::string();
  // Copied before the free, because text may point into the buffer returned through toFree.
  // Freeing the initial null is harmless.
  std::string copy(text ? text : "");
  free(toFree);
  return copy;
}

int32_t MiniAssistantPage::SettingNumber(const char *key) const {
  KVTypeRef value = GetSettingValue(key);
  int32_t number = 0;
  // A stored 0 and a missing key give the same answer; callers that must tell them apart need
  // GetSettingValue.
  if (KVIsNumber(value)) KVNumberGetValue(value, kKVNumberSInt32Type, &number);
  return number;
}

bool MiniAssistantPage::EditsAnEntry() const {
  // Starting at -1 makes an unread index count as a new row. A context of 0 is the first row of
  // the table and answers true, -1 answers false.
  int32_t index = -1;
  return owner && KVIsNumber(owner->context) && KVNumberGetValue(owner->context, kKVNumberSInt32Type, &index) &&
         index >= 0;
}

namespace {

bool SetIn(KVTypeRef dictionary, const char *key, KVTypeRef value) {
  // A null value means that creating it failed in the caller, so this one test covers both a
  // missing dictionary and a failed creation.
  if (!dictionary || !value) return false;
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  return name.get() && KVDictionarySetValue(dictionary, name.get(), value) == 0;
}

}  // namespace

bool MiniAssistantPage::StoreString(const char *key, const char *text) {
  if (!owner) return false;
  KVOwned value(KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8));
  return SetIn(owner->settings, key, value.get());
}

bool MiniAssistantPage::StoreNumber(const char *key, int32_t number) {
  if (!owner) return false;
  KVOwned value(KVNumberCreate(nullptr, kKVNumberSInt32Type, &number));
  return SetIn(owner->settings, key, value.get());
}

void MiniAssistantPage::RemoveSetting(const char *key) {
  if (!owner || !owner->settings) return;
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  if (name.get()) KVDictionaryRemoveValue(owner->settings, name.get());
}

void MiniAssistantPage::LoadTextControl(UINT id, const char *key) {
  KVTypeRef value = GetSettingValue(key);
  if (!KVIsString(value) || !GetDlgItem(id)) return;
  SetControlText(id, SettingText(key).c_str());
}

bool MiniAssistantPage::StoreTextControl(UINT id, const char *key) {
  if (!GetDlgItem(id)) return false;
  return StoreString(key, ControlText(id).c_str());
}

bool MiniAssistantPage::StoreCheckBox(UINT id, const char *key) {
  // The state is returned whether or not the store worked, so callers can branch on it but cannot
  // detect a failure by it.
  const bool checked = IsDlgButtonChecked(id) == BST_CHECKED;
  if (owner) SetIn(owner->settings, key, checked ? kKVBooleanTrue : kKVBooleanFalse);
  return checked;
}

bool MiniAssistantPage::StoreLastOctet(UINT id, const char *key, uint32_t base) {
  if (!GetDlgItem(id)) return false;
  const uint32_t octet = GetDlgItemInt(id, nullptr, FALSE) & 0xFF;
  return StoreString(key, IPv4Text((base & ~uint32_t{0xFF}) | octet).c_str());
}

// ---- Controls ----

std::string MiniAssistantPage::ControlText(UINT id) const {
  CWnd *control = GetDlgItem(id);
  if (!control) return std::string();
  CString text;
  control->GetWindowText(text);
  return text.ToUtf8();
}

void MiniAssistantPage::SetControlText(UINT id, const char *text) {
  if (CWnd *control = GetDlgItem(id)) control->SetWindowText(CString(text));
}

CWnd *MiniAssistantPage::AddControl(UINT id, const char *key, int32_t editorKind, int32_t textCheck,
                                    const char *labelKey) {
  // In this case the cursor stays put and no label is added.
  if (CWnd *existing = GetDlgItem(id)) return existing;
  if (!GetSafeHwnd()) return nullptr;
  if (!labelKey) labelKey = key;
  CString label;
  const bool labelled = SharedResourceWrangler::FindString(labelKey, &label) == kStringFound;
  if (editorKind == kMiniEditorValueText) {
    return labelled ? layout.AddLabeledValue(static_cast<int32_t>(id), key, label, CString(), 0) : nullptr;
  }
  FilteredEditText *field = MakeField(textCheck);
  const int32_t top = layout.CursorY();
  CRect place(layout.ColumnX(), top, layout.ColumnX() + layout.ColumnWidth(), top + kFieldHeight);
  const DWORD masked = editorKind == kMiniEditorPassword ? ES_PASSWORD : 0;
  if (!field->CreateEx(WS_EX_CLIENTEDGE, u"EDIT", u"", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL | masked, place,
                       this, id)) {
    // The layout does not know the field yet, so it has to be freed here.
    delete field;
    return nullptr;
  }
  field->SetFont(GetFont());
  field->ShowWindow(SW_SHOW);
  layout.RegisterControl(field, editorKind, key);
  // The label is named after labelKey, not key, so two fields sharing a key can have separately
  // named labels.
  if (labelled) layout.AddSettingLabelAt(std::string(labelKey) + kLabelSuffix, label, kFieldLabelOffset, -1, 0);
  // Counted from the saved top, so whatever adding the label did to the cursor does not matter. A
  // field at 100 puts the next row at 128.
  layout.SetCursorY(top + kFieldHeight + kRowGap);
  return field;
}

CStatic *MiniAssistantPage::AddErrorArrowBeside(UINT controlId, UINT arrowId, const std::string &name) {
  CWnd *control = GetDlgItem(controlId);
  if (!control) return nullptr;
  CRect rect;
  control->GetWindowRect(&rect);
  // GetWindowRect answers in screen coordinates, while the layout places controls in the page's
  // own.
  ScreenToClient(&rect);
  return layout.AddErrorArrow(name, CPoint(rect.right + kArrowGap, rect.top + kArrowDrop),
                              static_cast<int32_t>(arrowId));
}
