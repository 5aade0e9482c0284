// libcrypto is opened by the first call to one of its functions, not at the
// program's start: the window comes up without its loading and its
// relocations, and a process that opens no station and checks no signature
// never loads it. The functions of libcrypto that the program calls are
// defined here and forward to the library, opened lazily and locally. When it
// cannot be opened every call fails as the library itself fails without memory
// (null objects, 0); OPENSSL_cleanse and CRYPTO_memcmp do their work without it.
#include <dlfcn.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <strings.h>

#include <atomic>
#include <cstring>

#include "platform/library/on_demand_library.h"

namespace {

// One list drives both the members of the table and their lookup by name; a function added here
// also needs a forwarder below. Each entry must be a symbol that the library exports, not a macro
// alias from its headers, because a single name that is not found leaves the whole table null.
#define WD_CRYPTO_FUNCTIONS(X) \
  X(BN_CTX_free)               \
  X(BN_CTX_new)                \
  X(BN_CTX_secure_new)         \
  X(BN_add)                    \
  X(BN_add_word)               \
  X(BN_bin2bn)                 \
  X(BN_bn2bin)                 \
  X(BN_bn2binpad)              \
  X(BN_check_prime)            \
  X(BN_clear_free)             \
  X(BN_cmp)                    \
  X(BN_copy)                   \
  X(BN_dup)                    \
  X(BN_free)                   \
  X(BN_hex2bn)                 \
  X(BN_is_word)                \
  X(BN_is_zero)                \
  X(BN_mod_exp)                \
  X(BN_mod_mul)                \
  X(BN_mod_sub)                \
  X(BN_mul)                    \
  X(BN_new)                    \
  X(BN_num_bits)               \
  X(BN_priv_rand_range)        \
  X(BN_rshift1)                \
  X(BN_secure_new)             \
  X(BN_set_flags)              \
  X(BN_set_word)               \
  X(BN_sub)                    \
  X(BN_sub_word)               \
  X(BN_value_one)              \
  X(EVP_CIPHER_CTX_ctrl)       \
  X(EVP_CIPHER_CTX_free)       \
  X(EVP_CIPHER_CTX_new)        \
  X(EVP_DecryptFinal_ex)       \
  X(EVP_DecryptInit_ex)        \
  X(EVP_DecryptUpdate)         \
  X(EVP_DigestVerify)          \
  X(EVP_DigestVerifyInit)      \
  X(EVP_EncryptFinal_ex)       \
  X(EVP_EncryptInit_ex)        \
  X(EVP_EncryptUpdate)         \
  X(EVP_MD_CTX_free)           \
  X(EVP_MD_CTX_new)            \
  X(EVP_PKEY_free)             \
  X(EVP_PKEY_get_base_id)      \
  X(EVP_aes_128_ctr)           \
  X(EVP_aes_256_gcm)           \
  X(EVP_sha1)                  \
  X(RAND_bytes)                \
  X(RAND_priv_bytes)           \
  X(d2i_PUBKEY)                \
  X(CRYPTO_memcmp)             \
  X(OPENSSL_cleanse)           \
  X(OPENSSL_thread_stop)

// One pointer per listed function, typed by the headers' own declaration, so a forwarder that
// passes unsuitable arguments does not compile. The :: reaches the global function, since the
// member being declared has the same name. The null initialisers let the forwarders test a pointer
// before calling it.
struct CryptoFunctions {
#define WD_CRYPTO_MEMBER(name) decltype(&::name) name = nullptr;
  WD_CRYPTO_FUNCTIONS(WD_CRYPTO_MEMBER)
#undef WD_CRYPTO_MEMBER
};

// Tells the last three functions of this file whether the library is in use, without their causing
// it to be opened.
std::atomic<bool> gOpened{false};

// Fills the table all or nothing: either each pointer is set or all are null. A caller therefore
// never gets an object from one function and then finds the matching update or free function
// absent.
CryptoFunctions Open() {
  CryptoFunctions f = {};
  void *library = on_demand::Open("libcrypto.so.3");
  if (library == nullptr) return f;
  bool found = true;
// The lookup stands before && found, so it runs for each name even after a miss, while one miss
// keeps found false to the end.
#define WD_CRYPTO_FIND(name) found = on_demand::Find(library, #name, &f.name) && found;
  WD_CRYPTO_FUNCTIONS(WD_CRYPTO_FIND)
#undef WD_CRYPTO_FIND
  if (!found) {
    // The library stays open: it is the one the process would have linked.
    return {};
  }
  // Stored only after all lookups have succeeded, so code that sees true may call a member without
  // a null test, as CRYPTO_memcmp does.
  gOpened.store(true, std::memory_order_release);
  return f;
}

// The library's functions; null members when it could not be opened.
const CryptoFunctions &Crypto() {
  // Open is passed as a template argument, so it runs on demand and not as a static initialiser at
  // start.
  return on_demand::Once<CryptoFunctions, Open>();
}

}  // namespace

// The names are in parentheses: the headers may define some as macros. The
// forwarders stay out of the program's dynamic symbols: a library that loads
// libcrypto itself (another's dependency) binds to libcrypto, not to them.
#define WD_FORWARDER __attribute__((visibility("hidden")))

extern "C" {

// Without the library BN_CTX_new gave null, so there is nothing to free; the other free functions
// do nothing for the same reason.
WD_FORWARDER void(BN_CTX_free)(BN_CTX *c) {
  if (Crypto().BN_CTX_free) Crypto().BN_CTX_free(c);
}

WD_FORWARDER BN_CTX *(BN_CTX_new)() {
  return Crypto().BN_CTX_new ? Crypto().BN_CTX_new() : nullptr;
}

WD_FORWARDER BN_CTX *(BN_CTX_secure_new)() {
  return Crypto().BN_CTX_secure_new ? Crypto().BN_CTX_secure_new() : nullptr;
}

// 0 is OpenSSL's failure result for its arithmetic calls. Without the library r keeps its old
// value, so the result has to be tested before r is used.
WD_FORWARDER int(BN_add)(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) {
  return Crypto().BN_add ? Crypto().BN_add(r, a, b) : 0;
}

WD_FORWARDER int(BN_add_word)(BIGNUM *a, BN_ULONG w) {
  return Crypto().BN_add_word ? Crypto().BN_add_word(a, w) : 0;
}

// With ret null the library allocates the number and the caller frees it; otherwise ret itself is
// filled and returned. When null comes back, a ret that was passed in still belongs to the caller.
WD_FORWARDER BIGNUM *(BN_bin2bn)(const unsigned char *s, int len, BIGNUM *ret) {
  return Crypto().BN_bin2bn ? Crypto().BN_bin2bn(s, len, ret) : nullptr;
}

// Returns the number of bytes written, without leading zeros: 0x0102 takes 2 bytes, however wide
// the field it is meant for.
WD_FORWARDER int(BN_bn2bin)(const BIGNUM *a, unsigned char *to) {
  return Crypto().BN_bn2bin ? Crypto().BN_bn2bin(a, to) : 0;
}

// Pads on the left to tolen bytes: 0x0102 with tolen 4 gives 00 00 01 02. The library returns
// tolen on success, so comparing the result with a positive tolen also catches the 0 given here.
WD_FORWARDER int(BN_bn2binpad)(const BIGNUM *a, unsigned char *to, int tolen) {
  return Crypto().BN_bn2binpad ? Crypto().BN_bn2binpad(a, to, tolen) : 0;
}

// 1 stands for a probable prime, so without the library no number passes as prime.
WD_FORWARDER int(BN_check_prime)(const BIGNUM *p, BN_CTX *ctx, BN_GENCB *cb) {
  return Crypto().BN_check_prime ? Crypto().BN_check_prime(p, ctx, cb) : 0;
}

// Wipes the number's memory before releasing it, which BN_free does not promise; use it for secret
// values.
WD_FORWARDER void(BN_clear_free)(BIGNUM *a) {
  if (Crypto().BN_clear_free) Crypto().BN_clear_free(a);
}

WD_FORWARDER int(BN_cmp)(const BIGNUM *a, const BIGNUM *b) {
  return Crypto().BN_cmp ? Crypto().BN_cmp(a, b) : 0;
}

WD_FORWARDER BIGNUM *(BN_copy)(BIGNUM *a, const BIGNUM *b) {
  return Crypto().BN_copy ? Crypto().BN_copy(a, b) : nullptr;
}

WD_FORWARDER BIGNUM *(BN_dup)(const BIGNUM *a) {
  return Crypto().BN_dup ? Crypto().BN_dup(a) : nullptr;
}

WD_FORWARDER void(BN_free)(BIGNUM *a) {
  if (Crypto().BN_free) Crypto().BN_free(a);
}

// Returns the count of hex digits read, 0 being failure. If *a is null the library allocates the
// number and the caller owns it.
WD_FORWARDER int(BN_hex2bn)(BIGNUM **a, const char *str) {
  return Crypto().BN_hex2bn ? Crypto().BN_hex2bn(a, str) : 0;
}

WD_FORWARDER int(BN_is_word)(const BIGNUM *a, const BN_ULONG w) {
  return Crypto().BN_is_word ? Crypto().BN_is_word(a, w) : 0;
}

WD_FORWARDER int(BN_is_zero)(const BIGNUM *a) {
  return Crypto().BN_is_zero ? Crypto().BN_is_zero(a) : 0;
}

// Computes a to the power p modulo m, for example 3^4 mod 5 = 1. ctx holds temporary numbers: it
// can serve one call after another, but not two threads at once.
WD_FORWARDER int(BN_mod_exp)(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx) {
  return Crypto().BN_mod_exp ? Crypto().BN_mod_exp(r, a, p, m, ctx) : 0;
}

WD_FORWARDER int(BN_mod_mul)(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m, BN_CTX *ctx) {
  return Crypto().BN_mod_mul ? Crypto().BN_mod_mul(r, a, b, m, ctx) : 0;
}

// Unlike BN_sub, the result is brought into 0 to m - 1: 2 - 5 modulo 7 gives 4, not -3.
WD_FORWARDER int(BN_mod_sub)(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m, BN_CTX *ctx) {
  return Crypto().BN_mod_sub ? Crypto().BN_mod_sub(r, a, b, m, ctx) : 0;
}

WD_FORWARDER int(BN_mul)(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx) {
  return Crypto().BN_mul ? Crypto().BN_mul(r, a, b, ctx) : 0;
}

WD_FORWARDER BIGNUM *(BN_new)() {
  return Crypto().BN_new ? Crypto().BN_new() : nullptr;
}

WD_FORWARDER int(BN_num_bits)(const BIGNUM *a) {
  return Crypto().BN_num_bits ? Crypto().BN_num_bits(a) : 0;
}

// Draws from 0 up to but not including range, so 0 can occur. After a result of 0 rnd holds no
// random value.
WD_FORWARDER int(BN_priv_rand_range)(BIGNUM *rnd, const BIGNUM *range) {
  return Crypto().BN_priv_rand_range ? Crypto().BN_priv_rand_range(rnd, range) : 0;
}

WD_FORWARDER int(BN_rshift1)(BIGNUM *r, const BIGNUM *a) {
  return Crypto().BN_rshift1 ? Crypto().BN_rshift1(r, a) : 0;
}

WD_FORWARDER BIGNUM *(BN_secure_new)() {
  return Crypto().BN_secure_new ? Crypto().BN_secure_new() : nullptr;
}

// Flags such as BN_FLG_CONSTTIME influence how later calls work on the number, so they must be set
// before it is used as a secret exponent.
WD_FORWARDER void(BN_set_flags)(BIGNUM *b, int n) {
  if (Crypto().BN_set_flags) Crypto().BN_set_flags(b, n);
}

WD_FORWARDER int(BN_set_word)(BIGNUM *a, BN_ULONG w) {
  return Crypto().BN_set_word ? Crypto().BN_set_word(a, w) : 0;
}

WD_FORWARDER int(BN_sub)(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) {
  return Crypto().BN_sub ? Crypto().BN_sub(r, a, b) : 0;
}

WD_FORWARDER int(BN_sub_word)(BIGNUM *a, BN_ULONG w) {
  return Crypto().BN_sub_word ? Crypto().BN_sub_word(a, w) : 0;
}

// The library owns this constant; callers must neither change nor free it.
WD_FORWARDER const BIGNUM *(BN_value_one)() {
  return Crypto().BN_value_one ? Crypto().BN_value_one() : nullptr;
}

// The meaning of arg and ptr depends on type. With GCM this call supplies the expected tag before
// EVP_DecryptFinal_ex and fetches the new one after EVP_EncryptFinal_ex.
WD_FORWARDER int(EVP_CIPHER_CTX_ctrl)(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr) {
  return Crypto().EVP_CIPHER_CTX_ctrl ? Crypto().EVP_CIPHER_CTX_ctrl(ctx, type, arg, ptr) : 0;
}

WD_FORWARDER void(EVP_CIPHER_CTX_free)(EVP_CIPHER_CTX *c) {
  if (Crypto().EVP_CIPHER_CTX_free) Crypto().EVP_CIPHER_CTX_free(c);
}

WD_FORWARDER EVP_CIPHER_CTX *(EVP_CIPHER_CTX_new)() {
  return Crypto().EVP_CIPHER_CTX_new ? Crypto().EVP_CIPHER_CTX_new() : nullptr;
}

// With GCM the tag is checked here, so output of EVP_DecryptUpdate must not be used until this has
// succeeded. The 0 without the library reads as a failed check.
WD_FORWARDER int(EVP_DecryptFinal_ex)(EVP_CIPHER_CTX *ctx, unsigned char *outm, int *outl) {
  return Crypto().EVP_DecryptFinal_ex ? Crypto().EVP_DecryptFinal_ex(ctx, outm, outl) : 0;
}

// Cipher, key and iv may arrive in separate calls, with null for what is not given yet; that
// allows the iv length to be set in between.
WD_FORWARDER int(EVP_DecryptInit_ex)(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, ENGINE *impl,
                                     const unsigned char *key, const unsigned char *iv) {
  return Crypto().EVP_DecryptInit_ex ? Crypto().EVP_DecryptInit_ex(ctx, cipher, impl, key, iv) : 0;
}

WD_FORWARDER int(EVP_DecryptUpdate)(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl,
                                    const unsigned char *in, int inl) {
  return Crypto().EVP_DecryptUpdate ? Crypto().EVP_DecryptUpdate(ctx, out, outl, in, inl) : 0;
}

// Only 1 means a valid signature; 0 is a mismatch and other values are errors. Without the library
// no signature is accepted.
WD_FORWARDER int(EVP_DigestVerify)(EVP_MD_CTX *ctx, const unsigned char *sigret, size_t siglen,
                                   const unsigned char *tbs, size_t tbslen) {
  return Crypto().EVP_DigestVerify ? Crypto().EVP_DigestVerify(ctx, sigret, siglen, tbs, tbslen) : 0;
}

// Must succeed on ctx before EVP_DigestVerify is called with it. For key types that hash by
// themselves, such as Ed25519, type has to be null.
WD_FORWARDER int(EVP_DigestVerifyInit)(EVP_MD_CTX *ctx, EVP_PKEY_CTX **pctx, const EVP_MD *type, ENGINE *e,
                                       EVP_PKEY *pkey) {
  return Crypto().EVP_DigestVerifyInit ? Crypto().EVP_DigestVerifyInit(ctx, pctx, type, e, pkey) : 0;
}

WD_FORWARDER int(EVP_EncryptFinal_ex)(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl) {
  return Crypto().EVP_EncryptFinal_ex ? Crypto().EVP_EncryptFinal_ex(ctx, out, outl) : 0;
}

WD_FORWARDER int(EVP_EncryptInit_ex)(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, ENGINE *impl,
                                     const unsigned char *key, const unsigned char *iv) {
  return Crypto().EVP_EncryptInit_ex ? Crypto().EVP_EncryptInit_ex(ctx, cipher, impl, key, iv) : 0;
}

WD_FORWARDER int(EVP_EncryptUpdate)(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl,
                                    const unsigned char *in, int inl) {
  return Crypto().EVP_EncryptUpdate ? Crypto().EVP_EncryptUpdate(ctx, out, outl, in, inl) : 0;
}

WD_FORWARDER void(EVP_MD_CTX_free)(EVP_MD_CTX *ctx) {
  if (Crypto().EVP_MD_CTX_free) Crypto().EVP_MD_CTX_free(ctx);
}

WD_FORWARDER EVP_MD_CTX *(EVP_MD_CTX_new)() {
  return Crypto().EVP_MD_CTX_new ? Crypto().EVP_MD_CTX_new() : nullptr;
}

WD_FORWARDER void(EVP_PKEY_free)(EVP_PKEY *pkey) {
  if (Crypto().EVP_PKEY_free) Crypto().EVP_PKEY_free(pkey);
}

// 0 equals EVP_PKEY_NONE, so it matches no real key type.
WD_FORWARDER int(EVP_PKEY_get_base_id)(const EVP_PKEY *pkey) {
  return Crypto().EVP_PKEY_get_base_id ? Crypto().EVP_PKEY_get_base_id(pkey) : 0;
}

WD_FORWARDER const EVP_CIPHER *(EVP_aes_128_ctr)() {
  return Crypto().EVP_aes_128_ctr ? Crypto().EVP_aes_128_ctr() : nullptr;
}

// Like the other algorithm getters here, this returns an object owned by the library, which the
// caller does not free.
WD_FORWARDER const EVP_CIPHER *(EVP_aes_256_gcm)() {
  return Crypto().EVP_aes_256_gcm ? Crypto().EVP_aes_256_gcm() : nullptr;
}

WD_FORWARDER const EVP_MD *(EVP_sha1)() {
  return Crypto().EVP_sha1 ? Crypto().EVP_sha1() : nullptr;
}

// On 0 without the library the buffer is not filled, so its contents may be used only after a
// result of 1.
WD_FORWARDER int(RAND_bytes)(unsigned char *buf, int num) {
  return Crypto().RAND_bytes ? Crypto().RAND_bytes(buf, num) : 0;
}

// Draws from a generator separate from that of RAND_bytes, meant for values that stay secret.
WD_FORWARDER int(RAND_priv_bytes)(unsigned char *buf, int num) {
  return Crypto().RAND_priv_bytes ? Crypto().RAND_priv_bytes(buf, num) : 0;
}

// On success *pp is moved past the bytes read, so callers pass a copy of their pointer. The key
// returned is released with EVP_PKEY_free.
WD_FORWARDER EVP_PKEY *(d2i_PUBKEY)(EVP_PKEY **a, const unsigned char **pp, long length) {
  return Crypto().d2i_PUBKEY ? Crypto().d2i_PUBKEY(a, pp, length) : nullptr;
}

// Neither needs the library, and neither opens it: wiping a secret or
// comparing two is done here until another call has opened it.
WD_FORWARDER int(CRYPTO_memcmp)(const void *in_a, const void *in_b, size_t len) {
  if (gOpened.load(std::memory_order_acquire)) return Crypto().CRYPTO_memcmp(in_a, in_b, len);
  // In constant time, as the library compares.
  const auto *a = static_cast<const volatile unsigned char *>(in_a);
  // Reading through volatile keeps the compiler from turning the loop into one that stops early.
  const auto *b = static_cast<const volatile unsigned char *>(in_b);
  unsigned char difference = 0;
  // A bit once set stays set: 0x41 against 0x43 leaves 0x02 whatever follows. The loop runs over
  // all len bytes, so its duration does not tell where they differ.
  for (size_t i = 0; i < len; ++i) difference |= a[i] ^ b[i];
  // 0 means equal, also for len 0; a nonzero value gives no order, unlike memcmp.
  return difference;
}

WD_FORWARDER void(OPENSSL_cleanse)(void *ptr, size_t len) {
  if (gOpened.load(std::memory_order_acquire)) {
    Crypto().OPENSSL_cleanse(ptr, len);
  } else if (len > 0) {
    // A plain memset before a buffer goes out of use could be optimised away; explicit_bzero is
    // not.
    explicit_bzero(ptr, len);
  }
}

// A thread's state exists only once the library is open: it is not opened
// to be told.
WD_FORWARDER void(OPENSSL_thread_stop)() {
  // No null test is needed, because gOpened is set only with a full table.
  if (gOpened.load(std::memory_order_acquire)) Crypto().OPENSSL_thread_stop();
}

}  // extern "C"
