/*
 * Does the client's arithmetic of an SRP login with SHA-1 and turns the result into one key per
 * direction. WCPSRP_ComputeClient takes the station's group, salt and B, refuses a group that is
 * not listed, and fills in A, the 40-byte K and the proofs M1 and M2; WCPSRP_SessionKeys then
 * stretches such a K into the send and receive keys. WCPSRP_CheckGroup stands apart: it tests a
 * group by arithmetic instead of by list. No state is kept between calls, and the random input
 * comes from the caller, so equal inputs give equal outputs.
 */
#include "station/wcp/wcp_srp.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <cstring>
#include <memory>

#include "core/kv/kv_errors.h"
#include "core/crypto/pbkdf2.h"
#include "core/crypto/sha1.h"
#include "station/common/station_constants.h"

namespace {

// The groups of RFC 5054, modulus in hex.
const char kGroup1024[] =
    "EEAF0AB9ADB38DD69C33F80AFA8FC5E86072618775FF3C0B9EA2314C9C256576"
    "D674DF7496EA81D3383B4813D692C6E0E0D5D8E250B98BE48E495C1D6089DAD1"
    "5DC7D7B46154D6B6CE8EF4AD69B15D4982559B297BCF1885C529F566660E57EC"
    "68EDBC3C05726CC02FD4CBF4976EAA9AFD5138FE8376435B9FC61D2FC0EB06E3";

// The digit count must match the size: 6 lines of 64 hex digits at 4 bits each make 1536 bits. A
// lost or doubled digit still parses, but as a number no station's modulus would equal.
const char kGroup1536[] =
    "9DEF3CAFB939277AB1F12A8617A47BBBDBA51DF499AC4C80BEEEA9614B19CC4D"
    "5F4F5F556E27CBDE51C6A94BE4607A291558903BA0D0F84380B655BB9A22E8DC"
    "DF028A7CEC67F0D08134B1C8B97989149B609E0BE3BAB63D47548381DBC5B1FC"
    "764E3F4B53DD9DA1158BFD3E2B9C8CF56EDF019539349627DB2FD53D24B7C486"
    "65772E437D6C7F8CE442734AF7CCB7AE837C264AE3A9BEB87F8A2FE9B8B5292E"
    "5A021FFF5E91479E8CE7A28C2442C6F315180F93499A234DCF76E3FED135F9BB";

const char kGroup2048[] =
    "AC6BDB41324A9A9BF166DE5E1389582FAF72B6651987EE07FC3192943DB56050"
    "A37329CBB4A099ED8193E0757767A13DD52312AB4B03310DCD7F48A9DA04FD50"
    "E8083969EDB767B0CF6095179A163AB3661A05FBD5FAAAE82918A9962F0B93B8"
    "55F97993EC975EEAA80D740ADBF4FF747359D041D5C33EA71D281E446B14773B"
    "CA97B43A23FB801676BD207A436C6481F1D2B9078717461A5B9D32E688F87748"
    "544523B524B0D57D5EA77A2775D2ECFA032CFBDBF52FB3786160279004E57AE6"
    "AF874E7303CE53299CCC041C7BC308D82A5698F3A8D0C38271AE35F8E9DBFBB6"
    "94B5C803D89F7AE435DE236D525F54759B65E372FCD68EF20FA7111F9E4AFF73";

// This modulus and the larger ones below share their first 11 lines and part only near the end of
// the shorter one, so a group can be told only by comparing the whole number.
const char kGroup3072[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74"
    "020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F1437"
    "4FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF05"
    "98DA48361C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB"
    "9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF695581718"
    "3995497CEA956AE515D2261898FA051015728E5A8AAAC42DAD33170D04507A33"
    "A85521ABDF1CBA64ECFB850458DBEF0A8AEA71575D060C7DB3970F85A6E1E4C7"
    "ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864"
    "D87602733EC86A64521F2B18177B200CBBE117577A615D6C770988C0BAD946E2"
    "08E24FA074E5AB3143DB5BFCE0FD108E4B82D120A93AD2CAFFFFFFFFFFFFFFFF";

const char kGroup4096[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74"
    "020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F1437"
    "4FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF05"
    "98DA48361C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB"
    "9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF695581718"
    "3995497CEA956AE515D2261898FA051015728E5A8AAAC42DAD33170D04507A33"
    "A85521ABDF1CBA64ECFB850458DBEF0A8AEA71575D060C7DB3970F85A6E1E4C7"
    "ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864"
    "D87602733EC86A64521F2B18177B200CBBE117577A615D6C770988C0BAD946E2"
    "08E24FA074E5AB3143DB5BFCE0FD108E4B82D120A92108011A723C12A787E6D7"
    "88719A10BDBA5B2699C327186AF4E23C1A946834B6150BDA2583E9CA2AD44CE8"
    "DBBBC2DB04DE8EF92E8EFC141FBECAA6287C59474E6BC05D99B2964FA090C3A2"
    "233BA186515BE7ED1F612970CEE2D7AFB81BDD762170481CD0069127D5B05AA9"
    "93B4EA988D8FDDC186FFB7DC90A6C08F4DF435C934063199FFFFFFFFFFFFFFFF";

const char kGroup6144[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74"
    "020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F1437"
    "4FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF05"
    "98DA48361C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB"
    "9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF695581718"
    "3995497CEA956AE515D2261898FA051015728E5A8AAAC42DAD33170D04507A33"
    "A85521ABDF1CBA64ECFB850458DBEF0A8AEA71575D060C7DB3970F85A6E1E4C7"
    "ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864"
    "D87602733EC86A64521F2B18177B200CBBE117577A615D6C770988C0BAD946E2"
    "08E24FA074E5AB3143DB5BFCE0FD108E4B82D120A92108011A723C12A787E6D7"
    "88719A10BDBA5B2699C327186AF4E23C1A946834B6150BDA2583E9CA2AD44CE8"
    "DBBBC2DB04DE8EF92E8EFC141FBECAA6287C59474E6BC05D99B2964FA090C3A2"
    "233BA186515BE7ED1F612970CEE2D7AFB81BDD762170481CD0069127D5B05AA9"
    "93B4EA988D8FDDC186FFB7DC90A6C08F4DF435C93402849236C3FAB4D27C7026"
    "C1D4DCB2602646DEC9751E763DBA37BDF8FF9406AD9E530EE5DB382F413001AE"
    "B06A53ED9027D831179727B0865A8918DA3EDBEBCF9B14ED44CE6CBACED4BB1B"
    "DB7F1447E6CC254B332051512BD7AF426FB8F401378CD2BF5983CA01C64B92EC"
    "F032EA15D1721D03F482D7CE6E74FEF6D55E702F46980C82B5A84031900B1C9E"
    "59E7C97FBEC7E8F323A97A7E36CC88BE0F1D45B7FF585AC54BD407B22B4154AA"
    "CC8F6D7EBF48E1D814CC5ED20F8037E0A79715EEF29BE32806A1D58BB7C5DA76"
    "F550AA3D8A1FBFF0EB19CCB1A313D55CDA56C9EC2EF29632387FE8D76E3C0468"
    "043E8F663F4860EE12BF2D5B0B7474D6E694F91E6DCC4024FFFFFFFFFFFFFFFF";

const char kGroup8192[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74"
    "020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F1437"
    "4FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF05"
    "98DA48361C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB"
    "9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF695581718"
    "3995497CEA956AE515D2261898FA051015728E5A8AAAC42DAD33170D04507A33"
    "A85521ABDF1CBA64ECFB850458DBEF0A8AEA71575D060C7DB3970F85A6E1E4C7"
    "ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864"
    "D87602733EC86A64521F2B18177B200CBBE117577A615D6C770988C0BAD946E2"
    "08E24FA074E5AB3143DB5BFCE0FD108E4B82D120A92108011A723C12A787E6D7"
    "88719A10BDBA5B2699C327186AF4E23C1A946834B6150BDA2583E9CA2AD44CE8"
    "DBBBC2DB04DE8EF92E8EFC141FBECAA6287C59474E6BC05D99B2964FA090C3A2"
    "233BA186515BE7ED1F612970CEE2D7AFB81BDD762170481CD0069127D5B05AA9"
    "93B4EA988D8FDDC186FFB7DC90A6C08F4DF435C93402849236C3FAB4D27C7026"
    "C1D4DCB2602646DEC9751E763DBA37BDF8FF9406AD9E530EE5DB382F413001AE"
    "B06A53ED9027D831179727B0865A8918DA3EDBEBCF9B14ED44CE6CBACED4BB1B"
    "DB7F1447E6CC254B332051512BD7AF426FB8F401378CD2BF5983CA01C64B92EC"
    "F032EA15D1721D03F482D7CE6E74FEF6D55E702F46980C82B5A84031900B1C9E"
    "59E7C97FBEC7E8F323A97A7E36CC88BE0F1D45B7FF585AC54BD407B22B4154AA"
    "CC8F6D7EBF48E1D814CC5ED20F8037E0A79715EEF29BE32806A1D58BB7C5DA76"
    "F550AA3D8A1FBFF0EB19CCB1A313D55CDA56C9EC2EF29632387FE8D76E3C0468"
    "043E8F663F4860EE12BF2D5B0B7474D6E694F91E6DBE115974A3926F12FEE5E4"
    "38777CB6A932DF8CD8BEC4D073B931BA3BC832B68D9DD300741FA7BF8AFC47ED"
    "2576F6936BA424663AAB639C5AE4F5683423B4742BF1C978238F16CBE39D652D"
    "E3FDB8BEFC848AD922222E04A4037C0713EB57A81A23F0C73473FC646CEA306B"
    "4BCBC8862F8385DDFA9D4B7FA2C087E879683303ED5BDD3A062B3CF5B3A278A6"
    "6D2A13F83F44F82DDF310EE074AB6A364597E899A0255DC164F31CC50846851D"
    "F9AB48195DED7EA1B1D510BD7EE74D73FAF36BC31ECFA268359046F4EB879F92"
    "4009438B481C6CD7889A002ED5EE382BC9190DA6FC026E479558E4475677E9AA"
    "9E3050E2765694DFC81F56E880B96E7160C980DD98EDD3DFFFFFFFFFFFFFFFFF";
// A modulus with the one generator accepted for it. The generator is a plain word because it is
// compared with BN_is_word.
struct Group {
  const char *modulus;
  BN_ULONG generator;
};

// IsAcceptedGroup stops at the first modulus that matches, so a second entry with the same modulus
// and another generator would never be reached.
const Group kGroups[] = {
    {kGroup1024, 2}, {kGroup1536, 2}, {kGroup2048, 2},  {kGroup3072, 5},
    {kGroup4096, 5}, {kGroup6144, 5}, {kGroup8192, 19},
};

// BN_clear_free overwrites the digits before releasing them, so each Number, secret or public, is
// wiped on every return path.
struct BNFree {
  void operator()(BIGNUM *number) const { BN_clear_free(number); }
};
struct CTXFree {
  void operator()(BN_CTX *context) const { BN_CTX_free(context); }
};
using Number = std::unique_ptr<BIGNUM, BNFree>;

// Reads big-endian bytes; no bytes give the number 0, and leading zeros vanish. The result is null
// when the allocation fails, so callers test it before use. The length is narrowed to int, so it
// has to be bounded first.
Number FromBytes(const uint8_t *bytes, size_t length) {
  return Number(BN_bin2bn(bytes, static_cast<int>(length), nullptr));
}

// One of the groups of RFC 5054 or of those the station constants list.
bool IsAcceptedGroup(const BIGNUM *N, const BIGNUM *g) {
  // The hex is parsed anew on each call. BN_hex2bn allocates the number because modulus starts as
  // null, and owner takes it over before the comparison can return.
  for (const Group &group : kGroups) {
    BIGNUM *modulus = nullptr;
    if (BN_hex2bn(&modulus, group.modulus) == 0) return false;
    Number owner(modulus);
    // A known modulus settles the answer here, also when the generator is wrong: the 2048-bit
    // modulus with generator 5 is refused without a look at the station constants.
    if (BN_cmp(modulus, N) == 0) return BN_is_word(g, group.generator);
  }
  const StationConstants *constants = StationConstants_Get();
  for (size_t i = 0; i < constants->srpGroupCount; ++i) {
    const StationSRPGroup &group = constants->srpGroups[i];
    Number modulus = FromBytes(group.modulus, group.modulusLength);
    // Unlike the table above, a wrong generator lets the search go on, so the constants may list
    // one modulus with several generators. An entry that could not be allocated is passed over.
    if (modulus && BN_cmp(modulus.get(), N) == 0 && BN_is_word(g, group.generator)) return true;
  }
  return false;
}

// One SHA-1 digest over pieces added in order, written as a single chain on a temporary:
// Hash().Add(x).Add(y).Final(out). Final returns nothing, which ends the chain, and the temporary
// dies with the statement. Pieces are joined without separators or lengths, so their order and
// padding decide the digest.
class Hash {
 public:
  Hash() { SHA1StreamInit(&stream_); }
  // The stream state can hold password or key bytes, so it is wiped as soon as the chain ends.
  ~Hash() { OPENSSL_cleanse(&stream_, sizeof(stream_)); }
  Hash &Add(const void *bytes, size_t length) {
    SHA1StreamUpdate(&stream_, bytes, length);
    return *this;
  }
  Hash &Add(WCPSRPBytes bytes) { return Add(bytes.bytes, bytes.length); }
  void Final(uint8_t digest[20]) { SHA1StreamFinal(&stream_, digest); }

 private:
  SHA1Stream stream_;
};

// Left-padded to length bytes.
bool Pad(const BIGNUM *number, uint8_t *out, size_t length) {
  // BN_bn2binpad returns -1 for a number that does not fit, which makes this false. The number 2
  // padded to 256 bytes becomes 255 zero bytes and a 0x02.
  return BN_bn2binpad(number, out, static_cast<int>(length)) == static_cast<int>(length);
}

}  // namespace

// Accepts a safe prime N, one where (N-1)/2 is prime too, with a generator in range. Results: 0,
// kSizeErr for a missing, short or long N, kRangeErr for g, kValueErr when either number is not
// prime, kInternalErr when the library fails.
int32_t WCPSRP_CheckGroup(WCPSRPBytes N, uint32_t g) {
  // The raw length counts here, leading zeros included; it also bounds the cost of the prime tests
  // below.
  if (N.bytes == nullptr || N.length > kWCPSRPMaxModulusBytes) return kSizeErr;
  std::unique_ptr<BN_CTX, CTXFree> context(BN_CTX_new());
  Number n = FromBytes(N.bytes, N.length);
  Number half(BN_new());
  Number generator(BN_new());
  if (!context || !n || !half || !generator || BN_set_word(generator.get(), g) != 1) return kInternalErr;
  if (BN_num_bits(n.get()) < kWCPSRPMinModulusBits) return kSizeErr;
  // 1 < g < N-1; N-1 and (N-1)/2 are taken on the way.
  if (BN_sub(half.get(), n.get(), BN_value_one()) != 1) return kInternalErr;
  // half still holds N-1 at this point, so this must come before the shift. With N = 23 it is 22,
  // and g may be 2 to 21.
  if (g < 2 || BN_cmp(generator.get(), half.get()) >= 0) return kRangeErr;
  if (BN_rshift1(half.get(), half.get()) != 1) return kInternalErr;
  // N comes first: once it is known to be an odd prime, the shift above was an exact halving. For
  // 23 the numbers tested are 23 and 11, both prime; for 29 they are 29 and 14, and 14 is refused.
  for (const BIGNUM *number : {static_cast<const BIGNUM *>(n.get()), static_cast<const BIGNUM *>(half.get())}) {
    int prime = BN_check_prime(number, context.get(), nullptr);
    if (prime < 0) return kInternalErr;
    if (prime == 0) return kValueErr;
  }
  return 0;
}

// Fields of values are filled as the steps proceed, so they count only when the result is 0. They
// include the secrets x, S and K, which stay in the caller's hands. kValueErr means the station's
// N, g or B was refused.
int32_t WCPSRP_ComputeClient(WCPSRPBytes N, WCPSRPBytes g, WCPSRPBytes salt, WCPSRPBytes B, const char *user,
                             const void *password, size_t passwordLength,
                             const uint8_t aRandom[kWCPSRPPrivateBytes], WCPSRPClientValues *values) {
  // A null pointer passes only with length 0: an empty password or salt is hashed as nothing,
  // while an empty N, g or B becomes 0 and is refused below.
  if (user == nullptr || (password == nullptr && passwordLength > 0) || aRandom == nullptr ||
      values == nullptr || (N.bytes == nullptr && N.length > 0) || (g.bytes == nullptr && g.length > 0) ||
      (salt.bytes == nullptr && salt.length > 0) || (B.bytes == nullptr && B.length > 0)) {
    return kParamErr;
  }
  // Larger values cannot be a group modulus or below one; they are refused
  // before any arithmetic.
  if (N.length > 4 * kWCPSRPMaxModulusBytes || g.length > 4 * kWCPSRPMaxModulusBytes ||
      B.length > 4 * kWCPSRPMaxModulusBytes) {
    return kValueErr;
  }
  std::unique_ptr<BN_CTX, CTXFree> context(BN_CTX_secure_new());
  Number n = FromBytes(N.bytes, N.length), generator = FromBytes(g.bytes, g.length);
  Number b = FromBytes(B.bytes, B.length);
  if (!context || !n || !generator || !b) return kInternalErr;
  // The group must be settled before the exponentiations, since their secrecy rests on N and g.
  if (BN_num_bits(n.get()) < kWCPSRPMinModulusBits || !IsAcceptedGroup(n.get(), generator.get()))
    return kValueErr;
  // B must lie in 1 to N-1. SRP requires the client to stop when B is 0 modulo N, and below N that
  // leaves only 0 itself.
  if (BN_is_zero(b.get()) || BN_cmp(b.get(), n.get()) >= 0) return kValueErr;

  // Taken from the number, not from N.length, so leading zeros sent with N change neither k nor
  // the width to which g, A and B are padded.
  const size_t length = static_cast<size_t>(BN_num_bytes(n.get()));
  uint8_t minimalN[kWCPSRPMaxModulusBytes];
  uint8_t padded[kWCPSRPMaxModulusBytes];
  BN_bn2bin(n.get(), minimalN);
  if (!Pad(generator.get(), padded, length)) return kInternalErr;
  // k = SHA1(N, g padded to the width of N). The padding is part of the protocol; a bare g would
  // give another k and a login that fails.
  Hash().Add(minimalN, length).Add(padded, length).Final(values->k);

  uint8_t inner[20];
  Hash().Add(user, strlen(user)).Add(":", 1).Add(password, passwordLength).Final(inner);
  // x = SHA1(salt, SHA1(user ":" password)). The inner digest stands in for the password, hence
  // its wipe right after.
  Hash().Add(salt).Add(inner, sizeof(inner)).Final(values->x);
  OPENSSL_cleanse(inner, sizeof(inner));

  Number a(BN_secure_new()), A(BN_new()), k = FromBytes(values->k, 20), x = FromBytes(values->x, 20);
  Number v(BN_secure_new()), kv(BN_secure_new()), base(BN_secure_new()), exponent(BN_secure_new());
  Number S(BN_secure_new());
  if (!a || !A || !k || !x || !v || !kv || !base || !exponent || !S) return kInternalErr;
  // BN_mod_exp takes its constant-time path when the exponent carries this flag, so it must be set
  // before a and exponent are used.
  BN_set_flags(a.get(), BN_FLG_CONSTTIME);
  BN_set_flags(exponent.get(), BN_FLG_CONSTTIME);
  // a is the random number plus the bit length of N. With 2048 bits a random 5 gives 2053, so g^a
  // exceeds N even for g = 2 and is really reduced.
  if (BN_bin2bn(aRandom, kWCPSRPPrivateBytes, a.get()) == nullptr ||
      !BN_add_word(a.get(), static_cast<BN_ULONG>(BN_num_bits(n.get()))) ||
      !BN_mod_exp(A.get(), generator.get(), a.get(), n.get(), context.get())) {
    return kInternalErr;
  }
  // A is stored without leading zeros. In a 2048-bit group an A with a zero top byte has lengthA
  // 255, yet u below hashes it as 256 bytes.
  values->lengthA = static_cast<size_t>(BN_bn2bin(A.get(), values->A));

  uint8_t paddedB[kWCPSRPMaxModulusBytes];
  if (!Pad(A.get(), padded, length) || !Pad(b.get(), paddedB, length)) return kInternalErr;
  Hash().Add(padded, length).Add(paddedB, length).Final(values->u);
  // Subtracting k * g^x leaves the station's g^b. With N = 23, g = 5, x = 3, k = 2 and b = 4: g^x
  // is 10, k * g^x is 20, B is 20 + 4 = 24, so 1; then 1 - 20 gives 4 modulo 23, which is 5^4.
  // BN_mod_sub keeps the base from going negative. The exponent is left unreduced.
  Number u = FromBytes(values->u, 20);

  // S = (B - k * g^x) ^ (a + u * x) mod N
  if (!u || !BN_mod_exp(v.get(), generator.get(), x.get(), n.get(), context.get()) ||
      !BN_mod_mul(kv.get(), k.get(), v.get(), n.get(), context.get()) ||
      !BN_mod_sub(base.get(), b.get(), kv.get(), n.get(), context.get()) ||
      !BN_mul(exponent.get(), u.get(), x.get(), context.get()) ||
      !BN_add(exponent.get(), exponent.get(), a.get()) ||
      !BN_mod_exp(S.get(), base.get(), exponent.get(), n.get(), context.get())) {
    return kInternalErr;
  }
  // Also without leading zeros, and K is hashed from just these lengthS bytes; padding S would
  // change K in the rare case of a zero top byte.
  values->lengthS = static_cast<size_t>(BN_bn2bin(S.get(), values->S));

  static const uint8_t kCounter0[4] = {0, 0, 0, 0}, kCounter1[4] = {0, 0, 0, 1};
  // K is two digests of S, each followed by a 4-byte big-endian counter, 0 and then 1: 20 + 20 =
  // 40 bytes.
  Hash().Add(values->S, values->lengthS).Add(kCounter0, 4).Final(values->K);
  Hash().Add(values->S, values->lengthS).Add(kCounter1, 4).Final(values->K + 20);

  uint8_t hashN[20], hashG[20], hashUser[20];
  // N and g, and B further down, are hashed as they were passed in, leading zeros included, unlike
  // in k and u. Feeding the stripped or padded forms here would change M1.
  Hash().Add(N).Final(hashN);
  Hash().Add(g).Final(hashG);
  Hash().Add(user, strlen(user)).Final(hashUser);
  // hashN becomes SHA1(N) xor SHA1(g), the first part of M1.
  for (size_t i = 0; i < 20; ++i) hashN[i] ^= hashG[i];
  Hash()
      .Add(hashN, 20)
      .Add(hashUser, 20)
      .Add(salt)
      .Add(values->A, values->lengthA)
      .Add(B)
      .Add(values->K, sizeof(values->K))
      .Final(values->M1);
  // M2 covers A, M1 and K, so M1 has to be finished first. It is the answer expected from the
  // station; comparing it is left to the caller.
  Hash()
      .Add(values->A, values->lengthA)
      .Add(values->M1, 20)
      .Add(values->K, sizeof(values->K))
      .Final(values->M2);
  return 0;
}

// The directions differ in their salt and in the count, 5 for sending and 7 for receiving; both
// sides must agree on which is which. sendKey is written before K and receiveSalt are read again,
// so it must not overlap them. Every failure, null pointers included, is kInternalErr.
int32_t WCPSRP_SessionKeys(const uint8_t K[40], const uint8_t sendSalt[16], const uint8_t receiveSalt[16],
                           uint8_t sendKey[16], uint8_t receiveKey[16]) {
  if (K == nullptr || sendSalt == nullptr || receiveSalt == nullptr || sendKey == nullptr ||
      receiveKey == nullptr) {
    return kInternalErr;
  }
  uint8_t block[20];
  if (PBKDF2SHA1Block(1, 16, K, 40, sendSalt, 5, block) != 0) return kInternalErr;
  // A block is 20 bytes, a SHA-1 digest; the key is its first 16.
  memcpy(sendKey, block, 16);
  int32_t err = PBKDF2SHA1Block(1, 16, K, 40, receiveSalt, 7, block);
  if (err == 0) memcpy(receiveKey, block, 16);
  OPENSSL_cleanse(block, sizeof(block));
  if (err != 0) {
    // sendKey was already written, so it is wiped to leave no half pair behind; receiveKey has not
    // been touched.
    OPENSSL_cleanse(sendKey, 16);
    return kInternalErr;
  }
  return 0;
}
