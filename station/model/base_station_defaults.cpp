// Defaults of values the station has not reported, and the empty containers
// that key-path writes start from.
#include <cstring>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/wcp/wcp_property_types.h"

namespace {

using four_char_codes::C;

// Supplies a value for a key path that has none stored. CreateDefaultValue tries fixed cases
// first, then the tables by last component and by code, and at last the property's declared type.
// Property lists go on to CreateDefaultContainer, which builds a dictionary or array, filled in
// for some codes. Apart from the shared boolean constants, results are new objects handed to the
// caller.
struct NumberDefault {
  uint32_t code;
  int64_t value;
};

// Defaults by the last component of a key path.
constexpr NumberDefault kComponentDefaults[] = {
    {C("raWM"), 0}, {C("raKT"), 3600}, {C("raCh"), 1}, {C("raDe"), 1},
    {C("raMu"), 2}, {C("raMd"), 1},    {C("raPo"), 100},
};

// Number defaults by code.
constexpr NumberDefault kCodeDefaults[] = {
    {C("6cfg"), 0},    {C("LLnk"), 0},      {C("auJD"), 0},         {C("pdMC"), 0},    {C("syWD"), 0},
    {C("RUfl"), 1},    {C("leAc"), 1},      {C("moMP"), 1},         {C("SUFq"), 604800}, {C("WLnk"), 4},
    {C("auRR"), 1},    {C("dhLe"), 86400},  {C("gnLe"), 3600},      {C("maAl"), 500},  {C("maPr"), 5},
    {C("slvl"), 5},    {C("moCC"), 22},     {C("moID"), 600},       {C("pdID"), 600},  {C("pdAR"), 3},
    {C("raLC"), 0x3fff}, {C("raLF"), 0xf8000aa}, {C("raPx"), 100}, {C("waCV"), 1024}, {C("waIn"), 16},
};

// Codes that default to the shared true object. They are looked up after kCodeDefaults, so a code
// entered in both tables would get the number.
constexpr uint32_t kTrueDefaults[] = {C("6pmp"), C("6sec"), C("peAC"), C("peSC"), C("raDS"), C("raNA")};

struct TextDefault {
  uint32_t code;
  const char *text;
};

constexpr TextDefault kTextDefaults[] = {
    {C("gnBg"), "172.16.42.2"},
    {C("gnEn"), "172.16.42.200"},
    {C("gnRo"), "172.16.42.1"},
    {C("gnSN"), "255.255.255.0"},
};

int32_t NewNumber(int64_t value, KVTypeRef *outValue) {
  KVNumberRef number = nullptr;
  // On failure outValue is left as it was, which NumberObject relies on to return null.
  if (KVLNumberCreate(nullptr, value, &number) != 0) return kNoMemoryErr;
  *outValue = number;
  return 0;
}

int32_t NewText(const char *text, KVTypeRef *outValue) {
  KVTypeRef string = KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8);
  if (string == nullptr) return kNoMemoryErr;
  *outValue = string;
  return 0;
}

// Adds a new object under key; false when either could not be made or set.
bool SetNew(KVTypeRef dictionary, const char *key, KVTypeRef value) {
  // Takes over the caller's reference to value, on failure too. Callers that hold the object in a
  // KVOwned of their own therefore pass KVRetain of it. A null value from a failed creation just
  // gives false, so creation calls can be nested as arguments without checks.
  KVOwned owned(value);
  KVOwned keyString(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  return owned.get() != nullptr && keyString.get() != nullptr &&
         KVDictionarySetValue(dictionary, keyString.get(), owned.get()) == 0;
}

bool AppendNew(KVTypeRef array, KVTypeRef value) {
  // Takes over the reference and accepts null in the same way as SetNew.
  KVOwned owned(value);
  return owned.get() != nullptr && KVArrayAppendValue(array, owned.get()) == 0;
}

KVTypeRef NumberObject(int64_t value) {
  KVTypeRef number = nullptr;
  NewNumber(value, &number);
  return number;
}

KVTypeRef TextObject(const char *text) {
  return KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8);
}

// A dictionary whose one member is an empty array.
bool FillWithEmptyArray(KVTypeRef dictionary, const char *key) {
  return SetNew(dictionary, key, KVArrayCreateStandard());
}

bool FillAccessControl(KVTypeRef dictionary) {
  KVOwned entry(KVDictionaryCreateStandard());
  KVOwned times(KVArrayCreateStandard());
  if (entry.get() == nullptr || times.get() == nullptr) return false;
  if (!AppendNew(times.get(), TextObject("days=mtwtfss;t=0-0"))) return false;
  // The calls stop at the first failure. The extra retain on times balances the reference that
  // SetNew gives up, as times still releases its own at the end.
  if (!SetNew(entry.get(), "wirelessAccessTimes", KVRetain(times.get())) ||
      !SetNew(entry.get(), "macAddress", TextObject("00:00:00:00:00:00")) ||
      !SetNew(entry.get(), "expiryTime", NumberObject(-1)) ||
      !SetNew(entry.get(), "description", TextObject("FullAccess"))) {
    return false;
  }
  KVOwned entries(KVArrayCreateStandard());
  if (entries.get() == nullptr || KVArrayAppendValue(entries.get(), entry.get()) != 0) return false;
  return SetNew(dictionary, "entries", KVRetain(entries.get()));
}

}  // namespace

int32_t BaseStation::CreateDefaultContainer(uint32_t code, KVTypeRef *outValue) {
  // The one code here whose container is an array; the others get a dictionary.
  if (code == C("MaSt")) {
    *outValue = KVArrayCreateStandard();
    return *outValue == nullptr ? kNoMemoryErr : 0;
  }
  KVOwned dictionary(KVDictionaryCreateStandard());
  if (dictionary.get() == nullptr) return kNoMemoryErr;
  KVTypeRef d = dictionary.get();
  // Each case records failure here instead of returning. A half-filled dictionary is then released
  // by its KVOwned, and outValue is not written.
  bool made = true;
  switch (code) {
    case C("DRes"): made = FillWithEmptyArray(d, "dhcpReservations"); break;
    case C("WiFi"): {
      // The list starts with one empty dictionary, so a write to the first radio has an entry to
      // go into.
      KVOwned radios(KVArrayCreateStandard());
      made = radios.get() != nullptr && AppendNew(radios.get(), KVDictionaryCreateStandard()) &&
             SetNew(d, "radios", KVRetain(radios.get()));
      break;
    }
    case C("dDsk"): made = FillWithEmptyArray(d, ".DeskoMembers"); break;
    case C("dhSL"): made = FillWithEmptyArray(d, "leases"); break;
    case C("fire"):
      made = SetNew(d, "firewallEnabled", kKVBooleanFalse) && FillWithEmptyArray(d, "entries");
      break;
    case C("6fwl"): made = FillWithEmptyArray(d, "entries"); break;
    case C("syIg"): made = FillWithEmptyArray(d, "problems"); break;
    case C("tACL"): made = FillAccessControl(d); break;
    case C("trCo"):
      made = SetNew(d, "flags", NumberObject(0)) && SetNew(d, "1stMileDownlinkBandwidth", NumberObject(768)) &&
             SetNew(d, "1stMileUplinkBandwidth", NumberObject(128));
      break;
    case C("usrd"): made = FillWithEmptyArray(d, "users"); break;
    // Other codes keep the empty dictionary, which counts as made.
    default: break;
  }
  if (!made) return kNoMemoryErr;
  *outValue = dictionary.release();
  return 0;
}

// The order of the checks matters, as the first match wins: tests on the last component come
// before those on the code, and the type table is used only when nothing else matched.
int32_t BaseStation::CreateDefaultValue(const char *keyPath, KVTypeRef *outValue) {
  if (keyPath == nullptr || outValue == nullptr) return kBadArgumentErr;
  std::string last;
  uint32_t lastCode = 0;
  SplitKeyPath(keyPath, &lastCode, &last);
  uint32_t topCode = 0;
  // The top level counts as a code only when it is the whole path or its dot is at offset 4. In
  // "WiFi.radios" the dot is at 4, so topCode is WiFi; in "radios.x" it is at 6, so topCode stays
  // 0.
  const char *dot = strchr(keyPath, '.');
  if (dot == nullptr || dot - keyPath == 4) topCode = KeyPathGetCode(std::string(keyPath, 4).c_str());

  if (lastCode == C("raCr")) return NewText("", outValue);
  // Compared as text because "Enabled" has seven characters and cannot be a four-character code.
  if (last == "Enabled" || lastCode == C("pSTA")) {
    *outValue = kKVBooleanFalse;
    return 0;
  }
  // Through topCode this also covers paths below wdLs, not just wdLs itself.
  if (last == "legacywds" || topCode == C("wdLs")) {
    *outValue = KVArrayCreateStandard();
    return *outValue == nullptr ? kNoMemoryErr : 0;
  }
  // Uses only the last component, so a path ending in raKT gives 3600 whatever stands above it.
  for (const NumberDefault &row : kComponentDefaults) {
    if (row.code == lastCode) return NewNumber(row.value, outValue);
  }

  // By code: the last component's when it is a code, else the top level's.
  uint32_t code = lastCode != 0 ? lastCode : topCode;
  // Neither end of the path is a code, so there is nothing to look up.
  if (code == 0) return kAbsentErr;
  for (const NumberDefault &row : kCodeDefaults) {
    if (row.code == code) return NewNumber(row.value, outValue);
  }
  for (uint32_t trueCode : kTrueDefaults) {
    if (trueCode == code) {
      *outValue = kKVBooleanTrue;
      return 0;
    }
  }
  if (code == C("6trd")) {
    *outValue = kKVBooleanFalse;
    return 0;
  }
  // This default depends on the station: it is true only with the 6fkd capability.
  if (code == C("6sfw")) {
    *outValue = HasCapability(C("6fkd")) ? kKVBooleanTrue : kKVBooleanFalse;
    return 0;
  }
  for (const TextDefault &row : kTextDefaults) {
    if (row.code == code) return NewText(row.text, outValue);
  }

  const WCPPropertyType *row = nullptr;
  // For codes in none of the tables the declared type decides: zero, false, empty text or a
  // container. An error from the lookup goes back to the caller.
  int32_t err = WCP_FindPropertyType(code, &row);
  if (err != 0) return err;
  switch (row->type) {
    case WCPValueType::UInt8:
    case WCPValueType::UInt16:
    case WCPValueType::UInt32: return NewNumber(0, outValue);
    case WCPValueType::Boolean: *outValue = kKVBooleanFalse; return 0;
    case WCPValueType::IPv4Address:
    case WCPValueType::MACAddress:
    case WCPValueType::IPv6Address:
    case WCPValueType::String: return NewText("", outValue);
    case WCPValueType::PropertyList: return CreateDefaultContainer(code, outValue);
    // A command gets an error in place of a default value.
    case WCPValueType::Command: return kUnsupportedErr;
    case WCPValueType::Data:
    case WCPValueType::Table:
    case WCPValueType::CodeList: break;
  }
  // Data, tables and code lists share this default, a data object of length zero.
  KVDataRef data = nullptr;
  if (KVLDataCreate(nullptr, nullptr, 0, &data) != 0) return kNoMemoryErr;
  *outValue = data;
  return 0;
}
