// Signing keys made at test time: three RSA-2048 key pairs whose public
// halves are put in use as the update signing keys of the station constants
// for the life of the object, and a signer for each.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "station/common/station_constants.h"
#include "tests/support/temp_folder.h"

class UpdateTestKeys {
 public:
  // extraMembers: more key/value pairs of the constants file.
  explicit UpdateTestKeys(const std::string &extraMembers = "") {
    for (EVP_PKEY *&key : keys_) key = EVP_RSA_gen(2048);
    Install(keys_, extraMembers);
  }
  ~UpdateTestKeys() {
    Install({}, "");
    for (EVP_PKEY *key : keys_) EVP_PKEY_free(key);
  }
  UpdateTestKeys(const UpdateTestKeys &) = delete;
  UpdateTestKeys &operator=(const UpdateTestKeys &) = delete;

  // The PKCS#1 v1.5 SHA-1 signature of bytes under the key of that index.
  std::vector<uint8_t> Sign(const void *bytes, size_t length, size_t keyIndex) const {
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    size_t size = 0;
    EXPECT_EQ(EVP_DigestSignInit(context, nullptr, EVP_sha1(), nullptr, keys_[keyIndex]), 1);
    EXPECT_EQ(EVP_DigestSign(context, nullptr, &size, static_cast<const uint8_t *>(bytes), length), 1);
    std::vector<uint8_t> signature(size);
    EXPECT_EQ(EVP_DigestSign(context, signature.data(), &size, static_cast<const uint8_t *>(bytes), length), 1);
    EVP_MD_CTX_free(context);
    signature.resize(size);
    return signature;
  }
  std::vector<uint8_t> Sign(const std::string &text, size_t keyIndex) const {
    return Sign(text.data(), text.size(), keyIndex);
  }

 private:
  // Writes a constants file with the public keys (none: the code defaults)
  // and loads it.
  static void Install(const std::array<EVP_PKEY *, kUpdateKeyCount> &keys, const std::string &extraMembers) {
    static const char *const names[kUpdateKeyCount] = {"updateProductionKey", "updateDevelopmentKey",
                                                        "updateQualityKey"};
    std::string members = extraMembers;
    for (size_t i = 0; i < kUpdateKeyCount; ++i) {
      if (keys[i] == nullptr) continue;
      unsigned char *der = nullptr;
      int length = i2d_PUBKEY(keys[i], &der);
      ASSERT_EQ(length, static_cast<int>(kUpdateKeyLength));
      std::string base64(4 * ((kUpdateKeyLength + 2) / 3) + 1, '\0');
      int written = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(base64.data()), der, length);
      base64.resize(static_cast<size_t>(written));
      OPENSSL_free(der);
      members += std::string("<key>") + names[i] + "</key><data>" + base64 + "</data>";
    }
    TempFolder folder("wd-update-keys");
    std::string path = folder.File("station-constants.plist");
    FILE *file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + members +
                       "</dict></plist>\n";
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    ASSERT_EQ(StationConstants_Load(path.c_str()), 0);
  }

  std::array<EVP_PKEY *, kUpdateKeyCount> keys_{};
};
