// Update on the manual sheet until the station acknowledges the write: every
// page checked and stored (the wireless page's check asks for the WPA key of
// the password set before), then the write to a simulated station whose
// settings pass every check, over loopback. Then the same through the Update
// button, as the user gives it: from the click to the write's progress
// dialog shown, and from there to the window told that the station took
// the write. Beside them, in the same run, the write alone on the same
// session. The station's restart after each write, and after the click the
// wait for it and the read that follows, are outside the timing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/host/main_window_ids.h"
#include "app/progress/progress_dialog.h"
#include "bench/main_window_bench_station.h"
#include "core/kv/kv_owned.h"
#include "platform/ui/ui_test.h"
#include "station/session/session_gate.h"
#include "station/session/session_messages.h"
#include "tests/sim/station/sim_store.h"
#include "tests/support/settings_roundtrip.h"

using four_char_codes::C;

namespace {

using Clock = std::chrono::steady_clock;

// The main window noting when the station's acknowledgement of a write
// reaches it. Once it has, the station's restart is waited for and the
// restart's progress closed, so that the wait for the station and the read
// after it follow at once.
class TimedUpdateWindow : public WendockUtilityWindow {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_WD_CONFIG_WRITE_DONE) return WendockUtilityWindow::WindowProc(message, wParam, lParam);
    acknowledged = Clock::now();
    const LRESULT result = WendockUtilityWindow::WindowProc(message, wParam, lParam);
    if (station) restarted = station->WaitForRestarts(++writes);
    if (progress) progress->PostMessage(WM_COMMAND, ID_PROGRESS_CLOSE);
    return result;
  }

  SimStation *station = nullptr;
  size_t writes = 0;
  bool restarted = true;
  Clock::time_point acknowledged;
};

WendockUtilityWindow *MakeTimedUpdateWindow() { return new TimedUpdateWindow(); }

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

double Milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

// Update clicked with a new station name pending each time. The iteration's
// time runs from the click to the acknowledgement; to_dialog_ms and
// to_acknowledgement_ms split it where the write's progress dialog shows.
void BM_UpdateButtonUntilWriteAcknowledged(benchmark::State &state) {
  BenchMainWindow bench(false, nullptr, ServeValidStation, MakeTimedUpdateWindow);
  if (!OpenWithPassword(bench)) {
    state.SkipWithError("station, window or password");
    return;
  }
  bench.station.SetRestartDowntime(0);
  auto *window = static_cast<TimedUpdateWindow *>(bench.window);
  window->station = &bench.station;
  // The station comes back where the wait after the restart finds it.
  window->assistant.discovery()->AddOrUpdateDevice(new BaseStation(bench.listed), true, nullptr);
  Prefs_SetAppValue(kPrefWarnStationRestart, kKVBooleanTrue, kProgramPrefsDomain);
  ui::test::Pump();
  CWnd *update = window->GetDlgItem(IDC_UPDATE);
  double toDialog = 0, toAcknowledgement = 0;
  int64_t clicks = 0;
  for (auto _ : state) {
    const char *name = clicks % 2 ? "Attic" : "Loft";
    if (!window->manualSheet || window->session.SetString(C("syNm"), name) != 0) {
      state.SkipWithError("the sheet was left");
      break;
    }
    window->manualSheet->PopulateAllPages(false);
    ui::test::Pump();
    Clock::time_point shown;
    ui::test::OnNextModal([&shown](CDialog *) { shown = Clock::now(); });
    // The wait for the restarted station: it is back already.
    ui::test::OnNextModal([](CDialog *wait) { wait->EndDialog(IDCANCEL); });
    ui::test::OnNextModal(FinishRead);
    window->acknowledged = {};
    const Clock::time_point clicked = Clock::now();
    ui::test::Click(update);
    ui::test::Pump();
    if (window->acknowledged == Clock::time_point() || !window->restarted || window->operationResult != 0) {
      state.SkipWithError("the write was not acknowledged");
      break;
    }
    ++clicks;
    toDialog += Milliseconds(shown - clicked);
    toAcknowledgement += Milliseconds(window->acknowledged - shown);
    state.SetIterationTime(std::chrono::duration<double>(window->acknowledged - clicked).count());
  }
  if (clicks == 0) return;
  state.counters["to_dialog_ms"] = toDialog / static_cast<double>(clicks);
  state.counters["to_acknowledgement_ms"] = toAcknowledgement / static_cast<double>(clicks);
}

BENCHMARK(BM_UpdateButtonUntilWriteAcknowledged)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
