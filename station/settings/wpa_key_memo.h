// The last WPA key a station derived, with the passphrase and network name
// it came from: a derivation is 8192 SHA-1 rounds, and checking and storing
// the wireless settings ask for the same key several times. Any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class WPAKeyMemo {
 public:
  WPAKeyMemo() = default;
  // A copy starts empty: the memo only saves work.
  WPAKeyMemo(const WPAKeyMemo &) {}
  WPAKeyMemo &operator=(const WPAKeyMemo &) { return *this; }
  ~WPAKeyMemo();

  // The key of a passphrase of 8 to 63 characters with the network name as
  // WPAKeyFromPassphrase makes it (derived again only when the passphrase or
  // the name differs from the last one), or the key of 64 hex digits (never
  // kept). False, and *outKey left alone, when the passphrase forms no key.
  bool Find(const std::string &passphrase, const std::string &networkName, std::vector<uint8_t> *outKey,
            bool *derived);

 private:
  std::mutex lock_;
  std::string passphrase_;
  std::string networkName_;
  std::vector<uint8_t> key_;  // empty: nothing kept
};
