// Import of a configuration file into a station's device values.
#include <openssl/crypto.h>

#include <cstring>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "station/common/station_errors.h"
#include "station/files/config_file.h"
#include "station/files/config_file_internal.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"
#include "station/model/code_classes.h"
#include "station/model/key_paths.h"
#include "station/model/table_properties.h"
#include "station/model/value_coercion.h"

namespace {

using four_char_codes::C;

// Stores the file's value of a code that every import needs.
int32_t StoreRequired(BaseStation &station, KVTypeRef configuration, uint32_t code) {
  KVOwned key(CreateKeyString(PropertyCodeToString(code)));
  if (key.get() == nullptr) return kNoMemoryErr;
  KVTypeRef value = nullptr;
  int32_t err = KVLDictionaryGetValue(configuration, key.get(), &value);
  if (err != 0) return err;
  if (value == nullptr) return kAbsentErr;
  return station.StoreConverted(code, value, kModeDevice);
}

// The dictionary of the protected part; kWrongPasswordErr when the password
// is empty or does not open it.
int32_t OpenProtectedPart(KVTypeRef secure, const char *password, KVTypeRef *outDictionary) {
  if (password[0] == '\0' || !KVIsData(secure)) return kWrongPasswordErr;
  KVDataRef text = nullptr;
  int32_t err = ConfigCryptProtectedPart(password, strlen(password), KVDataGetBytePtr(secure),
                                         static_cast<size_t>(KVDataGetLength(secure)), &text);
  if (err != 0) return err;
  KVOwned dictionary;
  err = KVLXMLReadBytes(nullptr, KVDataGetBytePtr(text), static_cast<size_t>(KVDataGetLength(text)),
                        dictionary.out());
  OPENSSL_cleanse(KVDataGetBytePtr(text), static_cast<size_t>(KVDataGetLength(text)));
  KVRelease(text);
  if (err != 0 || !KVIsDictionary(dictionary.get())) return kWrongPasswordErr;
  *outDictionary = dictionary.release();
  return 0;
}

bool AcceptsCode(BaseStation &station, uint32_t code, bool allCodes) {
  switch (code) {
    // Taken from the file before the others, or never.
    case C("syWD"):
    case C("fe01"):
    case C("syFl"):
    case C("feat"):
    case C("WiFi"): return false;
    default: break;
  }
  if (!allCodes) return IsImportableCode(station, code);
  return code != C("LLnk") && code != C("PHYS") && code != C("WLnk") && code != C("seFl");
}

// A radio code's value written into every radio, table properties decoded.
int32_t StoreInEveryRadio(BaseStation &station, uint32_t code, KVTypeRef value) {
  KVOwned decoded;
  if (IsTableProperty(code)) {
    int32_t err = DecodeTableProperty(station, code, value, decoded.out());
    if (err == kForeignValueErr) return 0;
    if (err != 0) return err;
    value = decoded.get();
  }
  std::string path;
  MakeRadioKeyPath(&path, kEveryRadio, code);
  return station.SetPropertyAtPath(path.c_str(), value, kModeDevice);
}

// The defaults the reset gave the secret codes, which a file that does not
// hold them (or holds them in a protected part left closed) does not
// replace: held as the file's, they would be taken for its secrets and
// overwrite a station's own.
int32_t ForgetSecretDefaults(BaseStation &station) {
  for (const SupportedCodeRow &row : kSupportableCodes) {
    if (!IsSecretProperty(row.code)) continue;
    KVOwned key(CreateKeyString(PropertyCodeToString(row.code)));
    if (key.get() == nullptr) return kNoMemoryErr;
    int32_t err = KVDictionaryRemoveValue(station.deviceValues, key.get());
    if (err != 0) return err;
  }
  return 0;
}

}  // namespace

int32_t BaseStation::ImportConfiguration(KVTypeRef configuration, bool allCodes, const char *password) {
  if (!KVIsDictionary(configuration)) return kParamErr;
  if (ConfigMember(configuration, kConfigHeaderKey) == nullptr) return kNotFoundErr;
  // Filling the defaults stops at the first settings-only code by design;
  // what it filled is what an import starts from, but for the secrets.
  Reset();
  int32_t err = ForgetSecretDefaults(*this);
  if (err != 0) return err;

  for (uint32_t code : {C("syWD"), C("fe01"), C("syFl")}) {
    err = StoreRequired(*this, configuration, code);
    if (err != 0) return err;
  }
  KVTypeRef features = ConfigMember(configuration, "feat");
  err = features != nullptr ? StoreConverted(C("feat"), features, kModeDevice) : DeriveCapabilities(true);
  if (err != 0) return err;

  KVOwned secure;
  KVTypeRef securePart = ConfigMember(configuration, kSecurePropertiesKey);
  if (password != nullptr && securePart != nullptr) {
    err = OpenProtectedPart(securePart, password, secure.out());
    if (err != 0) return err;
  }

  KVTypeRef wifi = ConfigMember(secure.get(), "WiFi");
  bool wifiFromClearPart = wifi == nullptr;
  if (wifi == nullptr) wifi = ConfigMember(configuration, "WiFi");
  if (wifi != nullptr) {
    err = StoreConverted(C("WiFi"), wifi, kModeDevice);
    if (err != 0) return err;
  }

  for (const SupportedCodeRow &row : kSupportableCodes) {
    uint32_t code = row.code;
    if (!AcceptsCode(*this, code, allCodes)) continue;
    bool radio = IsRadioProperty(code);
    // Radio codes are part of a WiFi in the file; only the radio secrets of
    // a protected part are laid over one that came in the clear.
    if (wifi != nullptr && radio &&
        !(IsRadioSecretProperty(code) && wifiFromClearPart && secure.get() != nullptr)) {
      continue;
    }
    std::string name = PropertyCodeToString(code);
    bool protectedCode = IsSecretProperty(code) || code == C("Prof");
    KVTypeRef value = protectedCode ? ConfigMember(secure.get(), name.c_str()) : nullptr;
    if (value == nullptr) value = ConfigMember(configuration, name.c_str());
    if (value == nullptr) continue;
    err = radio ? StoreInEveryRadio(*this, code, value) : StoreConverted(code, value, kModeDevice);
    if (err != 0) return err;
  }

  loadedFromFile = true;
  // hw01 and feat came from the file after the list may have been built.
  err = RebuildSupportedProperties(true);
  if (err < 0) return err;
  return DeriveCapabilities(true);
}

int32_t BaseStation::ImportConfigurationData(const void *bytes, size_t length, bool allCodes,
                                             const char *password) {
  KVOwned configuration;
  int32_t err = ParseConfigurationData(bytes, length, configuration.out(), nullptr);
  if (err != 0) return err;
  return ImportConfiguration(configuration.get(), allCodes, password);
}
