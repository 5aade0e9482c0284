// Leaving the network selection pages: the chosen entry brought into the
// session, and the next page chosen from what it brought.
#include <cstdlib>
#include <string>

#include "app/alerts/alerts.h"
#include "assistant/pages/radio_settings.h"
#include "assistant/pages/select_network_page.h"
#include "assistant/pages/wireless_next_page.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"
#include "station/files/saved_configurations.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/connection_types.h"
#include "station/settings/wireless_keys.h"

namespace {

using four_char_codes::C;

constexpr int32_t kSecurityNone = 1;
// bsNM beyond radio_settings.h.
constexpr int32_t kRadioModeJoin = 1;
constexpr int32_t kRadioModeExtend = 20;
constexpr int32_t kWDSMain = 1;
// bs8M's "Automatic" on a station serving both bands at once.
constexpr int32_t kBothBandsAutomatic = 0x50006;
// raMd of scanned networks and the station's radio.
constexpr int16_t kMode24GHz = 2;
constexpr int16_t kMode5GHz = 5;
constexpr int16_t kMode24GHzN = 6;
// raWM of WPA, WPA2 and WPA2 with AES, whose enterprise form (raEA) has a
// security mode of its own; types up to 8 may carry raEA.
constexpr int32_t kTypeWPA = 3;
constexpr int32_t kTypeWPA2AES = 5;
constexpr int32_t kLastTypeWithEnterprise = 8;
// Indexed by type - kTypeWPA, so 3 gives 9, 4 gives 10 and 5 gives 12. The caller has to keep the
// type within 3 to 5.
constexpr int32_t kEnterpriseModes[] = {9, 10, 12};
// Settings a saved configuration does not carry to another station.
constexpr uint32_t kNotImported[] = {C("syNm"), C("bsFM"), C("fssp")};
// "An error occurred while trying to read the configuration file. ..."
constexpr UINT IDS_READ_CONFIG_FILE_FAILED = 149;

// raMd of a scanned network as the station's radio takes it.
int16_t RadioModeFor(BaseStationConfigWin *session, int16_t scanned) {
  // Asks the session which modes the station accepts. A scanned 2 or 6 becomes 6 where that is
  // offered and 2 otherwise; a scanned 5 stays 5 where offered and falls back to 2. Other values
  // pass unchanged.
  const std::string path = AnyRadioPath(C("raMd"));
  if (scanned == kMode24GHz || scanned == kMode24GHzN) {
    return session->IsValueInChoiceList(path.c_str(), kMode24GHzN) ? kMode24GHzN : kMode24GHz;
  }
  if (scanned == kMode5GHz) return session->IsValueInChoiceList(path.c_str(), kMode5GHz) ? kMode5GHz : kMode24GHz;
  return scanned;
}

}  // namespace

// Brings the selected entry into the session and picks the following page. The session's edits and
// the role are recorded first, so that TakeBackChosenEntry can undo the choice when the page is
// set up again. Without an entry, the session and the role stay untouched.
bool SelectNetworkPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  WendockAssistant *assistant = GetWendockAssistant();
  const Entry *entry = SelectedEntry();
  if (!entry || !assistant || !session) {
    *nextPageId = C("WSec");
  } else {
    // Has to come before the import or the scanned network's settings, or the snapshot would
    // already contain them.
    beforeEntry_.emplace(session);
    roleBeforeEntry_ = assistant->networkRole;
    if (entry->origin == kOriginSavedConfiguration) {
      if (ImportSavedConfiguration(*entry) != 0) {
        // Dropping the snapshot makes a later TakeBackChosenEntry do nothing, as no entry was
        // taken. Returning here also keeps saved_ for the list still on display.
        beforeEntry_.reset();
        AlertById(IDS_READ_CONFIG_FILE_FAILED, 0, false);
        return false;
      }
      assistant->choiceNetworkName = entry->name;
    } else {
      ApplyScannedNetwork(entry->dict.get());
      assistant->choiceFlag = true;
    }
    // A station with this capability takes the wired extending role, and its page is picked by
    // NextPageForHeldPassword. Others keep the role they had and go to the Wird page.
    if (session->HasCapability(C("sbDB"))) {
      assistant->networkRole = kRoleExtendWired;
      NextPageForHeldPassword(session, nextPageId);
    } else {
      *nextPageId = C("Wird");
    }
  }
  // The next Fill finds this empty and reads the saved configurations anew.
  saved_.reset();
  return true;
}

// Loads the file, opens it as a session of its own, takes that session's effective settings
// without the kNotImported ones, and tries them on a copy before the real import. The result is 0
// or the error of the step that failed.
int32_t SelectNetworkPage::ImportSavedConfiguration(const Entry &entry) {
  char *path = nullptr;
  if (KVExtractFormatted(entry.dict.get(), &path, "%ks:utf8", kSavedFileNameKey) != 0 || !path) return kParamErr;
  KVOwned loaded;
  int32_t err = LoadConfigurationFile(path, loaded.out());
  // The extracted path belongs to this method and is released before the error check, so both
  // outcomes free it.
  free(path);
  if (err != 0) return err;
  BaseStationConfigWin file;
  if ((err = file.OpenWithSettings(loaded.get())) != 0) return err;
  KVOwned settings(file.CopyEffectiveSettings());
  if (!settings.get()) return kNoMemoryErr;
  for (uint32_t code : kNotImported) {
    KVOwned key(KVStringCreateWithCString(nullptr, PropertyCodeToString(code).c_str(), kKVStringEncodingUTF8));
    if (key.get()) KVDictionaryRemoveValue(settings.get(), key.get());
  }
  // Tried on a copy of the station first: a setting refused half-way would
  // leave the ones before it pending.
  BaseStationHandle *handle = session->GetHandle();
  if (!handle) return kParamErr;
  try {
    // Applied with the same flag as the import below, so the trial meets the same conditions.
    BaseStation trial(*BaseStationHandle_GetBaseStation(handle));
    if ((err = trial.ApplySettings(settings.get(), true)) != 0) return err;
  } catch (int32_t thrown) {
    return thrown;
  }
  return session->ImportSettings(settings.get(), true);
}

// Does nothing unless an entry was taken, and clearing the snapshot makes a second call harmless.
// The restored role is the one from before the base's choice, so a role set afterwards by
// ReplaceNetworkPage is undone as well.
void SelectNetworkPage::TakeBackChosenEntry() {
  if (!beforeEntry_) return;
  beforeEntry_->Restore();
  beforeEntry_.reset();
  if (WendockAssistant *assistant = GetWendockAssistant()) {
    assistant->choiceNetworkName.clear();
    assistant->networkRole = roleBeforeEntry_;
  }
}

// Stores name, then radio mode, then security mode. A step that fails leaves the earlier ones
// stored, and the caller goes on regardless.
void SelectNetworkPage::ApplyScannedNetwork(KVTypeRef network) {
  KVTypeRef name = nullptr;
  if (KVExtractFormatted(network, &name, "%kC", C("raNm")) != 0 ||
      session->SetValueAtPath(AnyRadioPath(C("raNm")).c_str(), name) != 0) {
    return;
  }
  // A dual-band station gets one fixed value for both bands, and the scanned network's own mode is
  // not read.
  if (session->HasCapability(C("sbDB"))) {
    if (session->SetIntAtPath(AnyRadioPath(C("bs8M")).c_str(), kBothBandsAutomatic) != 0) return;
  } else {
    int16_t mode = 0;
    if (KVExtractFormatted(network, &mode, "%kC:int16", C("raMd")) != 0 ||
        session->SetInt16AtPath(AnyRadioPath(C("raMd")).c_str(), RadioModeFor(session, mode)) != 0) {
      return;
    }
  }
  int32_t type = 0;
  if (KVExtractFormatted(network, &type, "%kC:int", C("raWM")) != 0) return;
  int32_t security = SecurityModeFromWirelessSecurityType(type);
  // raEA is read for types 3 to 8 but changes the result just for 3 to 5: type 5 with raEA set
  // gives mode 12, while type 7 keeps the mode derived from its type. Lower types skip the read,
  // so a missing raEA cannot stop them.
  if (type >= kTypeWPA && type <= kLastTypeWithEnterprise) {
    uint8_t enterprise = 0;
    if (KVExtractFormatted(network, &enterprise, "%kC:bool", C("raEA")) != 0) return;
    if (enterprise && type <= kTypeWPA2AES) security = kEnterpriseModes[type - kTypeWPA];
  }
  session->SetIntAtPath(AnyRadioPath(C("bsSM")).c_str(), security);
}

ReplaceNetworkPage::ReplaceNetworkPage() : SelectNetworkPage(four_char_codes::C("Repl")) {}

bool ReplaceNetworkPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  // Fetched before the base call and still valid after it, because the base does not rebuild the
  // entries. The page id the base stores remains the answer wherever this method returns early.
  const Entry *entry = SelectedEntry();
  if (!SelectNetworkPage::ValidateAndChooseNext(nextPageId)) return false;
  WendockAssistant *assistant = GetWendockAssistant();
  if (!entry || !assistant) return true;
  const std::string security = AnyRadioPath(C("bsSM"));
  int32_t securityMode = 0;
  if (entry->origin == kOriginScannedNetwork) {
    if (session->GetIntAtPath(security.c_str(), &securityMode) == 0) {
      *nextPageId = securityMode == kSecurityNone ? C("CnfC") : C("WSec");
    }
    return true;
  }
  // These four values are read back from the session after the import. If one cannot be read, both
  // the page and the role stay as the base set them.
  int32_t networkMode = 0, wdsMode = 0, connection = 0;
  if (session->GetIntAtPath(AnyRadioPath(C("bsNM")).c_str(), &networkMode) != 0 ||
      session->GetIntAtPath(security.c_str(), &securityMode) != 0 ||
      session->GetIntAtPath(AnyRadioPath(C("bsWM")).c_str(), &wdsMode) != 0 ||
      session->GetInt(C("bsIC"), &connection) != 0) {
    return true;
  }
  int32_t role = kRoleCreate;
  switch (networkMode) {
    case kRadioModeCreate:
      if (securityMode != kSecurityNone) {
        *nextPageId = C("WSec");
      } else {
        std::string pppoePassword;
        // An open network still needs the IPoE page when it connects by PPPoE without a stored
        // password; otherwise it goes straight to CnfC. A failed read returns before the role is
        // changed.
        if (session->GetString(C("pePW"), pppoePassword) != 0) return true;
        *nextPageId = connection == kConnectPPPoE && pppoePassword.empty() ? C("IPoE") : C("CnfC");
      }
      break;
    case kRadioModeJoin:
      *nextPageId = C("Join");
      role = kRoleJoin;
      break;
    case kRadioModeOff:
      *nextPageId = C("Join");
      role = kRoleWirelessOff;
      break;
    // The main station of a WDS counts as creating a network; another WDS member goes to ExtN with
    // the WDS role.
    case kRadioModeWDS:
      *nextPageId = wdsMode == kWDSMain ? C("WSec") : C("ExtN");
      role = wdsMode == kWDSMain ? kRoleCreate : kRoleWDS;
      break;
    case kRadioModeExtend:
      *nextPageId = C("Join");
      role = kRoleExtend;
      break;
    // An unlisted mode keeps the base's page and is given the create role.
    default: break;
  }
  // Replaces the role the base may have set for a dual-band station.
  assistant->networkRole = role;
  return true;
}
