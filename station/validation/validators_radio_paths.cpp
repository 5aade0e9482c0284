/*
 * Works out from a key path and the station's current values where a per-radio setting is kept,
 * and gives the validators the paths to read. Both public functions start from the radio index in
 * the path and look for the code in a radio's stored dictionary, so the stored content decides
 * between radio and top level.
 */
#include "station/validation/validators_radio_paths.h"

#include <cstdlib>
#include <cstring>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"
#include "station/model/key_paths.h"
#include "station/validation/validation_support.h"

namespace {

constexpr char kRadiosPrefix[] = "WiFi.radios.[";

// The radio index of a path beginning "WiFi.radios.[n]." ("*" is the 2.4 GHz
// radio); -1 for any other path.
int32_t RadioIndexOfPath(BaseStation &station, const char *keyPath) {
  size_t length = sizeof kRadiosPrefix - 1;
  if (strncmp(keyPath, kRadiosPrefix, length) != 0) return -1;
  const char *index = keyPath + length;
  if (strncmp(index, "*].", 3) == 0) return station.Get2GHzRadioIndex();
  char *end = nullptr;
  long value = strtol(index, &end, 10);
  // Index 1 of "WiFi.radios.[1].raSt" is accepted; an empty index, a negative one or a missing
  // "]." gives -1, so the path counts as no radio path.
  if (end == index || strncmp(end, "].", 2) != 0 || value < 0 || value > INT32_MAX) return -1;
  return static_cast<int32_t>(value);
}

bool RadioKeepsCode(BaseStation &station, int32_t radioIndex, const char *code) {
  std::string path = MakeRadioKeyPrefix(radioIndex);
  // Drops the prefix's last character, leaving the path of the radio's dictionary itself.
  path.pop_back();
  KVTypeRef radio = nullptr;
  if (station.GetPropertyAtPath(path.c_str(), &radio, kModeCurrent) != 0) return false;
  if (!KVIsDictionary(radio)) return false;
  KVOwned key(CreateKeyString(code));
  return key.get() != nullptr && KVDictionaryContainsKey(radio, key.get());
}

}  // namespace

std::string StoredValuePath(BaseStation &station, const char *keyPath, const char *code) {
  int32_t radioIndex = RadioIndexOfPath(station, keyPath);
  if (radioIndex >= 0 && !RadioKeepsCode(station, radioIndex, code)) return code;
  return SiblingPath(keyPath, code);
}

std::vector<std::string> RadioRulePaths(BaseStation &station, const char *keyPath, const char *code) {
  int32_t radios = station.GetRadioCount();
  // Radio 0 stands for all: if it lacks the code, the rule runs once at keyPath.
  if (RadioIndexOfPath(station, keyPath) >= 0 || radios <= 0 || !RadioKeepsCode(station, 0, code)) {
    return {keyPath};
  }
  std::string component;
  SplitKeyPath(keyPath, nullptr, &component);
  std::vector<std::string> paths;
  for (int32_t i = 0; i < radios; ++i) paths.push_back(MakeRadioKeyPrefix(i) + component);
  return paths;
}
