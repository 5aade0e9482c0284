/*
 * Fills a station's property store through SetProperty with the values a product reports, and
 * builds firmware images. The small helpers turn numbers, text and code lists into KV objects and
 * hand them to SetObject, which consumes them. SimProfile_Apply goes first: it writes the base
 * values and takes the factory snapshot, while the dual-band and profile additions extend the
 * store and take the snapshot anew. Problems and progress set afterwards take none, so a factory
 * reset undoes them.
 */
#include "tests/sim/station/sim_profiles.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_format_builder.h"
#include "tests/sim/station/sim_wire.h"

namespace {

using four_char_codes::C;

// Takes over the caller's reference and releases it whether or not the station stores the value.
// Null counts as failure, so a create call can be passed straight in.
bool SetObject(SimStation *station, uint32_t code, KVTypeRef object) {
  if (object == nullptr) return false;
  bool stored = station->SetProperty(code, object) == 0;
  KVRelease(object);
  return stored;
}

bool SetNumber(SimStation *station, uint32_t code, int32_t value) {
  return SetObject(station, code, KVNumberCreate(nullptr, kKVNumberSInt32Type, &value));
}

bool SetText(SimStation *station, uint32_t code, const char *text) {
  return SetObject(station, code, KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8));
}

// Packs the codes into one data value, high byte first: 0x01020304 becomes 01 02 03 04.
bool SetCodes(SimStation *station, uint32_t code, const std::vector<uint32_t> &codes) {
  std::vector<uint8_t> bytes;
  for (uint32_t each : codes) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(each >> shift));
  }
  return SetObject(station, code, KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size())));
}

}  // namespace

bool SimProfile_Apply(SimStation *station, uint32_t productId, const std::string &password) {
  station->SetPassword(password);
  bool ok = SetNumber(station, C("syWD"), static_cast<int32_t>(productId)) && SetText(station, C("syNm"), "Attic") &&
            SetNumber(station, C("syFl"), 0) && SetText(station, C("raNm"), "Orchard") &&
            SetNumber(station, C("raCh"), 6);
  if (!ok) return false;
  switch (productId) {
    case kSimProductSRP:
      station->SetLogins(kSimLoginSRP);
      ok = SetCodes(station, C("feat"), {C("RsIN"), C("afup"), C("SySt")}) && SetNumber(station, C("fe01"), 0) &&
           SetNumber(station, C("hw01"), 0) && SimProfile_SetProblems(station, {});
      break;
    case kSimProductExchange:
      station->SetLogins(kSimLoginExchange);
      // An older product has no feat; its capabilities come from fe01.
      ok = SetNumber(station, C("fe01"), 0x3);
      break;
    default:
      return false;
  }
  // Taken last, so that the snapshot holds the complete profile.
  if (ok) station->SaveFactoryDefaults();
  return ok;
}

bool SimProfile_AddDualBand(SimStation *station) {
  KVTypeRef wifi = nullptr;
  if (KVCreateFormatted(nullptr, &wifi, "{radios=[{raNm=Orchard;raCh=%iraMd=%i}{raNm=Orchard-5;raCh=%iraMd=%i}]}", 6, 3,
                        36, 4) != 0) {
    return false;
  }
  // Replaces feat as a whole, hence the product's three codes are repeated before wiPL.
  bool ok = SetCodes(station, C("feat"), {C("RsIN"), C("afup"), C("SySt"), C("wiPL")}) &&
            SetObject(station, C("WiFi"), wifi);
  if (ok) station->SaveFactoryDefaults();
  return ok;
}

bool SimProfile_AddProfiles(SimStation *station) {
  KVTypeRef profiles = nullptr;
  // currentProfile counts from 0, so 1 selects B.
  if (KVCreateFormatted(nullptr, &profiles, "{profiles=[{name=A;syNm=Attic;}{name=B;syNm=Barn;}]currentProfile=%i}",
                        1) != 0) {
    return false;
  }
  KVDataRef binary = nullptr;
  int32_t err = KVBinaryWrite(nullptr, profiles, &binary);
  KVRelease(profiles);
  if (err != 0) return false;
  bool ok = SetCodes(station, C("feat"), {C("RsIN"), C("afup"), C("SySt"), C("Prof")}) &&
            SetObject(station, C("Prof"), binary);
  if (ok) station->SaveFactoryDefaults();
  return ok;
}

bool SimProfile_SetProblems(SimStation *station, const std::vector<uint32_t> &codes) {
  KVTypeRef status = nullptr;
  KVTypeRef problems = nullptr;
  // Receives the list inside status, which the loop then fills; only status is released.
  if (KVCreateFormatted(nullptr, &status, "{problems=[%@]}", &problems) != 0) return false;
  for (uint32_t code : codes) {
    if (KVAppendFormatted(nullptr, problems, "{code=%i}", static_cast<int32_t>(code)) != 0) {
      KVRelease(status);
      return false;
    }
  }
  return SetObject(station, C("sySt"), status);
}

bool SimProfile_SetProgress(SimStation *station, uint32_t done, uint32_t total) {
  char text[32];
  // Two 10-digit numbers, the slash and the terminator need 22 bytes at most.
  snprintf(text, sizeof(text), "%u/%u", done, total);
  return SetText(station, C("fugp"), text);
}

std::vector<uint8_t> SimProfile_FirmwareImage(uint32_t productId, uint8_t flags, size_t payloadSize) {
  constexpr char kMagic[15] = "CORVA-FIRMWARE";
  constexpr size_t kHeaderSize = 32;
  // Header, payload and checksum: 32 + 64 + 4 = 100 bytes for the default payload. Header bytes
  // not set below stay zero.
  std::vector<uint8_t> image(kHeaderSize + payloadSize + 4);
  memcpy(image.data(), kMagic, sizeof(kMagic));
  SimWire_PutUInt32(image.data() + 16, productId);
  SimWire_PutUInt32(image.data() + 20, 0x07060500);
  image[27] = flags;
  for (size_t i = 0; i < payloadSize; ++i) image[kHeaderSize + i] = static_cast<uint8_t>(i * 7);
  // Computed last, since it covers everything before its own four bytes, flags and payload
  // included.
  SimWire_PutUInt32(image.data() + image.size() - 4, SimWire_Adler32(image.data(), image.size() - 4));
  return image;
}
