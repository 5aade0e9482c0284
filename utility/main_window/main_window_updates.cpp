// The main window's update checks: the automatic one after start-up (asked
// for once, then run when due) and those the user or a wdupdate: URL asks
// for, with the engine's messages.
#include <cstring>

#include "app/alerts/alerts.h"
#include "utility/main_window/wendock_utility_window.h"
#include "utility/preferences_dialog/wu_prefs_dialog.h"
#include "app/prefs/program_preferences.h"
#include "app/progress/progress_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/update/update_engine.h"
#include "app/update/update_errors.h"
#include "core/kv/kv_data.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_scalars.h"
#include "core/net/net_helpers.h"
#include "core/stores/prefs.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "platform/res/res_table_ids.h"
#include "platform/sync/sync_clock.h"

namespace {

constexpr int64_t kMicrosecondsPerSecond = 1000000;

// Errors of a catalogue or image that is not for this station.
bool IsBadFirmwareError(int32_t err) {
  return err == kSizeErr || err == kBadMagicErr || err == kUpdateWrongProductErr || err == kImageRefusedErr ||
         err == kTooShortErr;
}

// An 8-byte little-endian number stored as data; 0 when absent or of
// another size.
int64_t ReadEightBytePreference(KVStringRef key) {
  KVOwned value(Prefs_CopyAppValue(key, kProgramPrefsDomain));
  // The type is tested before the length, because the length call is valid only for data.
  if (!value.get() || KVGetTypeID(value.get()) != KVDataGetTypeID() || KVDataGetLength(value.get()) != 8) return 0;
  const uint8_t *bytes = KVDataGetBytePtr(value.get());
  uint64_t number = 0;
  // Goes from the highest byte down to the lowest: data starting with 0x10, 0x27 and then six
  // zeros gives 0x2710, which is 10000. The order is fixed here and does not depend on the
  // processor.
  for (int index = 7; index >= 0; --index) number = (number << 8) | bytes[index];
  return static_cast<int64_t>(number);
}

int32_t StoreEightBytePreference(KVStringRef key, int64_t number) {
  uint8_t bytes[8];
  // The mirror of the read: 10000 is stored as 0x10, 0x27 and six zeros. The shift works on the
  // unsigned value, so a negative number keeps its bit pattern.
  for (int index = 0; index < 8; ++index) bytes[index] = static_cast<uint8_t>(static_cast<uint64_t>(number) >> (8 * index));
  KVOwned data(KVDataCreate(nullptr, bytes, sizeof bytes));
  if (!data.get()) return kNoMemoryErr;
  return Prefs_SetAppValue(key, data.get(), kProgramPrefsDomain);
}

// The division drops the fraction: 1500000 microseconds are 1 second. The stored check date is in
// the same unit.
int64_t NowSeconds() { return SyncClock_WallTime() / kMicrosecondsPerSecond; }

// Asks once whether the program may watch for updates; true when the user
// chose to open the preferences. False in *stored when the answer cannot be
// kept.
bool AskFirstTimeMonitoring(bool *stored) {
  CString message = GeneralText("SUAutoCheckConfirm");
  message += u" ";
  message += GeneralText("SUAutoCheckExplain");
  int32_t answer = AlertWithButtons(GeneralText("WendockUtility"), message, GeneralText("OK"),
                                    GeneralText("ShowPreferences"), true, false);
  *stored = Prefs_SetAppValue(kPrefConfirmedAutoupdates, kKVBooleanTrue, kProgramPrefsDomain) == 0;
  return answer == IDOK;
}

}  // namespace

// With last 1000 and interval 600, a check is not due at 1600 but is at 1601. Two missing
// preferences read as 0 and make it due at once. A last check in the future means that the clock
// was set back, and waiting for that date could hold checks off for long.
bool AutomaticUpdateCheckDue(int64_t last, int64_t interval, int64_t now) {
  if (last > now) return true;
  int64_t due = 0;
  // A sum beyond the 64-bit range lies further off than any clock value, so the check is not due.
  if (__builtin_add_overflow(last, interval, &due)) return false;
  return now > due;
}

void WendockUtilityWindow::CheckForUpdatesOnRequest() {
  // Set before the check starts, because it skips the preferences and the interval and lets
  // OnUpdateCheckFailed show an alert.
  userRequestedUpdateCheck = true;
  CheckForSoftwareUpdates(false);
}

void WendockUtilityWindow::OnCheckForUpdates() {
  launchTracking.userActed = true;
  CheckForUpdatesOnRequest();
}

void WendockUtilityWindow::CheckForSoftwareUpdates(bool automatic) {
  // The question and the progress dialog are modal and keep messages running, so a timer or a menu
  // command can arrive here during a check; it must not start a second one.
  if (updateCheckRunning || !updateEngine) return;
  updateCheckRunning = true;
  // GetKeyState sets the high bit of its 16-bit result while the key is down, which makes the
  // value negative.
  ctrlHeld = !automatic && GetKeyState(VK_CONTROL) < 0;
  bool openPreferences = false;
  bool run = true;
  if (automatic && !userRequestedUpdateCheck) {
    bool valid = false;
    // Both a missing and a false preference count as not yet asked.
    if (!(Prefs_GetAppBooleanValue(kPrefConfirmedAutoupdates, kProgramPrefsDomain, &valid) && valid)) {
      bool stored = false;
      openPreferences = AskFirstTimeMonitoring(&stored);
      // No check runs if the answer could not be kept, nor if the user wants to see the
      // preferences first.
      run = stored && !openPreferences;
    }
    // The preference has to exist and be true to turn checks off; unset, it leaves them on.
    if (run && Prefs_GetAppBooleanValue(kPrefDontAutocheckForUpdates, kProgramPrefsDomain, &valid) && valid) run = false;
    if (run) {
      run = AutomaticUpdateCheckDue(ReadEightBytePreference(kPrefUpdateLastCheckDate),
                                    ReadEightBytePreference(kPrefUpdateCheckInterval), NowSeconds());
    }
  }
  if (run) RunUpdateCheck(automatic && !userRequestedUpdateCheck);
  // Cleared before the preferences open, since that dialog is modal and the first scan waits for
  // this flag.
  updateCheckRunning = false;
  if (openPreferences) {
    WUPrefsDialog prefs(this);
    prefs.DoModal();
  } else {
    SetAgentMonitoringDefaults();
  }
}

// The internal catalogue when asked for and reachable, else null: the
// engine's default.
const char *WendockUtilityWindow::CatalogueAddress() {
  bool valid = false;
  if (!(Prefs_GetAppBooleanValue(kPrefUseInternalUpdateServer, kProgramPrefsDomain, &valid) && valid)) return nullptr;
  const char *internal = StationConstants_Get()->internalUpdateCatalogURL;
  if (internal[0] == '\0' || !IsOnInternalNetwork()) return nullptr;
  return internal;
}

// The engine only starts here and reports by messages, which the handlers below receive while
// DoModal runs. operationRunning keeps the timed update check waiting for as long as that lasts.
void WendockUtilityWindow::RunUpdateCheck(bool quiet) {
  operationRunning = true;
  operationResult = 0;
  ProgressDialog dialog(CString(), quiet ? kProgressCheckingUpdates : kProgressCheckingUpdatesLong, this, nullptr,
                        nullptr);
  progress = &dialog;
  if (updateEngine->StartUpdateCheck(GetSafeHwnd(), CatalogueAddress(), quiet) == 0) {
    dialog.DoModal();
    if (dialog.WasCancelled() || dialog.HasFinished()) updateEngine->Cancel();
  }
  // Handlers may still be called after this, and they test the pointer for null before they use
  // the dialog.
  progress = nullptr;
  operationRunning = false;
}

LRESULT WendockUtilityWindow::OnUpdateDownloadProgress(WPARAM, LPARAM percent) {
  if (progress) progress->SetPercent(static_cast<int32_t>(percent));
  return 0;
}

LRESULT WendockUtilityWindow::OnUpdateCheckDone(WPARAM, LPARAM) {
  if (progress) progress->SetPercent(100);
  CloseProgress();
  // If the date cannot be stored, the handler ends here and the catalogue is not acted on.
  if (StoreEightBytePreference(kPrefUpdateLastCheckDate, NowSeconds()) != 0) return 0;
  Prefs_AppSynchronize(kProgramPrefsDomain);
  operationResult = 0;
  // Comes after the progress dialog was told to close, so that what follows does not run under it.
  OnUpdateCatalogueReady();
  return 0;
}

LRESULT WendockUtilityWindow::OnUpdateCheckFailed(WPARAM error, LPARAM address) {
  CloseProgress();
  operationResult = static_cast<int32_t>(error);
  // The address was allocated for this message and belongs to the handler. It is freed before the
  // early return, so a quiet failure does not leak it.
  delete[] reinterpret_cast<char *>(address);
  // An automatic check fails silently, and a cancelled one needs no alert because the user ended
  // it.
  if (!userRequestedUpdateCheck || operationResult == kCanceledErr) return 0;
  CString message = GeneralText(IsBadFirmwareError(operationResult) ? "SoftwareUpdateBadFirmware" : "SUServerFailure");
  if (!message.IsEmpty()) AlertWithText(GeneralText("SoftwareUpdateTitle"), message, false, false);
  return 0;
}

LRESULT WendockUtilityWindow::OnFirmwareDownloadDone(WPARAM, LPARAM) {
  if (progress) progress->SetPercent(100);
  CloseProgress();
  operationResult = 0;
  return 0;
}

LRESULT WendockUtilityWindow::OnFirmwareDownloadFailed(WPARAM error, LPARAM) {
  CloseProgress();
  // No alert is shown here; the error is only left in operationResult.
  operationResult = static_cast<int32_t>(error);
  return 0;
}
