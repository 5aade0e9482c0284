// The assistant's administration passwords: the remembered one, or asked.
#include <cstdlib>
#include <cstring>

#include "app/password/password_request_dialog.h"
#include "app/prefs/saved_passwords.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_string.h"
#include "core/kv/kv_utilities.h"
#include "platform/res/res_table_ids.h"
#include "station/common/station_constants.h"
#include "station/session/base_station_config_win.h"

// Having no item for the station, no saved password or no readable text all give kNotFoundErr;
// other errors from making the item are passed on. The session is marked as tried only on success,
// so GetPasswordForSession looks again after a failed look-up.
int32_t WendockAssistant::GetStoredPassword(BaseStationConfigWin *session, std::string &out) {
  if (!session) return kParamErr;
  KVDictionaryRef item = nullptr;
  int32_t err = MakeBaseStationPasswordItem(session->WanMAC(), session->Name().c_str(), &item);
  if (err == kBadReferenceErr || (err == 0 && !item)) return kNotFoundErr;
  if (err != 0) return err;
  KVOwned ownedItem(item);
  KVStringRef password = nullptr;
  if (FindSavedPassword(item, &password) != 0) return kNotFoundErr;
  KVOwned ownedPassword(password);
  char *text = nullptr;
  if (KVStringCopyUTF8(password, &text) != 0 || !text) return kNotFoundErr;
  out = text;
  // The UTF-8 text is a separate allocation that KVOwned does not cover, so it is freed by hand
  // once copied.
  free(text);
  storedPasswordTried_ = session;
  return 0;
}

bool WendockAssistant::RunPasswordDialog(const CString &prompt, const CString &buttonTitle, bool *remember,
                                         bool showRemember, std::string &out) {
  // The prompt belongs to the window whose command asks (a station's own
  // window too), not to the main window that holds the assistant.
  PasswordRequestDialog dialog;
  dialog.prompt = prompt;
  if (!buttonTitle.IsEmpty()) dialog.okTitle = buttonTitle;
  dialog.showRemember = remember && *remember;
  dialog.remember = showRemember;
  if (dialog.DoModal() != IDOK) return false;
  if (remember && *remember) *remember = dialog.remember;
  out = dialog.password.ToUtf8();
  return true;
}

// A document's password is never offered for saving. For a station, remember goes in as true and
// comes back as the user's choice. A failed save is ignored, since the password typed is still
// good for this attempt.
int32_t WendockAssistant::AskForPassword(BaseStationConfigWin *session, bool forDocument, std::string &out) {
  CString prompt, button;
  GetLocalizedString(kGeneralTextsTable, forDocument ? "PasswordPromptDoc" : "PasswordPrompt", &prompt);
  GetLocalizedString(kGeneralTextsTable, "Continue", &button);
  bool remember = !forDocument;
  if (!RunPasswordDialog(prompt, button, &remember, !forDocument, out)) return kCanceledErr;
  if (remember) StorePassword(session, out.c_str());
  return 0;
}

int32_t WendockAssistant::PromptForPassword(BaseStationConfigWin *session, std::string &out) {
  return AskForPassword(session, false, out);
}

// The saved password is offered once per session: after it has been handed out,
// storedPasswordTried_ matches and the next call asks the user instead of repeating a password
// that may have been refused.
int32_t WendockAssistant::GetPasswordForSession(BaseStationConfigWin *session, bool forDocument, std::string &out) {
  if (session && storedPasswordTried_ != session && GetStoredPassword(session, out) == 0) return 0;
  return AskForPassword(session, forDocument, out);
}

// A refused saved password is forgotten and the factory password is tried without a question. If
// that is refused too, the next call finds nothing saved and asks the user.
int32_t WendockAssistant::PasswordAfterRefusal(BaseStationConfigWin *session, std::string &out) {
  std::string refused;
  if (GetStoredPassword(session, refused) != 0) return PromptForPassword(session, out);
  ForgetBaseStationPassword(session);
  out = StationConstants_Get()->factoryPassword;
  return 0;
}

int32_t WendockAssistant::CopyStoredPasswordForMAC(const uint8_t mac[6], CString *out) {
  if (!out) return kParamErr;
  static constexpr uint8_t kNoMAC[6] = {};
  // An address of all zeros is treated like no address, before any item is made for it.
  if (!mac || std::memcmp(mac, kNoMAC, sizeof kNoMAC) == 0) return kNotFoundErr;
  KVDictionaryRef item = nullptr;
  int32_t err = MakeBaseStationPasswordItem(mac, "", &item);
  if (err != 0) return err;
  if (!item) return kNotFoundErr;
  KVOwned ownedItem(item);
  KVStringRef password = nullptr;
  err = FindSavedPassword(item, &password);
  if (err != 0) return err;
  KVOwned ownedPassword(password);
  char *text = nullptr;
  if (KVStringCopyUTF8(password, &text) != 0 || !text) return kNoMemoryErr;
  *out = CString(text);
  free(text);
  return 0;
}

// Marks the session before the look-up, unlike GetStoredPassword, so even a failed look-up makes
// GetPasswordForSession go straight to the question.
int32_t WendockAssistant::CopyStoredPassword(BaseStationConfigWin *session, CString *out) {
  if (!session) return kParamErr;
  storedPasswordTried_ = session;
  return CopyStoredPasswordForMAC(session->WanMAC(), out);
}

// A null password is stored as an empty one.
int32_t WendockAssistant::StorePassword(BaseStationConfigWin *session, const char *password) {
  KVOwned text(KVStringCreateWithCString(nullptr, password ? password : "", kKVStringEncodingUTF8));
  if (!text.get()) return kNoMemoryErr;
  return StoreBaseStationPassword(session, text.get());
}
