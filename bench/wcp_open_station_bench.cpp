// Opening a station: connect, log in and read every property of a dual-band
// station from the simulated station over loopback, by SRP and by the older
// key exchange; next to it the floor of each: the login's big-number and key
// derivation work of both sides, and the eight request/reply exchanges of an
// open on a loopback connection of its own.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/login_crypto_floor.h"
#include "bench/loopback_exchanges.h"
#include "station/handle/base_station_handle.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"

namespace {

constexpr char kPassword[] = "secret";

void BM_OpenStation(benchmark::State &state) {
  SimStation station;
  if (!SimProfile_Apply(&station, kSimProductSRP, kPassword) || !SimProfile_AddDualBand(&station)) {
    state.SkipWithError("profile");
    return;
  }
  station.SetLogins(static_cast<uint32_t>(state.range(0)));
  if (station.Start("127.0.0.1", 0) != 0) {
    state.SkipWithError("start");
    return;
  }
  std::string address = station.Entry();
  for (auto _ : state) {
    BaseStationHandle *handle = nullptr;
    if (BaseStationHandle_OpenWithAddress(&handle, address.c_str(), kPassword) != 0 ||
        BaseStationHandle_ReadSettings(handle, false) != 0) {
      state.SkipWithError("read");
    }
    BaseStationHandle_Close(handle);
  }
}

BENCHMARK(BM_OpenStation)->Arg(kSimLoginSRP)->Arg(kSimLoginExchange)->Unit(benchmark::kMillisecond);

void BM_OpenStationCryptoFloor(benchmark::State &state) {
  bool srp = state.range(0) == kSimLoginSRP;
  LoginCryptoFloor floor(srp);
  LoopbackExchanges exchanges(srp ? std::span<const LoopbackExchange>(kOpenStationExchangesSRP)
                                  : kOpenStationExchangesKeyExchange);
  for (auto _ : state) {
    benchmark::DoNotOptimize(floor.Run());
    if (!exchanges.Run()) {
      state.SkipWithError("exchanges");
      break;
    }
  }
}

BENCHMARK(BM_OpenStationCryptoFloor)
    ->Arg(kSimLoginSRP)
    ->Arg(kSimLoginExchange)
    ->Unit(benchmark::kMillisecond);

}  // namespace
