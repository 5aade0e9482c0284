// The administration password waiting for a successful write before it is
// remembered in this computer's password store.
#include <cstring>

#include "assistant/sheet/wendock_assistant.h"
#include "manual/sheet/manual_config_sheet.h"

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
