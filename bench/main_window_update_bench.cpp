// Update on the manual sheet until the station acknowledges the write: every
// page checked and stored (the wireless page's check asks for the WPA key of
// the password set before), then the write to a simulated station whose
// settings pass every check, over loopback. Beside it, in the same run, the
// write alone on the same session. The station's restart after each write
// is waited for outside the timing.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/main_window_bench_station.h"
#include "core/kv/kv_owned.h"
#include "platform/ui/ui_test.h"
#include "station/session/session_gate.h"
#include "tests/sim/station/sim_store.h"
#include "tests/support/settings_roundtrip.h"

using four_char_codes::C;

namespace {

constexpr UINT kManualSetupCommand = 32839;
constexpr int32_t kSecurityWPA2 = 5;

// The station of the validators' fixture with its problems put right, on the
// factory password.
bool ServeValidStation(SimStation *station) {
  KVOwned settings(ReadValidStationSettings());
  SimStore store;
  std::string failed;
  if (settings.get() == nullptr || SimStore_LoadObject(settings.get(), &store, &failed) != 0) return false;
  station->SetStore(std::move(store));
  station->SetLogins(kSimLoginSRP);
  station->SetPassword(std::string(StationConstants_Get()->factoryPassword));
  return SimProfile_SetProblems(station, {}) &&
         station->SetProperty(C("raMA"), KVSTR("00:11:24:AB:CD:EF")) == 0 && station->Start("127.0.0.1", 0) == 0;
}

// The valid station read through Manual Setup, with WPA2 and a password
// set on the session as the wireless page stores them; false when any of it
// fails.
bool OpenWithPassword(BenchMainWindow &bench) {
  WendockUtilityWindow *window = bench.window;
  if (!window) return false;
  window->SetManualLayout(true);
  window->AddListedDevice(&bench.listed);
  window->SelectDevice(window->devices[0]);
  ui::test::Pump();
  ui::test::OnNextModal(FinishRead);
  window->SendMessage(WM_COMMAND, kManualSetupCommand);
  ui::test::Pump();
  if (!window->manualSheet || window->session.SetIntAtPath("WiFi.radios.[*].bsSM", kSecurityWPA2) != 0 ||
      window->session.SetStringAtPath("WiFi.radios.[*].bsSK", "orchard-password") != 0) {
    return false;
  }
  window->manualSheet->PopulateAllPages(false);
  // As Update does before it writes: the status poll would meet the
  // station restarting.
  window->manualSheet->StopStatusMonitoring();
  ui::test::Pump();
  return true;
}

void RunWrites(benchmark::State &state, bool update) {
  BenchMainWindow bench(false, nullptr, ServeValidStation);
  if (!OpenWithPassword(bench)) {
    state.SkipWithError("station, window or password");
    return;
  }
  bench.station.SetRestartDowntime(0);
  WendockUtilityWindow *window = bench.window;
  // As the program's write does: wait out a poll round still using the
  // station's connection and hold the poller, so that no poll shares the
  // connection with the writes.
  SessionGate::Pass idle = window->session.BeginOperation(true);
  if (!idle) {
    state.SkipWithError("the session stayed busy");
    return;
  }
  size_t writes = 0;
  for (auto _ : state) {
    if ((update && !window->manualSheet->ValidateAndCommitAll()) || window->session.WriteConfiguration() != 0) {
      state.SkipWithError("the write failed");
      break;
    }
    state.PauseTiming();
    const bool back = bench.station.WaitForRestarts(++writes);
    state.ResumeTiming();
    if (!back) {
      state.SkipWithError("the station did not come back");
      break;
    }
  }
}

void BM_UpdateUntilWriteAcknowledged(benchmark::State &state) { RunWrites(state, true); }
void BM_UpdateWriteAlone(benchmark::State &state) { RunWrites(state, false); }

BENCHMARK(BM_UpdateUntilWriteAcknowledged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpdateWriteAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
