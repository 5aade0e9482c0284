/*
 * Runs one timed exchange with a station on a worker and publishes the outcome through two atomic
 * flags that the owner polls. Start creates the session, the worker uses it, and Stop frees it
 * only after the join.
 */
#include "assistant/sheet/station_answer_probe.h"

#include <cstdlib>
#include <utility>

#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_commands.h"
#include "station/wcp/wcp_session.h"

namespace {

// A station that is up answers within this time.
constexpr int32_t kProbeTimeoutMs = 10000;

// Results that only the station itself gives.
bool IsStationAnswer(int32_t err) {
  return err == 0 || err == kWrongPasswordErr || err == kSecureLoginUnavailableErr || err == kRefusedErr;
}

}  // namespace

void StationAnswerProbe::Start(const std::string &address, const std::string &password) {
  if (Running()) return;
  // A finished worker is still joinable, and assigning over a joinable thread ends the program, so
  // it is joined first.
  Stop();
  if (WCPSession_Create(kWCPSessionKind, kWCPSessionSecureOnly, &session_) != 0) {
    session_ = nullptr;
    return;
  }
  finished_ = false;
  worker_ = std::thread(&StationAnswerProbe::Run, this, address, password);
}

void StationAnswerProbe::Run(std::string address, std::string password) {
  uint8_t *value = nullptr;
  size_t size = 0;
  const int32_t err = WCPSession_GetProperty(session_, 0, kProbeTimeoutMs, address.c_str(), password.c_str(),
                                             four_char_codes::C("syNm"), &value, &size);
  free(value);
  // Set before finished_, so an owner that sees the run ended also sees its answer. A failed
  // exchange leaves an earlier true standing.
  if (IsStationAnswer(err)) answered_ = true;
  finished_ = true;
}

void StationAnswerProbe::Stop() {
  if (session_) WCPSession_Cancel(session_);
  if (worker_.joinable()) worker_.join();
  if (session_) WCPSession_Free(session_);
  session_ = nullptr;
}
