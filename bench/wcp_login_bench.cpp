// A whole SRP session over loopback (connect, login, one property get) next
// to the modular exponentiations of the same login alone, both sides', on the
// 2048-bit group. Their ratio is what the rest of the login costs.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>

#include <string>

#include "bench/login_crypto_floor.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "station/wcp/wcp_login.h"
#include "tests/sim/station/sim_station.h"

namespace {

using four_char_codes::C;

void BM_ConnectSRPLoginAndGet(benchmark::State &state) {
  SimStation station;
  station.SetPassword(std::string("pw"));
  station.SetSRPGroup(2048);
  KVStringRef name = KVStringCreateWithCString(nullptr, "Base", kKVStringEncodingUTF8);
  station.SetProperty(C("raNm"), name);
  KVRelease(name);
  if (station.Start("127.0.0.1", 0) != 0) {
    state.SkipWithError("station did not start");
    return;
  }
  std::string entry = station.Entry();
  uint8_t body[kWCPElementHeaderSize];
  WCPPropertyElement element = {C("raNm"), 0, 0};
  WCP_BuildElementHeader(&element, body);
  for (auto _ : state) {
    WCPSession *session = nullptr;
    WCPSession_Create(kWCPSessionKind, 0, &session);
    int32_t err = WCPSession_Open(session, entry.c_str(), "pw", kWCPSessionSecureOnly);
    if (err == 0) {
      err = WCPSession_SendMessage(session, 0, "pw", kWCPCommandGetProperties, sizeof(body), body);
    }
    if (err == 0) err = WCPSession_ReceiveHeader(session, 5000, nullptr);
    uint8_t reply[12 + 4 + 12 + 4];
    if (err == 0) err = WCPSession_Receive(session, 5000, sizeof(reply), reply);
    WCPSession_Free(session);
    if (err != 0) {
      state.SkipWithError("login or get failed");
      break;
    }
    station.ClearRequests();
  }
}
BENCHMARK(BM_ConnectSRPLoginAndGet)->UseRealTime()->Unit(benchmark::kMillisecond);

// Exponents of the sizes one login uses: the client's g^a (a of 256 bits),
// g^x (160) and the base to a + u*x (320); the station's g^b (256), v^u
// (160) and the base to b (256).
void BM_SRPExponentiationsAlone(benchmark::State &state) {
  BN_CTX *context = BN_CTX_new();
  BIGNUM *n = nullptr;
  BN_hex2bn(&n, kLoginFloorGroup2048);
  BIGNUM *base = BN_new(), *exponent = BN_new(), *result = BN_new();
  BN_rand_range(base, n);
  const int kBits[] = {256, 160, 320, 256, 160, 256};
  for (auto _ : state) {
    for (int bits : kBits) {
      BN_rand(exponent, bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
      BN_set_flags(exponent, BN_FLG_CONSTTIME);
      BN_mod_exp(result, base, exponent, n, context);
    }
    benchmark::DoNotOptimize(result);
  }
  BN_free(base);
  BN_free(exponent);
  BN_free(result);
  BN_free(n);
  BN_CTX_free(context);
}
BENCHMARK(BM_SRPExponentiationsAlone)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
