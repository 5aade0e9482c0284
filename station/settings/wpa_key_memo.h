// The last few WPA keys derived from passphrases, each with the passphrase
// and network name it came from: a derivation is 8192 SHA-1 rounds, and
// checking and storing the wireless settings ask for the same keys several
// times (storing the name derives the stored passphrase's key before the
// typed passphrase is stored). Any thread.
#pragma once

#include <cstddef>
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

  // The key kept for exactly these words into *outKey; false when none is.
  bool Find(const std::string &passphrase, const std::string &networkName, std::vector<uint8_t> *outKey);
  // Keeps the key as the newest, forgetting the oldest beyond kKept.
  void Keep(const std::string &passphrase, const std::string &networkName, const std::vector<uint8_t> &key);

  static constexpr size_t kKept = 4;

 private:
  struct Entry {
    std::string passphrase;
    std::string networkName;
    std::vector<uint8_t> key;
  };
  static void Wipe(Entry *entry);

  std::mutex lock_;
  std::vector<Entry> entries_;  // newest first
};
