// Loading property values into the layout's controls, storing them back as
// the session's pending edits, and checking fields.
#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/display/property_texts.h"
#include "app/layout/layout_ipv4_text.h"
#include "app/layout/layout_manager.h"
#include "app/layout/layout_names.h"
#include "app/layout/layout_property_paths.h"
#include "app/layout/station_value_choice.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_scalars.h"
#include "station/catalog/catalog_lookup.h"
#include "station/common/station_errors.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/wan_configuration.h"
#include "platform/res/res_table_ids.h"

using four_char_codes::C;

namespace {

constexpr uint32_t kSecondsPerMinute = 60;
constexpr uint32_t kSecondsPerHour = 3600;
constexpr uint32_t kSecondsPerDay = 86400;
// The channel choice of radios set by hand, offered where each radio's own
// channel is chosen elsewhere (both radios of a dual-band station).
constexpr uint32_t kChannelsByHand = 2000;

// Starts from None, so a failed lookup that leaves kind alone falls into the callers' branch for
// unsupported kinds.
ValueKind ValueKindOf(uint32_t code) {
  ValueKind kind = ValueKind::None;
  Catalog_GetValueKind(code, &kind);
  return kind;
}

// A missing window reads as empty text, which lets the store methods skip a null check.
CString TextOf(const CWnd *window) {
  CString text;
  if (window) window->GetWindowText(text);
  return text;
}

// Item data is pointer-sized, so it is cut to 32 bits for the comparison. The -1 for no match
// clears the selection when passed to SetCurSel.
int FindItemData(CComboBox *popup, uint32_t data) {
  for (int i = 0; i < popup->GetCount(); ++i) {
    if (static_cast<uint32_t>(popup->GetItemData(i)) == data) return i;
  }
  return -1;
}

// A decimal number within 32 bits, blanks around it allowed.
bool ParseDecimal32(const std::string &text, uint32_t *value) {
  const char *start = text.c_str();
  while (*start == ' ' || *start == '\t') ++start;
  // strtoull would accept a sign and turn "-1" into a huge number. Requiring a digit first refuses
  // that, and empty text too.
  if (*start < '0' || *start > '9') return false;
  char *end = nullptr;
  // strtoull reports overflow through errno but does not clear it on success, so an old value
  // would look like a failure.
  errno = 0;
  unsigned long long parsed = std::strtoull(start, &end, 10);
  while (*end == ' ' || *end == '\t') ++end;
  // "4294967295" passes and "4294967296" does not. On failure value stays untouched.
  if (errno != 0 || *end != '\0' || parsed > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

}  // namespace

// Chooses the loader by editor kind. Kinds without one return 0 and leave their controls alone, so
// 0 does not prove that something was loaded.
int32_t WDLayoutManager::LoadProperty(uint32_t code) {
  const PropertyDescriptor *descriptor = nullptr;
  int32_t err = Catalog_GetDescriptor(code, &descriptor);
  if (err != 0) return err;
  switch (descriptor->editorKind) {
    case EditorKind::TextField:
    case EditorKind::MultiLineTextField:
    case EditorKind::DNSServerField:
      if (descriptor->textFormat == TextFormat::Decimal) return LoadIntegerTextProperty(code);
      if (descriptor->textFormat == TextFormat::IPv4Address ||
          descriptor->textFormat == TextFormat::MACAddress) {
        return LoadAddressTextProperty(code);
      }
      return LoadTextProperty(code);
    case EditorKind::SecretField:
    case EditorKind::DisplayOnly: return LoadTextProperty(code);
    case EditorKind::PopupList:
    case EditorKind::ComboBox: return LoadPopupProperty(code);
    case EditorKind::CheckBox: return LoadCheckboxProperty(code);
    case EditorKind::Duration: return LoadDurationProperty(code);
    default: return 0;
  }
}

// The session is read before the control is touched, so a failed read leaves the old text
// standing. A missing control is no error.
int32_t WDLayoutManager::LoadTextFieldByName(const std::string &keyPath) {
  if (session_ == nullptr) return kBadArgumentErr;
  std::string text;
  int32_t err = session_->GetStringAtPath(keyPath.c_str(), &text);
  if (err != 0) return err;
  if (CWnd *field = ControlById(CodeOfKeyPath(keyPath))) field->SetWindowText(CString(text.c_str()));
  // Records the filled state that StoreProperty later compares with through ShowsAsFilled. It must
  // follow the filling, or an untouched field would count as edited.
  RememberShown(CodeOfKeyPath(keyPath));
  return 0;
}

int32_t WDLayoutManager::LoadTextProperty(uint32_t code) {
  return LoadTextFieldByName(NameForCode(code));
}

// The signed value is shown as unsigned: a stored -1 appears as 4294967295, and
// StoreIntegerTextProperty converts it back to the same bits.
int32_t WDLayoutManager::LoadIntegerTextProperty(uint32_t code) {
  if (session_ == nullptr) return kBadArgumentErr;
  int32_t value = 0;
  int32_t err = session_->GetIntAtPath(NameForCode(code).c_str(), &value);
  if (err != 0) return err;
  if (CWnd *field = ControlById(code))
    field->SetWindowText(CString(std::to_string(static_cast<uint32_t>(value)).c_str()));
  RememberShown(code);
  return 0;
}

int32_t WDLayoutManager::LoadAddressTextProperty(uint32_t code) {
  return LoadTextProperty(code);
}

// How the state is read depends on the catalogue's value kind; numbers count as checked when they
// are not zero. Kinds that a box cannot show give kNotConvertibleErr.
int32_t WDLayoutManager::LoadCheckboxByName(const std::string &keyPath) {
  if (session_ == nullptr) return kBadArgumentErr;
  uint32_t code = CodeOfKeyPath(keyPath);
  auto *box = dynamic_cast<CButton *>(ControlById(code));
  bool checked = false;
  switch (ValueKindOf(code)) {
    case ValueKind::Byte: {
      int32_t err = session_->GetBoolAtPath(keyPath.c_str(), checked);
      if (err != 0) return err;
      break;
    }
    case ValueKind::UInt16:
    case ValueKind::UInt32: {
      int32_t value = 0;
      int32_t err = session_->GetIntAtPath(keyPath.c_str(), &value);
      if (err != 0) return err;
      checked = value != 0;
      break;
    }
    case ValueKind::BooleanObject: {
      KVTypeRef value = session_->GetValueAtPath(keyPath.c_str());
      if (value == nullptr) return kNotFoundErr;
      int8_t number = 0;
      // A setting may hold a number in place of a boolean object. One that cannot be read as a
      // number leaves the box unchecked.
      checked = value == kKVBooleanTrue ||
                (KVIsNumber(value) && KVNumberGetValue(value, kKVNumberSInt8Type, &number) && number != 0);
      break;
    }
    default: return kNotConvertibleErr;
  }
  if (box) box->SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
  RememberShown(code);
  return 0;
}

// The control's name may carry the check box suffix, which is not part of the setting's key path
// and has to go before the session is asked.
int32_t WDLayoutManager::LoadCheckboxProperty(uint32_t code) {
  std::string name = NameForCode(code);
  size_t suffix = name.find(kCheckboxSuffix);
  if (suffix != std::string::npos) name.resize(suffix);
  return LoadCheckboxByName(name);
}

// If the value has no text of its own, the control keeps what it shows and the result is still 0.
int32_t WDLayoutManager::LoadValueTextProperty(uint32_t code) {
  if (session_ == nullptr) return kBadArgumentErr;
  int32_t value = 0;
  int32_t err = session_->GetIntAtPath(NameForCode(code).c_str(), &value);
  if (err != 0) return err;
  CString text;
  CWnd *control = ControlById(code);
  if (control && LocalizedPropertyValueText(code, value, &text) == 0) control->SetWindowText(text);
  return 0;
}

// Shows the largest unit of which there are at least two. 172800 seconds become 2 days, but 86400
// become 24 hours and 5400 become 90 minutes. Remainders are dropped, so 100000 shows as 27 hours;
// because StoreProperty skips untouched controls, the exact seconds survive unless the user edits
// them.
int32_t WDLayoutManager::LoadDurationProperty(uint32_t code) {
  auto *unit = dynamic_cast<CComboBox *>(FindTimeUnitPopup(code));
  if (unit == nullptr) return kAbsentErr;
  if (session_ == nullptr) return kBadArgumentErr;
  int32_t stored = 0;
  int32_t err = session_->GetIntAtPath(NameForCode(code).c_str(), &stored);
  if (err != 0) return err;
  uint32_t seconds = static_cast<uint32_t>(stored);
  uint32_t number = 0, unitSeconds = 0;
  if (seconds / kSecondsPerDay >= 2) {
    number = seconds / kSecondsPerDay;
    unitSeconds = kSecondsPerDay;
  } else if (seconds / kSecondsPerHour >= 2) {
    number = seconds / kSecondsPerHour;
    unitSeconds = kSecondsPerHour;
  } else {
    // Less than a minute is shown as 1, not 0.
    number = std::max<uint32_t>(seconds / kSecondsPerMinute, 1);
    unitSeconds = kSecondsPerMinute;
  }
  unit->SetCurSel(FindItemData(unit, unitSeconds));
  if (CWnd *field = ControlById(code)) field->SetWindowText(CString(std::to_string(number).c_str()));
  RememberShown(code);
  return 0;
}

// Selects the item that matches the session's value. Strings match by item text, numbers by item
// data. Kinds outside the two groups return 0 without changing the selection.
int32_t WDLayoutManager::LoadPopupByName(const std::string &keyPath) {
  auto *popup = dynamic_cast<CComboBox *>(FindControl(keyPath));
  if (popup == nullptr || session_ == nullptr) return kBadArgumentErr;
  uint32_t code = CodeOfKeyPath(keyPath);
  ValueKind kind = ValueKindOf(code);
  if (kind == ValueKind::String) {
    std::string text;
    int32_t err = session_->GetStringAtPath(keyPath.c_str(), &text);
    if (err != 0) return err;
    if (!text.empty()) {
      CString item(text.c_str());
      int index = popup->FindStringExact(-1, item);
      // A text missing from the list is added so that it can be shown. An empty text leaves the
      // selection alone.
      if (index < 0) index = popup->AddString(item);
      popup->SetCurSel(index);
    }
    RememberShown(code);
    return 0;
  }
  if (kind != ValueKind::Byte && kind != ValueKind::UInt16 && kind != ValueKind::UInt32 &&
      kind != ValueKind::GuestSecurity) {
    return 0;
  }
  uint32_t value = 0;
  if (kind == ValueKind::UInt16) {
    int16_t shortValue = 0;
    int32_t err = session_->GetInt16AtPath(keyPath.c_str(), &shortValue);
    if (err != 0) return err;
    // Widened without the sign, so a stored -1 is looked up as 65535. The cast to int16_t in
    // StorePopupProperty restores it.
    value = static_cast<uint16_t>(shortValue);
  } else {
    int32_t wide = 0;
    int32_t err = session_->GetIntAtPath(keyPath.c_str(), &wide);
    if (err != 0) return err;
    value = kind == ValueKind::Byte ? static_cast<uint8_t>(wide) : static_cast<uint32_t>(wide);
  }
  // The choices of waCV are its configuration methods alone.
  const uint32_t chosen = code == C("waCV") ? ConfigureMethodOf(static_cast<int32_t>(value)) : value;
  int index = FindItemData(popup, chosen);
  // The list is filled only when the value is not found in what it already holds, and then
  // searched once more.
  if (index < 0) {
    FillPopupFromChoiceList(session_, popup, keyPath, code != C("waCV"));
    index = FindItemData(popup, chosen);
  }
  // A radio's own channel stands for "by hand" where that is the choice.
  if (index < 0 && code == C("bsRC")) index = FindItemData(popup, kChannelsByHand);
  // The last resort for a value no choice matches. StorePopupProperty recognises this item and
  // writes nothing for it. The full value is passed here, not the part used for the search.
  if (index < 0) index = AddStationValueChoice(popup, code, value);
  popup->SetCurSel(index);
  RememberShown(code);
  return 0;
}

int32_t WDLayoutManager::LoadPopupProperty(uint32_t code) {
  return LoadPopupByName(NameForCode(code));
}

// A result of 0 also covers cases where nothing is written: no session, an unknown code, a key the
// session does not have, no control, or a control left as filled. Only a failed write or an
// unusable entry gives an error.
int32_t WDLayoutManager::StoreProperty(uint32_t code) {
  const PropertyDescriptor *descriptor = nullptr;
  if (session_ == nullptr || Catalog_GetDescriptor(code, &descriptor) != 0) return 0;
  std::string name = NameForCode(code);
  // These are edited in parts that are not registered under their names.
  bool storedFromParts = code == C("bsGD") || code == C("dhBg") || code == C("prnR");
  if (!session_->HasSettingKey(name.c_str()) || (FindControl(name) == nullptr && !storedFromParts)) return 0;
  // Controls the user left as they were filled write nothing.
  if (ShowsAsFilled(code)) return 0;
  const int32_t err = StoreShownValue(code, *descriptor, name);
  // Only a successful store becomes the new reference. After a failure the control still counts as
  // edited, and the next call tries again.
  if (err == 0) RememberShown(code);
  return err;
}

// Stores chosen for a box whose leader is unchecked and untouched; otherwise the box's own state
// is stored. StoreProperty reads the control itself, so the box is set to chosen for the call and
// then put back to what the user saw.
int32_t WDLayoutManager::StoreFollowingBox(uint32_t code, uint32_t leader, bool chosen) {
  auto *leaderBox = dynamic_cast<CButton *>(ControlById(leader));
  auto *box = dynamic_cast<CButton *>(ControlById(code));
  if (leaderBox == nullptr || box == nullptr || leaderBox->GetCheck() == BST_CHECKED || !ShowsAsFilled(leader)) {
    return StoreProperty(code);
  }
  const int shown = box->GetCheck();
  box->SetCheck(chosen ? BST_CHECKED : BST_UNCHECKED);
  const int32_t err = StoreProperty(code);
  box->SetCheck(shown);
  return err;
}

// Expects StoreProperty's checks to have passed: session_ is used here without a null test.
int32_t WDLayoutManager::StoreShownValue(uint32_t code, const PropertyDescriptor &descriptor,
                                         const std::string &name) {
  switch (descriptor.editorKind) {
    case EditorKind::TextField:
    case EditorKind::MultiLineTextField:
    case EditorKind::DNSServerField:
      return descriptor.textFormat == TextFormat::Decimal ? StoreIntegerTextProperty(code)
                                                          : StoreTextProperty(code);
    case EditorKind::SecretField: return StoreTextProperty(code);
    case EditorKind::PopupList:
    case EditorKind::ComboBox: return StorePopupProperty(code);
    case EditorKind::CheckBox: return StoreCheckboxProperty(code);
    case EditorKind::Duration: return StoreDurationProperty(code);
    case EditorKind::IPv4HostField: {
      if (code != C("dhBg")) return StoreIPv4HostProperty(code);
      uint32_t address = ComposeIPv4Address(code);
      // Zero stands for no usable address, so nothing is written.
      if (address == 0) return kNotConvertibleErr;
      return session_->SetStringAtPath(name.c_str(), IPv4Text(address).c_str());
    }
    case EditorKind::Compound: return StoreComposedIPv4Property(code);
    // Display-only values end here: they are loaded but not stored.
    default: return 0;
  }
}

// Stops at the first error and returns it. Values stored before that stay in the session, so a
// failure does not mean that nothing changed.
int32_t WDLayoutManager::StoreAllProperties() {
  std::set<std::string> visited;
  // Loops over a copy, so that a store that changes the registry cannot invalidate the iteration.
  // The set keeps a name registered more than once from being stored twice.
  for (const LayoutEntry &entry : std::vector<LayoutEntry>(registry_)) {
    if (entry.window == parent_ || !visited.insert(entry.name).second || !IsPropertyControlName(entry.name))
      continue;
    // Number and text fields, popups, check boxes and date-time pickers.
    bool storable = entry.kind == 1 || entry.kind == 2 || (entry.kind >= 4 && entry.kind <= 11);
    uint32_t code = CodeOfKeyPath(entry.name);
    CWnd *control = ControlById(code);
    // A disabled control is skipped, so what it shows does not reach the session.
    if (!storable || control == nullptr || !control->IsWindowEnabled()) continue;
    int32_t err = StoreProperty(code);
    if (err != 0) return err;
  }
  return 0;
}

int32_t WDLayoutManager::StorePopupProperty(uint32_t code) {
  auto *popup = dynamic_cast<CComboBox *>(FindControlForCode(code));
  if (popup == nullptr || session_ == nullptr) return 0;
  std::string name = NameForCode(code);
  ValueKind kind = ValueKindOf(code);
  // Strings store the text shown, so text typed into an editable box is kept even if it is not in
  // the list.
  if (kind == ValueKind::String)
    return session_->SetStringAtPath(name.c_str(), TextOf(popup).ToUtf8().c_str());
  int selected = popup->GetCurSel();
  // The station's own value stays as it is held: only a choice writes.
  if (selected < 0 || IsStationValueChoice(popup, code, selected)) return 0;
  uint32_t data = static_cast<uint32_t>(popup->GetItemData(selected));
  switch (kind) {
    case ValueKind::Byte: return session_->SetBoolAtPath(name.c_str(), data != 0);
    case ValueKind::UInt16: return session_->SetInt16AtPath(name.c_str(), static_cast<int16_t>(data));
    case ValueKind::UInt32:
    case ValueKind::GuestSecurity: {
      if (code == C("waCV")) {
        // The method chosen, beside the bits the station holds of its own.
        int32_t stored = 0;
        // Reading must succeed first. Otherwise the bits outside the mask would be lost, so the
        // error is returned and nothing is written.
        int32_t err = session_->GetIntAtPath(name.c_str(), &stored);
        if (err != 0) return err;
        data = (data & kConfigureMethodBits) | (static_cast<uint32_t>(stored) & ~kConfigureMethodBits);
      }
      return session_->SetIntAtPath(name.c_str(), static_cast<int32_t>(data));
    }
    default: return 0;
  }
}

int32_t WDLayoutManager::StoreIntegerTextProperty(uint32_t code) {
  if (session_ == nullptr) return kBadArgumentErr;
  uint32_t value = 0;
  // Empty text, as from a missing control, is not a number and is refused instead of being stored
  // as 0.
  if (!ParseDecimal32(TextOf(ControlById(code)).ToUtf8(), &value)) return kNotConvertibleErr;
  return session_->SetIntAtPath(NameForCode(code).c_str(), static_cast<int32_t>(value));
}

int32_t WDLayoutManager::StoreTextProperty(uint32_t code) {
  if (session_ == nullptr) return kBadArgumentErr;
  return session_->SetStringAtPath(NameForCode(code).c_str(), TextOf(ControlById(code)).ToUtf8().c_str());
}

// Writes the form that LoadCheckboxByName reads for the same value kind. A missing box is no
// error.
int32_t WDLayoutManager::StoreCheckboxProperty(uint32_t code) {
  auto *box = dynamic_cast<CButton *>(ControlById(code));
  if (box == nullptr || session_ == nullptr) return 0;
  bool checked = box->GetCheck() == BST_CHECKED;
  std::string name = NameForCode(code);
  switch (ValueKindOf(code)) {
    case ValueKind::Byte: return session_->SetBoolAtPath(name.c_str(), checked);
    case ValueKind::UInt16: return session_->SetInt16AtPath(name.c_str(), checked ? 1 : 0);
    case ValueKind::UInt32: return session_->SetIntAtPath(name.c_str(), checked ? 1 : 0);
    case ValueKind::BooleanObject:
      return session_->SetValueAtPath(name.c_str(), checked ? kKVBooleanTrue : kKVBooleanFalse);
    default: return 0;
  }
}

// Reverses LoadDurationProperty: the typed number times the seconds held as the unit's item data.
int32_t WDLayoutManager::StoreDurationProperty(uint32_t code) {
  auto *unit = dynamic_cast<CComboBox *>(FindTimeUnitPopup(code));
  if (unit == nullptr) return kAbsentErr;
  if (session_ == nullptr) return kBadArgumentErr;
  uint32_t number = 0;
  if (!ParseDecimal32(TextOf(ControlById(code)).ToUtf8(), &number)) return kNotConvertibleErr;
  int selected = unit->GetCurSel();
  // Multiplied in 64 bits so that overflow can be detected. 49710 days are 4294944000 seconds and
  // fit; 49711 days exceed 32 bits and are refused.
  uint64_t seconds = uint64_t{number} * (selected >= 0 ? unit->GetItemData(selected) : 0);
  if (seconds > UINT32_MAX) return kNotConvertibleErr;
  return session_->SetIntAtPath(NameForCode(code).c_str(), static_cast<int32_t>(seconds));
}

// Compares the control with the session and writes nothing back. False means unchanged or not
// comparable. value is set in the first case but left untouched in the second, so callers should
// initialise it.
bool WDLayoutManager::GetChangedControlValue(uint32_t code, uint32_t *value) {
  if (session_ == nullptr) return false;
  uint32_t shown = 0;
  switch (Catalog_EditorKindOf(code)) {
    case EditorKind::PopupList: {
      auto *popup = dynamic_cast<CComboBox *>(ControlById(code));
      if (popup == nullptr || popup->GetCurSel() < 0) return false;
      shown = static_cast<uint32_t>(popup->GetItemData(popup->GetCurSel()));
      break;
    }
    case EditorKind::CheckBox: {
      auto *box = dynamic_cast<CButton *>(ControlById(code));
      if (box == nullptr) return false;
      shown = box->GetCheck() == BST_CHECKED ? 1 : 0;
      break;
    }
    default: return false;
  }
  // Both sides are compared only in the width of the value kind. For a 16-bit setting, item data
  // of 0xFFFFFFFF equals a stored -1, as both become 65535.
  uint32_t mask = 0xFFFFFFFF;
  int32_t stored = 0;
  std::string name = NameForCode(code);
  ValueKind kind = ValueKindOf(code);
  if (kind == ValueKind::Byte) {
    bool flag = false;
    if (session_->GetBoolAtPath(name.c_str(), flag) != 0) return false;
    stored = flag ? 1 : 0;
    mask = 0xFF;
  } else if (kind == ValueKind::UInt16) {
    int16_t shortValue = 0;
    if (session_->GetInt16AtPath(name.c_str(), &shortValue) != 0) return false;
    stored = static_cast<uint16_t>(shortValue);
    mask = 0xFFFF;
  } else if (session_->GetIntAtPath(name.c_str(), &stored) != 0) {
    return false;
  }
  *value = shown & mask;
  return (shown & mask) != (static_cast<uint32_t>(stored) & mask);
}

bool WDLayoutManager::GetChangedControlByte(uint32_t code, uint8_t *value) {
  // Starts at 0 because the call leaves it alone when the values cannot be compared.
  uint32_t wide = 0;
  bool changed = GetChangedControlValue(code, &wide);
  *value = static_cast<uint8_t>(wide);
  return changed;
}

// Without a verify field the result is false and text stays unset.
bool WDLayoutManager::PasswordFieldsMatch(uint32_t code, CString *text) {
  CWnd *twin = FindVerifyField(code);
  if (twin == nullptr) return false;
  CString first = TextOf(FindControlForCode(code));
  CString second = TextOf(twin);
  bool match = first == second;
  // If the fields differ and the first is empty, the second is handed back, so "" and "abc" give
  // "abc". Otherwise the first field's text is returned.
  if (text) *text = !match && first.IsEmpty() ? second : first;
  return match;
}

// Tests for a mismatch before a missing password, so one filled field reports that the two differ.
// Two empty fields pass unless required is set. password is filled even on failure, and a code of
// 0 passes without touching either output.
bool WDLayoutManager::ValidatePasswordPair(uint32_t code, CString *password, CString *errorText, bool required) {
  if (code == 0) return true;
  CString typed;
  bool match = PasswordFieldsMatch(code, &typed);
  if (password) *password = typed;
  if (!match) {
    // The message joins two localized sentences with a space; a caller that only needs the result
    // passes null.
    if (errorText) {
      CString reenter;
      GetLocalizedString(kPageTitlesTable, "mismatchPassword", errorText);
      GetLocalizedString(kPageTitlesTable, "mismatchPasswordReenter", &reenter);
      *errorText += u" ";
      *errorText += reenter;
    }
    return false;
  }
  if (required && typed.IsEmpty()) {
    if (errorText) GetLocalizedString(kPageTitlesTable, "missingPassword", errorText);
    return false;
  }
  return true;
}
