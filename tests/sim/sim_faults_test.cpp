// Every fault knob of the simulated station on every command it serves: the
// client's session reads the reply header the fault shapes, and the station
// goes on serving afterwards.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <tuple>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_message.h"
#include "station/wcp/wcp_session.h"
#include "tests/sim/station/sim_station.h"

using four_char_codes::C;

namespace {

constexpr char kPassword[] = "secret";
constexpr int32_t kTimeoutMs = 30000;
constexpr int32_t kWSAConnectionReset = 10054;

// The KVB0 of a dictionary of texts, built from key and value pairs; with
// inputs, an empty dictionary under that key.
std::vector<uint8_t> Encoded(std::initializer_list<std::pair<const char *, const char *>> pairs,
                             const char *inputs = nullptr) {
  KVOwned object(KVDictionaryCreateStandard());
  for (const auto &[key, text] : pairs) {
    KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
    KVOwned value(KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8));
    EXPECT_EQ(KVDictionarySetValue(object.get(), name.get(), value.get()), 0);
  }
  if (inputs != nullptr) {
    KVOwned name(KVStringCreateWithCString(nullptr, inputs, kKVStringEncodingUTF8));
    KVOwned empty(KVDictionaryCreateStandard());
    EXPECT_EQ(KVDictionarySetValue(object.get(), name.get(), empty.get()), 0);
  }
  KVDataRef data = nullptr;
  EXPECT_EQ(KVBinaryWrite(nullptr, object.get(), &data), 0);
  KVOwned owned(data);
  const uint8_t *bytes = KVDataGetBytePtr(data);
  return std::vector<uint8_t>(bytes, bytes + KVDataGetLength(data));
}

// A well-formed request body of each command; streamed for 21.
struct Request {
  uint32_t command;
  std::vector<uint8_t> body;
  bool streamed;
};

Request RequestFor(uint32_t command) {
  switch (command) {
    case kWCPCommandGetProperties: {
      std::vector<uint8_t> body(kWCPElementHeaderSize);
      WCPPropertyElement element = {C("syNm"), 0, 0};
      WCP_BuildElementHeader(&element, body.data());
      return {command, body, false};
    }
    case kWCPCommandSetProperties:
      return {command, {}, true};
    case kWCPCommandKeyExchange: {
      std::vector<uint8_t> body(304, 0);
      body[0] = 1;
      return {command, body, false};
    }
    case kWCPCommandMonitor:
      return {command, {0, 0, 0, 0}, false};
    case kWCPCommandRPC:
      return {command, Encoded({{"function", "diskd.cancelEraseDisk"}}, "inputs"), false};
    case kWCPCommandAuthenticate:
      return {command, Encoded({{"username", "admin"}}), false};
    case kWCPCommandDictionary:
      return {command, Encoded({{"a", "b"}}), false};
    default:  // the firmware upload: not an image the station takes, but a counted body
      return {command, std::vector<uint8_t>(64, 0x5A), false};
  }
}

struct Knob {
  const char *name;
  SimFault fault;
};

const Knob kKnobs[] = {
    {"HeaderStatus", {SimFaultKind::kHeaderStatus, -7}},
    {"WrongChecksum", {SimFaultKind::kWrongChecksum}},
    {"ShortClose", {SimFaultKind::kShortClose}},
    {"Reset", {SimFaultKind::kReset}},
    {"Stall", {SimFaultKind::kStall}},
    {"Endless", {SimFaultKind::kEndless}},
    {"Drip", {SimFaultKind::kDrip, 0, 0, 1, 0, 1}},
};

const uint32_t kCommands[] = {kWCPCommandFirmwareUpload, kWCPCommandGetProperties, kWCPCommandSetProperties,
                              kWCPCommandKeyExchange,    kWCPCommandMonitor,       kWCPCommandRPC,
                              kWCPCommandAuthenticate,   kWCPCommandDictionary};

class SimFaultsTest : public ::testing::TestWithParam<std::tuple<Knob, uint32_t>> {
 protected:
  void SetUp() override {
    station_.SetPassword(std::string(kPassword));
    KVOwned name(KVStringCreateWithCString(nullptr, "Attic", kKVStringEncodingUTF8));
    ASSERT_EQ(station_.SetProperty(C("syNm"), name.get()), 0);
    ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
  }

  // Sends the command's request on a new connection (releasing the stall
  // it meets, when asked) and reads the reply header; the session is left as
  // the read left it.
  int32_t Exchange(uint32_t command, WCPSession **outSession, WCPMessageHeader *header, bool releaseStall = false) {
    Request request = RequestFor(command);
    WCPSession *session = nullptr;
    EXPECT_EQ(WCPSession_Create(kWCPSessionKind, 0, &session), 0);
    *outSession = session;
    EXPECT_EQ(WCPSession_Connect(session, station_.Entry().c_str()), 0);
    int32_t size = request.streamed ? kWCPStreamedBody : static_cast<int32_t>(request.body.size());
    EXPECT_EQ(WCPSession_SendMessage(session, 0, kPassword, command, size, request.body.data()), 0);
    if (releaseStall) {
      EXPECT_TRUE(station_.WaitForRequests(1));
      station_.ReleaseStall();
    }
    return WCPSession_ReceiveHeader(session, kTimeoutMs, header);
  }

  SimStation station_;
};

TEST_P(SimFaultsTest, ShapesTheReplyAndTheStationServesOn) {
  const Knob &knob = std::get<0>(GetParam());
  uint32_t command = std::get<1>(GetParam());
  WCPMessageHeader header = {};
  WCPSession *session = nullptr;

  // The reply without fault, to compare with.
  int32_t normal = Exchange(command, &session, &header);
  WCPSession_Free(session);
  // Logged once served to its end (a set after its statuses).
  ASSERT_TRUE(station_.WaitForRequests(1));
  station_.ClearRequests();

  SimFault fault = knob.fault;
  fault.command = command;
  station_.SetFault(fault);
  int32_t err = Exchange(command, &session, &header, fault.kind == SimFaultKind::kStall);
  switch (knob.fault.kind) {
    case SimFaultKind::kHeaderStatus:
      EXPECT_EQ(err, -7);
      EXPECT_TRUE(session->connected);
      break;
    case SimFaultKind::kWrongChecksum:
      EXPECT_EQ(err, kChecksumErr);
      break;
    case SimFaultKind::kShortClose:
      EXPECT_EQ(err, kConnectionClosedErr);
      break;
    case SimFaultKind::kReset:
      EXPECT_TRUE(err == kWSAConnectionReset || err == kConnectionClosedErr) << err;
      break;
    case SimFaultKind::kEndless: {
      ASSERT_EQ(err, 0);
      EXPECT_EQ(header.bodySize, kWCPStreamedBody);
      for (int i = 0; i < 3; ++i) {
        WCPPropertyElement element;
        ASSERT_EQ(WCPSession_ReceiveElementHeader(session, kTimeoutMs, &element), 0);
        EXPECT_NE(element.code, 0u);
        EXPECT_EQ(element.size, 4u);
        uint8_t value[4];
        ASSERT_EQ(WCPSession_Receive(session, kTimeoutMs, sizeof(value), value), 0);
      }
      break;
    }
    default:  // stalled then released, or dripped: the normal reply
      EXPECT_EQ(err, normal);
      EXPECT_TRUE(session->connected);
      break;
  }
  WCPSession_Free(session);
  auto requests = station_.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_TRUE(requests[0].faulted);

  // The knob is spent; the next request gets the normal reply.
  EXPECT_EQ(Exchange(command, &session, &header), normal);
  WCPSession_Free(session);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Knob, uint32_t>> &info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(KnobsByCommand, SimFaultsTest,
                         ::testing::Combine(::testing::ValuesIn(kKnobs), ::testing::ValuesIn(kCommands)), CaseName);

}  // namespace
