// The last WPA key derived from a passphrase, with the passphrase and network
// name it came from: a derivation is 8192 SHA-1 rounds, and checking and
// storing the wireless settings ask for the same key several times. Any
// thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class WPAKeyMemo {
 public:
  WPAKeyMemo() = default;
  WPAKeyMemo(const WPAKeyMemo &) = delete;
  WPAKeyMemo &operator=(const WPAKeyMemo &) = delete;
  ~WPAKeyMemo();

  // The key kept for exactly these words into *outKey; false when another
  // key, or none, is kept.
  bool Find(const std::string &passphrase, const std::string &networkName, std::vector<uint8_t> *outKey);
  // Keeps the key in place of the one kept before.
  void Keep(const std::string &passphrase, const std::string &networkName, const std::vector<uint8_t> &key);

 private:
  void Wipe();

  std::mutex lock_;
  std::string passphrase_;
  std::string networkName_;
  std::vector<uint8_t> key_;  // empty: nothing kept
};
