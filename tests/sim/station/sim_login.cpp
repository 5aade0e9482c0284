/*
 * Plays the station's half of two logins, SRP with SHA-1 and the older Diffie-Hellman exchange,
 * and brings the resulting ciphers into use. ParseLogin keeps the request in link, ServeLogin
 * builds the reply and leaves keys and counters pending there, and WriteReply starts the ciphers
 * once that reply is out. SRP takes two requests, and link carries the group, salt, verifier and
 * random exponent from the first to the second. Settings shared by all connections are read under
 * station->mutex_, and a scripted fault can spoil a reply at a chosen point.
 */
#include "tests/sim/station/sim_login.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "tests/sim/station/sim_session.h"

namespace {

// The RFC 5054 groups the station offers, with generator 2.
const char kGroup1024[] =
    "EEAF0AB9ADB38DD69C33F80AFA8FC5E86072618775FF3C0B9EA2314C9C256576D674DF7496EA81D3383B4813D692C6E0"
    "E0D5D8E250B98BE48E495C1D6089DAD15DC7D7B46154D6B6CE8EF4AD69B15D4982559B297BCF1885C529F566660E57EC"
    "68EDBC3C05726CC02FD4CBF4976EAA9AFD5138FE8376435B9FC61D2FC0EB06E3";
const char kGroup2048[] =
    "AC6BDB41324A9A9BF166DE5E1389582FAF72B6651987EE07FC3192943DB56050A37329CBB4A099ED8193E0757767A13D"
    "D52312AB4B03310DCD7F48A9DA04FD50E8083969EDB767B0CF6095179A163AB3661A05FBD5FAAAE82918A9962F0B93B8"
    "55F97993EC975EEAA80D740ADBF4FF747359D041D5C33EA71D281E446B14773BCA97B43A23FB801676BD207A436C6481"
    "F1D2B9078717461A5B9D32E688F87748544523B524B0D57D5EA77A2775D2ECFA032CFBDBF52FB3786160279004E57AE6"
    "AF874E7303CE53299CCC041C7BC308D82A5698F3A8D0C38271AE35F8E9DBFBB694B5C803D89F7AE435DE236D525F5475"
    "9B65E372FCD68EF20FA7111F9E4AFF73";

// The one user name accepted. It also goes into the verifier and the proof, so a change affects
// all three.
constexpr char kUser[] = "admin";

// Wipes the number before freeing it, since secret exponents and shared secrets are held this way
// too.
struct BNDelete {
  void operator()(BIGNUM *n) const { BN_clear_free(n); }
};
struct CTXDelete {
  void operator()(BN_CTX *c) const { BN_CTX_free(c); }
};
using BN = std::unique_ptr<BIGNUM, BNDelete>;
using Bytes = std::vector<uint8_t>;

// Reads big-endian bytes; an empty vector gives zero, not null.
BN Num(const Bytes &bytes) {
  return BN(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}
BN New() {
  return BN(BN_new());
}

// Big-endian without leading zero bytes, so zero becomes an empty vector.
Bytes Minimal(const BIGNUM *n) {
  Bytes out(static_cast<size_t>(BN_num_bytes(n)));
  BN_bn2bin(n, out.data());
  return out;
}

// Fills with zeros on the left: 2 at length 4 is 00 00 00 02. The number must fit in length.
Bytes Padded(const BIGNUM *n, size_t length) {
  Bytes out(length);
  BN_bn2binpad(n, out.data(), static_cast<int>(length));
  return out;
}

// Hashes the parts as one joined message. When OpenSSL fails the result is empty instead of 20
// bytes, so its length tells failure from success.
Bytes Sha1(std::initializer_list<const Bytes *> parts) {
  EVP_MD_CTX *context = EVP_MD_CTX_new();
  Bytes digest(20);
  unsigned int length = 0;
  bool ok = context && EVP_DigestInit_ex(context, EVP_sha1(), nullptr) == 1;
  for (const Bytes *part : parts) ok = ok && EVP_DigestUpdate(context, part->data(), part->size()) == 1;
  ok = ok && EVP_DigestFinal_ex(context, digest.data(), &length) == 1;
  EVP_MD_CTX_free(context);
  if (!ok) digest.clear();
  return digest;
}

Bytes Text(const std::string &text) {
  return Bytes(text.begin(), text.end());
}

// k = H(N | PAD(g))
BN Multiplier(const BIGNUM *N, const BIGNUM *g) {
  size_t length = static_cast<size_t>(BN_num_bytes(N));
  Bytes n = Minimal(N), pg = Padded(g, length);
  return Num(Sha1({&n, &pg}));
}

// Empty when the generator fails, which callers notice by the size.
Bytes Random(size_t length) {
  Bytes out(length);
  if (RAND_bytes(out.data(), static_cast<int>(length)) != 1) out.clear();
  return out;
}

Bytes Hex(const char *hex) {
  BIGNUM *n = nullptr;
  BN_hex2bn(&n, hex);
  BN owner(n);
  return n ? Minimal(n) : Bytes();
}

}  // namespace

bool SimLogin_IsLoginCommand(uint32_t command) {
  return command == kSimCommandSRP || command == kSimCommandExchange;
}

// Computes x = SHA1(salt | SHA1("admin:" + password)) and from it v = g^x mod N. *verifier is
// written only on success.
bool SimSRP_Verifier(const Bytes &N, const Bytes &g, const Bytes &salt, const std::string &password,
                     Bytes *verifier) {
  Bytes identity = Text(std::string(kUser) + ":" + password);
  Bytes inner = Sha1({&identity});
  Bytes x = Sha1({&salt, &inner});
  // This buffer held the password in the clear.
  OPENSSL_cleanse(identity.data(), identity.size());
  std::unique_ptr<BN_CTX, CTXDelete> context(BN_CTX_new());
  BN n = Num(N), generator = Num(g), exponent = Num(x), v = New();
  if (!context || !n || !generator || !exponent || !v ||
      !BN_mod_exp(v.get(), generator.get(), exponent.get(), n.get(), context.get())) {
    return false;
  }
  *verifier = Minimal(v.get());
  return true;
}

// Computes B = (k * v + g^b) mod N, with k from Multiplier. SimSRP_Verify must later get the same
// verifier and bRandom, or the two sides arrive at different secrets.
bool SimSRP_PublicKey(const Bytes &N, const Bytes &g, const Bytes &verifier, const Bytes &bRandom, Bytes *B) {
  std::unique_ptr<BN_CTX, CTXDelete> context(BN_CTX_new());
  BN n = Num(N), generator = Num(g), v = Num(verifier), b = Num(bRandom), kv = New(), gb = New(),
     result = New();
  if (!context || !n || !generator || !v || !b || !kv || !gb || !result) return false;
  BN k = Multiplier(n.get(), generator.get());
  if (!k || !BN_mod_mul(kv.get(), k.get(), v.get(), n.get(), context.get()) ||
      !BN_mod_exp(gb.get(), generator.get(), b.get(), n.get(), context.get()) ||
      !BN_mod_add(result.get(), kv.get(), gb.get(), n.get(), context.get())) {
    return false;
  }
  *B = Minimal(result.get());
  return true;
}

// Works out the shared secret from the station's side, checks the client's proof M1 against it,
// and on a match gives out the session key K and the station's own proof M2. Both outputs stay
// untouched on failure. sentN and sentG are the bytes that went to the client, because the proof
// hashes them in that form and their padding may differ from N and g.
bool SimSRP_Verify(const Bytes &N, const Bytes &sentN, const Bytes &sentG, const Bytes &salt,
                   const Bytes &verifier, const Bytes &bRandom, const Bytes &B, const Bytes &A,
                   const Bytes &M1, Bytes *K, Bytes *M2) {
  std::unique_ptr<BN_CTX, CTXDelete> context(BN_CTX_new());
  BN n = Num(N), a = Num(A), bigB = Num(B), v = Num(verifier), b = Num(bRandom), rem = New(), vu = New(),
     base = New(), s = New();
  if (!context || !n || !a || !bigB || !v || !b || !rem || !vu || !base || !s) return false;
  // An A that is a multiple of N would make S zero whatever the password is, and the proof would
  // no longer depend on it.
  if (!BN_mod(rem.get(), a.get(), n.get(), context.get()) || BN_is_zero(rem.get())) return false;
  size_t length = static_cast<size_t>(BN_num_bytes(n.get()));
  // u is hashed over both public keys at the length of N, while the proof below takes A and B
  // unpadded, as given.
  Bytes pa = Padded(a.get(), length), pb = Padded(bigB.get(), length);
  BN u = Num(Sha1({&pa, &pb}));
  // S = (A * v^u)^b mod N
  if (!u || !BN_mod_exp(vu.get(), v.get(), u.get(), n.get(), context.get()) ||
      !BN_mod_mul(base.get(), a.get(), vu.get(), n.get(), context.get()) ||
      !BN_mod_exp(s.get(), base.get(), b.get(), n.get(), context.get())) {
    return false;
  }
  Bytes S = Minimal(s.get());
  // K is 40 bytes long: SHA1(S | 00000000) followed by SHA1(S | 00000001).
  Bytes c0 = {0, 0, 0, 0}, c1 = {0, 0, 0, 1};
  Bytes key = Sha1({&S, &c0}), second = Sha1({&S, &c1});
  key.insert(key.end(), second.begin(), second.end());
  OPENSSL_cleanse(S.data(), S.size());
  Bytes hashN = Sha1({&sentN}), hashG = Sha1({&sentG}), user = Text(kUser), hashUser = Sha1({&user});
  // Catches the empty digests of a failed hash before the loop below indexes 20 bytes.
  if (key.size() != 40 || hashN.size() != 20 || hashG.size() != 20) return false;
  for (size_t i = 0; i < 20; ++i) hashN[i] ^= hashG[i];
  // M1 = SHA1((SHA1(N) xor SHA1(g)) | SHA1(user) | salt | A | B | K); the order of the parts must
  // match the client's.
  Bytes expected = Sha1({&hashN, &hashUser, &salt, &A, &B, &key});
  // The sizes are compared first because CRYPTO_memcmp reads M1.size() bytes from both buffers.
  if (expected.size() != M1.size() || CRYPTO_memcmp(expected.data(), M1.data(), M1.size()) != 0) return false;
  *M2 = Sha1({&A, &M1, &key});
  *K = std::move(key);
  return true;
}

// Derives a 16-byte AES key from K with PBKDF2. ServeLogin calls it with another salt and
// iteration count for each direction, 5 for what the client sends and 7 for the replies, so one K
// yields two keys.
bool SimSRP_SessionKey(const Bytes &K, const uint8_t salt[16], int iterations, uint8_t key[16]) {
  return PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char *>(K.data()), static_cast<int>(K.size()), salt,
                                16, iterations, 16, key) == 1;
}

// --- The station's settings -------------------------------------------------

void SimStation::SetLogins(uint32_t offered) {
  std::lock_guard<std::mutex> lock(mutex_);
  login_.offered = offered;
}

// 1024 picks the smaller built-in group and other values the 2048-bit one, except that 0 prefers
// the first group listed in the constants when there is one. The cached verifier remembers this
// value, so a change makes the next login compute a new one.
void SimStation::SetSRPGroup(int bits) {
  std::lock_guard<std::mutex> lock(mutex_);
  login_.groupBits = bits;
}

// ServeLogin copies the fault when it starts, so a change reaches the next login request and not
// one being served.
void SimStation::SetLoginFault(const SimLoginFault &fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  login_.fault = fault;
}

// --- One connection ---------------------------------------------------------

namespace {

void PutData(KVTypeRef dictionary, const char *key, const Bytes &bytes) {
  KVStringRef name = KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8);
  KVDataRef data = KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size()));
  KVDictionarySetValue(dictionary, name, data);
  // The dictionary holds its own references by now, so both local ones are given up.
  KVRelease(data);
  KVRelease(name);
}

// Data of a request dictionary; false when missing or of another class.
bool GetData(KVTypeRef dictionary, const char *key, Bytes *out) {
  KVStringRef name = KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8);
  KVTypeRef value = KVDictionaryGetValue(dictionary, name);
  KVRelease(name);
  if (!value || !KVIsData(value)) return false;
  const uint8_t *bytes = KVDataGetBytePtr(value);
  // Copied, so the bytes outlive the request dictionary.
  out->assign(bytes, bytes + KVDataGetLength(value));
  return true;
}

// Succeeds only for a number that can be read as 64 bits; a missing key and another class both
// give false.
bool GetNumber(KVTypeRef dictionary, const char *key, int64_t *out) {
  KVStringRef name = KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8);
  KVTypeRef value = KVDictionaryGetValue(dictionary, name);
  KVRelease(name);
  return value && KVIsNumber(value) && KVNumberGetValue(value, kKVNumberSInt64Type, out);
}

// The reply dictionary with the fault applied, as KVB0.
Bytes Encode(KVTypeRef dictionary, const SimLoginFault &fault) {
  // kMissingKey only removes the entry. kWrongType then puts the key's own name in as the value, a
  // string where the entry held data.
  if (fault.kind == SimLoginFaultKind::kMissingKey || fault.kind == SimLoginFaultKind::kWrongType) {
    KVStringRef name = KVStringCreateWithCString(nullptr, fault.key.c_str(), kKVStringEncodingUTF8);
    KVDictionaryRemoveValue(dictionary, name);
    if (fault.kind == SimLoginFaultKind::kWrongType) KVDictionarySetValue(dictionary, name, name);
    KVRelease(name);
  }
  KVTypeRef root = dictionary;
  // Wraps the answer in an array of one element: still valid KVB0, but with no dictionary at the
  // root.
  if (fault.kind == SimLoginFaultKind::kNotDictionary) {
    root = KVArrayCreateStandard();
    KVArrayAppendValue(root, dictionary);
  }
  KVDataRef data = nullptr;
  // Stays empty when the writer fails, which is how the caller learns of it.
  Bytes out;
  if (KVBinaryWrite(nullptr, root, &data) == 0) {
    out.assign(KVDataGetBytePtr(data), KVDataGetBytePtr(data) + KVDataGetLength(data));
  }
  KVRelease(data);
  // Only the wrapping array was created here; the dictionary remains the caller's.
  if (root != dictionary) KVRelease(root);
  return out;
}

}  // namespace

// Admits a login that the station offers, and only while none is in force on this connection. The
// body is merely kept; its content is judged in ServeLogin, which can answer a bad one with a
// status in the reply.
int32_t SimSession::ParseLogin(const SimHeader &header, const std::vector<uint8_t> &body) {
  uint32_t offered;
  {
    std::lock_guard<std::mutex> lock(station->mutex_);
    offered = station->login_.offered;
  }
  uint32_t needed = header.command == kSimCommandSRP ? kSimLoginSRP : kSimLoginExchange;
  if (!(offered & needed) || link.srp || link.exchange) return kSimStatusRefused;
  if (header.bodySize == kSimUncounted || body.empty()) return kSimStatusMalformed;
  link.request = body;
  return 0;
}

// Builds the reply to one login request and returns the status placed in its header. Faults that
// replace the whole reply come first, then the exchange, which finishes in its own branch, then
// the two SRP rounds, which share the encoding at the end. A completed login only fills the
// pending fields of link; the ciphers are not touched here.
int32_t SimSession::ServeLogin(const SimHeader &header, std::vector<uint8_t> *reply) {
  // Copied together under one lock, so the reply is built from a consistent set of settings.
  SimLoginFault fault;
  int groupBits;
  std::string password;
  {
    std::lock_guard<std::mutex> lock(station->mutex_);
    fault = station->login_.fault;
    groupBits = station->login_.groupBits;
    password = station->password_ ? *station->password_ : constants().factoryPassword;
  }
  // A second SRP request is told from a first by link.round1 alone, not by the state number it
  // carries; that is checked later against the round.
  int round = header.command == kSimCommandSRP ? (link.round1 ? 2 : 1) : 1;
  // The exchange has a single round, so fault.round is not looked at for it. A fault meant for
  // another request is reset below, which lets the later checks test its kind alone.
  bool faulted = fault.kind != SimLoginFaultKind::kNone && fault.command == header.command &&
                 (header.command != kSimCommandSRP || fault.round == round);
  if (!faulted) fault = SimLoginFault();
  uint32_t keep = header.flags & kSimFlagKeepOpen;
  // Answers with a bare header and hands the status back, so a branch can build its failure reply
  // and return in one statement.
  auto headerOnly = [&](int32_t status, uint32_t bodySize) {
    reply->assign(kSimHeaderSize, 0);
    SimWire_BuildHeader(constants(), header.command, keep, status, bodySize, nullptr, reply->data());
    return status;
  };
  // This kind and the next two return before link is changed, so the login makes no progress and
  // an SRP client is still in the same round.
  if (fault.kind == SimLoginFaultKind::kStatus) return headerOnly(fault.status, 0);
  if (fault.kind == SimLoginFaultKind::kEmptyBody) return headerOnly(0, 0);
  if (fault.kind == SimLoginFaultKind::kHugeBody) {
    Bytes body = SimWire_EmptyDictionariesKVB0(kSimHugeLoginReplySize);
    reply->assign(kSimHeaderSize, 0);
    SimWire_BuildHeader(constants(), header.command, keep, 0, static_cast<uint32_t>(body.size()), body.data(),
                        reply->data());
    reply->insert(reply->end(), body.begin(), body.end());
    return 0;
  }

  Bytes body;
  if (header.command == kSimCommandExchange) {
    const Bytes &request = link.request;
    // The code below reads at fixed offsets, so the size must match exactly.
    if (request.size() != kSimExchangeSize || request[0] != 1) return headerOnly(kSimStatusUnsupported, 0);
    std::unique_ptr<BN_CTX, CTXDelete> context(BN_CTX_new());
    BN prime(BN_bin2bn(constants().exchangePrime, 128, nullptr));
    BN two = New();
    if (!context || !prime || !two || !BN_set_word(two.get(), 2)) return headerOnly(kSimStatusMalformed, 0);
    body.assign(kSimExchangeSize, 0);
    body[0] = request[0];
    uint8_t keys[2][16];
    for (int i = 0; i < 2; ++i) {
      // Each half is a 128-byte public value followed by a 16-byte IV: bytes 16 to 143 and 144 to
      // 159, then 160 to 287 and 288 to 303.
      size_t offset = i == 0 ? 16 : 160;
      BN secret(BN_new()), mine(BN_new()), shared(BN_new());
      BN peer(BN_bin2bn(request.data() + offset, 128, nullptr));
      // One full Diffie-Hellman run per direction with generator 2: mine = 2^secret and shared =
      // peer^secret, both modulo the prime. A new secret each time keeps the two keys independent.
      if (!secret || !mine || !shared || !peer || !BN_rand_range(secret.get(), prime.get()) ||
          !BN_mod_exp(mine.get(), two.get(), secret.get(), prime.get(), context.get()) ||
          !BN_mod_exp(shared.get(), peer.get(), secret.get(), prime.get(), context.get())) {
        return headerOnly(kSimStatusMalformed, 0);
      }
      BN_bn2binpad(mine.get(), body.data() + offset, 128);
      // The hash covers the shared value without leading zeros, and the first 16 of its 20 bytes
      // become the key.
      Bytes sharedBytes = Minimal(shared.get());
      Bytes digest = Sha1({&sharedBytes});
      OPENSSL_cleanse(sharedBytes.data(), sharedBytes.size());
      if (digest.size() != 20) return headerOnly(kSimStatusMalformed, 0);
      memcpy(keys[i], digest.data(), 16);
    }
    // Key 1 and IV 1 protect what the client sends, key 2 and IV 2 the replies.
    link.pending = true;
    // Tells WriteReply to start the ciphers in per-call mode and to record the login as an
    // exchange, not as SRP.
    link.pendingPerCall = true;
    memcpy(link.pendingKeys, keys, sizeof(keys));
    memcpy(link.pendingCounters[0], request.data() + 144, 16);
    memcpy(link.pendingCounters[1], request.data() + 288, 16);
    OPENSSL_cleanse(keys, sizeof(keys));
    // Turns the leading 1 into 2. This and the size fault come before the header is built, so its
    // size and checksum describe the altered body.
    if (fault.kind == SimLoginFaultKind::kExchangeVersion) body[0] ^= 0x03;
    if (fault.kind == SimLoginFaultKind::kExchangeSize) body.pop_back();
    reply->assign(kSimHeaderSize, 0);
    SimWire_BuildHeader(constants(), header.command, keep, 0, static_cast<uint32_t>(body.size()), body.data(),
                        reply->data());
    // Flips one bit of the body checksum. The header checksum covers that field, so it is computed
    // again, with its own field zeroed first, and only the body checksum is left wrong.
    if (fault.kind == SimLoginFaultKind::kExchangeChecksum) {
      SimWire_PutUInt32(reply->data() + kSimOffsetBodyChecksum,
                        SimWire_GetUInt32(reply->data() + kSimOffsetBodyChecksum) ^ 1);
      SimWire_PutUInt32(reply->data() + kSimOffsetHeaderChecksum, 0);
      SimWire_PutUInt32(reply->data() + kSimOffsetHeaderChecksum,
                        SimWire_Adler32(reply->data(), kSimHeaderSize));
    }
    // After a spoiled reply the connection carries on unencrypted.
    if (fault.kind != SimLoginFaultKind::kNone) link.pending = false;
    reply->insert(reply->end(), body.begin(), body.end());
    return 0;
  }

  KVOwned ownedRequest;
  if (KVBinaryRead(nullptr, link.request.data(), link.request.size(), ownedRequest.out()) != 0) {
    return headerOnly(kSimStatusMalformed, 0);
  }
  KVTypeRef request = ownedRequest.get();
  int64_t state = 0;
  if (!KVIsDictionary(request) || !GetNumber(request, "state", &state)) {
    return headerOnly(kSimStatusMalformed, 0);
  }
  KVOwned ownedAnswer(KVDictionaryCreateStandard());
  KVTypeRef answer = ownedAnswer.get();

  if (round == 1) {
    KVStringRef name = KVStringCreateWithCString(nullptr, "username", kKVStringEncodingUTF8);
    KVTypeRef user = KVDictionaryGetValue(request, name);
    KVRelease(name);
    // The first request carries state 1 and the second state 3; anything else is malformed.
    if (state != 1 || !user || !KVIsString(user)) return headerOnly(kSimStatusMalformed, 0);
    // An unknown user gets the same status as a wrong password.
    if (strcmp(KVStringGetCStringPtr(user, kKVStringEncodingUTF8), kUser) != 0) {
      return headerOnly(kSimStatusWrongPassword, 0);
    }
    const std::vector<SimSRPGroup> &listed = constants().srpGroups;
    if (groupBits == 0 && !listed.empty()) {
      link.N = listed.front().modulus;
      link.g.clear();
      for (uint32_t g = listed.front().generator; g != 0; g >>= 8) {
        link.g.insert(link.g.begin(), static_cast<uint8_t>(g));
      }
    } else {
      link.N = Hex(groupBits == 1024 ? kGroup1024 : kGroup2048);
      link.g = {2};
    }
    {
      std::lock_guard<std::mutex> lock(station->mutex_);
      SimLoginSettings &settings = station->login_;
      // Salt and verifier are shared by all connections and made anew only when the password or
      // group setting has changed or the last attempt failed. Holding the lock throughout keeps a
      // salt and its verifier together.
      if (!settings.verifierValid || settings.verifierPassword != password ||
          settings.verifierBits != groupBits) {
        settings.salt = Random(16);
        settings.verifierValid = settings.salt.size() == 16 &&
                                 SimSRP_Verifier(link.N, link.g, settings.salt, password, &settings.verifier);
        settings.verifierPassword = password;
        settings.verifierBits = groupBits;
      }
      if (!settings.verifierValid) return headerOnly(kSimStatusMalformed, 0);
      // Copied into link, so that a later change of the settings cannot pull the salt away between
      // this connection's two rounds.
      link.salt = settings.salt;
      link.verifier = settings.verifier;
    }
    link.bRandom = Random(32);
    if (link.bRandom.size() != 32 ||
        !SimSRP_PublicKey(link.N, link.g, link.verifier, link.bRandom, &link.B)) {
      return headerOnly(kSimStatusMalformed, 0);
    }
    // These keep the bytes exactly as sent, faults included, for the proof of the second round.
    link.sentN = link.N;
    link.sentG.assign(link.N.size(), 0);
    link.sentG.back() = link.g[0];
    // A separate copy: a faulted key may go out while link.B keeps the true one.
    Bytes sentB = link.B;
    switch (fault.kind) {
      case SimLoginFaultKind::kShortModulus: link.sentN.resize(32); break;
      case SimLoginFaultKind::kZeroB: sentB = {0}; break;
      case SimLoginFaultKind::kBIsN: sentB = link.N; break;
      case SimLoginFaultKind::kGeneratorOneByte: link.sentG = link.g; break;
      case SimLoginFaultKind::kModulusLeadingZero: link.sentN.insert(link.sentN.begin(), 0); break;
      default: break;
    }
    PutData(answer, "modulus", link.sentN);
    PutData(answer, "generator", link.sentG);
    PutData(answer, "salt", link.salt);
    PutData(answer, "publicKey", sentB);
    // Set only after the steps above succeeded, so a failed first round cannot lead into a second.
    link.round1 = true;
  } else {
    Bytes A, M1, iv, K, M2;
    // Cleared before anything is checked: each first round allows one attempt at the proof, and
    // after a failure the client has to begin again.
    link.round1 = false;
    if (state != 3 || !GetData(request, "publicKey", &A) || !GetData(request, "response", &M1) ||
        !GetData(request, "iv", &iv) || iv.size() != 16) {
      return headerOnly(kSimStatusMalformed, 0);
    }
    if (!SimSRP_Verify(link.N, link.sentN, link.sentG, link.salt, link.verifier, link.bRandom, link.B, A, M1,
                       &K, &M2)) {
      return headerOnly(kSimStatusWrongPassword, 0);
    }
    Bytes stationIV = Random(16);
    if (stationIV.size() != 16 || !SimSRP_SessionKey(K, constants().sendSalt, 5, link.pendingKeys[0]) ||
        !SimSRP_SessionKey(K, constants().receiveSalt, 7, link.pendingKeys[1])) {
      return headerOnly(kSimStatusMalformed, 0);
    }
    OPENSSL_cleanse(K.data(), K.size());
    // The client's IV is the first counter block for what it sends, the station's random one for
    // the replies.
    memcpy(link.pendingCounters[0], iv.data(), 16);
    memcpy(link.pendingCounters[1], stationIV.data(), 16);
    link.pending = true;
    link.pendingPerCall = false;
    if (fault.kind == SimLoginFaultKind::kWrongProof) M2[0] ^= 0x01;
    if (fault.kind == SimLoginFaultKind::kShortProof) M2.pop_back();
    if (fault.kind == SimLoginFaultKind::kShortIV) stationIV.pop_back();
    // The ciphers stay off after any fault of this round, not just the three above.
    if (fault.kind != SimLoginFaultKind::kNone) link.pending = false;
    PutData(answer, "response", M2);
    PutData(answer, "iv", stationIV);
  }
  body = Encode(answer, fault);
  if (body.empty()) return headerOnly(kSimStatusMalformed, 0);
  if (fault.kind == SimLoginFaultKind::kNotDictionary || fault.kind == SimLoginFaultKind::kMissingKey ||
      fault.kind == SimLoginFaultKind::kWrongType) {
    link.pending = false;
  }
  reply->assign(kSimHeaderSize, 0);
  SimWire_BuildHeader(constants(), header.command, keep, 0, static_cast<uint32_t>(body.size()), body.data(),
                      reply->data());
  reply->insert(reply->end(), body.begin(), body.end());
  return 0;
}

// Decides whether the password field of a header admits the command. After SRP the password has
// been proven already, so the field must hold the scrambled form of an empty one. After the
// exchange it must match the station's password, and so it must without a login, where plain
// access has to be offered as well.
int32_t SimSession::Authorize(const SimHeader &header) const {
  if (link.srp) {
    uint8_t empty[kSimPasswordSize];
    SimWire_PasswordField(constants(), "", 0, empty);
    return memcmp(empty, header.password, kSimPasswordSize) == 0 ? 0 : kSimStatusWrongPassword;
  }
  if (!link.exchange) {
    std::lock_guard<std::mutex> lock(station->mutex_);
    if (!(station->login_.offered & kSimLoginPlain)) return kSimStatusRefused;
  }
  return station->PasswordMatches(header.password) ? 0 : kSimStatusWrongPassword;
}

// Shapes, encrypts and sends one reply, then switches the ciphers on if that reply completed a
// login. Because they start only after the write succeeded, the login reply itself goes out in the
// clear and the next message is the first encrypted one.
int32_t SimSession::WriteReply(const std::vector<uint8_t> &reply) {
  std::vector<uint8_t> bytes = reply;
  if (!ShapeReply(&bytes)) {
    // Cut: whatever is left goes out as one piece, and the reply fails.
    if (!bytes.empty()) WritePiece(&bytes);
    return kConnectionClosedErr;
  }
  // After the older key exchange every read call of the client starts on a
  // fresh counter block, so the reply is encrypted in the pieces the client
  // reads: the header, a counted body, or each element header and value.
  std::vector<size_t> units;
  if (reply.size() >= kSimHeaderSize) {
    units.push_back(kSimHeaderSize);
    uint32_t bodySize = SimWire_GetUInt32(reply.data() + kSimOffsetBodySize);
    size_t offset = kSimHeaderSize;
    if (bodySize == kSimUncounted) {
      // Each pass adds one unit for the element header and one for its value: an element with 20
      // bytes of value gives two units, one of size 0 only the header.
      while (reply.size() - offset >= kSimElementHeaderSize) {
        uint32_t code = SimWire_GetUInt32(reply.data() + offset);
        size_t size = SimWire_GetUInt32(reply.data() + offset + 8);
        units.push_back(kSimElementHeaderSize);
        offset += kSimElementHeaderSize;
        // A size that reaches past the reply is cut to what is left; otherwise the subtraction in
        // the loop condition would wrap.
        size = std::min(size, reply.size() - offset);
        if (size) units.push_back(size);
        offset += size;
        // Code 0 is the terminator; bytes after it would go out as one last unit.
        if (code == 0) break;
      }
    }
    // Takes a counted body whole, as well as anything left behind the elements.
    if (offset < reply.size()) units.push_back(reply.size() - offset);
  } else if (!reply.empty()) {
    units.push_back(reply.size());
  }
  // After SRP the split makes no difference to the bytes, since the keystream runs on from one
  // Apply to the next.
  if (link.send.active()) {
    size_t offset = 0;
    for (size_t unit : units) {
      if (!link.send.Apply(bytes.data() + offset, unit)) return kGenericErr;
      offset += unit;
    }
  }
  int32_t err = WriteRaw(bytes.data(), bytes.size());
  if (err == 0 && link.pending) {
    link.pending = false;
    bool ok = link.receive.Start(link.pendingKeys[0], link.pendingCounters[0], link.pendingPerCall) &&
              link.send.Start(link.pendingKeys[1], link.pendingCounters[1], link.pendingPerCall);
    // Wiped whether or not the start worked, as the pending copy has no further use.
    OPENSSL_cleanse(link.pendingKeys, sizeof(link.pendingKeys));
    if (!ok) return kGenericErr;
    // Exactly one of the two becomes true. ParseLogin refuses further logins from here on, and
    // Authorize chooses its rule by these flags.
    link.srp = !link.pendingPerCall;
    link.exchange = link.pendingPerCall;
  }
  return err;
}
