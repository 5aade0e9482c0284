// Forwarders of the handle to the model's profiles, settings import and
// export, default values, default device name and validation.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/common/station_errors.h"
#include "station/files/config_file.h"
#include "station/handle/base_station_handle.h"
#include "station/handle/base_station_handle_internal.h"
#include "station/handle/prepare_upload.h"
#include "station/model/key_paths.h"
#include "station/settings/device_names.h"
#include "station/validation/validation.h"

using four_char_codes::C;

namespace {

using base_station_handle::Valid;

// The caller owns the new string. The text is passed as a C string, so it would end at an embedded
// zero byte.
int32_t NewString(const std::string &text, KVTypeRef *outText) {
  *outText = KVStringCreateWithCString(nullptr, text.c_str(), kKVStringEncodingUTF8);
  return *outText != nullptr ? 0 : kNoMemoryErr;
}

}  // namespace

int32_t BaseStationHandle_GetProfileCount(BaseStationHandle *handle) {
  return Valid(handle) ? handle->model->GetProfileCount() : 0;
}

// Index 0 is also the answer for a refused handle; check the handle first where that matters.
int32_t BaseStationHandle_GetCurrentProfileIndex(BaseStationHandle *handle) {
  return Valid(handle) ? static_cast<int32_t>(handle->model->currentProfileIndex) : 0;
}

int32_t BaseStationHandle_RenameProfile(BaseStationHandle *handle, int32_t index, const char *name) {
  if (!Valid(handle) || name == nullptr) return kBadArgumentErr;
  return handle->model->RenameProfile(index, name);
}

// outIndex is not checked here and goes to the model as given, as in AddProfile.
int32_t BaseStationHandle_SavePreviousConfigAsProfile(BaseStationHandle *handle, const char *name,
                                                      int32_t *outIndex) {
  if (!Valid(handle) || name == nullptr) return kBadArgumentErr;
  return handle->model->SavePreviousConfigAsProfile(name, outIndex);
}

int32_t BaseStationHandle_CopyProfileName(BaseStationHandle *handle, int32_t index, KVTypeRef *outName) {
  if (!Valid(handle) || outName == nullptr) return kBadArgumentErr;
  *outName = nullptr;
  std::string name;
  int32_t err = handle->model->GetProfileName(index, &name);
  // The name is looked up into a local string first, so when the lookup fails no string is created
  // and the caller's result stays null.
  return err != 0 ? err : NewString(name, outName);
}

// Only base must be given; a null suffix is passed on to the model.
int32_t BaseStationHandle_MakeUniqueProfileName(BaseStationHandle *handle, const char *base, const char *suffix,
                                                KVTypeRef *outName) {
  if (!Valid(handle) || base == nullptr || outName == nullptr) return kBadArgumentErr;
  *outName = nullptr;
  std::string name;
  int32_t err = handle->model->MakeUniqueProfileName(base, suffix, &name);
  return err != 0 ? err : NewString(name, outName);
}

int32_t BaseStationHandle_AddProfile(BaseStationHandle *handle, const char *name, int32_t *outIndex) {
  if (!Valid(handle) || name == nullptr) return kBadArgumentErr;
  // The copy must come first: the new profile is made from the settings, and radio edits held only
  // in the radio list would be missing from the flat codes. If the copy fails, no profile is
  // added.
  int32_t err = BaseStationHandle_CopyFirstRadioToFlat(handle);
  return err != 0 ? err : handle->model->AddProfileFromSettings(name, outIndex);
}

int32_t BaseStationHandle_UpdateCurrentProfile(BaseStationHandle *handle) {
  if (!Valid(handle)) return kBadArgumentErr;
  // The same order as in AddProfile, so the stored profile gets the first radio's present values.
  int32_t err = BaseStationHandle_CopyFirstRadioToFlat(handle);
  return err != 0 ? err : handle->model->UpdateCurrentProfile();
}

// Three steps, each run only if the one before succeeded: radio list to flat codes, the switch,
// flat codes back to the radio list. Without the last step the list would still show the radios of
// the profile just left.
int32_t BaseStationHandle_SelectProfile(BaseStationHandle *handle, int32_t index, bool force) {
  if (!Valid(handle)) return kBadArgumentErr;
  int32_t err = BaseStationHandle_CopyFirstRadioToFlat(handle);
  if (err == 0) err = handle->model->SwitchToProfile(index, force);
  // An error from building the list comes after the switch has been made, and nothing here undoes
  // it. The same holds in RestoreSavedProfile.
  return err != 0 ? err : BaseStationHandle_BuildRadioList(handle);
}

int32_t BaseStationHandle_RestoreSavedProfile(BaseStationHandle *handle) {
  if (!Valid(handle)) return kBadArgumentErr;
  int32_t err = BaseStationHandle_CopyFirstRadioToFlat(handle);
  if (err == 0) err = handle->model->RestorePreviousProfile();
  return err != 0 ? err : BaseStationHandle_BuildRadioList(handle);
}

// Unlike the profile switches, this neither copies the first radio to the flat codes nor builds
// the radio list itself.
int32_t BaseStationHandle_ImportSettings(BaseStationHandle *handle, KVTypeRef settings, bool importableOnly) {
  if (!Valid(handle) || settings == nullptr) return kBadArgumentErr;
  return handle->model->ApplySettings(settings, importableOnly);
}

bool BaseStationHandle_IsSettingApplicable(BaseStationHandle *handle, const char *keyPath) {
  return Valid(handle) && handle->model->IsSettingApplicable(keyPath);
}

int32_t BaseStationHandle_GetDefaultIntValue(BaseStationHandle *handle, const char *keyPath, int32_t *outValue) {
  if (!Valid(handle)) return kBadArgumentErr;
  return handle->model->GetDefaultIntValue(keyPath, outValue);
}

std::string BaseStationHandle_MakeRadioKeyPrefix(int32_t radioIndex) { return MakeRadioKeyPrefix(radioIndex); }

int32_t BaseStationHandle_ExportConfiguration(BaseStationHandle *handle, uint8_t **outBytes, size_t *outSize) {
  if (!Valid(handle) || outBytes == nullptr || outSize == nullptr) return kBadArgumentErr;
  *outBytes = nullptr;
  *outSize = 0;
  KVDataRef data = nullptr;
  int32_t err = handle->model->ExportConfigurationXML(&data, kExportChangeReport, false, UploadTime_Now());
  if (err != 0) return err;
  // Ownership is taken only after the error check. The data is released on return, so the caller
  // gets the bytes in a separate block.
  KVOwned owned(data);
  size_t size = static_cast<size_t>(KVDataGetLength(data));
  // malloc(0) may return null, which would look like a lack of memory. Asking for at least one
  // byte keeps the cases apart: an empty export gives a non-null pointer and size 0.
  auto *bytes = static_cast<uint8_t *>(std::malloc(size > 0 ? size : 1));
  if (bytes == nullptr) return kNoMemoryErr;
  if (size > 0) std::memcpy(bytes, KVDataGetBytePtr(data), size);
  *outBytes = bytes;
  *outSize = size;
  return 0;
}

int32_t BaseStationHandle_CopyDefaultDeviceName(BaseStationHandle *handle, KVTypeRef *outName) {
  if (!Valid(handle) || outName == nullptr) return kBadArgumentErr;
  *outName = nullptr;
  int32_t productId = 0;
  // Both values are required. If either cannot be read, its error is returned and no name is made
  // from the other alone.
  int32_t err = handle->model->GetIntProperty(C("syWD"), &productId, kModeCurrent);
  if (err != 0) return err;
  KVTypeRef mac = nullptr;
  err = handle->model->GetProperty(C("raMA"), &mac, kModeCurrent);
  if (err != 0) return err;
  Settings_MakeDefaultDeviceName(productId, mac, outName);
  // Failure is seen by the result still being null, which is why it is cleared before the reads.
  return *outName != nullptr ? 0 : kNoTextErr;
}

int32_t BaseStationHandle_Validate(BaseStationHandle *handle, const uint32_t *codes, size_t codeCount,
                                   size_t *count, ProblemRecord **array) {
  if (!Valid(handle) || count == nullptr || array == nullptr) return kBadArgumentErr;
  // With null codes the passed codeCount is ignored. A non-null list with a count of 0 validates
  // nothing and returns 0.
  if (codes == nullptr) {
    codes = kCatalogIterationOrder;
    codeCount = kCatalogIterationCount;
  }
  // A setting whose values cannot be read does not hide the problems of the
  // others; the first such error is reported.
  int32_t first = 0;
  for (size_t i = 0; i < codeCount; ++i) {
    // The same count and array go through each call, and neither is reset here, so the caller must
    // set them up before the first call.
    int32_t err = Catalog_ValidateCode(*handle->model, codes[i], count, array);
    // Running out of memory also ends the loop. This error is returned even if an earlier code
    // failed differently, and the list, with whatever it holds by then, is still the caller's to
    // free.
    if (err == kObjectErr || err == kNoMemoryErr) return err;
    if (err != 0 && first == 0) first = err;
  }
  // If the second code fails with one ordinary error and the fourth with another, the second's is
  // returned, and the third, fourth and later codes have still been validated. A non-zero result
  // can therefore come with a filled list.
  return first;
}
