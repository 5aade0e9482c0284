// The assistant's extend and WDS set-up: a second station (the main
// station, chosen on ExtB) is read in secondSession; the device takes its
// network settings, main is changed and written at once, the device's edits
// are kept across a re-read of the device and written with Writ.
#include <cstring>
#include <memory>
#include <string>

#include "app/alerts/alerts.h"
#include "app/firmware_upload/firmware_file.h"
#include "app/progress/progress_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/kept_edits.h"
#include "assistant/pages/select_base_station_page.h"
#include "assistant/pages/station_setting_check.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/format/format.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "core/text/ip_text.h"
#include "core/text/text_hex.h"
#include "platform/res/res_table_ids.h"
#include "station/common/station_errors.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/model/table_records.h"
#include "station/session/addresses_security_names.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/wan_configuration.h"

namespace {

using four_char_codes::C;

constexpr int32_t kSecurityNone = 1;
constexpr int32_t kAccessControlRADIUS = 2;
constexpr int32_t kAccessControlTimed = 3;
constexpr int32_t kModeExtend = 20;
constexpr int32_t kSharingBridge = 3;
// A main station that already lists four peers refuses a fifth; a device that is one of the four
// still passes.
constexpr int32_t kMaximumPeers = 4;
// WDS flags added on the main station, and those of the remote device.
constexpr int32_t kMainWDSFlags = 5;
// Written whole to the device, whereas kMainWDSFlags is ORed into what main already holds.
constexpr int32_t kRemoteWDSFlags = 6;
// The numeric form of kLANMaskText: the address is chosen under this mask and the device is given
// the text, so the two must be changed together.
constexpr uint32_t kLANMask = 0xFFFFFF00;
constexpr char kNoAddress[] = "0.0.0.0";
constexpr char kLANMaskText[] = "255.255.255.0";
// What a RADIUS access control copies from main, in this order.
constexpr uint32_t kRADIUSCodes[] = {C("raFl"), C("raI1"), C("raAu"), C("raSe"), C("raF2"),
                                     C("raI2"), C("raU2"), C("raS2"), C("raCi")};

// A failed step of the set-up: told (a cancel is not), the set-up ends.
void TellFailure(int32_t err) { AlertForError(IDS_STATION_ACCESS_ERROR, err, false); }

// For refusals made before any edit to the device, so unlike the fail lambdas it has nothing to
// restore.
void TellRefusal(const char *key) {
  AlertWithText(LocalizedText(kGeneralTextsTable, "WendockUtility"), LocalizedText(kPageTitlesTable, key), false,
                false);
}

// The radio value of code copied from one session into the other.
int32_t CopyRadioValue(BaseStationConfigWin *from, BaseStationConfigWin *to, uint32_t code) {
  // A value missing in the source gives kNotFoundErr and leaves the target untouched, so callers
  // copy an optional value only after testing for it.
  const std::string path = MakeRadioKeyPath(kEveryRadio, code);
  KVTypeRef value = from->GetValueAtPath(path.c_str());
  return value ? to->SetValueAtPath(path.c_str(), value) : kNotFoundErr;
}

int32_t CopyValue(BaseStationConfigWin *from, BaseStationConfigWin *to, uint32_t code) {
  KVTypeRef value = from->GetValue(code);
  return value ? to->SetValue(code, value) : kNotFoundErr;
}

int32_t ReadRadioInt(BaseStationConfigWin *session, uint32_t code, int32_t *value) {
  return session->GetIntAtPath(MakeRadioKeyPath(kEveryRadio, code).c_str(), value);
}

// Returns the first error of the read or the parse; *address counts only when the result is 0.
int32_t ReadAddress(BaseStationConfigWin *session, uint32_t code, uint32_t *address) {
  std::string text;
  if (int32_t err = session->GetString(code, text); err != 0) return err;
  return TextToIPv4Address(text.c_str(), kIPTextNoPort | kIPTextNoPrefix, address, nullptr, nullptr, nullptr,
                           nullptr);
}

}  // namespace

// Finds the scanned network named by the session's raNm, completes its record with the session's
// key when it has none, joins it and waits for the station. False at the first step that fails.
bool WendockAssistant::PrepareExtendJoin() {
  if (!session) return false;
  const std::string namePath = MakeRadioKeyPath(kEveryRadio, C("raNm"));
  std::string name;
  if (session->GetStringAtPath(namePath.c_str(), &name) != 0) return false;
  std::unique_ptr<BaseStation> record = FindScannedNetworkByName(name);
  if (!record) return false;
  KVTypeRef key = nullptr;
  record->GetPropertyAtPath(MakeRadioKeyPath(kEveryRadio, C("raWE")).c_str(), &key, kModeCurrent);
  // A record that already has a non-empty raWE keeps it. Otherwise all three codes come from the
  // session, and one that is absent ends the join.
  if (!KVIsData(key) || KVDataGetLength(key) == 0) {
    for (uint32_t code : {C("raWE"), C("raWM"), C("raCr")}) {
      const std::string path = MakeRadioKeyPath(kEveryRadio, code);
      KVTypeRef value = session->GetValueAtPath(path.c_str());
      if (!value || record->SetPropertyAtPath(path.c_str(), value, kModeCurrent) != 0) return false;
    }
  }
  // The wait runs only after the join returned 0.
  return JoinBaseStationNetwork(record.get()) == 0 &&
         RejoinAndWaitForBaseStation(record.get(), this, true, true) == 0;
}

// Stores the device's pending changes in savedSettings, which OnConfigReadDone imports after the
// device is read again. SetSavedSettings retains the changes for itself, so they outlive the
// reference that kept releases here.
int32_t WendockAssistant::KeepDeviceEdits() {
  KVTypeRef changes = nullptr;
  if (int32_t err = BaseStationHandle_CopyChanges(session->GetHandle(), &changes); err != 0) return err;
  KVOwned kept(changes);
  SetSavedSettings(kept.get());
  return 0;
}

// Reads the station selected on ExtB into secondSession_ while a modal progress dialog is up. True
// is also returned when nothing is selected, and it does not report how the read went; ExtendSetUp
// and WDSSetUp therefore test secondSession_ for themselves.
bool WendockAssistant::ReadSecondDevice() {
  auto *page = dynamic_cast<AssistantSelectBaseStationPage *>(FindPageById(C("ExtB")));
  BaseStation *record = page ? page->GetSelectedBaseStation() : nullptr;
  if (!record) return true;
  secondSession_ = NewSessionFromRecord(record);
  if (!secondSession_) {
    TellFailure(kObjectErr);
    return false;
  }
  ProgressDialog dialog(CString(), kProgressReadingNoCancel, this, nullptr, nullptr);
  // progress points at a dialog on this stack frame, so each way out below has to clear it before
  // returning.
  progress = &dialog;
  storedPasswordTried_ = nullptr;
  // With a stored password the login is restricted to the secure kind, for this session and for
  // the assistant's later ones through requireSecureLogin.
  if (std::string stored; GetStoredPassword(secondSession_.get(), stored) == 0) {
    secondSession_->SetPassword(stored.c_str());
    requireSecureLogin = true;
    secondSession_->SetSecureLoginOnly(true);
  }
  // Started before DoModal, so a read that cannot start is told without the dialog appearing. Once
  // it runs, OnConfigReadDone closes the progress.
  if (int32_t err = secondSession_->ReadConfigurationAsync(GetSafeHwnd(), nullptr, nullptr); err != 0) {
    progress = nullptr;
    TellFailure(err);
    return false;
  }
  dialog.DoModal();
  progress = nullptr;
  return true;
}

// Run by OnConfigReadDone while DWSM is the current page. It copies main's network settings into
// the device's session, saves those edits, and only then writes main, so a failure while copying
// leaves main unwritten.
void WendockAssistant::ExtendSetUp() {
  BaseStationConfigWin *main = secondSession_.get();
  if (!session || !main) return;
  // A main without DWDS cannot be extended, so the device joins its network instead. main points
  // into secondSession_ and must not be used after the reset.
  if (!main->HasCapability(C("DWDS"))) {
    secondSession_.reset();
    networkRole = kRoleJoin;
    // The re-read for joining keeps what the run changed so far.
    if (int32_t err = KeepDeviceEdits(); err != 0) return TellFailure(err);
    CreatePage(C("CSTA"));
    return;
  }
  // A failed step leaves the device as it was, for whatever it does next.
  KeptEdits deviceEdits(session);
  // The saved settings are dropped as well, because main's write can fail after KeepDeviceEdits
  // has stored them, and a later read would import them.
  const auto fail = [&](int32_t err) {
    deviceEdits.Restore();
    SetSavedSettings(nullptr);
    TellFailure(err);
  };
  // The first error sticks: each later step is skipped while err is not 0, and fail is called
  // once, after the last of them.
  int32_t err = CopyRadioValue(main, session, C("bsSM"));
  if (err == 0) err = CopyRadioValue(main, session, C("raNm"));
  int32_t security = kSecurityNone;
  // The mode is read back from the device's session after the copy. With mode 1 bsSK is not
  // copied, since a main without that value would otherwise end the set-up with kNotFoundErr.
  if (err == 0) err = ReadRadioInt(session, C("bsSM"), &security);
  if (err == 0 && security != kSecurityNone) err = CopyRadioValue(main, session, C("bsSK"));
  if (err == 0) err = CopyValue(main, session, C("bsNP"));
  if (err == 0) err = session->SetBoolAtPath(MakeRadioKeyPath(kEveryRadio, C("bsDA")).c_str(), true);
  if (err == 0) err = session->SetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsNM")).c_str(), kModeExtend);
  if (err == 0) err = session->SetInt(C("bsRM"), kSharingBridge);
  if (err == 0) err = session->SetInt(C("waCV"), kConfigureUsingDHCP);
  int32_t accessControl = 0;
  if (err == 0) err = CopyRadioValue(main, session, C("bsAT"));
  if (err == 0) err = ReadRadioInt(session, C("bsAT"), &accessControl);
  // Timed access control without a tACL on main is accepted, so the list is tested for before it
  // is copied.
  if (err == 0 && accessControl == kAccessControlTimed && main->GetValue(C("tACL"))) {
    err = CopyValue(main, session, C("tACL"));
  }
  // accessControl is still 0 if an earlier step failed, which skips the block. Here, unlike with
  // tACL, each code must exist on main.
  if (accessControl == kAccessControlRADIUS) {
    for (uint32_t code : kRADIUSCodes) {
      if (err == 0) err = CopyRadioValue(main, session, code);
    }
  }
  // Must follow the last edit to the device, as the copy holds only the changes made up to this
  // point.
  if (err == 0) err = KeepDeviceEdits();
  if (err != 0) return fail(err);
  // A device that cannot join a network (client mode) cannot extend one:
  // refused, with the station's own reason, before main is written.
  AssistantConfigPage *shown = ActiveAssistantPage();
  // Without an active assistant page there is no layout to check against, and the check is
  // skipped.
  if (shown && !CheckStoredSetting(shown->layout, C("raSt"))) {
    deviceEdits.Restore();
    SetSavedSettings(nullptr);
    return;
  }
  // Main is written only if dWDS was off; a station that already has it on is left alone.
  bool mainExtends = false;
  err = main->GetBoolAtPath(MakeRadioKeyPath(kEveryRadio, C("dWDS")).c_str(), mainExtends);
  if (err == 0 && !mainExtends) {
    err = main->SetBoolAtPath(MakeRadioKeyPath(kEveryRadio, C("dWDS")).c_str(), true);
    if (err == 0) err = main->WriteConfiguration();
  }
  if (err != 0) return fail(err);
  // Main is finished with. DWSR is now the current page, so the next completed read imports the
  // saved edits and moves on to Writ.
  secondSession_.reset();
  CreatePage(C("DWSR"));
}

// Run by OnConfigReadDone while WDSM is the current page. It makes main and the device each
// other's peers: refusals come first, then the edits to both sessions, then main's write. The
// device itself is written later, from the saved edits.
void WendockAssistant::WDSSetUp() {
  BaseStationConfigWin *main = secondSession_.get();
  if (!session || !main) return;
  int32_t security = kSecurityNone;
  if (int32_t err = ReadRadioInt(main, C("bsSM"), &security); err != 0) return TellFailure(err);
  // Main's security mode is carried over to the device, so a WPA mode needs a main that has WPAW.
  if (IsWPASecurityMode(security) && !main->HasCapability(C("WPAW"))) return TellRefusal("WDSRefusedSecurity");
  const std::string peersPath = MakeRadioKeyPath(kEveryRadio, C("wdLs"));
  KVTypeRef peers = main->GetValueAtPath(peersPath.c_str());
  // A missing list is a failure and is not taken as an empty one.
  if (!KVIsArray(peers)) return TellFailure(kNotFoundErr);
  const int32_t peerCount = KVArrayGetCount(peers);
  std::string deviceMACText;
  uint8_t deviceMAC[6];
  if (int32_t err =
          session->GetStringAtPath(MakeRadioKeyPath(kEveryRadio, C("bs2M")).c_str(), &deviceMACText);
      err != 0) {
    return TellFailure(err);
  }
  if (TextToMACAddress(deviceMACText.c_str(), deviceMACText.size(), 6, deviceMAC) != 0) {
    return TellFailure(kNotFoundErr);
  }
  bool listed = false;
  // Stops at the first match. An entry whose address cannot be read matches nothing but still
  // counts in peerCount.
  for (int32_t i = 0; i < peerCount && !listed; ++i) {
    uint8_t peerMAC[6];
    listed = Settings_GetMACEntry(KVArrayGetValueAtIndex(peers, i), peerMAC, nullptr, 0) &&
             std::memcmp(peerMAC, deviceMAC, sizeof peerMAC) == 0;
  }
  // With four peers and the device not among them the set-up is refused; with three, or with the
  // device already listed, it goes on.
  if (!listed && peerCount >= kMaximumPeers) return TellRefusal("WDSRefusedPeers");

  // Everything main must give is read before anything is stored.
  std::string deviceName, mainName, mainMACText;
  int32_t mainSharing = 0;
  int32_t err = session->GetString(C("syNm"), deviceName);
  if (err == 0) err = main->GetString(C("syNm"), mainName);
  if (err == 0) err = main->GetStringAtPath(MakeRadioKeyPath(kEveryRadio, C("bs2M")).c_str(), &mainMACText);
  if (err == 0) err = main->GetInt(C("bsRM"), &mainSharing);
  uint8_t mainMAC[6];
  // mainMAC is filled only when this succeeds; the return below keeps it from being used
  // otherwise.
  if (err == 0 && TextToMACAddress(mainMACText.c_str(), mainMACText.size(), 6, mainMAC) != 0) err = kNotFoundErr;
  if (err != 0) return TellFailure(err);
  uint32_t address = 0;
  std::string routerText;
  // A main that is not a bridge has an address range, from which the device gets a fixed address.
  // For a bridge address stays 0 and the device is set to DHCP further down.
  if (mainSharing != kSharingBridge) {
    uint32_t rangeStart = 0, rangeEnd = 0;
    err = ReadAddress(main, C("dhBg"), &rangeStart);
    if (err == 0) err = ReadAddress(main, C("dhEn"), &rangeEnd);
    if (err == 0) err = main->GetString(C("laIP"), routerText);
    if (err != 0) return TellFailure(err);
    // A result of 0 means that no address could be chosen, and is refused before anything is
    // edited.
    address = ChooseUnusedIPv4Address(rangeStart, rangeEnd, kLANMask);
    if (address == 0) return TellRefusal("WDSRefusedAddress");
  }

  // A failed step leaves the device as it was, for whatever it does next.
  KeptEdits deviceEdits(session);
  const auto fail = [&](int32_t failure) {
    deviceEdits.Restore();
    SetSavedSettings(nullptr);
    TellFailure(failure);
  };
  if (!listed) {
    // peers belongs to main's session, so the entry is appended to a deep copy, and main's list
    // changes only when the whole new one is set.
    KVOwned grown(KVCreateDeepCopy(nullptr, peers));
    KVOwned entry;
    err = grown.get() ? KVCreateFormatted(nullptr, entry.out(), "{%ks=%s%ks=%s}", "Description",
                                          deviceName.c_str(), "PeerMAC", deviceMACText.c_str())
                      : kNoMemoryErr;
    if (err == 0) err = KVArrayAppendValue(grown.get(), entry.get());
    if (err == 0) err = main->SetValueAtPath(peersPath.c_str(), grown.get());
    if (err != 0) return fail(err);
  }
  int32_t mainFlags = 0, channel = 0;
  err = ReadRadioInt(main, C("wdFl"), &mainFlags);
  // The OR keeps the bits main already has: 8 becomes 13, and 4 becomes 5.
  if (err == 0)
    err = main->SetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("wdFl")).c_str(), mainFlags | kMainWDSFlags);
  if (err == 0) err = main->SetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("raSt")).c_str(), 0);
  // The device is given this same raCh below, and raCA is turned off on both sides, so the two
  // stations hold one channel.
  if (err == 0) err = ReadRadioInt(main, C("raCh"), &channel);
  if (err == 0) err = main->SetBoolAtPath(MakeRadioKeyPath(kEveryRadio, C("raCA")).c_str(), false);
  if (err == 0) err = CopyValue(main, session, C("syPW"));

  // The device's list is built anew with main as its only entry, replacing the peers it had.
  KVOwned devicePeers(KVArrayCreateStandard());
  KVOwned mainEntry(KVDictionaryCreateStandard());
  // The tests run left to right, so nothing is appended to an array or dictionary that could not
  // be created. Any failure among them is reported as kNoMemoryErr.
  if (err == 0 && (!devicePeers.get() || !mainEntry.get() ||
                   !Settings_MakeMACEntry(mainMAC, mainName.c_str(), mainEntry.get()) ||
                   KVArrayAppendValue(devicePeers.get(), mainEntry.get()) != 0)) {
    err = kNoMemoryErr;
  }
  if (err == 0) err = session->SetValueAtPath(peersPath.c_str(), devicePeers.get());
  if (err == 0)
    err = session->SetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("wdFl")).c_str(), kRemoteWDSFlags);
  if (err == 0) err = CopyRadioValue(main, session, C("raNm"));
  if (err == 0) err = session->SetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsSM")).c_str(), security);
  if (err == 0 && security != kSecurityNone) err = CopyRadioValue(main, session, C("bsSK"));
  if (err == 0) err = session->SetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("raSt")).c_str(), 0);
  if (err == 0) err = session->SetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("raCh")).c_str(), channel);
  if (err == 0) err = session->SetBoolAtPath(MakeRadioKeyPath(kEveryRadio, C("raCA")).c_str(), false);
  if (err == 0) err = session->SetInt(C("bsRM"), kSharingBridge);
  // An auPr that cannot be read counts as not sharing and is no error.
  bool sharesDisks = false;
  if (err == 0 && session->GetBool(C("auPr"), sharesDisks) == 0 && sharesDisks) {
    err = session->SetString(C("auNN"), deviceName.c_str());
  }
  // Behind a bridge the device uses DHCP and its old fixed addresses are overwritten with 0.0.0.0.
  // Otherwise it gets the chosen address, and main's laIP as both waRA and waD1.
  if (err == 0 && mainSharing == kSharingBridge) {
    err = session->SetInt(C("waCV"), kConfigureUsingDHCP);
    for (uint32_t code : {C("waIP"), C("waSM"), C("waRA")}) {
      if (err == 0) err = session->SetString(code, kNoAddress);
    }
  } else if (err == 0) {
    // Ample for dotted IPv4 text, which takes at most 15 characters and a terminator.
    char addressText[32];
    IPv4AddressToText(address, 0, addressText);
    err = session->SetInt(C("waCV"), kConfigureManually);
    if (err == 0) err = session->SetString(C("waIP"), addressText);
    if (err == 0) err = session->SetString(C("waSM"), kLANMaskText);
    if (err == 0) err = session->SetString(C("waRA"), routerText.c_str());
    if (err == 0) err = session->SetString(C("waD1"), routerText.c_str());
  }
  if (err == 0) err = CopyValue(main, session, C("bsNP"));
  // Saved after the last device edit and before main is written, so main is not changed unless the
  // device's half is ready.
  if (err == 0) err = KeepDeviceEdits();
  if (err != 0) return fail(err);
  // The device takes main's remembered password once main took the set-up.
  CString mainPassword;
  // Having no remembered password is no failure; it only skips the store below.
  const bool mainRemembered = CopyStoredPassword(main, &mainPassword) == 0;
  if (err = main->WriteConfiguration(); err != 0) return fail(err);
  if (mainRemembered) StorePassword(session, mainPassword.ToUtf8().c_str());
  secondSession_.reset();
  CreatePage(C("WDSR"));
}
