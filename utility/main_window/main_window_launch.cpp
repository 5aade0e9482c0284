// Arguments of the main window: from its own command line and, through the
// forwarded message, from a second start. A wdconfig: URL selects a
// station, a wdupdate: URL asks for an update check, another text in those
// schemes is a bad link, anything else is a configuration file path.
// Started for a station's problem, the program leaves by itself once the
// station reports it gone.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "app/alerts/alerts.h"
#include "utility/main_window/wendock_utility_window.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_string.h"
#include "platform/msg/msg_atom.h"
#include "station/model/base_station.h"
#include "station/model/base_station_url.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_BAD_LAUNCH_LINK = 150;
// The forwarded atom's name is read into a buffer of this many characters.
constexpr int kForwardedArgumentChars = 512;
// Flags of a station reporting the problem the program was started for.
constexpr int32_t kLaunchProblemFlags = 0x70;
// How long the program stays after that problem went away.
constexpr UINT kQuitAfterLaunchProblemMs = 2000;

std::string StringValue(KVTypeRef record, const char *key) {
  char text[256];
  if (KVExtractFormatted(record, text, "%ks:*utf8", key, sizeof text) != 0) return {};
  return text;
}

// MAC texts compare without case.
std::string MACKey(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A string value that is not empty.
bool HasText(KVTypeRef record, const char *key) { return !StringValue(record, key).empty(); }

// A text in one of the program's own schemes is a link (or a bad one),
// never a file path.
bool NamesOwnScheme(const std::string &text) {
  for (const char *scheme : {"wdconfig:", "wdupdate:"}) {
    if (strncasecmp(text.c_str(), scheme, strlen(scheme)) == 0) return true;
  }
  return false;
}

}  // namespace

int32_t ApplyLaunchDeviceRecord(KVTypeRef record, BaseStation *station) {
  if (int32_t err = station->AddAddressFromObject(KVDictionaryGetValue(record, KVSTR("address")))) return err;
  int32_t flags = 0;
  if (int32_t err = KVExtractFormatted(record, &flags, "%ks:int", "flags")) return err;
  if (int32_t err = station->SetIntProperty(C("syFl"), flags, kModeDevice)) return err;
  int32_t productId = 0;
  if (int32_t err = KVExtractFormatted(record, &productId, "%ks:int", "wdid")) return err;
  if (int32_t err = station->SetIntProperty(C("syWD"), productId, kModeDevice)) return err;
  if (int32_t err = station->SetProperty(C("syNm"), KVDictionaryGetValue(record, KVSTR("name")), kModeDevice)) {
    return err;
  }
  return station->SetProperty(C("waMA"), KVDictionaryGetValue(record, KVSTR("macaddr")), kModeDevice);
}

BOOL WendockUtilityWindow::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  ATOM atom = static_cast<ATOM>(lParam & 0xFFFF);
  if (forwardMessage != 0 && message == forwardMessage && atom != 0) {
    WCHAR name[kForwardedArgumentChars];
    if (GlobalGetAtomNameW(atom, name, kForwardedArgumentChars) != 0) HandleLaunchArgument(CString(name), false);
    GlobalDeleteAtom(atom);
  }
  return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void WendockUtilityWindow::HandleLaunchArgument(const CString &argument, bool fromCommandLine) {
  std::string text = argument.ToUtf8();
  bool stationOpen = manualMode || summaryMode;
  KVTypeRef parsed = nullptr;
  if (ParseBaseStationURL(text.c_str(), &parsed) == 0) {
    KVOwned url(parsed);
    std::string scheme = StringValue(parsed, "scheme");
    if (!scheme.empty() && HasText(parsed, "host")) {
      if (fromCommandLine) launchTracking.launchedFromURL = true;
      if (scheme == "wdupdate") {
        if (!stationOpen) CheckForUpdatesOnRequest();
        return;
      }
      if (scheme == "wdconfig") {
        if (!stationOpen) SelectLaunchDevice(KVArrayGetValueAtIndex(KVDictionaryGetValue(parsed, KVSTR("baseStations")), 0));
        return;
      }
    }
  }
  if (NamesOwnScheme(text)) {
    AlertById(IDS_BAD_LAUNCH_LINK, 0, false);
    return;
  }
  OpenConfigurationFile(text.c_str());
}

void WendockUtilityWindow::SelectLaunchDevice(KVTypeRef record) {
  if (!record) return;
  BaseStation station;
  if (ApplyLaunchDeviceRecord(record, &station) != 0) return;
  if (launchTracking.launchedFromURL) launchTracking.pendingLaunchMACs.insert(MACKey(StringValue(record, "macaddr")));
  SelectDevice(&station);
}

void WendockUtilityWindow::NoteLaunchDeviceUpdated(BaseStation *entry) {
  if (!launchTracking.launchedFromURL || launchTracking.userActed || launchTracking.pendingLaunchMACs.empty()) return;
  int32_t flags = 0;
  if (entry->GetIntProperty(C("syFl"), &flags, kModeCurrent) != 0 || (flags & kLaunchProblemFlags)) return;
  std::string mac;
  if (entry->GetStringProperty(C("waMA"), &mac, kModeCurrent) != 0) return;
  if (launchTracking.pendingLaunchMACs.erase(MACKey(mac)) != 0 && launchTracking.pendingLaunchMACs.empty()) {
    SetTimer(kTimerQuit, kQuitAfterLaunchProblemMs, TimerProc);
  }
}
