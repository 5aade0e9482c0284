// Deep copy, reset and key-path writes of a full dual-band station: a device
// value for every code of the property-type table and a WiFi with two radios,
// each with its radio properties, a guest access point and WDS peers.
#include <benchmark/benchmark.h>

#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/wcp/wcp_property_types.h"

namespace {

using four_char_codes::C;

void FillDualBandStation(BaseStation &station) {
  for (size_t i = 0; i < kWCPPropertyTypeCount; ++i) {
    const WCPPropertyType &row = kWCPPropertyTypes[i];
    if (row.type == WCPValueType::Command || station.IsSettingsOnlyCode(row.code)) continue;
    KVTypeRef value = nullptr;
    if (station.CreateDefaultValue(PropertyCodeToString(row.code).c_str(), &value) != 0) continue;
    station.SetProperty(row.code, value, kModeDevice);
    KVRelease(value);
  }
  KVTypeRef radios = KVArrayCreateStandard();
  KVTypeRef wifi = KVDictionaryCreateStandard();
  KVDictionarySetValue(wifi, KVSTR("radios"), radios);
  for (int32_t r = 0; r < 2; ++r) {
    KVTypeRef radio = KVDictionaryCreateStandard();
    KVArrayAppendValue(radios, radio);
    KVRelease(radio);
  }
  station.SetProperty(C("WiFi"), wifi, kModeDevice);
  KVRelease(wifi);
  KVRelease(radios);
  for (size_t i = 0; i < kWCPPropertyTypeCount; ++i) {
    std::string code = PropertyCodeToString(kWCPPropertyTypes[i].code);
    if (code.compare(0, 2, "ra") != 0 || station.IsSettingsOnlyCode(kWCPPropertyTypes[i].code)) continue;
    station.SetIntAtPath((std::string(kRadioKeyPrefix) + code).c_str(), 1, kModeDevice);
  }
  station.SetIntAtPath("WiFi.radios.[0].phymodes", 0x30, kModeDevice);
  station.SetIntAtPath("WiFi.radios.[1].phymodes", 0x0e, kModeDevice);
  station.SetBoolAtPath("WiFi.radios.[*].vaps.[*].Enabled", true, kModeDevice);
  for (int32_t i = 0; i < 4; ++i) {
    station.SetStringAtPath("WiFi.radios.[*].legacywds.", "00:11:24:00:00:09", kModeDevice);
  }
  station.SetStringProperty(C("syNm"), "Office", kModeCurrent);
}

void BM_CopyDualBandStation(benchmark::State &state) {
  BaseStation station;
  FillDualBandStation(station);
  state.counters["deviceValues"] = KVDictionaryGetCount(station.deviceValues);
  for (auto _ : state) {
    BaseStation copy(station);
    benchmark::DoNotOptimize(copy.deviceValues);
  }
}
BENCHMARK(BM_CopyDualBandStation);

void BM_ResetDualBandStation(benchmark::State &state) {
  BaseStation station;
  for (auto _ : state) {
    state.PauseTiming();
    FillDualBandStation(station);
    state.ResumeTiming();
    benchmark::DoNotOptimize(station.Reset());
  }
}
BENCHMARK(BM_ResetDualBandStation);

// Writes into a radio as a page does: alternately two values, so that every
// write is a change (mode 0) or a new device value (mode 2, every radio).
void BM_SetPropertyAtPath(benchmark::State &state, const char *keyPath, int32_t mode) {
  BaseStation station;
  FillDualBandStation(station);
  KVNumberRef values[2] = {};
  for (int32_t i = 0; i < 2; ++i) KVLNumberCreate(nullptr, 3 + 3 * i, &values[i]);
  size_t turn = 0;
  for (auto _ : state) {
    if (station.SetPropertyAtPath(keyPath, values[turn], mode) != 0) {
      state.SkipWithError("the write failed");
      break;
    }
    turn ^= 1;
  }
  for (KVNumberRef value : values) KVRelease(value);
}
BENCHMARK_CAPTURE(BM_SetPropertyAtPath, oneRadioChanged, "WiFi.radios.[0].raCh", kModeCurrent);
BENCHMARK_CAPTURE(BM_SetPropertyAtPath, allRadiosDevice, "WiFi.radios.[*].raCh", kModeDevice);

// Reads as a page makes them, in mode 0: a top-level value, a radio's value,
// the 2.4 GHz radio's through "[*]", and settings-only values.
void BM_GetPropertyAtPath(benchmark::State &state, const char *keyPath) {
  BaseStation station;
  FillDualBandStation(station);
  station.AddCapability(C("sbDB"));
  KVTypeRef value = nullptr;
  if (station.GetPropertyAtPath(keyPath, &value, kModeCurrent) != 0) state.SkipWithError("the read failed");
  for (auto _ : state) {
    station.GetPropertyAtPath(keyPath, &value, kModeCurrent);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK_CAPTURE(BM_GetPropertyAtPath, topLevel, "syNm");
BENCHMARK_CAPTURE(BM_GetPropertyAtPath, oneRadio, "WiFi.radios.[1].raCh");
BENCHMARK_CAPTURE(BM_GetPropertyAtPath, allRadios, "WiFi.radios.[*].raCh");
BENCHMARK_CAPTURE(BM_GetPropertyAtPath, settingsOnly, "bsPF");
BENCHMARK_CAPTURE(BM_GetPropertyAtPath, settingsOnlyRadio, "WiFi.radios.[*].bs8M");

}  // namespace
