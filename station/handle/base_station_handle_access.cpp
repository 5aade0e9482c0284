// Forwarders of the handle to its model and to the property catalogue.
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "station/catalog/catalog_lookup.h"
#include "station/catalog/choice_lists.h"
#include "station/common/station_errors.h"
#include "station/handle/base_station_handle.h"
#include "station/handle/base_station_handle_internal.h"
#include "station/model/code_classes.h"
#include "station/model/key_paths.h"
#include "station/wcp/wcp_codes.h"

namespace {

using base_station_handle::Valid;
using four_char_codes::C;

// A linear scan of the flat radio codes. ShouldWriteCode uses it to tell the codes that depend on
// wiPL from the ones that go by normal support.
bool IsRadioListCode(uint32_t code) {
  for (uint32_t each : kRadioListCodes) {
    if (each == code) return true;
  }
  return false;
}

// Membership test behind the problem tables below. The order of the listed codes has no effect on
// the result.
bool InList(uint32_t code, std::initializer_list<uint32_t> listed) {
  for (uint32_t each : listed) {
    if (each == code) return true;
  }
  return false;
}

}  // namespace

bool BaseStationHandle_HasCapability(BaseStationHandle *handle, uint32_t code) {
  return Valid(handle) && handle->model->HasCapability(code);
}

void BaseStationHandle_AddCapability(BaseStationHandle *handle, uint32_t code) {
  if (Valid(handle)) handle->model->AddCapability(code);
}

// A required capability of 0 means the catalogue names none for the code. That gives false here,
// not true, so such a code counts as supported only through the model's own list in
// IsPropertySupported.
bool BaseStationHandle_HasPropertyCapability(BaseStationHandle *handle, uint32_t code) {
  if (!Valid(handle)) return false;
  uint32_t capability = Catalog_GetRequiredCapability(code);
  return capability != 0 && handle->model->HasCapability(capability);
}

// Either source is enough: the code is in the model's supported codes, or the station has the
// capability the catalogue asks for.
bool BaseStationHandle_IsPropertySupported(BaseStationHandle *handle, uint32_t code) {
  if (!Valid(handle)) return false;
  return handle->model->IsSupportedCode(code) || BaseStationHandle_HasPropertyCapability(handle, code);
}

bool BaseStationHandle_ShouldWriteCode(BaseStationHandle *handle, uint32_t code) {
  if (!Valid(handle)) return false;
  // For a flat radio code wiPL alone decides, and IsPropertySupported is not asked. With wiPL the
  // answer is false even for a code the model supports; without wiPL it is true even for one it
  // does not list.
  if (IsRadioListCode(code)) return !handle->model->HasCapability(C("wiPL"));
  return BaseStationHandle_IsPropertySupported(handle, code);
}

int32_t BaseStationHandle_GetChoiceList(BaseStationHandle *handle, const char *keyPath, KVTypeRef *outList) {
  if (!Valid(handle) || keyPath == nullptr || outList == nullptr) return kBadArgumentErr;
  return Catalog_GetChoiceList(*handle->model, keyPath, outList, false);
}

// Each code here is also in Catalog_IsKnownProblem; a known one such as fsck or timz has no
// remedy. Keep the two lists in step when adding a code.
bool Catalog_HasProblemRemedy(uint32_t code) {
  return InList(code, {C("waRj"), C("waSN"), C("wbAu"), C("wdsP"), C("rdNS"), C("upAv"), C("waCF"),
                       C("waRg"), C("waNI"), C("raNN"), C("opNW"), C("ppBP"), C("ppNS"), C("pubP"),
                       C("6gdn"), C("6rdn"), C("DubN"), C("bsWD"), C("nDNS"), C("dDCR")});
}

// A subset of the codes that Catalog_GetDescribedProblemCode accepts, which takes nDNS as well.
bool Catalog_IsSecurityWarning(uint32_t code) {
  return InList(code, {C("opNW"), C("pubP"), C("waCF"), C("waSN")});
}

bool Catalog_IsKnownProblem(uint32_t code) {
  return InList(code,
                {C("waNL"), C("waRg"), C("waRj"), C("waSN"), C("wbAu"), C("wdsP"), C("wscJ"), C("soft"),
                 C("timz"), C("unkn"), C("unsD"), C("upAv"), C("usbp"), C("waNI"), C("waCF"), C("rdNS"),
                 C("fslo"), C("nDNS"), C("opNW"), C("ppBP"), C("ppNS"), C("pubP"), C("raNN"), C("fsck"),
                 C("bsWD"), C("ctim"), C("dDCR"), C("6gdn"), C("6rdn"), C("DubN"), C("Ifsl"), C("Ifsc")});
}

// Gives the code itself or 0, so the result also serves as a yes or no: nDNS gives nDNS, upAv
// gives 0.
uint32_t Catalog_GetDescribedProblemCode(uint32_t code) {
  return InList(code, {C("nDNS"), C("opNW"), C("pubP"), C("waCF"), C("waSN")}) ? code : 0;
}

// Modes from 0x10000 up count as 5 GHz whatever their low 16 bits hold. Below that only 4, 5 and 8
// do, and none of these is a 2.4 GHz mode in RadioModeHas2GHz.
bool RadioModeHas5GHz(uint32_t mode) { return mode >= 0x10000 || mode == 4 || mode == 5 || mode == 8; }

bool RadioModeHas2GHz(uint32_t mode) {
  // In a large mode the low 16 bits carry the 2.4 GHz part: 0x10000 has none and is 5 GHz only,
  // while 0x10002 leaves 2 and so has both bands. Among the small modes, 0 and 9 belong to neither
  // band.
  if (mode >= 0x10000) return (mode & 0xFFFF) != 0;
  return mode == 1 || mode == 2 || mode == 3 || mode == 6 || mode == 7;
}

int32_t BaseStationHandle_CopyChanges(BaseStationHandle *handle, KVTypeRef *outChanges) {
  // A null out pointer gives kParamErr, a refused handle kBadArgumentErr. The result is cleared
  // between the two checks, so after a later failure the caller finds null.
  if (outChanges == nullptr) return kParamErr;
  *outChanges = nullptr;
  if (!Valid(handle)) return kBadArgumentErr;
  *outChanges = KVCreateDeepCopy(nullptr, handle->model->changedValues);
  return *outChanges != nullptr ? 0 : kNoMemoryErr;
}

// The edits replace whole top-level entries and are not merged into nested values. Device values
// a=1, b=2 with the edit b=3 give a=1, b=3; an edited list or dictionary takes the place of the
// device's one entirely.
int32_t BaseStationHandle_CopyEffectiveSettings(BaseStationHandle *handle, KVTypeRef *outSettings) {
  if (outSettings == nullptr) return kParamErr;
  *outSettings = nullptr;
  if (!Valid(handle)) return kBadArgumentErr;
  // Both dictionaries are copied first, so the overlay below writes to a copy and the model keeps
  // its device values and edits apart.
  KVOwned settings(KVCreateDeepCopy(nullptr, handle->model->deviceValues));
  KVOwned changes(KVCreateDeepCopy(nullptr, handle->model->changedValues));
  if (settings.get() == nullptr || changes.get() == nullptr) return kNoMemoryErr;
  int32_t count = KVDictionaryGetCount(changes.get());
  std::vector<KVTypeRef> keys(static_cast<size_t>(count > 0 ? count : 0));
  std::vector<KVTypeRef> values(keys.size());
  // The arrays hold plain references into the copy of the edits, so that copy must live until the
  // loop is done.
  if (count > 0) KVDictionaryGetKeysAndValues(changes.get(), keys.data(), values.data());
  for (size_t i = 0; i < keys.size(); ++i) {
    int32_t err = KVDictionarySetValue(settings.get(), keys[i], values[i]);
    // An early return lets the owners free both copies, and the caller's result stays null: a
    // partly overlaid dictionary is not handed out.
    if (err != 0) return err;
  }
  *outSettings = settings.release();
  return 0;
}

int32_t BaseStationHandle_DiscardChanges(BaseStationHandle *handle) {
  if (!Valid(handle)) return kBadArgumentErr;
  handle->model->DiscardChanges();
  // The profile flags are cleared only on a station with the Prof capability, and only after the
  // edits are gone.
  if (handle->model->HasCapability(C("Prof"))) handle->model->ClearProfileFlags();
  return 0;
}

int32_t BaseStationHandle_GetValueAtPath(BaseStationHandle *handle, const char *keyPath, KVTypeRef *outValue) {
  if (!Valid(handle) || keyPath == nullptr || outValue == nullptr) return kBadArgumentErr;
  return handle->model->GetPropertyAtPath(keyPath, outValue, kModeCurrent);
}

int32_t BaseStationHandle_GetValue(BaseStationHandle *handle, uint32_t code, KVTypeRef *outValue) {
  if (!Valid(handle) || outValue == nullptr) return kBadArgumentErr;
  return handle->model->GetProperty(code, outValue, kModeCurrent);
}

// Writes with kModeDevice, where the getters above read with kModeCurrent. A null key path is
// refused here, but a null value is passed on to the model.
int32_t BaseStationHandle_SetDeviceValueAtPath(BaseStationHandle *handle, const char *keyPath, KVTypeRef value) {
  if (!Valid(handle) || keyPath == nullptr) return kBadArgumentErr;
  return handle->model->SetPropertyAtPath(keyPath, value, kModeDevice);
}

bool BaseStationHandle_HasChangeGroup(BaseStationHandle *handle, const char *name) {
  return Valid(handle) && name != nullptr && handle->model->HasChangeGroup(name);
}

int32_t BaseStationHandle_BeginChangeGroup(BaseStationHandle *handle, const char *name) {
  if (!Valid(handle)) return kBadArgumentErr;
  return handle->model->BeginChangeGroup(name);
}

int32_t BaseStationHandle_RevertChangeGroup(BaseStationHandle *handle, const char *name) {
  if (!Valid(handle)) return kBadArgumentErr;
  return handle->model->RevertChangeGroup(name);
}

bool BaseStationHandle_IsRadioProperty(uint32_t code) { return IsRadioProperty(code); }

int32_t BaseStationHandle_GetRadioCount(BaseStationHandle *handle) {
  return Valid(handle) ? handle->model->GetRadioCount() : 0;
}

// A refused handle gives 0, which is also the index of the first radio, so the result alone does
// not show the failure. The 5 GHz variant below behaves the same.
int32_t BaseStationHandle_Get2GHzRadioIndex(BaseStationHandle *handle) {
  return Valid(handle) ? handle->model->Get2GHzRadioIndex() : 0;
}

int32_t BaseStationHandle_Get5GHzRadioIndex(BaseStationHandle *handle) {
  return Valid(handle) ? handle->model->Get5GHzRadioIndex() : 0;
}

int32_t BaseStationHandle_List5GHzRadioIndexes(BaseStationHandle *handle, KVTypeRef array) {
  if (!Valid(handle) || array == nullptr) return kBadArgumentErr;
  return handle->model->List5GHzRadioIndexes(array);
}

int32_t BaseStationHandle_GetMaxProfiles(BaseStationHandle *handle) {
  int32_t count = 0;
  // A failed read of maPr is turned into 0, so callers get a plain limit and no error code.
  if (!Valid(handle) || handle->model->GetIntProperty(C("maPr"), &count, kModeCurrent) != 0) return 0;
  return count;
}
