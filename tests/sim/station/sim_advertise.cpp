// DNS-SD advertisement of the simulated station.
#include "tests/sim/station/sim_advertise.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>

#include "core/base/four_char_code.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_string.h"
#include "core/kv/kv_utilities.h"
#include "core/mdns/mdns_host_labels.h"
#include "station/wcp/wcp_value_codec.h"

using four_char_codes::C;

namespace {

// A TXT string starts with a single length byte, which can count no further than this.
constexpr size_t kTXTStringMax = 255;
// Renames tried after a name conflict before the registration gives up.
constexpr int kMaxRenames = 100;

// Commas and equal signs part the pairs and their halves, so inside a key or value they get a
// backslash, as does the backslash itself. The text a,b=c becomes a\,b\=c.
void AppendEscaped(std::string *text, const std::string &part) {
  for (char c : part) {
    if (c == ',' || c == '=' || c == '\\') text->push_back('\\');
    text->push_back(c);
  }
}

}  // namespace

// The list of keys fixes the order of the pairs, whatever the order in the store. Keys that are
// absent or whose bytes do not convert are left out.
SimTXTPairs SimAdvertise_PairsFromStore(const SimStore &store) {
  SimTXTPairs pairs;
  for (const char *key : {"syNm", "waMA", "raMA", "raM2", "laMA", "syWD", "syFl", "syVs", "syDs", "srcv"}) {
    // C takes a four-letter literal, an array of five characters with the zero at the end, so one
    // is built here from the key.
    uint32_t code = C({key[0], key[1], key[2], key[3], 0});
    auto found = store.find(code);
    if (found == store.end()) continue;
    KVTypeRef object = nullptr;
    if (WCP_CreateValueFromWire(code, found->second.data(), found->second.size(), 1, &object) != 0) continue;
    std::string text;
    int64_t number = 0;
    if (KVIsString(object)) {
      char *copy = nullptr;
      // The copy belongs to this function. If the call fails it is still null, and freeing null
      // does nothing.
      if (KVStringCopyUTF8(object, &copy) == 0) text = copy;
      free(copy);
    } else if (KVIsNumber(object) && KVNumberGetValue(object, kKVNumberSInt64Type, &number)) {
      text = std::to_string(number);
    }
    KVRelease(object);
    // Values that are neither text nor number leave the text empty and are dropped, like empty
    // strings. The number 0 gives "0" and is kept.
    if (!text.empty()) pairs.emplace_back(key, text);
  }
  return pairs;
}

// Reads either "on" alone, which leaves every knob off, or a comma-separated list such as
// "no-syFl,reverse". An unknown word gives false, and so does an empty one, as in "reverse,".
// Words before the bad one have already set their knobs by then, so use the result only on true.
bool SimAdvertise_ParseKnobs(const std::string &text, SimAdvertiseKnobs *knobs) {
  *knobs = SimAdvertiseKnobs();
  if (text == "on") return true;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (word == "no-syFl") {
      knobs->omitFlags = true;
    } else if (word == "no-syWD") {
      knobs->omitWDFlags = true;
    } else if (word == "no-syVs") {
      knobs->omitVersion = true;
    } else if (word == "no-waMA") {
      knobs->omitWANMAC = true;
    } else if (word == "reverse") {
      knobs->reverseKeys = true;
    } else {
      return false;
    }
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

SimTXTPairs SimAdvertise_ApplyKnobs(const SimTXTPairs &pairs, const SimAdvertiseKnobs &knobs) {
  SimTXTPairs result;
  for (const auto &pair : pairs) {
    if ((knobs.omitFlags && pair.first == "syFl") || (knobs.omitWDFlags && pair.first == "syWD") ||
        (knobs.omitVersion && pair.first == "syVs") || (knobs.omitWANMAC && pair.first == "waMA")) {
      continue;
    }
    result.push_back(pair);
  }
  // Reversing comes after the filtering and only changes the order of the pairs that are left.
  if (knobs.reverseKeys) std::reverse(result.begin(), result.end());
  return result;
}

// All pairs go into one TXT string and not one string each. For syFl=1 and srcv=2 the text is
// "syFl=1,srcv=2", 13 characters, so the data is a byte of 13 and then the text, 14 bytes in all.
std::vector<uint8_t> SimAdvertise_TXTData(const SimTXTPairs &pairs) {
  std::string text;
  for (const auto &pair : pairs) {
    if (!text.empty()) text.push_back(',');
    AppendEscaped(&text, pair.first);
    text.push_back('=');
    AppendEscaped(&text, pair.second);
  }
  // The cut ignores pair boundaries, so the last pair of a long text can end in the middle. It
  // must come before the length is stored, which would otherwise wrap in its one byte.
  if (text.size() > kTXTStringMax) text.resize(kTXTStringMax);
  std::vector<uint8_t> data(text.size() + 1);
  data[0] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), data.begin() + 1);
  return data;
}

int32_t SimAdvertiser::Advertise(const std::string &instanceName, uint16_t port, const SimTXTPairs &pairs) {
  // Any earlier registration goes first, since the call below overwrites the only handle to it.
  Withdraw();
  std::vector<uint8_t> txt = SimAdvertise_TXTData(pairs);
  DNSServiceErrorType error =
      DNSServiceRegister(&registration_, 0, 0, instanceName.c_str(), "_wendock._tcp", nullptr, nullptr, htons(port),
                         static_cast<uint16_t>(txt.size()), txt.data(), nullptr, nullptr);
  // After an error the handle is cleared, so that Withdraw and UpdateTXT treat it as not
  // registered.
  if (error != kDNSServiceErr_NoError) registration_ = nullptr;
  return error;
}

int32_t SimAdvertiser::UpdateTXT(const SimTXTPairs &pairs) {
  if (!registration_) return kDNSServiceErr_BadReference;
  std::vector<uint8_t> txt = SimAdvertise_TXTData(pairs);
  // A null record reference means the service's own TXT record, so the service stays registered
  // under its name while the data changes.
  return DNSServiceUpdateRecord(registration_, nullptr, 0, static_cast<uint16_t>(txt.size()), txt.data(), 0);
}

void SimAdvertiser::Withdraw() {
  // Makes a second call harmless, which Advertise relies on when nothing is registered yet.
  if (!registration_) return;
  DNSServiceRefDeallocate(registration_);
  registration_ = nullptr;
}

std::string SimAdvertise_ConflictName(const std::string &name) {
  MDNSLabel label{};
  // A label holds its length in byte 0 and its text from byte 1 on, so a longer name is cut to the
  // label limit before the suffix is changed.
  label.bytes[0] = static_cast<uint8_t>(std::min(name.size(), static_cast<size_t>(kMaxLabelLength)));
  std::copy_n(name.begin(), label.bytes[0], label.bytes + 1);
  MDNSIncrementSuffix(&label, true);
  return std::string(reinterpret_cast<const char *>(label.bytes + 1), label.bytes[0]);
}

int32_t SimAdvertise_Store(SimAdvertiser *advertiser, const SimStore &store, uint16_t port,
                           const SimAdvertiseKnobs &knobs) {
  // The name is taken from the pairs before the knobs are applied, and a store without a usable
  // syNm falls back to "wcpsim".
  SimTXTPairs pairs = SimAdvertise_PairsFromStore(store);
  std::string name = "wcpsim";
  for (const auto &pair : pairs) {
    if (pair.first == "syNm") name = pair.second;
  }
  const SimTXTPairs advertised = SimAdvertise_ApplyKnobs(pairs, knobs);
  int32_t err = advertiser->Advertise(name, port, advertised);
  // Only a name conflict leads to another try, each name built from the one just refused. Any
  // other error ends the loop at once, and after 100 renames the last conflict is returned.
  for (int renames = 0; err == kDNSServiceErr_NameConflict && renames < kMaxRenames; ++renames) {
    name = SimAdvertise_ConflictName(name);
    err = advertiser->Advertise(name, port, advertised);
  }
  return err;
}

void SimAdvertise_FollowRestarts(SimStation *station, SimAdvertiser *advertiser, const SimAdvertiseKnobs &knobs,
                                 std::function<void(int32_t)> failed) {
  // The observer copies the knobs and the failure callback but keeps plain pointers to the station
  // and the advertiser, so both must live as long as it can be called.
  station->SetRestartObserver([station, advertiser, knobs, failed](bool listening, const SimStore &store) {
    if (listening) {
      // The store handed to the observer is read afresh after each restart, so a changed name or
      // flag is in the new advertisement.
      int32_t err = SimAdvertise_Store(advertiser, store, station->port(), knobs);
      if (err && failed) failed(err);
    } else {
      advertiser->Withdraw();
    }
  });
}
