// Two update catalogues (XML property lists, split at the first NUL byte):
// parsed, merged, and both the base and the merged catalogue indexed and
// matched against the agent monitor's stations.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "agent/helpers/agent_lock.h"
#include "agent/monitor/firmware_match.h"
#include "agent/monitor/monitor_state.h"
#include "app/update/update_catalog_merge.h"
#include "app/update/update_product_index.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"

namespace {

// Stations of products 1, 119 and 120 at versions around the seeds'.
void AddStations() {
  // Static because Monitor_SetState is handed its address and the matching of later inputs still
  // uses it.
  static MonitorState monitor;
  monitor.stations = KVDictionaryCreateStandard();
  if (Lock_Create() != 0 || !monitor.stations) return;
  Monitor_SetState(&monitor);
  const struct {
    const char *mac;
    int product;
    const char *version;
    const char *source;
  } stations[] = {{"00:11:24:00:00:01", 1, "7.4.1", "74100"},
                  {"00:11:24:00:00:02", 119, "7.6b2", "76002"},
                  {"00:11:24:00:00:03", 120, "1.0", "100"}};
  for (const auto &station : stations) {
    KVOwned dictionary;
    KVOwned key(KVStringCreateWithCString(nullptr, station.mac, kKVStringEncodingUTF8));
    // The dictionary is stored under the same MAC text that it holds as waMA, with the product as
    // an integer and both versions as strings.
    if (KVCreateFormatted(nullptr, dictionary.out(), "{waMA=%ssyWD=%isyVs=%ssrcv=%s}", station.mac, station.product,
                          station.version, station.source) == 0) {
      KVDictionarySetValue(monitor.stations, key.get(), dictionary.get());
    }
  }
}

void Match(KVTypeRef catalogue) {
  // The comma expression runs AddStations once, at the first match in the process. It must come
  // before Lock_Enter, since it also creates the lock.
  static bool ready = (AddStations(), true);
  (void)ready;
  KVOwned matches;
  Lock_Enter();
  MatchFirmwareUpdates(catalogue, matches.out());
  Lock_Leave();
}

void Index(KVTypeRef catalogue) {
  // Matching comes first so that it also sees catalogues for which no index can be built.
  Match(catalogue);
  KVOwned index;
  if (BuildUpdateProductIndex(catalogue, index.out()) != 0) return;
  KVTypeRef entries = nullptr;
  // These are the products of the three stations. Only the lookup is tried, its results are
  // ignored.
  for (uint32_t product : {1u, 119u, 120u}) UpdateProductIndexGetEntries(index.get(), product, &entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const void *split = memchr(data, 0, size);
  // The NUL belongs to neither half: in four bytes with the NUL at index 2, the base has two bytes
  // and the second catalogue one. Without a NUL the base is the whole input.
  size_t baseSize = split != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(split) - data) : size;
  KVOwned base;
  KVOwned extra;
  if (KVLXMLReadBytes(nullptr, data, baseSize, base.out()) != 0) return 0;
  Index(base.get());
  // Without this return the length below, size - baseSize - 1, would wrap round to a huge number.
  if (baseSize == size) return 0;
  if (KVLXMLReadBytes(nullptr, data + baseSize + 1, size - baseSize - 1, extra.out()) != 0) return 0;
  KVOwned merged;
  if (MergeUpdateCatalogs(base.get(), extra.get(), merged.out()) == 0) Index(merged.get());
  return 0;
}
