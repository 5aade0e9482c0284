// The controls of properties: chosen by the catalogue's editor kind, named by
// the key path, labelled with the property's display name.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/display/property_texts.h"
#include "app/layout/layout_manager.h"
#include "app/layout/layout_names.h"
#include "app/layout/plain_text_static.h"
#include "app/layout/station_value_choice.h"
#include "app/layout/layout_property_paths.h"
#include "app/layout/layout_text_format.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_scalars.h"
#include "station/catalog/catalog_lookup.h"
#include "station/session/base_station_config_win.h"
#include "platform/res/res_table_ids.h"

using four_char_codes::C;

namespace {

constexpr int32_t kRowGap = 8;
constexpr int32_t kPopupHeight = 26;
// Equals kPopupHeight plus a gap of 8. AddPopup leaves the cursor alone, so the callers add this
// themselves.
constexpr int32_t kPopupRowAdvance = 34;
constexpr int32_t kPopupLabelOffset = 4;
constexpr int32_t kFieldLabelOffset = 3;
constexpr int32_t kCheckboxLabelOffset = 2;
constexpr int32_t kFieldHeight = 20;
constexpr int32_t kMultiLineFieldHeight = 48;
constexpr int32_t kUnitPopupHeight = 24;
constexpr int32_t kUnitGap = 8;
constexpr int32_t kDurationDigits = 10;
constexpr int32_t kValueHeight = 17;
// Equals kValueHeight plus a gap of 8, for a value of one line.
constexpr int32_t kValueRowAdvance = 25;
constexpr UINT kPasswordString = 528;
constexpr UINT kVerifyPasswordString = 700;
constexpr UINT kNameCheckboxLabelId = 28963;
constexpr UINT kAutomaticDateTimeId = 28976;
constexpr UINT kLeaseTimeUnitId = 28784;
// Choice lists separate their groups with this value, which is never a choice.
constexpr int32_t kChoiceGroupSeparator = 8888;
constexpr int32_t kNetworkModeJoin = 1;
constexpr int32_t kNetworkModeExtend = 20;
// The lengths in seconds of a minute, an hour and a day. They are both the item data of a unit
// popup and part of the text keys, such as "time.3600".
constexpr uint32_t kTimeUnits[] = {60, 3600, 86400};

CString ResourceString(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// The texts and values a choice list shows: numbers with a display text,
// never the group separator; the list ends at its first other element.
std::vector<std::pair<CString, uint32_t>> ChoiceItems(uint32_t code, KVTypeRef choices) {
  std::vector<std::pair<CString, uint32_t>> items;
  int32_t count = KVIsArray(choices) ? KVArrayGetCount(choices) : 0;
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef element = KVArrayGetValueAtIndex(choices, i);
    int32_t value = 0;
    int16_t shortValue = 0;
    // An element that is no number ends the list, while a number without a display text is only
    // skipped. If 1, 20 and 5 all have texts, the choices 1, 8888, 20, "x", 5 give 1 and 20. A
    // popup's index therefore need not match the index in the choices.
    if (!KVIsNumber(element)) break;
    // The 16-bit read is tried only when the 32-bit one fails; when both fail the list ends here.
    if (!KVNumberGetValue(element, kKVNumberSInt32Type, &value)) {
      if (!KVNumberGetValue(element, kKVNumberSInt16Type, &shortValue)) break;
      value = shortValue;
    }
    CString text;
    if (value == kChoiceGroupSeparator || LocalizedPropertyValueText(code, value, &text) != 0 ||
        text.IsEmpty()) {
      continue;
    }
    // Negative values are kept as their unsigned 32-bit pattern, so -1 is stored as 4294967295.
    // Code that looks an item up by its data must convert the same way.
    items.emplace_back(text, static_cast<uint32_t>(value));
  }
  return items;
}

// Whether an unsorted list popup already holds exactly these items in this
// order, as one a refill took back does: emptied and filled again it would
// hold the same.
bool HoldsItems(const CComboBox &popup, const std::vector<std::pair<CString, uint32_t>> &items) {
  const DWORD style = popup.GetStyle();
  // CBS_DROPDOWNLIST is made of two bits, one of which is CBS_DROPDOWN, so the whole mask must be
  // compared; a plain non-zero test would let editable popups through. Sorted popups are refused
  // because their order is their own and can't be compared with that of the choices.
  if ((style & CBS_DROPDOWNLIST) != CBS_DROPDOWNLIST || (style & CBS_SORT) ||
      popup.GetCount() != static_cast<int>(items.size())) {
    return false;
  }
  CString shown;
  for (size_t i = 0; i < items.size(); ++i) {
    const int index = static_cast<int>(i);
    popup.GetLBText(index, shown);
    // The data is compared as well as the text, since two lists can show the same words for
    // different values.
    if (shown != items[i].first || popup.GetItemData(index) != static_cast<DWORD_PTR>(items[i].second)) return false;
  }
  return true;
}

// These popups are created with CBS_SORT, so HoldsItems refuses them and each fill empties and
// rebuilds them.
bool IsSortedPopup(uint32_t code) {
  return code == C("bsCC") || code == C("raNm") || code == C("syRe");
}

}  // namespace

int32_t WDLayoutManager::ProductId() const {
  return session_ ? session_->ProductId() : 0;
}

CWnd *WDLayoutManager::ControlById(uint32_t code) const {
  // Works because a property's code doubles as the window id of its control.
  return parent_ ? parent_->GetDlgItem(code) : nullptr;
}

std::string WDLayoutManager::NameForCode(uint32_t code) const {
  std::string name;
  GetControlNameForCode(code, &name);
  return name;
}

// Finds the descriptor, settles the editor kind and hands over to the builder for that kind. Null
// means there is no parent, the code isn't in the catalogue, the kind has no builder here or the
// builder failed.
CWnd *WDLayoutManager::AddPropertyControl(const std::string &keyPath, int32_t editorKind, bool load,
                                          bool fill, int32_t hoverStyle, bool checkboxLabel,
                                          const CString &labelText) {
  uint32_t code = CodeOfKeyPath(keyPath);
  const PropertyDescriptor *descriptor = nullptr;
  if (parent_ == nullptr || Catalog_GetDescriptor(code, &descriptor) != 0) return nullptr;
  // An editorKind of 0 means the catalogue's own kind; any other value overrides it for this
  // control.
  int32_t kind = editorKind == 0 ? static_cast<int32_t>(descriptor->editorKind) : editorKind;
  CWnd *existing = FindControl(keyPath);
  // A repeated call returns the control as it stands, with nothing loaded and the cursor unmoved.
  // Secrets go on, because their second call adds the verify field.
  if (existing && kind != static_cast<int32_t>(EditorKind::SecretField)) return existing;

  switch (static_cast<EditorKind>(kind)) {
    case EditorKind::PopupList:
    case EditorKind::ComboBox: {
      uint32_t id = WindowIdForKeyPath(keyPath, code);
      CRect place(columnX_, cursorY_, columnX_ + columnWidth_, cursorY_ + kPopupHeight);
      CComboBox *popup = AddPopup(keyPath, kind == static_cast<int32_t>(EditorKind::PopupList), &place,
                                  static_cast<int32_t>(id), IsSortedPopup(code), fill);
      if (popup == nullptr) return nullptr;
      // The choices go in before the value is loaded, so that the load has items to work with.
      // AddPopup was told by the same fill flag to keep a reused popup's items for this
      // comparison.
      if (fill) FillPopupFromChoiceList(session_, popup, keyPath, false);
      if (load) LoadPopupByName(keyPath);
      // The label gets the window id rather than the code; AddPropertyLabel turns it back into a
      // code for the display name.
      AddPropertyLabel(id, kPopupLabelOffset, hoverStyle, checkboxLabel, labelText);
      cursorY_ += kPopupRowAdvance;
      return popup;
    }
    case EditorKind::CheckBox: {
      CString text;
      PropertyDisplayName(code, &text, ProductId());
      // A checkbox carries its text itself, so labelText and checkboxLabel have no effect on this
      // kind.
      CButton *box = AddCheckbox(keyPath, text, nullptr, static_cast<int32_t>(code), false);
      if (box && load) LoadCheckboxByName(keyPath);
      return box;
    }
    case EditorKind::DateTime: {
      CRect place(columnX_, cursorY_, columnX_ + columnWidth_, cursorY_ + kFieldHeight);
      int32_t labelY = cursorY_;
      CDateTimeCtrl *picker =
          AddDateTimePicker(keyPath, WS_CHILD | WS_TABSTOP, place, static_cast<int32_t>(code));
      if (picker == nullptr) return nullptr;
      // The style passed above has no WS_VISIBLE, so the picker is shown explicitly.
      picker->ShowWindow(SW_SHOW);
      if (load) LoadProperty(code);
      // The picker's builder moves the cursor, but the label belongs on the picker's row. If the
      // cursor went from 100 to 128, it is set back to 100 for the label and then moved on by the
      // same 28.
      int32_t advanced = SetCursorY(labelY);
      AddPropertyLabel(code, kFieldLabelOffset, hoverStyle, checkboxLabel, labelText);
      cursorY_ += advanced - labelY;
      return picker;
    }
    // The duration, table, compound and host builders take neither checkboxLabel nor labelText, so
    // both are dropped for these kinds.
    case EditorKind::Duration: return AddDurationField(keyPath, load, hoverStyle);
    case EditorKind::TableList: return AddPropertyTable(code, hoverStyle);
    case EditorKind::Compound: return AddCompoundProperty(code, load, hoverStyle);
    case EditorKind::IPv4HostField: return AddIPv4HostProperty(code, load, hoverStyle);
    case EditorKind::TextField:
    case EditorKind::SecretField:
    case EditorKind::MultiLineTextField:
    case EditorKind::DNSServerField:
      return AddPropertyTextField(keyPath, load, hoverStyle, checkboxLabel, labelText);
    default:
      // Read-only values have builders of their own.
      return nullptr;
  }
}

CWnd *WDLayoutManager::AddPropertyControlByName(const std::string &keyPath, bool load, bool fill,
                                                int32_t hoverStyle, bool checkboxLabel) {
  return AddPropertyControl(keyPath, 0, load, fill, hoverStyle, checkboxLabel, CString());
}

CWnd *WDLayoutManager::AddPropertyControlByCode(uint32_t code, bool load, bool fill, int32_t hoverStyle,
                                                bool checkboxLabel) {
  return AddPropertyControl(CodeName(code), 0, load, fill, hoverStyle, checkboxLabel, CString());
}

CWnd *WDLayoutManager::AddPropertyControlByCodeEx(uint32_t code, int32_t editorKind, bool load, bool fill,
                                                  int32_t hoverStyle, bool checkboxLabel,
                                                  const CString &labelText) {
  return AddPropertyControl(CodeName(code), editorKind, load, fill, hoverStyle, checkboxLabel, labelText);
}

CWnd *WDLayoutManager::AddPropertyIfPresent(const std::string &keyPath, bool load, bool fill,
                                            int32_t hoverStyle, bool checkboxLabel) {
  // A missing session or a key the session doesn't have gives no control and no gap in the layout,
  // as the cursor hasn't moved.
  if (session_ == nullptr || !session_->HasSettingKey(keyPath.c_str())) return nullptr;
  if (CodeOfKeyPath(keyPath) != C("raNm")) {
    return AddPropertyControl(keyPath, 0, load, fill, hoverStyle, checkboxLabel, CString());
  }
  int32_t networkMode = 0;
  // "raNm" depends on the "bsNM" that belongs to the same key path; if that can't be read, no
  // control is made.
  if (session_->GetIntAtPath(SiblingKeyPath(keyPath, C("bsNM")).c_str(), &networkMode) != 0) return nullptr;
  bool joins = networkMode == kNetworkModeJoin || networkMode == kNetworkModeExtend;
  // For modes 1 and 20 the name becomes an editable popup, so that it can be picked or typed.
  // Other modes keep the catalogue's kind.
  int32_t kind = joins ? static_cast<int32_t>(EditorKind::ComboBox) : 0;
  // The caller's fill is not passed on: this popup starts without the choice list, whoever asks
  // for it.
  return AddPropertyControl(keyPath, kind, load, false, hoverStyle, checkboxLabel, CString());
}

CWnd *WDLayoutManager::AddPropertyIfPresentByCode(uint32_t code, bool load, bool fill, int32_t hoverStyle,
                                                  bool checkboxLabel) {
  return AddPropertyIfPresent(CodeName(code), load, fill, hoverStyle, checkboxLabel);
}

// Picks the label's text, name and id, then adds a checkbox or a plain label on the cursor's row.
// A labelText that isn't empty wins over all the built-in texts. The offset applies to plain
// labels only; checkbox labels use kCheckboxLabelOffset.
CWnd *WDLayoutManager::AddPropertyLabel(uint32_t code, int32_t offset, int32_t hoverStyle, bool checkboxLabel,
                                        const CString &labelText) {
  CString text = labelText;
  uint32_t named = code;
  int32_t checkboxId = -1;
  if (checkboxLabel && code == C("SUFq")) {
    // The checkbox in front of "SUFq" stands for another property, "SUEn", so it takes that
    // property's name, id and text.
    named = C("SUEn");
    checkboxId = static_cast<int32_t>(C("SUEn"));
    if (text.IsEmpty()) PropertyDisplayName(C("SUEn"), &text, ProductId());
  } else if (checkboxLabel && code == C("bsNP")) {
    checkboxId = static_cast<int32_t>(kAutomaticDateTimeId);
    if (text.IsEmpty()) text = LocalizedText(kGeneralTextsTable, "AutomaticDateTime");
  } else if (text.IsEmpty() && code == C("wdLs")) {
    text = LocalizedText(kGeneralTextsTable, "WDSRemotesLabel");
  } else if (text.IsEmpty()) {
    // The caller may have passed a window id in place of a code, so it is converted before the
    // lookup.
    PropertyDisplayName(CodeOfWindowId(code), &text, ProductId());
  }
  std::string name = NameForCode(named);
  if (checkboxLabel) return AddCheckboxLabel(name, text, kCheckboxLabelOffset, true, checkboxId);
  // Only a label that reacts to hovering gets the code as its id; the others pass -1.
  int32_t id = hoverStyle >= 1 ? static_cast<int32_t>(code) : -1;
  return AddSettingLabelAt(name + kLabelSuffix, text, offset, id, hoverStyle);
}

CComboBox *WDLayoutManager::AddPopupWithCheckboxLabel(const std::string &name, const CString &labelText,
                                                      bool dropDownList, const RECT *rect, int32_t labelId,
                                                      int32_t popupId) {
  // The cursor is put back at the end, so a caller has to advance past this row itself.
  int32_t savedY = cursorY_;
  CComboBox *popup = nullptr;
  if (rect) {
    popup = AddPopup(name, dropDownList, rect, popupId, false);
    AddCheckboxLabel(name + kLabelSuffix, labelText, kCheckboxLabelOffset, true, labelId);
  } else {
    CButton *box = AddCheckboxLabel(name + kLabelSuffix, labelText, kCheckboxLabelOffset, false, labelId);
    // The popup starts where the checkbox ends and keeps the full column width: a checkbox ending
    // at 180 with a column of 250 gives 180 to 430. The checkbox must therefore be made first
    // here, while with a given rectangle the order doesn't matter for the place.
    int32_t left = box ? RectInParent(box).right : columnX_;
    CRect place(left, cursorY_, left + columnWidth_, cursorY_ + kPopupHeight);
    popup = AddPopup(name, dropDownList, &place, popupId, false);
  }
  cursorY_ = savedY;
  return popup;
}

// Makes a text field and its label on one row and moves the cursor past them. For a secret, the
// first call makes the field, the second its verify field and a third returns that verify field.
// For other kinds, a second call returns the first field.
CEdit *WDLayoutManager::AddTextField(const std::string &name, const CString &labelText,
                                     const PropertyDescriptor *descriptor, bool localizeLabel,
                                     int32_t hoverStyle, bool checkboxLabel) {
  if (parent_ == nullptr) return nullptr;
  EditorKind kind = descriptor ? descriptor->editorKind : EditorKind::TextField;
  uint32_t code = descriptor ? descriptor->code : 0;
  std::string fieldName = name;
  bool twin = false;
  if (CWnd *existing = FindControl(name)) {
    std::string twinName = name + kVerifySuffix;
    CWnd *existingTwin = FindControl(twinName);
    // Only a secret without a verify field gets past this test; everything else returns what
    // exists, or null when that isn't an edit control.
    if (kind != EditorKind::SecretField || existingTwin)
      return dynamic_cast<CEdit *>(existingTwin ? existingTwin : existing);
    fieldName = twinName;
    twin = true;
  }
  DWORD style = WS_CHILD | WS_TABSTOP;
  int32_t height = kFieldHeight;
  if (kind == EditorKind::SecretField) style |= ES_PASSWORD;
  if (kind == EditorKind::MultiLineTextField) {
    style |= ES_MULTILINE | ES_AUTOVSCROLL;
    height = kMultiLineFieldHeight;
  } else {
    style |= ES_AUTOHSCROLL;
  }
  // The field object is new in both branches below: it either takes over a spare window or creates
  // its own. This is why a failure of both deletes it.
  CEdit *field = NewTextFieldForFormat(descriptor);
  CRect place(columnX_, cursorY_, columnX_ + columnWidth_, cursorY_ + height);
  if (TakeSpareInto(field, style, WS_EX_CLIENTEDGE, fieldName)) {
    // A window taken over still has the state of its last use, which is cleared before the new
    // place is set.
    field->ClearAsNew();
    Renew(field, CString(), place);
  } else if (!field->CreateEx(WS_EX_CLIENTEDGE, u"EDIT", u"", style, place, parent_, ResolveId(-1))) {
    delete field;
    return nullptr;
  }
  // A maximum of 0 or -1 means the catalogue sets no limit.
  if (descriptor && descriptor->maximum != 0 && descriptor->maximum != -1) {
    field->SetLimitText(static_cast<UINT>(descriptor->maximum));
  }
  Adopt(field);
  RegisterControl(field, static_cast<int32_t>(kind), fieldName);

  CString label;
  std::string labelName;
  if (twin) {
    // labelText is ignored for the verify field, which would otherwise carry the same label as the
    // field it repeats.
    labelName = name + kVerifyLabelSuffix;
    label = code == C("raSe") || code == C("raS2") ? LocalizedText(kGeneralTextsTable, "VerifySecret")
                                                   : ResourceString(kVerifyPasswordString);
  } else {
    labelName = name + kLabelSuffix;
    // The first source that applies wins: the given text, the display name of the descriptor's
    // code, the text for a field named "password", and last the general password string.
    if (!labelText.IsEmpty()) {
      label = labelText;
      if (localizeLabel) SharedResourceWrangler::FindString(labelText.ToUtf8().c_str(), &label);
    } else if (code != 0) {
      PropertyDisplayName(code, &label, ProductId());
    } else if (name == "password") {
      SharedResourceWrangler::FindString("password", &label);
    } else {
      label = ResourceString(kPasswordString);
    }
  }
  // An empty text adds no label at all, but the field keeps its row.
  if (!label.IsEmpty()) {
    if (checkboxLabel) {
      bool isName = code == C("raNm");
      AddCheckboxLabel(labelName, label, isName ? kFieldLabelOffset : 0, true,
                       isName ? static_cast<int32_t>(kNameCheckboxLabelId) : -1);
    } else {
      AddSettingLabelAt(labelName, label, kFieldLabelOffset,
                        hoverStyle >= 1 ? static_cast<int32_t>(code) : -1, hoverStyle);
    }
  }
  // A row takes 20 + 8 = 28 pixels, or 48 + 8 = 56 for a field of several lines.
  cursorY_ += height + kRowGap;
  return field;
}

CEdit *WDLayoutManager::AddPropertyTextField(const std::string &keyPath, bool load, int32_t hoverStyle,
                                             bool checkboxLabel, const CString &labelText) {
  uint32_t code = CodeOfKeyPath(keyPath);
  const PropertyDescriptor *descriptor = nullptr;
  if (Catalog_GetDescriptor(code, &descriptor) != 0) return nullptr;
  CWnd *existing = FindControl(keyPath);
  // An existing field is returned without being loaded again, so text already typed into it is
  // kept.
  if (existing && descriptor->editorKind != EditorKind::SecretField) return dynamic_cast<CEdit *>(existing);
  CEdit *field = AddTextField(keyPath, labelText, descriptor, true, hoverStyle, checkboxLabel);
  if (field == nullptr || field == existing) return field;
  bool twin = FindControl(keyPath + kVerifySuffix) == field;
  // Only the first field gets the code as its id. A verify field with the same id would make a
  // lookup by id ambiguous.
  if (!twin) SetFixedId(field, code);
  if (load && session_) {
    if (twin) {
      std::string text;
      // The verify field's name, such as "raSe.Verify", is no key path, so its text is read
      // through the first field's path. Both fields then start out equal; if only one were loaded
      // they would differ before the user typed anything.
      if (session_->GetStringAtPath(keyPath.c_str(), &text) == 0) field->SetWindowText(CString(text.c_str()));
    } else {
      LoadTextFieldByName(keyPath);
    }
  }
  return field;
}

CEdit *WDLayoutManager::AddTextFieldForDescriptor(const std::string &keyPath,
                                                  const PropertyDescriptor *descriptor, int32_t hoverStyle,
                                                  bool checkboxLabel) {
  // Neither loads a value nor gives the field a fixed id, unlike AddPropertyTextField; the
  // descriptor supplies the kind, limit and label.
  return AddTextField(keyPath, CString(), descriptor, false, hoverStyle, checkboxLabel);
}

CEdit *WDLayoutManager::AddPropertyTextFieldByCode(uint32_t code, bool load, int32_t hoverStyle,
                                                   bool checkboxLabel, const CString &labelText) {
  return AddPropertyTextField(CodeName(code), load, hoverStyle, checkboxLabel, labelText);
}

CStatic *WDLayoutManager::AddLabeledValue(int32_t id, const std::string &name, const CString &labelText,
                                          const CString &valueText, int32_t hoverStyle) {
  if (auto *existing = dynamic_cast<CStatic *>(FindControl(name))) return existing;
  if (parent_ == nullptr) return nullptr;
  CRect place(columnX_, cursorY_, columnX_ + columnWidth_, cursorY_ + kValueHeight);
  CStatic *value = SpareOrNewStatic(valueText, kPlainTextStaticStyle, 0, place, id);
  if (value == nullptr) return nullptr;
  Adopt(value);
  // The control is made at the full column width first, since the text is measured through it.
  // Short text then shrinks it to its own width; longer text keeps the column width, wraps and
  // grows in height.
  int32_t textWidth = MeasureTextWidth(value, valueText, 0);
  int32_t height = kValueHeight;
  if (textWidth > columnWidth_) {
    height = std::max(kValueHeight, MeasureTextHeight(value, valueText, columnWidth_, kMeasureWrap));
    value->MoveWindow(place.left, place.top, columnWidth_, height);
  } else {
    value->MoveWindow(place.left, place.top, textWidth, kValueHeight);
  }
  RegisterControl(value, kControlValueText, name);
  AddSettingLabelAt(name + kLabelSuffix, labelText, 0, hoverStyle >= 1 ? id : -1, hoverStyle);
  // A wrapped value 51 high advances the cursor by 25 + (51 - 17) = 59, which keeps the gap of 8
  // below it.
  cursorY_ += kValueRowAdvance + (height - kValueHeight);
  return value;
}

CStatic *WDLayoutManager::AddPropertyLabeledText(const std::string &keyPath, const CString &text,
                                                 int32_t hoverStyle) {
  if (auto *existing = dynamic_cast<CStatic *>(FindControl(keyPath))) return existing;
  uint32_t code = CodeOfKeyPath(keyPath);
  CString label;
  PropertyDisplayName(code, &label, ProductId());
  return AddLabeledValue(static_cast<int32_t>(code), keyPath, label, text, hoverStyle);
}

CStatic *WDLayoutManager::AddPropertyLabeledTextByCode(uint32_t code, const CString &text,
                                                       int32_t hoverStyle) {
  return AddPropertyLabeledText(CodeName(code), text, hoverStyle);
}

CStatic *WDLayoutManager::AddPropertyReadOnly(const std::string &keyPath, bool load, int32_t hoverStyle) {
  uint32_t code = CodeOfKeyPath(keyPath);
  CString valueText;
  // Without load the row is made with an empty value. With load, a value that can't be read gives
  // no row at all, and the same goes for a missing session or a value kind not handled below.
  if (load) {
    ValueKind kind = ValueKind::None;
    Catalog_GetValueKind(code, &kind);
    bool read = false;
    if (session_ && (kind == ValueKind::Byte || kind == ValueKind::UInt16 || kind == ValueKind::UInt32)) {
      int32_t value = 0;
      // A number counts as read only if it also has a display text, so a bare number is never
      // shown in its place. Strings are shown as they are, even when empty.
      read = session_->GetIntAtPath(keyPath.c_str(), &value) == 0 &&
             LocalizedPropertyValueText(code, value, &valueText) == 0;
    } else if (session_ &&
               (kind == ValueKind::IPv4Text || kind == ValueKind::String || kind == ValueKind::MACText)) {
      std::string text;
      read = session_->GetStringAtPath(keyPath.c_str(), &text) == 0;
      valueText = CString(text.c_str());
    }
    if (!read) return nullptr;
  }
  CString label;
  PropertyDisplayName(code, &label, ProductId());
  return AddLabeledValue(static_cast<int32_t>(code), keyPath, label, valueText, hoverStyle);
}

CStatic *WDLayoutManager::AddPropertyReadOnlyByCode(uint32_t code, bool load, int32_t hoverStyle) {
  return AddPropertyReadOnly(CodeName(code), load, hoverStyle);
}

CEdit *WDLayoutManager::AddDurationField(const std::string &keyPath, bool load, int32_t hoverStyle) {
  if (auto *existing = dynamic_cast<CEdit *>(FindControl(keyPath))) return existing;
  if (parent_ == nullptr) return nullptr;
  uint32_t code = CodeOfKeyPath(keyPath);
  auto *field = new CEdit;
  // Field, gap and unit popup share the column. With the column at 250, 250 wide and a half width
  // of 120, the field runs from 250 to 372 and the popup from 380 to 500, the column's right edge.
  int32_t right = columnX_ + columnWidth_ - halfColumnWidth_ - kUnitGap;
  CRect place(columnX_, cursorY_, right, cursorY_ + kFieldHeight);
  if (!field->CreateEx(WS_EX_CLIENTEDGE, u"EDIT", u"", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER,
                       place, parent_, code)) {
    delete field;
    return nullptr;
  }
  field->SetLimitText(kDurationDigits);
  Adopt(field);
  RegisterControl(field, kControlNumberField, keyPath);
  CRect unitPlace(right + kUnitGap, cursorY_, right + kUnitGap + halfColumnWidth_,
                  cursorY_ + kUnitPopupHeight);
  int32_t unitId = code == C("dhLe") ? static_cast<int32_t>(kLeaseTimeUnitId) : -1;
  CComboBox *unit = AddPopup(keyPath + kTimeSuffix, true, &unitPlace, unitId, false);
  // The units must be in the popup before the value is loaded, since a duration is shown as a
  // number and a unit.
  FillTimeUnitPopup(unit);
  if (load) LoadProperty(code);
  AddPropertyLabel(code, kFieldLabelOffset, hoverStyle, false, CString());
  cursorY_ += kPopupRowAdvance;
  return field;
}

// Replaces the popup's items with the choices the session offers for the key path. Without a
// session or a list the popup ends up empty, so no choices of an earlier state stay behind.
void WDLayoutManager::FillPopupFromChoiceList(BaseStationConfigWin *session, CComboBox *popup,
                                              const std::string &keyPath, bool allValues) {
  if (popup == nullptr) return;
  KVTypeRef choices = nullptr;
  if (session == nullptr || session->GetChoiceList(keyPath.c_str(), allValues, &choices) != 0) {
    popup->ResetContent();
    return;
  }
  KVOwned owned(choices);
  const std::vector<std::pair<CString, uint32_t>> items = ChoiceItems(CodeOfKeyPath(keyPath), choices);
  if (HoldsItems(*popup, items)) {
    // As emptied and filled again: a popup's first item shows once it has one.
    popup->SetCurSel(items.empty() ? -1 : 0);
    return;
  }
  popup->ResetContent();
  for (const auto &[text, value] : items) {
    // A sorted popup inserts the text where it belongs, so the data must go to the returned index
    // and not to the last one. A negative index means the item wasn't added.
    int index = popup->AddString(text);
    if (index >= 0) popup->SetItemData(index, static_cast<DWORD_PTR>(value));
  }
}

void WDLayoutManager::FillPopupForCode(uint32_t code, bool allValues) {
  FillPopupFromChoiceList(session_, dynamic_cast<CComboBox *>(FindControlForCode(code)), NameForCode(code),
                          allValues);
}

// Refills the popup and restores the selection by value, because indexes can shift when the
// choices change. It tries the new list, then the list of all values, then the property's default.
void WDLayoutManager::RefreshPopupChoices(uint32_t code) {
  auto *popup = dynamic_cast<CComboBox *>(FindControlForCode(code));
  if (popup == nullptr) return;
  auto find = [popup](DWORD_PTR data) {
    for (int i = 0; i < popup->GetCount(); ++i) {
      if (popup->GetItemData(i) == data) return i;
    }
    return -1;
  };
  int selected = popup->GetCurSel();
  // Kept apart from the remembered data because 0 is a valid value and can't stand for "nothing
  // selected".
  bool had = selected >= 0;
  DWORD_PTR remembered = had ? popup->GetItemData(selected) : 0;
  // The station's own item, a value no choice offers, outlives the refill.
  int stationItem = -1;
  for (int i = 0; i < popup->GetCount() && stationItem < 0; ++i) {
    if (IsStationValueChoice(popup, code, i)) stationItem = i;
  }
  const DWORD_PTR stationValue = stationItem >= 0 ? popup->GetItemData(stationItem) : 0;
  // A negative key state means Ctrl is held down, which asks for all values. "bsR0" and "bsR1" get
  // all of them in any case.
  bool all = GetKeyState(VK_CONTROL) < 0 || code == C("bsR0") || code == C("bsR1");
  FillPopupForCode(code, all);
  if (stationItem >= 0 && find(stationValue) < 0) {
    const int kept = AddStationValueChoice(popup, code, static_cast<int64_t>(stationValue));
    if (selected == stationItem) {
      popup->SetCurSel(kept);
      // The station's own item was the selected one and is selected again, so the search below
      // isn't needed.
      return;
    }
  }
  int index = had ? find(remembered) : -1;
  if (index < 0 && had) {
    // The remembered value may be missing only from the shorter list. If 5 was selected and the
    // refill lacks it, the list of all values is tried before the selection is given up.
    FillPopupForCode(code, true);
    index = find(remembered);
  }
  if (index < 0) {
    int32_t fallback = 0;
    if (session_ && session_->GetDefaultIntValue(NameForCode(code).c_str(), &fallback) != 0) {
      fallback = 0;
    }
    // Converted through uint32_t because that is how ChoiceItems stored the data. A default of -1
    // is thus looked up as 4294967295; widened directly to a 64-bit DWORD_PTR it would match
    // nothing.
    index = find(static_cast<DWORD_PTR>(static_cast<uint32_t>(fallback)));
  }
  // If the default isn't offered either, index is -1 and the popup shows no selection.
  popup->SetCurSel(index);
}

// Only appends, so the popup has to be empty on entry or the units would appear twice. A null
// popup is accepted, which lets AddDurationField pass on the result of AddPopup unchecked.
void WDLayoutManager::FillTimeUnitPopup(CComboBox *popup) {
  if (popup == nullptr) return;
  for (uint32_t seconds : kTimeUnits) {
    CString text = LocalizedText(kLabelsTable, ("time." + std::to_string(seconds)).c_str());
    // A unit without a text is left out, so an item's index doesn't tell its unit; the seconds in
    // its data do.
    if (text.IsEmpty()) continue;
    int index = popup->AddString(text);
    if (index >= 0) popup->SetItemData(index, seconds);
  }
}
