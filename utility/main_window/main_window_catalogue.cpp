// What the main window makes of a loaded update catalogue: a newer program
// or a platform older than the catalogue asks for is told, listed stations
// with newer firmware are marked, and the user is offered the update of the
// first of them, or told that everything is up to date.
#include <string>
#include <vector>

#include "app/alerts/alerts.h"
#include "utility/main_window/wendock_utility_window.h"
#include "utility/startup/admin_app.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/update/firmware_cache.h"
#include "app/update/update_engine.h"
#include "app/update/update_version_order.h"
#include "assistant/pages/welcome_page.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/text/text_numbers.h"
#include "platform/res/res_table_ids.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"

namespace {

using four_char_codes::C;

// syFl bits, in the order the finder looks for them: a reported problem,
// newer firmware, setup needed.
constexpr int32_t kFlagProblem = 0x40;
constexpr int32_t kFlagFirmwareUpdate = 0x10;
constexpr int32_t kFlagNeedsSetup = 0x20;
// The union is 0x70. It only says which bits to look for; the order of the search is set in
// FindDeviceByStatusFlags.
constexpr int32_t kAllStatusFlags = kFlagProblem | kFlagFirmwareUpdate | kFlagNeedsSetup;

// How long the window stays after an update service took over.
constexpr UINT kQuitForUpdateMs = 2000;

// Masks for a packed version: the top byte is the major number and the next four bits the minor
// one. The release mask drops the lowest byte, so 0x06208005 and 0x06208000 compare as equal.
constexpr uint32_t kReleaseMask = 0xFFFFFF00;
constexpr uint32_t kMajorMask = 0xFF000000;
constexpr uint32_t kMinorMask = 0x00F00000;

// Use the version only when this returns true. Empty text is refused before the conversion is
// tried.
bool ParseNumVersion(const std::string &text, uint32_t *version) {
  return !text.empty() && TextToNumVersion(text.data(), text.size(), version) == 0;
}

bool IsDiscovered(const BaseStation *entry) { return (entry->sourceFlags & kStationSourceDiscovery) != 0; }

}  // namespace

// ---- The platform and the program ----

bool WendockUtilityWindow::IsWindowsOlderThanRequired(bool *majorOrMinorOlder) {
  *majorOrMinorOlder = false;
  AdminApp *app = GetAdminApp();
  // Whatever cannot be determined, here and in the checks below, counts as not too old, so the
  // user is not warned on missing data.
  if (!app || !updateEngine) return false;
  std::string windowsText, minimumText;
  app->GetWindowsVersionText(&windowsText);
  uint32_t windows = 0, minimum = 0;
  if (!ParseNumVersion(windowsText, &windows)) return false;
  if (updateEngine->GetMinimumOSVersion(&minimumText) != 0 || !ParseNumVersion(minimumText, &minimum)) return false;
  // This return also guards the separate minor comparison below. With Windows 0x0A100000 and a
  // minimum of 0x06200000 the minor bits alone would look older, but the whole value is higher and
  // the function has already left.
  if ((windows & kReleaseMask) >= (minimum & kReleaseMask)) return false;
  *majorOrMinorOlder = (windows & kMajorMask) < (minimum & kMajorMask) || (windows & kMinorMask) < (minimum & kMinorMask);
  return true;
}

// The alert only informs, so each path returns false and OnUpdateCatalogueReady goes on to the
// stations' firmware.
bool WendockUtilityWindow::AskToUpdateProgram(bool newerProgram, bool windowsTooOld) {
  if (!newerProgram && !windowsTooOld) return false;
  CString title = GeneralText("Update");
  CString message;
  if (newerProgram) {
    std::string version;
    if (!updateEngine || updateEngine->GetUtilityVersion(&version) != 0) return false;
    CString newerFormat = GeneralText("SoftwareUpdateNewer");
    // There is no update service: the program comes with the system's
    // packages, so the user is told where to get it and only acknowledges.
    CString howToUpdate = GeneralText("SoftwareUpdateThroughPackages");
    // A missing text drops the whole alert, including the part about Windows, rather than showing
    // half a message.
    if (newerFormat.IsEmpty() || howToUpdate.IsEmpty()) return false;
    message = FormatLocalized(newerFormat, CString(version.c_str()).GetString());
    message += u"\r\n";
    message += howToUpdate;
  }
  if (windowsTooOld) {
    CString windowsText = GeneralText("MinimumWinOSVersion");
    if (windowsText.IsEmpty()) return false;
    // The blank line is needed only when the program part comes first.
    if (!message.IsEmpty()) message += u"\r\n\r\n";
    message += windowsText;
  }
  if (title.IsEmpty()) return false;
  AlertWithButtons(title, message, CString(), CString(), false, false);
  return false;
}

bool WendockUtilityWindow::QuitForSoftwareUpdate() {
  if (!RegisterWithUpdateService() || !ConfirmQuitWithOpenWindows()) return false;
  SetTimer(kTimerQuit, kQuitForUpdateMs, TimerProc);
  return true;
}

// ---- Firmware of the listed stations ----

int32_t WendockUtilityWindow::CheckFirmwareUpdateForDevice(BaseStation *station, bool *newer, bool *cached,
                                                           CString *versionText) {
  // The three output pointers may be null. A result of 0 does not mean they were filled: with an
  // unreadable station version, or no firmware known for the product, they keep their old values.
  // Callers therefore have to initialise them.
  if (!station || !updateEngine) return kParamErr;
  std::string text;
  uint32_t deviceVersion = 0;
  if (station->GetStringProperty(C("syVs"), &text, kModeCurrent) != 0 || !ParseNumVersion(text, &deviceVersion)) {
    return 0;
  }
  // Stays 0 when the station reports no source version, so that a nonzero available source version
  // counts as newer.
  uint32_t deviceSource = 0;
  if (station->GetStringProperty(C("srcv"), &text, kModeCurrent) == 0) {
    deviceSource = TextToVersion(text.data(), text.size());
  }
  int32_t productId = 0;
  // Unlike an unreadable version, a failed read of the product id is returned as an error, as no
  // firmware can be looked up without it.
  if (int32_t err = station->GetIntProperty(C("syWD"), &productId, kModeCurrent)) return err;

  uint32_t available = 0, availableSource = 0;
  KVOwned entry;
  int32_t err = updateEngine->FindFirmwareEntry(static_cast<uint32_t>(productId), nullptr, nullptr, entry.out());
  if (err == 0) {
    // A missing source version reads as 0.
    if ((err = KVExtractFormatted(entry.get(), &available, "%ks:vers", "version"))) return err;
    KVExtractFormatted(entry.get(), &availableSource, "%ks:svers", "sourceVersion");
  } else if (err == kNotInitializedErr || err == kNotFoundErr) {
    // With no catalogue loaded, or none of its entries for this product, the newest image in the
    // cache stands in, so an update can still be found.
    std::string version, source;
    if (updateEngine->FindNewestCachedFirmware(productId, &version, &source) != 0) return 0;
    if (!ParseNumVersion(version, &available)) return 0;
    availableSource = source.empty() ? 0 : TextToVersion(source.data(), source.size());
  } else {
    return err;
  }

  // Either test is enough. With a deviceSource of 100 and an availableSource of 200 the firmware
  // is newer even if both versions are equal. An availableSource of 0 cannot pass the first test,
  // as the values are unsigned.
  if (newer) *newer = deviceSource < availableSource || UpdateVersionIsNewer(available, deviceVersion);
  // Leaves early because the cache check below loads the whole image, which a caller asking only
  // for newer does not need.
  if (!versionText && !cached) return 0;
  // The text is rebuilt from the parsed number, and this form, not the catalogue's own text, is
  // both shown and used to look up the cache.
  char versionChars[kNumVersionTextSize];
  NumVersionToText(available, versionChars);
  if (versionText) *versionText = CString(versionChars);
  if (cached) {
    char sourceChars[kVersionTextSize] = "";
    if (availableSource != 0) VersionToText(availableSource, sourceChars);
    std::vector<uint8_t> image;
    // A missing, unreadable or unverified image is simply not cached.
    *cached = LoadCachedFirmware(static_cast<uint32_t>(productId), versionChars, sourceChars,
                                 updateEngine->UsesInternalCatalog(), &image) == 0;
  }
  return 0;
}

int32_t WendockUtilityWindow::MarkDevicesWithFirmwareUpdates(int *count, int *uncachedCount) {
  *count = 0;
  *uncachedCount = 0;
  for (BaseStation *entry : devices) {
    // Only stations found by discovery are checked and marked; other entries in the list keep
    // their flags.
    if (!IsDiscovered(entry)) continue;
    bool newer = false, cached = false;
    // A station that cannot be checked is passed over, so it does not stop the others.
    if (CheckFirmwareUpdateForDevice(entry, &newer, &cached, nullptr) != 0 || !newer) continue;
    ++*count;
    // uncachedCount is a part of count: three stations with newer firmware, one of them with its
    // image in the cache, give 3 and 2.
    if (!cached) ++*uncachedCount;
    int32_t flags = 0;
    // The flags are read first so that the other bits survive: 0x40 becomes 0x50. The bit is only
    // set here, not cleared. An error ends the walk, with the counts covering the stations up to
    // that one.
    if (int32_t err = entry->GetIntProperty(C("syFl"), &flags, kModeCurrent)) return err;
    if (int32_t err = entry->SetIntProperty(C("syFl"), flags | kFlagFirmwareUpdate, kModeDevice)) return err;
  }
  return 0;
}

// ---- Finding a station by its status ----

BaseStation *WendockUtilityWindow::FindDeviceByStatusFlags(bool select, int32_t flags) {
  // A discovered station wins over one that is not. The first undiscovered match is kept as a
  // fallback, and a discovered match for a later bit can still replace it.
  BaseStation *found = nullptr;
  bool discoveredFound = false;
  // The order of this list sets the priority, not the value of the bits. Once a discovered station
  // is found, the remaining bits are skipped.
  for (int32_t bit : {kFlagProblem, kFlagFirmwareUpdate, kFlagNeedsSetup}) {
    if (!(flags & bit) || discoveredFound) continue;
    if (bit == kFlagFirmwareUpdate) {
      // The counts are needed only for the call. The marking has to come before the walk, which
      // looks at the syFl bit it sets.
      int count = 0, uncached = 0;
      if (MarkDevicesWithFirmwareUpdates(&count, &uncached) != 0) break;
    }
    bool unreadable = false;
    for (BaseStation *entry : devices) {
      int32_t entryFlags = 0;
      if (entry->GetIntProperty(C("syFl"), &entryFlags, kModeCurrent) != 0) {
        // Unreadable flags end the search for all bits, but a fallback found until then is still
        // returned.
        unreadable = true;
        break;
      }
      if (!(entryFlags & bit)) continue;
      if (IsDiscovered(entry)) {
        found = entry;
        discoveredFound = true;
        break;
      }
      if (!found) found = entry;
    }
    if (unreadable) break;
  }
  if (select && found) SelectDevice(found);
  return found;
}

BaseStation *WendockUtilityWindow::FindDeviceNeedingAttention(bool select) {
  return FindDeviceByStatusFlags(select, kAllStatusFlags);
}

// ---- The catalogue's answers ----

void WendockUtilityWindow::OnUpdateCatalogueReady() {
  if (operationResult != 0 || !updateEngine) return;
  bool majorOrMinorOlder = false;
  bool windowsTooOld = IsWindowsOlderThanRequired(&majorOrMinorOlder);
  std::string catalogueText;
  uint32_t catalogueVersion = 0;
  // Without both versions there is nothing to compare, and the function also leaves before any
  // station is marked.
  if (updateEngine->GetUtilityVersion(&catalogueText) != 0 || !ParseNumVersion(catalogueText, &catalogueVersion) ||
      programVersion == 0) {
    return;
  }
  bool newerProgram = UpdateVersionIsNewer(catalogueVersion, programVersion);
  // When Windows is behind in its major or minor number, neither message is shown. A platform
  // behind only in the lower part of the version is still told.
  if (!majorOrMinorOlder && (newerProgram || windowsTooOld)) {
    if (AskToUpdateProgram(newerProgram, windowsTooOld) && newerProgram && QuitForSoftwareUpdate()) return;
  }

  int count = 0, uncached = 0;
  // Marks the stations before the welcome page is refreshed, so the page is shown with the new
  // flags in place.
  if (MarkDevicesWithFirmwareUpdates(&count, &uncached) != 0) return;
  bool many = uncached > 1;
  if (!manualMode && !summaryMode && assistant.IsWelcomePageActive()) {
    if (auto *welcome = dynamic_cast<AssistantWelcomePage *>(assistant.ActiveAssistantPage())) {
      welcome->ShowBaseStation(selectedDevice);
    }
  }
  // A check the user did not ask for stays silent unless at least two stations need a download;
  // one uncached image is not enough.
  if (!userRequestedUpdateCheck && !many) return;
  // The download dialog comes first when several images are missing or Ctrl was held. Leaving it
  // with anything but OK also drops the offer for a single station below.
  if ((ctrlHeld || many) && RunFirmwareDownloadDialog(userRequestedUpdateCheck) != IDOK) return;

  BaseStation *station = FindDeviceByStatusFlags(false, kFlagFirmwareUpdate);
  if (!station) {
    AlertWithText(GeneralText("SoftwareUpdateTitle"), GeneralText("SoftwareUpdateEverythingUpToDate"), false, false);
    return;
  }
  std::string name;
  CString version;
  // The version is still empty if the check returned 0 without finding firmware, so it is tested
  // as well as the result.
  if (station->GetStringProperty(C("syNm"), &name, kModeCurrent) != 0 ||
      CheckFirmwareUpdateForDevice(station, nullptr, nullptr, &version) != 0 || version.IsEmpty()) {
    return;
  }
  CString prompt = FormatLocalized(GeneralText("SUOneUpdatePrompt"), version.GetString(), CString(name.c_str()).GetString());
  int32_t answer = AlertWithButtons(GeneralText("SoftwareUpdateTitle"), prompt, LocalizedText(kPageTitlesTable, "title_Cancel"),
                                    GeneralText("SoftwareUpdateButton"), true, false);
  if (answer != IDOK) return;
  // The station is selected before the page is told to install, since OnInstallVersion is handed
  // no station.
  SelectDevice(station);
  if (assistant.IsWelcomePageActive()) {
    if (auto *welcome = dynamic_cast<AssistantWelcomePage *>(assistant.ActiveAssistantPage())) {
      welcome->OnInstallVersion();
    }
  }
}
