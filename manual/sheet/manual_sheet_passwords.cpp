// The administration password waiting for a successful write before it is
// remembered in this computer's password store, and the dialog of the
// wireless passwords other computers enter.
#include <cstring>

#include "assistant/sheet/wendock_assistant.h"
#include "manual/sheet/manual_config_sheet.h"
#include "manual/wendock/equivalent_network_password_dialog.h"
#include "manual/wendock/wendock_page.h"

void ManualConfigSheet::SetPasswordToRemember(const std::string &password) {
  DropPasswordToRemember();
  passwordToRemember_ = password;
}

void ManualConfigSheet::StorePasswordToRemember(WendockAssistant *assistant, BaseStationConfigWin *written) {
  if (assistant && written && !passwordToRemember_.empty()) {
    assistant->StorePassword(written, passwordToRemember_.c_str());
  }
  DropPasswordToRemember();
}

void ManualConfigSheet::DropPasswordToRemember() {
  // No copy of the secret is left behind in the buffer.
  explicit_bzero(passwordToRemember_.data(), passwordToRemember_.size());
  passwordToRemember_.clear();
}

void ManualConfigSheet::OnEquivalentNetworkPassword() {
  if (!session_ || !wendock_ || !wendock_->Validate(true) || !wendock_->StoreSettings()) return;
  EquivalentNetworkPasswordDialog dialog(GetSafeHwnd() ? GetParent() : nullptr, session_);
  dialog.DoModal();
}
