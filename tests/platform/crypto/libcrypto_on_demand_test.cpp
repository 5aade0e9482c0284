#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <string>

#include "tests/support/library_loaded.h"
#include "tests/support/sanitizer_build.h"

namespace {

// Each test runs in a process of its own: nothing before it used the library.
TEST(CryptoOnDemand, TheFirstCipherLoadsTheLibraryAndEncryptsAsItDoes) {
  EXPECT_EQ(LibraryLoaded("libcrypto.so.3"), kSanitizerBuild);
  // AES-128 in counter mode, the first block of the published example.
  const std::array<uint8_t, 16> key = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                       0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
  const std::array<uint8_t, 16> counter = {0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7,
                                           0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff};
  const std::array<uint8_t, 16> plain = {0x6b, 0xc1, 0xbe, 0xe2, 0x2e, 0x40, 0x9f, 0x96,
                                         0xe9, 0x3d, 0x7e, 0x11, 0x73, 0x93, 0x17, 0x2a};
  const std::array<uint8_t, 16> expected = {0x87, 0x4d, 0x61, 0x91, 0xb6, 0x20, 0xe3, 0x26,
                                            0x1b, 0xef, 0x68, 0x64, 0x99, 0x0d, 0xb6, 0xce};
  EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(LibraryLoaded("libcrypto.so.3"));
  ASSERT_EQ(EVP_EncryptInit_ex(context, EVP_aes_128_ctr(), nullptr, key.data(), counter.data()), 1);
  std::array<uint8_t, 16> cipher{};
  int length = 0;
  ASSERT_EQ(EVP_EncryptUpdate(context, cipher.data(), &length, plain.data(), static_cast<int>(plain.size())),
            1);
  EXPECT_EQ(length, 16);
  EXPECT_EQ(cipher, expected);
  EVP_CIPHER_CTX_free(context);
}

TEST(CryptoOnDemand, AThreadEndingBeforeAnyUseLeavesTheLibraryUnloaded) {
  OPENSSL_thread_stop();
  EXPECT_EQ(LibraryLoaded("libcrypto.so.3"), kSanitizerBuild);
  std::array<uint8_t, 4> secret = {1, 2, 3, 4};
  OPENSSL_cleanse(secret.data(), secret.size());
  EXPECT_EQ(secret, (std::array<uint8_t, 4>{}));
  EXPECT_EQ(CRYPTO_memcmp("abcd", "abce", 4) != 0, true);
  EXPECT_EQ(CRYPTO_memcmp("abcd", "abcd", 4), 0);
}

// Wiping a secret or comparing two (a configuration file's password, a
// station's reply) needs no library: neither loads it.
TEST(CryptoOnDemand, WipingAndComparingBeforeAnyCipherLeaveTheLibraryUnloaded) {
  std::array<uint8_t, 5> secret = {9, 8, 7, 6, 5};
  OPENSSL_cleanse(secret.data(), secret.size());
  EXPECT_EQ(secret, (std::array<uint8_t, 5>{}));
  OPENSSL_cleanse(nullptr, 0);
  struct Case {
    const char *a;
    const char *b;
    size_t length;
    bool equal;
  } cases[] = {
      {"", "", 0, true},          {"a", "b", 0, true},        {"abcd", "abcd", 4, true},
      {"abcd", "abce", 4, false}, {"xbcd", "abcd", 4, false}, {"abcd", "abcx", 3, true},
      {"\x80", "\x00", 1, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(CRYPTO_memcmp(c.a, c.b, c.length) == 0, c.equal) << c.a << " / " << c.b << " over " << c.length;
  }
  EXPECT_EQ(LibraryLoaded("libcrypto.so.3"), kSanitizerBuild);
  // Once the library is open they still work, through it.
  EVP_CIPHER_CTX_free(EVP_CIPHER_CTX_new());
  ASSERT_TRUE(LibraryLoaded("libcrypto.so.3"));
  secret = {1, 2, 3, 4, 5};
  OPENSSL_cleanse(secret.data(), secret.size());
  EXPECT_EQ(secret, (std::array<uint8_t, 5>{}));
  EXPECT_EQ(CRYPTO_memcmp("abcd", "abce", 4) != 0, true);
  EXPECT_EQ(CRYPTO_memcmp("abcd", "abcd", 4), 0);
}

// A library that loads libcrypto itself, as another one's dependency, binds
// its calls to libcrypto, not to the program's forwarding functions.
TEST(CryptoOnDemand, ALibraryLoadingItNormallyFindsTheLibrarysOwnFunctions) {
  void *library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(library, nullptr);
  for (const char *name :
       {"RAND_bytes", "BN_new", "EVP_CIPHER_CTX_new", "OPENSSL_cleanse", "CRYPTO_memcmp"}) {
    Dl_info where = {};
    ASSERT_NE(dladdr(dlsym(RTLD_DEFAULT, name), &where), 0) << name;
    EXPECT_NE(std::string(where.dli_fname).find("libcrypto.so"), std::string::npos)
        << name << " from " << where.dli_fname;
  }
  dlclose(library);
}

}  // namespace
