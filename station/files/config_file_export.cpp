// Export of a station's configuration: the file dictionary (modes 0 to 2) and
// the change report (mode 3).
#include <openssl/crypto.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "core/kv/kv_xml.h"
#include "station/common/station_errors.h"
#include "station/files/config_file.h"
#include "station/files/config_file_internal.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"
#include "station/model/code_classes.h"
#include "station/model/key_paths.h"
#include "station/model/table_properties.h"

namespace {

using four_char_codes::C;

// A value read for a file, with the reference the caller may have to drop.
struct ExportValue {
  KVTypeRef value = nullptr;
  bool owned = false;
  ExportValue() = default;
  ExportValue(const ExportValue &) = delete;
  ExportValue &operator=(const ExportValue &) = delete;
  ~ExportValue() {
    if (owned) KVRelease(value);
  }
};

// The code's value in device form: radio codes from the radio of the index,
// table properties encoded.
int32_t ReadExportValue(BaseStation &station, uint32_t code, int32_t mode, int32_t radioIndex,
                        ExportValue *out) {
  if (!IsRadioProperty(code)) return station.GetWireValue(code, &out->value, &out->owned, mode);
  std::string path;
  MakeRadioKeyPath(&path, radioIndex, code);
  KVTypeRef value = nullptr;
  int32_t err = station.GetPropertyAtPath(path.c_str(), &value, mode);
  if (err != 0) return err;
  if (value == nullptr) return kNullValueErr;
  if (!IsTableProperty(code)) {
    out->value = value;
    return 0;
  }
  err = EncodeTableProperty(station, code, value, &out->value);
  out->owned = err == 0;
  return err;
}

// A secret a configuration file did not give and no edit set: its default
// in the file would be taken for the secret and replace a station's own.
bool IsUnknownSecret(BaseStation &station, uint32_t code, int32_t mode) {
  if (!station.loadedFromFile || !IsSecretProperty(code) || IsRadioProperty(code)) return false;
  KVOwned key(CreateKeyString(PropertyCodeToString(code)));
  if (key.get() == nullptr) return false;
  return !(mode != kModeDevice && KVDictionaryContainsKey(station.changedValues, key.get())) &&
         !(mode != kModeChanged && KVDictionaryContainsKey(station.deviceValues, key.get()));
}

int32_t SetCodeMember(KVTypeRef dictionary, uint32_t code, KVTypeRef value) {
  return ConfigSetMember(dictionary, PropertyCodeToString(code).c_str(), value);
}

// Removes the secret codes and the radio secrets of WiFi from one profile.
int32_t RemoveProfileSecrets(KVTypeRef profile) {
  if (!KVIsDictionary(profile)) return 0;
  KVDictionaryIterator *iterator = nullptr;
  int32_t err = KVDictionaryIteratorCreate(profile, &iterator);
  if (err != 0) return err;
  std::vector<KVTypeRef> secretKeys;
  KVTypeRef key = nullptr;
  while (KVDictionaryIteratorNext(iterator, &key, nullptr)) {
    if (IsSecretProperty(KeyPathGetCode(key))) secretKeys.push_back(KVRetain(key));
  }
  free(iterator);
  for (KVTypeRef secretKey : secretKeys) {
    if (err == 0) err = KVDictionaryRemoveValue(profile, secretKey);
    KVRelease(secretKey);
  }
  if (err != 0) return err;
  KVTypeRef wifi = ConfigMember(profile, "WiFi");
  return wifi != nullptr ? ConfigRemoveRadioSecrets(wifi) : 0;
}

int32_t RemoveProfileListSecrets(KVTypeRef profileList) {
  KVTypeRef profiles = ConfigMember(profileList, "profiles");
  for (int32_t i = 0; i < KVArrayGetCount(profiles); ++i) {
    int32_t err = RemoveProfileSecrets(KVArrayGetValueAtIndex(profiles, i));
    if (err != 0) return err;
  }
  return RemoveProfileSecrets(ConfigMember(profileList, "restoreProfile"));
}

// The device form of Prof without any secret in its profiles.
int32_t ReadProfilesWithoutSecrets(BaseStation &station, int32_t mode, ExportValue *out) {
  KVTypeRef profileList = nullptr;
  int32_t err = station.GetProperty(C("Prof"), &profileList, mode);
  if (err != 0) return err;
  KVOwned copy;
  if (KVLCreateDeepCopy(profileList, copy.out()) != 0) return kNoMemoryErr;
  err = RemoveProfileListSecrets(copy.get());
  if (err == 0) err = EncodeTableProperty(station, C("Prof"), copy.get(), &out->value);
  out->owned = err == 0;
  return err;
}

// A value of the change report: the code's device form without any secret.
// The code is read at the top level, or from the radio of the index when that
// is not negative and the code is a radio property.
int32_t ReadReportValue(BaseStation &station, uint32_t code, int32_t mode, int32_t radioIndex,
                        ExportValue *out) {
  if (code == C("Prof")) return ReadProfilesWithoutSecrets(station, mode, out);
  int32_t err = radioIndex >= 0 ? ReadExportValue(station, code, mode, radioIndex, out)
                                : station.GetWireValue(code, &out->value, &out->owned, mode);
  if (err != 0 || code != C("WiFi")) return err;
  KVOwned stripped;
  if (KVLCreateDeepCopy(out->value, stripped.out()) != 0) return kNoMemoryErr;
  err = ConfigRemoveRadioSecrets(stripped.get());
  if (err != 0) return err;
  if (out->owned) KVRelease(out->value);
  out->value = stripped.release();
  out->owned = true;
  return 0;
}

// True when every member of the protected part is in the clear part as it is.
bool AddsNothing(KVTypeRef secure, KVTypeRef configuration) {
  int32_t count = KVDictionaryGetCount(secure);
  std::vector<KVTypeRef> keys(static_cast<size_t>(count > 0 ? count : 0));
  std::vector<KVTypeRef> values(keys.size());
  if (!keys.empty()) KVDictionaryGetKeysAndValues(secure, keys.data(), values.data());
  for (size_t i = 0; i < keys.size(); ++i) {
    KVTypeRef clear = KVDictionaryGetValue(configuration, keys[i]);
    if (clear == nullptr || !KVEqual(clear, values[i])) return false;
  }
  return true;
}

// The protected part, encrypted with the administration password. No
// password opens a part encrypted with an empty one: a configuration file
// without one (opened without its passwords, or saved without them) leaves
// out a part that adds nothing to the clear part, and cannot protect any
// other (kAbsentErr).
int32_t EncryptProtectedPart(BaseStation &station, KVTypeRef secure, KVTypeRef configuration) {
  std::string password;
  int32_t err = station.GetStringProperty(C("syPW"), &password, kModeCurrent);
  if (err != 0) return err;
  if (password.empty() && station.loadedFromFile) return AddsNothing(secure, configuration) ? 0 : kAbsentErr;
  KVDataRef text = nullptr;
  err = KVLXMLWriteData(nullptr, secure, &text);
  if (err == 0) {
    KVDataRef encrypted = nullptr;
    err = ConfigCryptProtectedPart(password.data(), password.size(), KVDataGetBytePtr(text),
                                   static_cast<size_t>(KVDataGetLength(text)), &encrypted);
    OPENSSL_cleanse(KVDataGetBytePtr(text), static_cast<size_t>(KVDataGetLength(text)));
    KVRelease(text);
    if (err == 0) {
      err = ConfigSetMember(configuration, kSecurePropertiesKey, encrypted);
      KVRelease(encrypted);
    }
  }
  OPENSSL_cleanse(password.data(), password.size());
  return err;
}

int32_t ExportSettings(BaseStation &station, int32_t mode, bool protect, const UploadTime &now,
                       KVTypeRef *outDictionary) {
  int32_t productId = 0;
  int32_t err = station.GetIntProperty(C("syWD"), &productId, kModeCurrent);
  if (err != 0) return err;
  err = station.PrepareForUpload(now);
  if (err != 0) return err;

  KVOwned configuration(KVDictionaryCreateStandard());
  KVOwned secure(protect ? KVDictionaryCreateStandard() : nullptr);
  if (configuration.get() == nullptr || (protect && secure.get() == nullptr)) return kNoMemoryErr;
  uint8_t header[kConfigHeaderSize];
  ConfigExportHeader(static_cast<uint32_t>(productId), header);
  KVOwned headerData(KVDataCreate(nullptr, header, sizeof header));
  if (headerData.get() == nullptr) return kNoMemoryErr;
  err = ConfigSetMember(configuration.get(), kConfigHeaderKey, headerData.get());
  if (err != 0) return err;

  err = station.RebuildSupportedProperties(false);
  if (err < 0) return err;
  // A copy: reads may rebuild the station's list.
  std::vector<SupportedCodeRow> rows = station.SupportedProperties();
  int32_t radioIndex = station.Get2GHzRadioIndex(mode == kModeDevice ? kModeDevice : kModeCurrent);
  for (const SupportedCodeRow &row : rows) {
    uint32_t code = row.code;
    if ((code == C("syPW") && !protect) || !IsExportedProperty(code)) continue;
    if (IsUnknownSecret(station, code, mode)) continue;
    ExportValue value;
    if (ReadExportValue(station, code, mode, radioIndex, &value) != 0) continue;
    bool secret = IsSecretProperty(code);
    // WiFi and the profiles hold secrets of their own: the protected part
    // keeps them whole, the clear part gets them without secrets below.
    if (protect && (secret || code == C("WiFi") || code == C("Prof"))) {
      err = SetCodeMember(secure.get(), code, value.value);
      if (err != 0) return err;
    }
    if (!protect || !secret) {
      err = SetCodeMember(configuration.get(), code, value.value);
      if (err != 0) return err;
    }
  }

  if (protect) {
    KVTypeRef wifi = ConfigMember(configuration.get(), "WiFi");
    if (wifi != nullptr) {
      KVOwned stripped;
      if (KVLCreateDeepCopy(wifi, stripped.out()) != 0) return kNoMemoryErr;
      err = ConfigRemoveRadioSecrets(stripped.get());
      if (err == 0) err = ConfigSetMember(configuration.get(), "WiFi", stripped.get());
      if (err != 0) return err;
    }
    if (ConfigMember(configuration.get(), "Prof") != nullptr) {
      ExportValue profiles;
      err = ReadProfilesWithoutSecrets(station, mode, &profiles);
      KVOwned key(CreateKeyString("Prof"));
      if (key.get() == nullptr) return kNoMemoryErr;
      err = err == 0 ? KVDictionarySetValue(configuration.get(), key.get(), profiles.value)
                     : KVDictionaryRemoveValue(configuration.get(), key.get());
      if (err != 0) return err;
    }
    err = EncryptProtectedPart(station, secure.get(), configuration.get());
    if (err != 0) return err;
  }
  *outDictionary = configuration.release();
  return 0;
}

// {"Changed": {code: {"Current", "Previous"}}, "Unchanged": {code: value}}.
// Secret codes show no value; WiFi and the profiles show no secrets.
int32_t ExportChangeReport(BaseStation &station, KVTypeRef *outDictionary) {
  KVOwned report(KVDictionaryCreateStandard());
  KVOwned changed(KVDictionaryCreateStandard());
  KVOwned unchanged(KVDictionaryCreateStandard());
  if (report.get() == nullptr || changed.get() == nullptr || unchanged.get() == nullptr) return kNoMemoryErr;

  std::vector<uint32_t> changedCodes = station.ListChangedCodes();
  for (uint32_t code : changedCodes) {
    if (!IsExportedProperty(code)) continue;
    KVOwned entry(KVDictionaryCreateStandard());
    if (entry.get() == nullptr) return kNoMemoryErr;
    if (!IsSecretProperty(code)) {
      ExportValue current;
      int32_t err = 0;
      if (ReadReportValue(station, code, kModeChanged, -1, &current) == 0) {
        err = ConfigSetMember(entry.get(), "Current", current.value);
        if (err != 0) return err;
      }
      KVOwned key(CreateKeyString(PropertyCodeToString(code)));
      if (key.get() == nullptr) return kNoMemoryErr;
      ExportValue previous;
      if (KVDictionaryContainsKey(station.deviceValues, key.get()) &&
          ReadReportValue(station, code, kModeDevice, -1, &previous) == 0) {
        err = ConfigSetMember(entry.get(), "Previous", previous.value);
      } else {
        KVOwned empty(KVDictionaryCreateStandard());
        err = empty.get() == nullptr ? kNoMemoryErr : ConfigSetMember(entry.get(), "Previous", empty.get());
      }
      if (err != 0) return err;
    }
    int32_t err = SetCodeMember(changed.get(), code, entry.get());
    if (err != 0) return err;
  }

  int32_t err = station.RebuildSupportedProperties(false);
  if (err < 0) return err;
  std::vector<SupportedCodeRow> rows = station.SupportedProperties();
  int32_t radioIndex = station.Get2GHzRadioIndex();
  for (const SupportedCodeRow &row : rows) {
    uint32_t code = row.code;
    if (!IsExportedProperty(code) || IsSecretProperty(code)) continue;
    if (std::find(changedCodes.begin(), changedCodes.end(), code) != changedCodes.end()) continue;
    ExportValue value;
    if (ReadReportValue(station, code, kModeCurrent, radioIndex, &value) != 0) continue;
    err = SetCodeMember(unchanged.get(), code, value.value);
    if (err != 0) return err;
  }

  err = ConfigSetMember(report.get(), "Changed", changed.get());
  if (err == 0) err = ConfigSetMember(report.get(), "Unchanged", unchanged.get());
  if (err != 0) return err;
  *outDictionary = report.release();
  return 0;
}

}  // namespace

int32_t BaseStation::ExportConfiguration(KVTypeRef *outDictionary, int32_t mode, bool protect,
                                         const UploadTime &now) {
  if (outDictionary == nullptr) return kParamErr;
  *outDictionary = nullptr;
  if (mode == kExportChangeReport) return ExportChangeReport(*this, outDictionary);
  if (mode != kModeChanged && mode != kModeDevice) mode = kModeCurrent;
  // The preparation edits a copy, so nothing of it stays pending here.
  try {
    BaseStation copy(*this);
    return ExportSettings(copy, mode, protect, now, outDictionary);
  } catch (int32_t err) {
    return err;
  }
}

int32_t BaseStation::ExportConfigurationXML(KVDataRef *outData, int32_t mode, bool protect,
                                            const UploadTime &now) {
  if (outData == nullptr) return kParamErr;
  *outData = nullptr;
  KVOwned configuration;
  int32_t err = ExportConfiguration(configuration.out(), mode, protect, now);
  if (err != 0) return err;
  return KVLXMLWriteData(nullptr, configuration.get(), outData) == 0 ? 0 : kNoMemoryErr;
}

std::vector<uint32_t> BaseStation::ListChangedCodes() {
  std::vector<uint32_t> codes;
  KVDictionaryIterator *iterator = nullptr;
  if (KVDictionaryIteratorCreate(changedValues, &iterator) != 0) return codes;
  KVTypeRef key = nullptr;
  while (KVDictionaryIteratorNext(iterator, &key, nullptr)) {
    uint32_t code = KeyPathGetCode(key);
    if (code == 0 || code == C("ctim") || code == C("seFl") || code == C("time")) continue;
    if (code == C("Prof") && !profilesChanged && !HasRestoreProfile()) continue;
    codes.push_back(code);
  }
  free(iterator);
  return codes;
}
