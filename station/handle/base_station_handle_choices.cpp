// Popup settings and their choice lists: what a read keeps, and what a
// choice of the user elsewhere brings back into a list.
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/catalog/catalog_lookup.h"
#include "station/catalog/choice_lists.h"
#include "station/common/station_errors.h"
#include "station/handle/base_station_handle.h"
#include "station/handle/base_station_handle_internal.h"
#include "station/model/code_classes.h"
#include "station/model/key_paths.h"
#include "station/settings/connection_types.h"
#include "station/wcp/wcp_codes.h"

namespace {

using base_station_handle::Valid;
using four_char_codes::C;

constexpr int32_t kWeeklyUpdateCheck = 604800;
constexpr int32_t kMonthlyUpdateCheck = 2592000;
constexpr int32_t kCalendarMonthUpdateCheck = 2678400;

// The value as the code's kind holds it: a byte, 16 bits or 32 bits.
int32_t Narrow(ValueKind kind, int32_t number) {
  if (kind == ValueKind::Byte) return static_cast<uint8_t>(number);
  if (kind == ValueKind::UInt16) return static_cast<uint16_t>(number);
  return number;
}

// The station's update-check interval in the form the popup offers: none
// (0) checks weekly, a calendar month is a month.
bool NormalUpdateInterval(int32_t value, int32_t *normal) {
  if (value == 0) *normal = kWeeklyUpdateCheck;
  else if (value == kCalendarMonthUpdateCheck) *normal = kMonthlyUpdateCheck;
  else return false;
  return true;
}

// A connection over PPPoE or a modem, which shares only with DHCP and NAT.
bool ConnectionForcesSharing(BaseStation *model) {
  int32_t connection = 0;
  return model->GetIntAtPath("bsIC", &connection, kModeCurrent) == 0 &&
         (connection == kConnectPPPoE || connection == kConnectModem);
}

}  // namespace

int32_t BaseStationHandle_CoerceToChoice(BaseStationHandle *handle, const char *keyPath, ChoiceCoercion how) {
  if (!Valid(handle) || keyPath == nullptr) return kBadArgumentErr;
  BaseStation *model = handle->model;
  uint32_t code = KeyPathGetCode(keyPath);
  EditorKind editor = EditorKind::None;
  if (Catalog_GetEditorKind(code, &editor) != 0 || editor != EditorKind::PopupList) return 0;
  if (code == C("bsTZ") || code == C("syWD")) return 0;
  KVTypeRef list = nullptr;
  int32_t err = Catalog_GetChoiceList(*model, keyPath, &list, true);
  if (err != 0 || list == nullptr) return err;
  KVOwned owned(list);
  int32_t count = KVArrayGetCount(list);
  if (count <= 0) return 0;
  int32_t mode = kModeChanged;
  KVTypeRef current = nullptr;
  if (model->GetPropertyAtPath(keyPath, &current, kModeChanged) != 0 || current == nullptr) {
    mode = kModeDevice;
    if (model->GetPropertyAtPath(keyPath, &current, kModeDevice) != 0 || current == nullptr) return 0;
  }
  int32_t value = 0;
  if (!KVIsNumber(current) || !KVNumberGetValue(current, kKVNumberSInt32Type, &value)) return 0;
  ValueKind kind = ValueKind::None;
  Catalog_GetValueKind(code, &kind);
  int32_t first = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t choice = 0;
    KVTypeRef item = KVArrayGetValueAtIndex(list, i);
    if (!KVIsNumber(item) || !KVNumberGetValue(item, kKVNumberSInt32Type, &choice)) continue;
    if (i == 0) first = choice;
    if (Narrow(kind, choice) == Narrow(kind, value)) return 0;
  }
  if (first == ChoiceListSeparator) return 0;
  if (how == ChoiceCoercion::kFollowChoice) {
    if (code == C("bs8M") && value == 9) return 0;
    return model->SetIntAtPath(keyPath, first, kModeCurrent);
  }
  // What was read stays as it is, shown as the station's in its popup; only
  // the fixed update intervals are normalised, and a connection that allows
  // no other sharing makes its sharing an edit the user sees.
  int32_t normal = 0;
  if (code == C("SUFq") && NormalUpdateInterval(value, &normal)) {
    err = model->SetIntAtPath(keyPath, normal, mode);
    if (err == 0 && mode == kModeDevice) model->SetPropertyAtPath(keyPath, nullptr, kModeChanged);
    return err;
  }
  if (code == C("bsRM") && ConnectionForcesSharing(model)) return model->SetIntAtPath(keyPath, first, kModeCurrent);
  return 0;
}

int32_t BaseStationHandle_CoerceSettingToChoices(BaseStationHandle *handle, uint32_t code, ChoiceCoercion how) {
  if (!Valid(handle)) return kBadArgumentErr;
  if (IsMulticastRateProperty(code) && handle->model->IsSettingsOnlyCode(code)) return 0;
  char text[kWCPCodeTextSize];
  WCP_CodeToString(code, text);
  if (IsRadioProperty(code)) {
    int32_t radios = handle->model->GetRadioCount();
    for (int32_t i = 0; i < radios; ++i) {
      std::string path;
      MakeRadioKeyPath(&path, i, code);
      int32_t err = BaseStationHandle_CoerceToChoice(handle, path.c_str(), how);
      if (err != 0) return err;
    }
  }
  return BaseStationHandle_CoerceToChoice(handle, text, how);
}
