/*
 * Brings a session from connected to open by agreeing on keys with the station, or by settling for
 * a plain session where the options allow it. WCPSession_Open drives the rest: it runs the two SRP
 * transactions, falls back to the Diffie-Hellman exchange after a refusal in the first one, and
 * marks the session open last. Both methods end in WCPSession_SetKeys with two 16-byte keys and
 * two IVs. Each fallback starts on a new connection, and secrets held in local buffers are wiped
 * on the way out.
 */
#include "station/wcp/wcp_login.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "core/crypto/sha1.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_replies.h"
#include "station/wcp/wcp_srp.h"

namespace {

// Layout of the exchange body, the same in request and reply: 128-byte keys and 16-byte IVs back
// to back from offset 16, so 16 + 128 = 144, then 160, 288 and an end at 304, which is
// kWCPExchangeSize.
constexpr size_t kOffsetKey1 = 16, kOffsetIV1 = 144, kOffsetKey2 = 160, kOffsetIV2 = 288;

// Clears a buffer at scope exit, so early returns are covered too. Declare it after the buffer it
// names: destruction runs in reverse order, and the memory must still exist when it is cleared.
struct Wiped {
  void *bytes;
  size_t length;
  ~Wiped() { OPENSSL_cleanse(bytes, length); }
};

// The two results that count as the station turning a method down. Other errors, such as a lost
// connection, must not lead to a weaker method.
bool Refused(int32_t err) {
  return err == kRefusedErr || err == kWrongPasswordErr;
}

int32_t Reconnect(WCPSession *session, const char *addressList) {
  WCPSession_Disconnect(session);
  return WCPSession_Connect(session, addressList);
}

// The dictionary setters release their own references to key and value whether or not the
// insertion worked, so the caller has nothing to free.
int32_t SetNumber(KVTypeRef dictionary, const char *key, int64_t value) {
  KVNumberRef number = nullptr;
  int32_t err = KVLNumberCreate(nullptr, value, &number);
  if (err != 0) return err;
  KVStringRef name = KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8);
  err = name != nullptr ? KVDictionarySetValue(dictionary, name, number) : kNoMemoryErr;
  KVRelease(name);
  KVRelease(number);
  return err;
}

int32_t SetData(KVTypeRef dictionary, const char *key, const void *bytes, size_t length) {
  KVDataRef data = nullptr;
  int32_t err = KVLDataCreate(nullptr, bytes, static_cast<int32_t>(length), &data);
  if (err != 0) return err;
  KVStringRef name = KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8);
  err = name != nullptr ? KVDictionarySetValue(dictionary, name, data) : kNoMemoryErr;
  KVRelease(name);
  KVRelease(data);
  return err;
}

int32_t SetText(KVTypeRef dictionary, const char *key, const char *text) {
  KVStringRef value = KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8);
  KVStringRef name = KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8);
  int32_t err =
      value != nullptr && name != nullptr ? KVDictionarySetValue(dictionary, name, value) : kNoMemoryErr;
  KVRelease(name);
  KVRelease(value);
  return err;
}

// A data value of the reply: kKeyMissingErr when missing, kTypeErr when not data.
int32_t GetData(KVTypeRef reply, const char *key, WCPSRPBytes *out) {
  KVStringRef name = KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8);
  if (name == nullptr) return kNoMemoryErr;
  KVTypeRef value = KVDictionaryGetValue(reply, name);
  KVRelease(name);
  if (value == nullptr) return kKeyMissingErr;
  if (!KVIsData(value)) return kTypeErr;
  // Nothing is copied: out points into the value's own bytes, so the reply must outlive every use
  // of it.
  out->bytes = KVDataGetBytePtr(value);
  out->length = static_cast<size_t>(KVDataGetLength(value));
  return 0;
}

// Each key present (kKeyMissingErr) before any type is checked (kTypeErr).
int32_t GetAll(KVTypeRef reply, const char *const *keys, WCPSRPBytes *values, size_t count) {
  // A reply of another type must be turned away before the dictionary calls below.
  if (!KVIsDictionary(reply)) return kTypeErr;
  for (size_t i = 0; i < count; ++i) {
    KVStringRef name = KVStringCreateWithCString(nullptr, keys[i], kKVStringEncodingUTF8);
    if (name == nullptr) return kNoMemoryErr;
    bool present = KVDictionaryContainsKey(reply, name);
    KVRelease(name);
    if (!present) return kKeyMissingErr;
  }
  for (size_t i = 0; i < count; ++i) {
    int32_t err = GetData(reply, keys[i], &values[i]);
    if (err != 0) return err;
  }
  return 0;
}

int32_t RandomBytes(void *bytes, size_t length) {
  return RAND_priv_bytes(static_cast<uint8_t *>(bytes), static_cast<int>(length)) == 1 ? 0 : kGenericErr;
}

}  // namespace

// Encodes the request, sends it and decodes the reply body. Failures before the send leave the
// connection as it was, and *reply is written only by the final decode.
int32_t WCPSession_Transact(WCPSession *session, uint32_t command, KVTypeRef request, KVTypeRef *reply) {
  if (!WCPSession_IsValid(session) || request == nullptr || reply == nullptr) return kParamErr;
  KVOwned encoded;
  int32_t err = KVBinaryWrite(nullptr, request, reinterpret_cast<KVDataRef *>(encoded.out()));
  if (err != 0) return err;
  err = WCPSession_SendMessage(session, kWCPOptionKeepOpen, "", command, KVDataGetLength(encoded.get()),
                               KVDataGetBytePtr(encoded.get()));
  if (err != 0) return err;
  WCPReplyDeadline deadline(session);
  WCPMessageHeader header;
  err = WCPSession_ReceiveHeader(session, kWCPLoginReplyTimeoutMs, &header);
  if (err != 0) return err;
  // The size comes from the station, so it is bounded before it decides an allocation. The body
  // stays unread on this path, and its bytes would be taken for the next header if the connection
  // were kept.
  if (header.bodySize <= 0 || header.bodySize > kWCPMaxLoginReplySize) {
    WCPSession_Disconnect(session);
    return kSizeErr;
  }
  std::unique_ptr<uint8_t[]> body(new (std::nothrow) uint8_t[static_cast<size_t>(header.bodySize)]);
  if (!body) return kNoMemoryErr;
  err =
      WCPSession_Receive(session, kWCPLoginReplyTimeoutMs, static_cast<size_t>(header.bodySize), body.get());
  if (err != 0) return err;
  return KVBinaryRead(nullptr, body.get(), static_cast<size_t>(header.bodySize), reply);
}

namespace {

// *round tells which transaction failed: 1 or 2, 0 for a local failure.
int32_t LoginSRP(WCPSession *session, const char *password, int *round) {
  *round = 0;
  // The round number is raised just before each transaction, so an error while building the first
  // request still reports 0.
  KVOwned request(KVDictionaryCreateStandard());
  if (request.get() == nullptr) return kNoMemoryErr;
  int32_t err = SetNumber(request.get(), "state", 1);
  if (err == 0) err = SetText(request.get(), "username", kWCPSRPUserName);
  KVOwned first;
  if (err == 0) {
    *round = 1;
    err = WCPSession_Transact(session, kWCPCommandAuthenticate, request.get(), first.out());
  }
  if (err != 0) return err;
  static const char *const kRound1[] = {"modulus", "generator", "salt", "publicKey"};
  // Filled in the order of kRound1, which is also the argument order of WCPSRP_ComputeClient. The
  // entries point into first, which therefore lives to the end of the function.
  WCPSRPBytes group[4];
  err = GetAll(first.get(), kRound1, group, 4);
  if (err != 0) return err;

  auto values = std::make_unique<WCPSRPClientValues>();
  // Declared after values, so the wipe runs before the unique_ptr frees the memory.
  Wiped wipeValues{values.get(), sizeof(*values)};
  uint8_t aRandom[kWCPSRPPrivateBytes], clientIV[16];
  Wiped wipeRandom{aRandom, sizeof(aRandom)};
  if (RandomBytes(aRandom, sizeof(aRandom)) != 0 || RandomBytes(clientIV, sizeof(clientIV)) != 0) {
    return kInternalErr;
  }
  err = WCPSRP_ComputeClient(group[0], group[1], group[2], group[3], kWCPSRPUserName, password,
                             strlen(password), aRandom, values.get());
  // Only kValueErr passes through. Folding the rest into kInternalErr keeps a local failure from
  // looking like a refusal by the station.
  if (err != 0) return err == kValueErr ? kValueErr : kInternalErr;

  KVOwned second(KVDictionaryCreateStandard());
  if (second.get() == nullptr) return kNoMemoryErr;
  err = SetNumber(second.get(), "state", 3);
  if (err == 0) err = SetData(second.get(), "publicKey", values->A, values->lengthA);
  if (err == 0) err = SetData(second.get(), "response", values->M1, sizeof(values->M1));
  // The IV travels in the clear and is used again in WCPSession_SetKeys below, so both sides start
  // from the same one.
  if (err == 0) err = SetData(second.get(), "iv", clientIV, sizeof(clientIV));
  KVOwned answer;
  if (err == 0) {
    *round = 2;
    err = WCPSession_Transact(session, kWCPCommandAuthenticate, second.get(), answer.out());
  }
  if (err != 0) return err;
  static const char *const kRound2[] = {"response", "iv"};
  WCPSRPBytes proof[2];
  err = GetAll(answer.get(), kRound2, proof, 2);
  if (err != 0) return err;
  // The copy into stationIV below takes exactly 16 bytes, so the length must be settled here.
  if (proof[1].length != 16) return kSizeErr;
  // The station's proof must match before any key is installed. The length test comes first so
  // that the comparison stays inside the reply, and CRYPTO_memcmp takes the same time wherever the
  // bytes differ.
  if (proof[0].length != sizeof(values->M2) ||
      CRYPTO_memcmp(proof[0].bytes, values->M2, sizeof(values->M2)) != 0) {
    return kAuthenticationErr;
  }

  const StationConstants *constants = StationConstants_Get();
  uint8_t keys[32];
  Wiped wipeKeys{keys, sizeof(keys)};
  // One secret K gives two keys through two salts: the first 16 bytes of keys for sending, the
  // last 16 for receiving.
  if (WCPSRP_SessionKeys(values->K, constants->sendKeySalt, constants->receiveKeySalt, keys, keys + 16) !=
      0) {
    return kInternalErr;
  }
  uint8_t stationIV[16];
  memcpy(stationIV, proof[1].bytes, sizeof(stationIV));
  // The 0 sets SRP keys apart from those of the key exchange, which passes its version byte, 1.
  return WCPSession_SetKeys(session, 0, keys, clientIV, keys + 16, stationIV) == 0 ? 0 : kInternalErr;
}

}  // namespace

// The bare login: no fallback and no translation of errors, so a failed station proof stays
// kAuthenticationErr here while WCPSession_Open turns it into kWrongPasswordErr.
int32_t WCPSession_LoginSRP(WCPSession *session, const char *password) {
  if (!WCPSession_IsValid(session) || password == nullptr) return kParamErr;
  int round = 0;
  return LoginSRP(session, password, &round);
}

int32_t WCP_DHCreateKeyPair(WCPDHKeyPair *keyPair, uint8_t publicKey[128]) {
  if (keyPair == nullptr || publicKey == nullptr) return kParamErr;
  *keyPair = {};
  BIGNUM *prime = BN_bin2bn(StationConstants_Get()->exchangePrime, 128, nullptr);
  if (prime == nullptr) return kParamErr;
  BN_CTX *context = BN_CTX_new();
  // BN_priv_rand_range yields 0 up to range - 1. With range = p - 3 and 2 added, a prime of 23
  // would give 0..19 and then 2..21, which is 2..p-2.
  BIGNUM *privateKey = BN_secure_new(), *range = BN_new(), *generator = BN_new(), *publicNumber = BN_new();
  int32_t err = 0;
  if (context == nullptr || privateKey == nullptr || range == nullptr || generator == nullptr ||
      publicNumber == nullptr) {
    err = kNoMemoryErr;
  } else if (!BN_copy(range, prime) || !BN_sub_word(range, 3) || !BN_priv_rand_range(privateKey, range) ||
             !BN_add_word(privateKey, 2) || !BN_set_word(generator, 2)) {
    // private key in 2..p-2
    err = kGenericErr;
  } else {
    // Makes BN_mod_exp take its constant-time path, so the timing does not depend on the private
    // exponent.
    BN_set_flags(privateKey, BN_FLG_CONSTTIME);
    if (!BN_mod_exp(publicNumber, generator, privateKey, prime, context) ||
        BN_num_bytes(publicNumber) > 128 || BN_bn2binpad(publicNumber, publicKey, 128) != 128) {
      err = kGenericErr;
    }
  }
  BN_free(range);
  BN_free(generator);
  BN_free(publicNumber);
  BN_CTX_free(context);
  // On failure keyPair keeps the null pointers set at the top, so freeing it later does nothing.
  if (err != 0) {
    BN_clear_free(privateKey);
    BN_free(prime);
    return err;
  }
  // Ownership of both numbers passes to keyPair; WCP_DHFreeKeyPair gives them back.
  keyPair->privateKey = privateKey;
  keyPair->prime = prime;
  return 0;
}

int32_t WCP_DHDeriveKey(const WCPDHKeyPair *keyPair, const uint8_t stationKey[128], uint8_t key[16]) {
  if (keyPair == nullptr || keyPair->privateKey == nullptr || keyPair->prime == nullptr ||
      stationKey == nullptr || key == nullptr) {
    return kParamErr;
  }
  BIGNUM *peer = BN_bin2bn(stationKey, 128, nullptr);
  if (peer == nullptr) return kParamErr;
  BN_CTX *context = BN_CTX_new();
  BIGNUM *limit = BN_dup(keyPair->prime), *shared = BN_secure_new();
  uint8_t secret[128];
  // Stays in force unless the whole chain below succeeds, so every failed step reaches the one
  // clean-up at the end.
  int32_t err = kGenericErr;
  // A public key of 0, 1 or p-1 would give a secret anyone can guess.
  if (context != nullptr && limit != nullptr && shared != nullptr && BN_sub_word(limit, 1) &&
      BN_cmp(peer, BN_value_one()) > 0 && BN_cmp(peer, limit) < 0 &&
      BN_mod_exp(shared, peer, keyPair->privateKey, keyPair->prime, context)) {
    // Leading zero bytes are not hashed: a secret below 2^1016 is digested as 127 bytes or fewer.
    // Padding it to 128 would give a different key than the rule in the header.
    int length = BN_num_bytes(shared);
    if (length >= 1 && length <= 128) {
      BN_bn2bin(shared, secret);
      uint8_t digest[20];
      SHA1Digest(static_cast<size_t>(length), digest, secret);
      memcpy(key, digest, 16);
      OPENSSL_cleanse(digest, sizeof(digest));
      OPENSSL_cleanse(secret, sizeof(secret));
      err = 0;
    }
  }
  BN_free(peer);
  BN_free(limit);
  BN_clear_free(shared);
  BN_CTX_free(context);
  return err;
}

// Resetting the pair makes a second call harmless, since the BIGNUM free functions ignore null.
void WCP_DHFreeKeyPair(WCPDHKeyPair *keyPair) {
  if (keyPair == nullptr) return;
  BN_clear_free(keyPair->privateKey);
  BN_free(keyPair->prime);
  *keyPair = {};
}

// Sends two public keys in one message and derives one session key from each pair, the first for
// the first half of keys and the second for the other half.
int32_t WCPSession_KeyExchange(WCPSession *session) {
  if (!WCPSession_IsValid(session)) return kParamErr;
  if (session->connection == nullptr) return kConnectionClosedErr;
  uint8_t request[kWCPExchangeSize] = {};
  request[0] = kWCPExchangeVersion;
  WCPDHKeyPair first = {}, second = {};
  // Frees both pairs on every return, including one where the second was never created and still
  // holds nulls.
  struct Pairs {
    WCPDHKeyPair *a, *b;
    ~Pairs() {
      WCP_DHFreeKeyPair(a);
      WCP_DHFreeKeyPair(b);
    }
  } pairs{&first, &second};
  int32_t err = WCP_DHCreateKeyPair(&first, request + kOffsetKey1);
  if (err == 0) err = RandomBytes(request + kOffsetIV1, 16);
  if (err == 0) err = WCP_DHCreateKeyPair(&second, request + kOffsetKey2);
  if (err == 0) err = RandomBytes(request + kOffsetIV2, 16);
  if (err != 0) return err;

  err = WCPSession_SendMessage(session, kWCPOptionKeepOpen, "", kWCPCommandKeyExchange, kWCPExchangeSize,
                               request);
  if (err != 0) return err;
  WCPReplyDeadline deadline(session);
  WCPMessageHeader header;
  err = WCPSession_ReceiveHeader(session, kWCPLoginReplyTimeoutMs, &header);
  if (err != 0) return err;
  // The reply has a fixed layout, so any other size is refused before the read into the fixed
  // buffer.
  if (header.bodySize != static_cast<int32_t>(kWCPExchangeSize)) {
    WCPSession_Disconnect(session);
    return kSizeErr;
  }
  uint8_t reply[kWCPExchangeSize];
  err = WCPSession_Receive(session, kWCPLoginReplyTimeoutMs, sizeof(reply), reply);
  if (err != 0) return err;
  // The header carries this checksum already converted to host order, so it compares directly with
  // the computed value.
  if (WCP_Adler32(1, 5000, reply, sizeof(reply)) != header.bodyChecksum) {
    WCPSession_Disconnect(session);
    return kChecksumErr;
  }
  if (reply[0] != request[0]) {
    WCPSession_Disconnect(session);
    return kUnsupportedErr;
  }
  uint8_t keys[32];
  Wiped wipeKeys{keys, sizeof(keys)};
  err = WCP_DHDeriveKey(&first, reply + kOffsetKey1, keys);
  if (err == 0) err = WCP_DHDeriveKey(&second, reply + kOffsetKey2, keys + 16);
  if (err == 0) {
    err =
        WCPSession_SetKeys(session, request[0], keys, request + kOffsetIV1, keys + 16, request + kOffsetIV2);
  }
  if (err != 0) WCPSession_Disconnect(session);
  return err;
}

int32_t WCPSession_Open(WCPSession *session, const char *addressList, const char *password,
                        uint16_t options) {
  if (!WCPSession_IsValid(session)) return kParamErr;
  // Tested before the open flag, so a cancelled session reports kCanceledErr even if it had been
  // opened.
  if (session->cancelled) return kCanceledErr;
  if (session->open) return 0;
  if (addressList == nullptr || password == nullptr) return kParamErr;
  int32_t err = 0;
  if (!session->connected) {
    err = WCPSession_Connect(session, addressList);
    if (err != 0) return err;
  }
  // The options of the call add to those of the session; a call cannot clear kWCPSessionSecureOnly
  // once the session holds it.
  uint32_t effective = session->options | options;
  bool consent = (effective & kWCPSessionSecureOnly) == 0;
  if ((effective & kWCPSessionOlderOnly) == 0) {
    // The connection already carries SRP keys, for example after WCPSession_LoginSRP, so no second
    // login is made or counted.
    if (session->srpEncrypted) {
      session->open = true;
      return 0;
    }
    // Cleared before the attempt, so a failure does not leave the result of an earlier login
    // standing.
    session->lastLoginSRP = false;
    int round = 0;
    err = LoginSRP(session, password, &round);
    session->lastLoginSRP = err == 0;
    if (err == 0) ++session->srpLogins;
    if (err != 0) {
      // Only a station that refuses SRP at its first message leads to the
      // less secure methods: a refused proof is a wrong password, and a
      // broken SRP exchange must not turn into a downgrade.
      if (err == kAuthenticationErr || (round == 2 && Refused(err))) {
        err = kWrongPasswordErr;
      } else if (round == 1 && Refused(err)) {
        // A successful reconnect sets err to 0, which skips the error return below and leads on to
        // the key exchange.
        err = consent ? Reconnect(session, addressList) : kSecureLoginUnavailableErr;
      }
      if (err != 0) {
        WCPSession_Disconnect(session);
        return err;
      }
    }
  } else if (!consent) {
    WCPSession_Disconnect(session);
    return kSecureLoginUnavailableErr;
  } else {
    session->lastLoginSRP = false;
  }
  // An SRP login has encrypted the session by now, so this runs only for the older method.
  if (!WCPSession_IsEncrypted(session)) {
    err = WCPSession_KeyExchange(session);
    // When the exchange is refused and the reconnect works, err is 0 and the session opens without
    // encryption. SecureOnly sessions have already returned or are encrypted.
    if (Refused(err)) err = Reconnect(session, addressList);
    if (err != 0) {
      WCPSession_Disconnect(session);
      return err;
    }
  }
  session->open = true;
  return 0;
}

bool WCPSession_LastLoginWasSRP(const WCPSession *session) {
  return WCPSession_IsValid(session) && session->lastLoginSRP;
}

uint32_t WCPSession_SRPLoginCount(const WCPSession *session) {
  return WCPSession_IsValid(session) ? session->srpLogins.load() : 0;
}
