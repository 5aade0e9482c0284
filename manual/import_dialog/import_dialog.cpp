/*
 * Builds one check box per decision code at run time and turns the boxes the user leaves checked
 * into entries of chosenSettings. Each setting's box has the setting code as its control id, so
 * the click handlers and OnOK find the boxes again from decisionCodes without a table of their
 * own. Clicks pass through OnCommand, which keeps the full-configuration box and the others in
 * step. OnOK then either merges the whole source and takes the unchecked codes out again
 * (ChooseAll) or copies the checked ones singly (ChooseChecked). Both treat the access tables
 * specially, because the access-control mode has to go with them.
 */
#include "manual/import_dialog/import_dialog.h"

#include <string>

#include "app/display/property_texts.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_styles.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kLabelGap = 8;
constexpr int32_t kAboveLabel = 2;
constexpr int32_t kColumnWidth = 250;
constexpr char kImportAllName[] = "ImportAll";
constexpr char kImportAllOtherName[] = "ImportAllOther";
// Ids 1 and 2 are IDOK and IDCANCEL, so their clicks are not taken for box clicks.
constexpr UINT kFirstBoxCommand = 3;

// The access-control tables, which carry the access-control mode with them.
bool IsAccessTable(uint32_t code) {
  return code == C("acTa") || code == C("tACL");
}

// The caller owns the returned string and puts it in a KVOwned; callers test get() before using
// it.
KVTypeRef CodeKey(uint32_t code) {
  return KVStringCreateWithCString(nullptr, PropertyCodeToString(code).c_str(), kKVStringEncodingUTF8);
}

void RemoveSetting(KVTypeRef settings, uint32_t code) {
  KVOwned key(CodeKey(code));
  if (key.get()) KVDictionaryRemoveValue(settings, key.get());
}

// The access-control mode (bsAT) is stored in each radio as the access
// list's switch (acEn) and the RADIUS bit of its flags.
constexpr int32_t kRADIUSAccessMode = 2;
constexpr int64_t kRADIUSAccessBit = 0x1;

// The number under name with the RADIUS bit as asked; nothing when absent.
void SetRADIUSBit(KVTypeRef radio, const char *name, bool radius) {
  KVOwned key(KVStringCreateWithCString(nullptr, name, kKVStringEncodingUTF8));
  int64_t bits = 0;
  KVTypeRef value = key.get() ? KVDictionaryGetValue(radio, key.get()) : nullptr;
  // A missing or non-numeric value is left as it is, so no flags appear on a radio that had none.
  if (!value || KVObjectGetInt64(value, &bits) != 0) return;
  // The other bits stay: 0x5 without RADIUS becomes 0x4, and 0x4 with it becomes 0x5.
  bits = radius ? bits | kRADIUSAccessBit : bits & ~kRADIUSAccessBit;
  KVOwned changed(KVNumberCreate(nullptr, kKVNumberSInt64Type, &bits));
  if (changed.get()) KVDictionarySetValue(radio, key.get(), changed.get());
}

// The settings keep the target's access-control mode instead of their own.
void KeepAccessMode(KVTypeRef settings, BaseStationConfigWin *target) {
  RemoveSetting(settings, C("bsAT"));
  std::string modePath;
  MakeRadioKeyPath(&modePath, kEveryRadio, C("bsAT"));
  int32_t mode = 0;
  // No target, an unreadable mode and a mode other than 2 all lead to a cleared bit.
  bool radius = target && target->GetIntAtPath(modePath.c_str(), &mode) == 0 && mode == kRADIUSAccessMode;
  KVTypeRef wifi = KVDictionaryGetValue(settings, KVSTR("WiFi"));
  KVTypeRef radios = KVIsDictionary(wifi) ? KVDictionaryGetValue(wifi, KVSTR("radios")) : nullptr;
  for (int32_t i = 0; KVIsArray(radios) && i < KVArrayGetCount(radios); ++i) {
    KVTypeRef radio = KVArrayGetValueAtIndex(radios, i);
    if (!KVIsDictionary(radio)) continue;
    // The switch can go as a whole, but the flags may hold other bits, so there just the one bit
    // is adjusted.
    RemoveSetting(radio, C("acEn"));
    for (const char *flags : {"raFl", "raF2"}) SetRADIUSBit(radio, flags, radius);
  }
}

}  // namespace

ImportDialog::ImportDialog(CWnd *parent, BaseStationConfigWin *target, BaseStationConfigWin *source,
                           KVTypeRef codes, KVTypeRef chosen)
    : CDialog(IDD_IMPORT, parent),
      sourceSession(source),
      targetSession(target),
      chosenSettings(chosen),
      decisionCodes(codes) {}

// Null for a missing control and for one that is not a button, so this also serves as the test
// whether a code got a box.
CButton *ImportDialog::Box(uint32_t id) const {
  return dynamic_cast<CButton *>(GetDlgItem(id));
}

bool ImportDialog::IsChecked(uint32_t id) const {
  CButton *box = Box(id);
  // The mixed state counts as not checked, which is what takes OnOK past its first case.
  return box && box->GetCheck() == BST_CHECKED;
}

BOOL ImportDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd *prompt = GetDlgItem(IDC_IMPORT_PROMPT)) prompt->SetWindowText(GeneralText("ImportPrompt"));
  CRect label;
  if (CWnd *importLabel = GetDlgItem(IDC_IMPORT_LABEL)) {
    importLabel->GetWindowRect(&label);
    ScreenToClient(&label);
  }
  layoutManager.Attach(this, label.right + kLabelGap, label.top - kAboveLabel);
  layoutManager.SetColumnWidth(kColumnWidth);
  CButton *all =
      layoutManager.AddCheckbox(kImportAllName, GeneralText("ImportAll"), nullptr, IDC_IMPORT_ALL, false);
  if (!all) return FALSE;
  all->SetCheck(BST_CHECKED);
  layoutManager.Indent();
  for (int32_t i = 0; decisionCodes && i < KVArrayGetCount(decisionCodes); ++i) {
    uint32_t code = KeyPathGetCode(KVArrayGetValueAtIndex(decisionCodes, i));
    // An entry that yields no code gets no box, since the code is needed as the control id.
    if (code == 0) continue;
    CString title;
    PropertyDisplayName(code, &title, targetSession ? targetSession->ProductId() : 0);
    CButton *box = layoutManager.AddCheckbox(PropertyCodeToString(code), title, nullptr,
                                             static_cast<int32_t>(code), false);
    if (!box) return FALSE;
    // Everything starts checked, so OK without a click takes the whole configuration.
    box->SetCheck(BST_CHECKED);
  }
  CButton *other = layoutManager.AddCheckbox(kImportAllOtherName, GeneralText("ImportAllOther"), nullptr,
                                             IDC_IMPORT_ALL_OTHER, false);
  if (!other) return FALSE;
  other->SetCheck(BST_CHECKED);
  return TRUE;
}

std::vector<uint32_t> ImportDialog::DecisionBoxCodes() const {
  std::vector<uint32_t> codes;
  for (int32_t i = 0; decisionCodes && i < KVArrayGetCount(decisionCodes); ++i) {
    uint32_t code = KeyPathGetCode(KVArrayGetValueAtIndex(decisionCodes, i));
    if (code != 0 && Box(code)) codes.push_back(code);
  }
  return codes;
}

BOOL ImportDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  HWND from = reinterpret_cast<HWND>(lParam);
  // The id is asked from the window because LOWORD(wParam) holds 16 bits and a four-character code
  // needs 32.
  UINT id = from ? static_cast<UINT>(::GetDlgCtrlID(from)) : 0;
  if (from && HIWORD(wParam) == BN_CLICKED && id >= kFirstBoxCommand && Box(id)) {
    if (id == IDC_IMPORT_ALL) {
      OnFullConfigurationClicked();
    } else {
      OnSettingBoxClicked();
    }
  }
  // The base class still gets the command, which OK and Cancel depend on.
  return CDialog::OnCommand(wParam, lParam);
}

void ImportDialog::OnFullConfigurationClicked() {
  CButton *all = Box(IDC_IMPORT_ALL);
  // An automatic check box has already changed state when BN_CLICKED arrives. From mixed, the
  // three-state style steps to unchecked, so that click clears the boxes below; going back to two
  // states keeps further clicks from reaching mixed.
  all->SetButtonStyle((all->GetButtonStyle() & ~BS_TYPEMASK) | BS_AUTOCHECKBOX);
  int state = all->GetCheck();
  if (state != BST_CHECKED && state != BST_UNCHECKED) return;
  for (uint32_t code : DecisionBoxCodes()) Box(code)->SetCheck(state);
  if (CButton *other = Box(IDC_IMPORT_ALL_OTHER)) other->SetCheck(state);
}

void ImportDialog::OnSettingBoxClicked() {
  CButton *all = Box(IDC_IMPORT_ALL);
  CButton *other = Box(IDC_IMPORT_ALL_OTHER);
  if (!all || !other) return;
  int shared = other->GetCheck();
  for (uint32_t code : DecisionBoxCodes()) {
    // Once mixed, shared differs from a checked or unchecked box and so stays mixed. One unchecked
    // box among checked ones is enough.
    if (Box(code)->GetCheck() != shared) shared = BST_INDETERMINATE;
  }
  UINT kind = shared == BST_INDETERMINATE ? BS_AUTO3STATE : BS_AUTOCHECKBOX;
  // The style goes first: a two-state box cannot show the mixed state.
  all->SetButtonStyle((all->GetButtonStyle() & ~BS_TYPEMASK) | kind);
  all->SetCheck(shared);
}

void ImportDialog::OnOK() {
  if (chosenSettings && sourceSession) {
    std::vector<uint32_t> checked, unchecked;
    for (uint32_t code : DecisionBoxCodes()) (IsChecked(code) ? checked : unchecked).push_back(code);
    // Say one setting box of three is unchecked: the full box is mixed, so the box for the other
    // settings decides. Checked, it gives everything but that one; unchecked, just the two checked
    // settings.
    if (IsChecked(IDC_IMPORT_ALL)) {
      ChooseAll({});
    } else if (IsChecked(IDC_IMPORT_ALL_OTHER)) {
      ChooseAll(unchecked);
    } else {
      ChooseChecked(checked);
    }
  }
  CDialog::OnOK();
}

void ImportDialog::ChooseAll(const std::vector<uint32_t> &unchecked) {
  KVOwned settings(sourceSession->CopyEffectiveSettings());
  if (!settings.get()) return;
  // Settings without a box of their own come along here. The removals below, and KeepAccessMode,
  // work on the merged result and so must follow the copy.
  KVDictionaryApplyFunction(
      settings.get(),
      [](KVTypeRef key, KVTypeRef value, void *chosen) { KVDictionarySetValue(chosen, key, value); },
      chosenSettings);
  for (uint32_t code : unchecked) {
    RemoveSetting(chosenSettings, code);
    if (IsAccessTable(code)) KeepAccessMode(chosenSettings, targetSession);
  }
}

void ImportDialog::ChooseChecked(const std::vector<uint32_t> &checked) {
  auto copy = [this](uint32_t code, const std::string &path) {
    KVTypeRef value = sourceSession->GetValueAtPath(path.c_str(), kModeCurrent);
    KVOwned key(CodeKey(code));
    // The entry is filed under the plain code even when the value was read from a longer path, as
    // with bsAT below. A setting the source lacks adds nothing.
    if (value && key.get()) KVDictionarySetValue(chosenSettings, key.get(), value);
  };
  for (uint32_t code : checked) {
    copy(code, PropertyCodeToString(code));
    if (!IsAccessTable(code)) continue;
    std::string modePath;
    MakeRadioKeyPath(&modePath, kEveryRadio, C("bsAT"));
    copy(C("bsAT"), modePath);
  }
}
