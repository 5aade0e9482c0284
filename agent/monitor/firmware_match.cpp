/*
 * Pairs watched stations with the best newer catalogue entry for their product and collects the
 * pairs in an array. MatchFirmwareUpdates checks the catalogue, fetches the stations and reads the
 * offers once; BestEntry then chooses per station and AppendMatch stores the result. The monitor's
 * dictionaries are read without taking the lock, so the caller has to hold it throughout. After an
 * error *matches is null.
 */
#include "agent/monitor/firmware_match.h"

#include <memory>
#include <new>
#include <vector>

#include "agent/monitor/monitor_state.h"
#include "agent/monitor/station_filter.h"
#include "app/update/update_version_order.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"

namespace {

struct Versions {
  uint32_t version = 0;  // vers
  uint32_t source = 0;   // svers
};

// A number that cannot be read counts as 0, so a station without srcv is passed by an offer with a
// source version of 1 or more.
Versions ReadVersions(KVTypeRef dictionary, const char *versionPath, const char *sourcePath) {
  Versions versions;
  if (KVExtractFormatted(dictionary, &versions.version, versionPath) != kNoErr) versions.version = 0;
  if (KVExtractFormatted(dictionary, &versions.source, sourcePath) != kNoErr) versions.source = 0;
  return versions;
}

// A catalogue entry with its numbers read once per check.
struct Offer {
  KVTypeRef entry;
  int32_t product;  // 0 when it has none
  Versions versions;
};

// kTypeErr for an entry that is not a dictionary.
int32_t ReadOffers(KVTypeRef updates, std::vector<Offer> *offers) {
  int32_t count = KVArrayGetCount(updates);
  offers->reserve(static_cast<size_t>(count > 0 ? count : 0));
  for (int32_t i = 0; i < count; i++) {
    KVTypeRef entry = KVArrayGetValueAtIndex(updates, i);
    // One entry of the wrong type rejects the whole catalogue, even if no station has use for the
    // others.
    if (!KVIsDictionary(entry)) return kTypeErr;
    Offer offer{entry, 0, ReadVersions(entry, "version:vers", "sourceVersion:svers")};
    if (KVExtractFormatted(entry, &offer.product, "productID:int") != kNoErr) offer.product = 0;
    offers->push_back(offer);
  }
  return kNoErr;
}

// The best offer for the station, or null.
KVTypeRef BestEntry(const std::vector<Offer> &offers, KVTypeRef station, int32_t product, KVTypeRef filter) {
  KVTypeRef best = nullptr;
  Versions installed = ReadVersions(station, "syVs:vers", "srcv:svers");
  Versions bestSoFar;
  int admitted = -1;  // not yet asked
  for (const Offer &offer : offers) {
    if (offer.product != product) continue;
    // An offer has to beat both the installed firmware and the best so far, in the same number.
    // With source 5 installed and equal versions, offers of 7, 6 and 9 make 7 the best, skip 6 and
    // end with 9.
    bool newerSource = offer.versions.source > installed.source && offer.versions.source > bestSoFar.source;
    bool newerVersion = UpdateVersionIsNewer(offer.versions.version, installed.version) &&
                        UpdateVersionIsNewer(offer.versions.version, bestSoFar.version);
    if (!newerSource && !newerVersion) continue;
    // The filter is asked only once a newer offer turns up, and its answer holds for the rest. A
    // refusal comes at the first such offer, so best is still null at the break.
    if (admitted < 0) admitted = IsStationMonitored(filter, station) ? 1 : 0;
    if (admitted == 0) break;
    best = offer.entry;
    bestSoFar = offer.versions;
  }
  return best;
}

// KVOwned drops this function's reference to the pair on each return, also when a step fails and
// the following ones are skipped.
int32_t AppendMatch(KVTypeRef matches, KVTypeRef station, KVTypeRef entry) {
  KVOwned match(KVDictionaryCreateStandard());
  if (!match.get()) return kNoMemoryErr;
  int32_t err = KVDictionarySetValue(match.get(), KVSTR("deviceInfo"), station);
  if (err == kNoErr) err = KVDictionarySetValue(match.get(), KVSTR("updateInfo"), entry);
  if (err == kNoErr) err = KVArrayAppendValue(matches, match.get());
  return err;
}

}  // namespace

int32_t MatchFirmwareUpdates(KVTypeRef catalogue, KVTypeRef *matches) {
  if (!matches) return kParamErr;
  *matches = nullptr;
  MonitorState *monitor = Monitor_State();
  if (!monitor) return kNotInitializedErr;
  KVOwned list(KVArrayCreateStandard());
  if (!list.get()) return kNoMemoryErr;
  KVTypeRef updates =
      KVIsDictionary(catalogue) ? KVDictionaryGetValue(catalogue, KVSTR("firmwareUpdates")) : nullptr;
  // No firmwareUpdates gives null with kNoErr, whereas a catalogue that merely has nothing newer
  // gives an empty array.
  if (!updates) return kNoErr;
  if (!KVIsArray(updates)) return kTypeErr;
  int32_t count = KVDictionaryGetCount(monitor->stations);
  std::unique_ptr<KVTypeRef[]> stations(new (std::nothrow) KVTypeRef[count > 0 ? count : 1]);
  if (!stations) return kNoMemoryErr;
  // The pointers are borrowed from the dictionary and not released here, so it must not change
  // during the loop.
  KVDictionaryGetKeysAndValues(monitor->stations, nullptr, stations.get());
  std::vector<Offer> offers;
  bool offersRead = false;
  for (int32_t i = 0; i < count; i++) {
    KVTypeRef station = stations[i];
    if (!KVIsDictionary(station)) return kTypeErr;
    int32_t product = 0;
    if (KVExtractFormatted(station, &product, "syWD:int") != kNoErr) continue;
    // Read at the first station with a product, so a malformed entry causes kTypeErr only when
    // there is such a station.
    if (!offersRead) {
      int32_t err = ReadOffers(updates, &offers);
      if (err != kNoErr) return err;
      offersRead = true;
    }
    KVTypeRef best = BestEntry(offers, station, product, monitor->filter);
    int32_t err = best ? AppendMatch(list.get(), station, best) : kNoErr;
    if (err != kNoErr) return err;
  }
  *matches = list.release();
  return kNoErr;
}
