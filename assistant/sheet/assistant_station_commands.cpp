// The assistant's part in the main window's station commands: filling a
// session from a listed station, the factory reset's confirmation, and
// flashing a station's light through a second session of its own.
#include <memory>
#include <string>

#include "app/alerts/alerts.h"
#include "app/password/less_secure_warning.h"
#include "app/prefs/saved_passwords.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"
#include "platform/res/res_table_ids.h"
#include "platform/ui/ui_message_box.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"

namespace {

using four_char_codes::C;

constexpr uint32_t kCodeFactoryReset = C("acRF");
// The two steps of identifying a station. The same codes come back in the reply messages, where
// OnIdentifyCommandDone and OnCommandFailed tell by them which step is meant.
constexpr uint32_t kCodeLightBlink = C("lebl");
constexpr uint32_t kCodeLightSteady = C("lebs");
constexpr UINT IDS_STATION_ACCESS_ERROR = 134;
constexpr UINT IDS_LIGHT_FLASHING = 559;
constexpr UINT IDS_IDENTIFY_UNSUPPORTED = 560;
// Products known not to flash their light on request (0: unknown).
constexpr int32_t kProductUnknown = 0;
constexpr int32_t kProductUnsupported = 1;
constexpr int32_t kProductWithoutIdentify = 3;

}  // namespace

// The LEDI capability settles it. Without it the product decides: 0, 1 and 3 are refused, any
// other number, such as 4, is accepted, and a product that cannot be read is refused.
bool SupportsIdentify(BaseStation *station) {
  if (!station) return false;
  if (station->HasCapability(C("LEDI"))) return true;
  int32_t product = kProductUnknown;
  if (station->GetIntProperty(C("syWD"), &product, kModeCurrent) != 0) return false;
  return product != kProductUnknown && product != kProductUnsupported && product != kProductWithoutIdentify;
}

int32_t WendockAssistant::LoadSessionFromBaseStation(BaseStation *station, BaseStationConfigWin *session) {
  if (!station || !session) return kParamErr;
  return session->SetDevice(station);
}

// True means only that the reset command was started, with its outcome going to owner's window.
// False covers a cancel, a missing session or owner, and a command that could not be started.
bool WendockAssistant::ConfirmAndResetToFactoryDefaults(BaseStationConfigWin *session, CWnd *owner) {
  if (!session || !owner) return false;
  CString message = GeneralText("infoHardResetOK");
  message += u" ";
  message += GeneralText("infoHardResetMore");
  if (session->HasCapability(C("MSto"))) {
    // The question has to say whether disks are affected. A station with the MSto capability that
    // has not reported its disks is therefore not reset, and the user is not asked.
    if (!session->DeviceReported(C("MaSt"))) return false;
    KVTypeRef disks = session->GetValue(C("MaSt"), kModeDevice);
    // An empty list, or a value that is no array, adds no sentence about disks.
    if (KVIsArray(disks) && KVArrayGetCount(disks) > 0) {
      message += u" ";
      message += GeneralText("infoHardResetWendockDisk");
    }
  }
  message += u"\r\n\r\n";
  message += GeneralText("infoHardResetConfirm");
  const int32_t answer = AlertWithDontAskAgain(GeneralText("SystemStatusWarning"), message, CString(), nullptr,
                                               GeneralText("Cancel"), GeneralText("Continue"), true, true);
  if (answer == IDCANCEL) return false;
  return session->SendCommandAsync(owner->GetSafeHwnd(), kCodeFactoryReset) == 0;
}

// ---- Identify ----

int32_t WendockAssistant::IdentifyBaseStation(CWnd *owner, BaseStation *station) {
  // Checked before anything is stored or created, so a refusal leaves an identification already
  // under way as it was.
  if (!SupportsIdentify(station)) {
    AlertById(IDS_IDENTIFY_UNSUPPORTED, 0, false);
    return kNoCapabilityErr;
  }
  // Kept in a member because the handlers send the later commands, the steady light and any retry,
  // to the same window.
  identifyOwner_ = owner ? owner : this;
  if (!identifyOwner_->GetSafeHwnd()) return 0;
  // A separate session keeps the password and login choices made here away from the main one.
  std::unique_ptr<BaseStationConfigWin> second = NewSessionFromRecord(station);
  if (!second) return kObjectErr;
  UseStoredPassword(second.get());
  // Must outlive this call, since the command runs on after it. Storing it drops any earlier
  // second session; it is released once the steady light is confirmed or a command finally fails.
  secondSession_ = std::move(second);
  return secondSession_->SendCommandAsync(identifyOwner_->GetSafeHwnd(), kCodeLightBlink);
}

// Runs twice for one identification. After the blink, the message box holds the flow while the
// light flashes, and closing it asks for the steady light; once that is done, the session is
// dropped.
LRESULT WendockAssistant::OnIdentifyCommandDone(WPARAM, LPARAM code) {
  CloseProgress();
  const auto command = static_cast<uint32_t>(code);
  if (command == kCodeLightBlink) {
    AfxMessageBox(IDS_LIGHT_FLASHING, MB_OK);
    // Tested after the box because messages are handled while it is open, and a failure handled
    // then may have released the session.
    if (secondSession_ && identifyOwner_) secondSession_->SendCommandAsync(identifyOwner_->GetSafeHwnd(), kCodeLightSteady);
  } else if (command == kCodeLightSteady) {
    secondSession_.reset();
  }
  return 0;
}

// Answers only for the second session; without one the message is ignored. After a successful
// PrepareRetry the very command that failed is sent again, so a refused steady light does not
// start the blinking anew.
LRESULT WendockAssistant::OnCommandFailed(WPARAM error, LPARAM code) {
  const auto err = static_cast<int32_t>(static_cast<intptr_t>(error));
  const auto command = static_cast<uint32_t>(code);
  if (!secondSession_) return 0;
  int32_t retry = PrepareRetry(secondSession_.get(), err);
  if (retry == 0) {
    const HWND owner = identifyOwner_ ? identifyOwner_->GetSafeHwnd() : nullptr;
    retry = secondSession_->SendCommandAsync(owner, command);
    if (retry == 0) return 0;
  }
  // A cancelled password prompt leaves the refusal to be told.
  if (err == kWrongPasswordErr && retry == kCanceledErr) retry = kWrongPasswordErr;
  // Declining the less secure login ends here silently, as kCanceledErr. A cancelled password
  // prompt was turned back into kWrongPasswordErr above and is told. The session is dropped in
  // both cases.
  if (retry != kCanceledErr) AlertForError(IDS_STATION_ACCESS_ERROR, retry, false);
  secondSession_.reset();
  CloseProgress();
  return 0;
}
