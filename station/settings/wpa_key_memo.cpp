#include "station/settings/wpa_key_memo.h"

#include <openssl/crypto.h>

#include "station/settings/wireless_keys.h"

namespace {

void Wipe(std::string *text) {
  if (!text->empty()) OPENSSL_cleanse(text->data(), text->size());
  text->clear();
}

void Wipe(std::vector<uint8_t> *bytes) {
  if (!bytes->empty()) OPENSSL_cleanse(bytes->data(), bytes->size());
  bytes->clear();
}

}  // namespace

WPAKeyMemo::~WPAKeyMemo() {
  Wipe(&passphrase_);
  Wipe(&networkName_);
  Wipe(&key_);
}

bool WPAKeyMemo::Find(const std::string &passphrase, const std::string &networkName, std::vector<uint8_t> *outKey,
                      bool *derived) {
  if (outKey == nullptr) return false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!key_.empty() && passphrase == passphrase_ && networkName == networkName_) {
      *outKey = key_;
      if (derived != nullptr) *derived = true;
      return true;
    }
  }
  // Derived outside the lock: another thread's key for other words waits for
  // no one.
  std::vector<uint8_t> key;
  bool wasDerived = false;
  if (!WPAKeyFromPassphrase(passphrase.c_str(), networkName.c_str(), &key, &wasDerived)) return false;
  if (wasDerived) {
    std::lock_guard<std::mutex> hold(lock_);
    Wipe(&passphrase_);
    Wipe(&networkName_);
    Wipe(&key_);
    passphrase_ = passphrase;
    networkName_ = networkName;
    key_ = key;
  }
  *outKey = std::move(key);
  if (derived != nullptr) *derived = wasDerived;
  return true;
}
