#include "station/settings/wpa_key_memo.h"

#include <openssl/crypto.h>

WPAKeyMemo::~WPAKeyMemo() {
  Wipe();
}

void WPAKeyMemo::Wipe() {
  if (!passphrase_.empty()) OPENSSL_cleanse(passphrase_.data(), passphrase_.size());
  if (!networkName_.empty()) OPENSSL_cleanse(networkName_.data(), networkName_.size());
  if (!key_.empty()) OPENSSL_cleanse(key_.data(), key_.size());
  passphrase_.clear();
  networkName_.clear();
  key_.clear();
}

bool WPAKeyMemo::Find(const std::string &passphrase, const std::string &networkName, std::vector<uint8_t> *outKey) {
  std::lock_guard<std::mutex> hold(lock_);
  if (key_.empty() || passphrase != passphrase_ || networkName != networkName_) return false;
  *outKey = key_;
  return true;
}

void WPAKeyMemo::Keep(const std::string &passphrase, const std::string &networkName,
                      const std::vector<uint8_t> &key) {
  std::lock_guard<std::mutex> hold(lock_);
  Wipe();
  passphrase_ = passphrase;
  networkName_ = networkName;
  key_ = key;
}
