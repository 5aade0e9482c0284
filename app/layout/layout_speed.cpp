// The internet-speed popup, its presets and the custom rate fields.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/display/property_texts.h"
#include "app/display/quantity_texts.h"
#include "app/layout/layout_compound_ids.h"
#include "app/layout/layout_manager.h"
#include "app/layout/layout_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "platform/res/res_table_ids.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/common/station_errors.h"
#include "station/session/base_station_config_win.h"

using four_char_codes::C;

namespace {

constexpr int32_t kPresetRowGap = 3;
constexpr int32_t kUnitGap = 8;
constexpr int32_t kUnitPopupHeight = 24;

// A popup choice and the string-table keys of its two rates. The numbers themselves are read
// through PresetRate whenever they are needed.
struct SpeedPreset {
  int32_t data;
  const char *titleKey;
  const char *downstreamKey;
  const char *upstreamKey;
};

// The popup's items are added in this order, and the first match wins when
// SelectInternetSpeedPreset compares rates.
constexpr SpeedPreset kPresets[] = {
    {kSpeedPresetFast, "title_Fast", "InternetConnectionFastDownstream", "InternetConnectionFastUpstream"},
    {kSpeedPresetMedium, "title_Medium", "InternetConnectionMediumDownstream",
     "InternetConnectionMediumUpstream"},
    {kSpeedPresetBasic, "title_Basic", "InternetConnectionBasicDownstream",
     "InternetConnectionBasicUpstream"},
};

// A preset rate of the table, in kbit/s; 0 when the table has no number.
uint32_t PresetRate(const char *key) {
  std::string text = LocalizedText(kGuestNetworkTable, key).ToUtf8();
  char *end = nullptr;
  unsigned long rate = std::strtoul(text.c_str(), &end, 10);
  // Only a complete decimal number counts: "12000" gives 12000, while "12,000" stops at the comma
  // and gives 0.
  return end != text.c_str() && *end == '\0' && rate <= UINT32_MAX ? static_cast<uint32_t>(rate) : 0;
}

const SpeedPreset *FindPreset(int32_t data) {
  for (const SpeedPreset &preset : kPresets) {
    if (preset.data == data) return &preset;
  }
  return nullptr;
}

int AddItem(CComboBox *popup, const CString &text, DWORD_PTR data) {
  int index = popup->AddString(text);
  // The data goes to the index AddString returned, since a sorted popup may not put the item last.
  // A negative index means the item was not added.
  if (index >= 0) popup->SetItemData(index, data);
  return index;
}

// Goes by item data because the titles are localized. Without a match the popup keeps its
// selection and CB_ERR comes back.
int SelectData(CComboBox *popup, DWORD_PTR data) {
  for (int i = 0; i < popup->GetCount(); ++i) {
    if (popup->GetItemData(i) == data) return popup->SetCurSel(i);
  }
  return CB_ERR;
}

// A typed rate times the unit's share of a kilobit; false when the text is
// no non-negative number or the rate does not fit 32 bits.
bool TypedRate(const CString &typed, uint32_t unit, uint32_t *kilobits) {
  std::string text = typed.ToUtf8();
  char *end = nullptr;
  double number = std::strtod(text.c_str(), &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  // strtod also accepts "inf" and "nan", hence the finiteness check. Text such as "5x" fails
  // because characters are left over.
  if (end == text.c_str() || *end != '\0' || !std::isfinite(number) || number < 0) return false;
  // The unit divided by kKilobit is the factor to kbit/s. For kKilobit it is 1, so "1.9" becomes
  // 1: the fraction is cut off, not rounded.
  double rate = std::trunc(number * (static_cast<double>(unit) / kKilobit));
  // Compared as a double before the cast, because converting a value too large for uint32_t is
  // undefined.
  if (rate > UINT32_MAX) return false;
  *kilobits = static_cast<uint32_t>(rate);
  return true;
}

}  // namespace

// Each item carries its preset's number as data, which the select and store methods go by instead
// of the title. Custom has no row in kPresets and is added separately. The choice itself is left
// to SelectInternetSpeedPreset.
CComboBox *WDLayoutManager::AddInternetSpeedPopup(const std::string &name) {
  CComboBox *popup = AddLabeledPopup(name, LocalizedText(kGuestNetworkTable, "InternetConnectionSpeed"), true, nullptr,
                                     static_cast<int32_t>(kInternetSpeedPopupId), false);
  if (popup == nullptr) return nullptr;
  for (const SpeedPreset &preset : kPresets) AddItem(popup, LocalizedText(kGuestNetworkTable, preset.titleKey), preset.data);
  AddItem(popup, LocalizedText(kGuestNetworkTable, "title_Custom"), kSpeedPresetCustom);
  return popup;
}

// Custom gets two editable fields filled from the session; a preset gets two read-only rows filled
// from the string table. An unknown number adds nothing.
void WDLayoutManager::AddInternetSpeedDetails(int32_t preset) {
  if (preset == kSpeedPresetCustom) {
    AddRateField(C("bsDB"), true);
    AddRateField(C("bsUB"), true);
    return;
  }
  const SpeedPreset *chosen = FindPreset(preset);
  if (chosen == nullptr) return;
  struct Row {
    uint32_t code;
    const char *key;
  } rows[] = {{C("bsDB"), chosen->downstreamKey}, {C("bsUB"), chosen->upstreamKey}};
  for (const Row &row : rows) {
    cursorY_ += kPresetRowGap;
    CStatic *value = AddPropertyReadOnlyByCode(row.code, false, 0);
    if (value == nullptr) continue;
    std::string text;
    BitRateToText(PresetRate(row.key), &text);
    CString shown(text.c_str());
    // This is the chosen preset's rate, which can differ from the session's until the choice is
    // stored.
    value->SetWindowText(shown);
    CRect rect = RectInParent(value);
    value->MoveWindow(rect.left, rect.top, std::min(MeasureTextWidth(value, shown, 0), columnWidth_),
                      rect.Height());
  }
}

// Makes one rate's field with its unit popup beside it and, if load is set, fills both from the
// session. When the field already exists it is returned as it stands, without reloading.
CEdit *WDLayoutManager::AddRateField(uint32_t code, bool load) {
  CString label;
  if (parent_ == nullptr || PropertyDisplayName(code, &label, ProductId()) != 0 || label.IsEmpty())
    return nullptr;
  std::string name = CodeName(code);
  if (auto *existing = dynamic_cast<CEdit *>(FindControl(name))) return existing;
  PropertyDescriptor descriptor{};
  descriptor.code = code;
  descriptor.editorKind = EditorKind::TextField;
  descriptor.textFormat = TextFormat::Decimal;
  // Read before the field is added, so that the unit popup starts at the height where the row
  // began.
  int32_t top = cursorY_;
  CEdit *field = AddTextField(name, label, &descriptor, false, 0, false);
  if (field == nullptr) return nullptr;
  // StoreInternetSpeedPreset finds the field again through its code.
  SetFixedId(field, code);

  CWnd *speedPopup = parent_->GetDlgItem(kInternetSpeedPopupId);
  int32_t shared = speedPopup ? RectInParent(speedPopup).Width() : columnWidth_;
  // Field and unit popup share the speed popup's width equally: at 200 each gets (200 - 8) / 2 =
  // 96, the field from 0 to 96 and the unit from 104 to 200.
  int32_t width = (shared - kUnitGap) / 2;
  CRect fieldRect = RectInParent(field);
  field->MoveWindow(fieldRect.left, fieldRect.top, width, fieldRect.Height());
  CRect unitRect(fieldRect.left + width + kUnitGap, top, fieldRect.left + 2 * width + kUnitGap,
                 top + kUnitPopupHeight);
  // The name with this suffix is how FindCompanion pairs the popup with its field, both for
  // storing and for RememberShown.
  CComboBox *unit = AddPopup(name + kUnitSuffix, true, &unitRect, -1, false);
  if (unit == nullptr) return field;
  AddItem(unit, LocalizedText(kGuestNetworkTable, "KilobitsPerSecond"), kKilobit);
  AddItem(unit, LocalizedText(kGuestNetworkTable, "MegabitsPerSecond"), kMegabit);
  // A unit is always chosen, so that what the user types has one.
  unit->SetCurSel(0);

  int32_t rate = 0;
  if (!load || session_ == nullptr || session_->GetIntAtPath(name.c_str(), &rate) != 0) return field;
  // The session holds the rate as a signed int; the cast brings back rates above INT32_MAX.
  uint32_t kilobits = static_cast<uint32_t>(rate);
  char text[32] = "";
  // Twice kKilobit shows as "2" in megabits, two and a half times as "2.5". Exactly kKilobit still
  // shows in kilobits.
  if (kilobits > kKilobit) {
    if (kilobits % kKilobit == 0)
      snprintf(text, sizeof text, "%u", kilobits / kKilobit);
    else
      snprintf(text, sizeof text, "%.1f", kilobits / static_cast<double>(kKilobit));
    SelectData(unit, kMegabit);
  } else if (kilobits >= 1) {
    snprintf(text, sizeof text, "%u", kilobits);
    SelectData(unit, kKilobit);
  }
  // A stored 0 leaves the text empty, and TypedRate refuses empty text.
  field->SetWindowText(CString(text));
  // Comes after text and unit are set, because it records what the windows show now; later changes
  // are judged against that.
  RememberShown(code);
  return field;
}

// Derives the popup's choice from the two stored rates, since no preset number is read from the
// session.
int32_t WDLayoutManager::SelectInternetSpeedPreset() {
  auto *popup = dynamic_cast<CComboBox *>(parent_ ? parent_->GetDlgItem(kInternetSpeedPopupId) : nullptr);
  if (popup == nullptr) return kNotFoundErr;
  if (session_ == nullptr) return kBadArgumentErr;
  int32_t downstream = 0, upstream = 0;
  int32_t err = session_->GetIntAtPath(NameForCode(C("bsDB")).c_str(), &downstream);
  if (err == 0) err = session_->GetIntAtPath(NameForCode(C("bsUB")).c_str(), &upstream);
  if (err != 0) return err;
  // With either rate at 0 the popup keeps its selection and the call still succeeds.
  if (downstream == 0 || upstream == 0) return 0;
  int32_t chosen = kSpeedPresetCustom;
  for (const SpeedPreset &preset : kPresets) {
    // Both rates must match the same preset, otherwise the choice is Custom. A table entry without
    // a number reads as 0 and cannot match here, as zeros have already returned.
    if (static_cast<uint32_t>(downstream) == PresetRate(preset.downstreamKey) &&
        static_cast<uint32_t>(upstream) == PresetRate(preset.upstreamKey)) {
      chosen = preset.data;
      break;
    }
  }
  SelectData(popup, chosen);
  return 0;
}

// Writes the chosen preset's rates, or the typed ones for Custom, to the two rate properties. With
// nothing selected, or unknown item data, it returns 0 and writes nothing.
int32_t WDLayoutManager::StoreInternetSpeedPreset() {
  auto *popup = dynamic_cast<CComboBox *>(parent_ ? parent_->GetDlgItem(kInternetSpeedPopupId) : nullptr);
  if (popup == nullptr) return kNotFoundErr;
  if (session_ == nullptr) return kBadArgumentErr;
  int selected = popup->GetCurSel();
  if (selected < 0) return 0;
  int32_t data = static_cast<int32_t>(popup->GetItemData(selected));
  const uint32_t codes[] = {C("bsDB"), C("bsUB")};
  uint32_t rates[2] = {};
  if (const SpeedPreset *preset = FindPreset(data)) {
    rates[0] = PresetRate(preset->downstreamKey);
    rates[1] = PresetRate(preset->upstreamKey);
  } else if (data == kSpeedPresetCustom) {
    // Both typed rates are checked before either is written.
    for (int i = 0; i < 2; ++i) {
      auto *unit = dynamic_cast<CComboBox *>(FindCompanionForCode(codes[i], kUnitSuffix));
      CWnd *field = ControlById(codes[i]);
      // Custom relies on the windows AddRateField makes.
      if (unit == nullptr || field == nullptr) return kNotFoundErr;
      int unitIndex = unit->GetCurSel();
      CString typed;
      field->GetWindowText(typed);
      if (unitIndex < 0 || !TypedRate(typed, static_cast<uint32_t>(unit->GetItemData(unitIndex)), &rates[i]))
        return kNotConvertibleErr;
    }
  } else {
    return 0;
  }
  // The downstream rate goes first, and an error there leaves the upstream rate unwritten.
  int32_t err = session_->SetIntAtPath(NameForCode(codes[0]).c_str(), static_cast<int32_t>(rates[0]));
  if (err != 0) return err;
  return session_->SetIntAtPath(NameForCode(codes[1]).c_str(), static_cast<int32_t>(rates[1]));
}
