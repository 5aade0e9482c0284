/*
 * Up to four derived keys sit in one vector behind one mutex. Find copies a match out while
 * holding the lock, and Keep puts a new entry in front.
 */
#include "station/settings/wpa_key_memo.h"

#include <openssl/crypto.h>

WPAKeyMemo::~WPAKeyMemo() {
  for (Entry &entry : entries_) Wipe(&entry);
}

// Uses OPENSSL_cleanse because a plain memset of memory about to be freed may be optimized away.
// The sizes stay unchanged, so the caller still has to drop the entry.
void WPAKeyMemo::Wipe(Entry *entry) {
  if (!entry->passphrase.empty()) OPENSSL_cleanse(entry->passphrase.data(), entry->passphrase.size());
  if (!entry->networkName.empty()) OPENSSL_cleanse(entry->networkName.data(), entry->networkName.size());
  if (!entry->key.empty()) OPENSSL_cleanse(entry->key.data(), entry->key.size());
}

bool WPAKeyMemo::Find(const std::string &passphrase, const std::string &networkName, std::vector<uint8_t> *outKey) {
  std::lock_guard<std::mutex> hold(lock_);
  for (const Entry &entry : entries_) {
    if (entry.passphrase == passphrase && entry.networkName == networkName) {
      *outKey = entry.key;
      return true;
    }
  }
  return false;
}

void WPAKeyMemo::Keep(const std::string &passphrase, const std::string &networkName,
                      const std::vector<uint8_t> &key) {
  std::lock_guard<std::mutex> hold(lock_);
  if (entries_.size() == kKept) {
    Wipe(&entries_.back());
    entries_.pop_back();
  }
  entries_.insert(entries_.begin(), Entry{passphrase, networkName, key});
}
