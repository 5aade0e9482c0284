// The client's commands against the simulated station over loopback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_commands.h"
#include "station/wcp/wcp_firmware.h"
#include "station/wcp/wcp_message.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"

using four_char_codes::C;

namespace {

constexpr char kPassword[] = "secret";
constexpr int32_t kTimeoutMs = 30000;
constexpr uint32_t kProduct = 120;
const uint32_t kName = C("syNm");

// The caller owns the returned object and wraps it in KVOwned. A failed read is only recorded as a
// test failure and the function still returns, so the result can be null.
KVTypeRef Decode(const std::vector<uint8_t> &bytes) {
  KVTypeRef object = nullptr;
  EXPECT_EQ(KVBinaryRead(nullptr, bytes.data(), bytes.size(), &object), 0);
  return object;
}

// The parameter is the login mask given to the station. Tests compare it with a single kSimLogin
// value to know which encryption to expect.
class WCPCommandsTest : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    station_.SetPassword(std::string(kPassword));
    KVOwned name(KVStringCreateWithCString(nullptr, "Attic", kKVStringEncodingUTF8));
    ASSERT_EQ(station_.SetProperty(kName, name.get()), 0);
    // KVNumberCreate reads the number through a pointer, so the constant needs a variable of the
    // 32-bit signed type named in the call.
    int32_t product = kProduct;
    KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt32Type, &product));
    // The firmware test relies on this product number: an image built for 120 is taken, one built
    // for 121 is answered with kSimStatusImageProduct.
    ASSERT_EQ(station_.SetProperty(C("syWD"), number.get()), 0);
    station_.SetLogins(GetParam());
    // Port 0 lets the system choose a free port, so runs side by side do not collide. The address
    // is therefore known only after the start, and Entry() has to be read below this line.
    ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
    address_ = station_.Entry();
    ASSERT_EQ(WCPSession_Create(kWCPSessionKind, 0, &session_), 0);
  }
  void TearDown() override { EXPECT_EQ(WCPSession_Free(session_), 0); }

  std::string Get(uint32_t code, int32_t *err, uint32_t options = 0) {
    uint8_t *value = nullptr;
    size_t size = 0;
    *err = WCPSession_GetProperty(session_, options, kTimeoutMs, address_.c_str(), kPassword, code, &value, &size);
    std::string text = value != nullptr ? std::string(reinterpret_cast<char *>(value), size) : "<none>";
    if (value != nullptr) {
      // The client's buffer holds one byte more than size reports, and that byte is zero, so text
      // values can also be used as C strings.
      EXPECT_EQ(value[size], 0);
    }
    // The value belongs to the caller and is released with free. A null pointer is fine here.
    free(value);
    return text;
  }

  // Sends the elements in one call with no options, so the connection is not kept. An empty vector
  // is passed on as a count of 0, which the client answers with kParamErr.
  int32_t Commands(const std::vector<WCPPropertyElement> &elements, const char *password = kPassword) {
    return WCPSession_SendCommands(session_, 0, kTimeoutMs, address_.c_str(), password,
                                   static_cast<uint32_t>(elements.size()), elements.data());
  }

  // The requests other than logins, once count of them are logged (a set
  // request is logged after its statuses are out).
  std::vector<SimRequest> CommandRequests(size_t count) {
    std::vector<SimRequest> requests;
    // Waits for one more logged request per turn and rebuilds the list from the whole log, because
    // login messages count as logged but are filtered out. With an SRP login and count 1, two
    // turns may find only the two login rounds and the third finds the command. If a wait fails
    // the loop ends with fewer than count entries, so callers check the size.
    for (size_t logged = 1; requests.size() < count && station_.WaitForRequests(logged); ++logged) {
      requests.clear();
      for (const SimRequest &request : station_.Requests()) {
        if (request.command != kWCPCommandAuthenticate && request.command != kWCPCommandKeyExchange) {
          requests.push_back(request);
        }
      }
    }
    return requests;
  }

  SimStation station_;
  std::string address_;
  WCPSession *session_ = nullptr;
};

TEST_P(WCPCommandsTest, GetGivesTheValueOrTheErrorElementsStatus) {
  int32_t err = 0;
  EXPECT_EQ(Get(kName, &err), "Attic");
  EXPECT_EQ(err, 0);
  // No keep-open option was given, so the session is closed again although the call succeeded.
  EXPECT_FALSE(session_->connected);
  EXPECT_EQ(Get(C("zzzz"), &err), "<none>");
  EXPECT_EQ(err, kSimStatusAbsent);

  uint8_t *value = nullptr;
  size_t size = 0;
  // The result is the same for the three logins, although the password is checked at different
  // points: in the login itself, or with the request on a plain session.
  EXPECT_EQ(WCPSession_GetProperty(session_, 0, kTimeoutMs, address_.c_str(), "wrong", kName, &value, &size),
            kSimStatusWrongPassword);
  // A failed call leaves the value null, so there is nothing to free, and the two calls below can
  // reuse the variable.
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(WCPSession_GetProperty(session_, 0, kTimeoutMs, nullptr, kPassword, kName, &value, &size), kParamErr);
  EXPECT_EQ(WCPSession_GetProperty(session_, 0, kTimeoutMs, address_.c_str(), nullptr, kName, &value, &size),
            kParamErr);
}

TEST_P(WCPCommandsTest, TerminatorStatusCountsOnlyWhenNoValueCame) {
  // Scripts the status in the element that closes a read reply. It stays in force for the three
  // reads of this test.
  station_.Script().SetReadEndStatus(-7);
  int32_t err = 0;
  // The value is kept; an error element's status comes before the terminator's.
  EXPECT_EQ(Get(kName, &err), "Attic");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(Get(C("zzzz"), &err), "<none>");
  EXPECT_EQ(err, kSimStatusAbsent);
  // An error element without status and no value: the failure is the
  // terminator's, not a success.
  station_.Script().SetReadStatus(C("zzzy"), 0);
  EXPECT_EQ(Get(C("zzzy"), &err), "<none>");
  EXPECT_EQ(err, -7);
}

TEST_P(WCPCommandsTest, KeepOpenCarriesSeveralCommandsOnOneConnection) {
  int32_t err = 0;
  EXPECT_EQ(Get(kName, &err, kWCPOptionKeepOpen), "Attic");
  ASSERT_TRUE(session_->connected);
  // At most one of the two flags is set. With the plain login both comparisons expect false.
  EXPECT_EQ(session_->srpEncrypted, GetParam() == kSimLoginSRP);
  EXPECT_EQ(session_->exchangeEncrypted != 0, GetParam() == kSimLoginExchange);
  // The station's status keeps the connection; a command without 0x4 ends it.
  EXPECT_EQ(Get(C("zzzz"), &err, kWCPOptionKeepOpen), "<none>");
  EXPECT_EQ(err, kSimStatusAbsent);
  EXPECT_TRUE(session_->connected);
  // The length 3 leaves out the terminating zero of "Den"; the station is sent the three
  // characters only.
  EXPECT_EQ(WCPSession_SetProperty(session_, kWCPOptionKeepOpen, kTimeoutMs, address_.c_str(), kPassword, kName,
                                   "Den", 3),
            0);
  // Goes out on the connection kept since the first read, but without the option, so the session
  // is closed once the value has been read.
  EXPECT_EQ(Get(kName, &err), "Den");
  EXPECT_FALSE(session_->connected);
}

TEST_P(WCPCommandsTest, SetAppliesTheValueAndGivesTheFirstFailingStatus) {
  ASSERT_EQ(WCPSession_SetProperty(session_, 0, kTimeoutMs, address_.c_str(), kPassword, kName, "Loft", 4), 0);
  int32_t err = 0;
  EXPECT_EQ(Get(kName, &err), "Loft");

  // Statuses kChecksumErr, then the closing 0.
  station_.Script().SetElementStatus(kName, kChecksumErr);
  EXPECT_EQ(WCPSession_SetProperty(session_, 0, kTimeoutMs, address_.c_str(), kPassword, kName, "Barn", 4),
            kChecksumErr);
  // The element was answered with a failing status, so the station still has the value from
  // before.
  EXPECT_EQ(Get(kName, &err), "Loft");

  // drTY must be a KVB0 dictionary of codes; its pairs are the station's
  // settings at once, all or none.
  EXPECT_EQ(
      WCPSession_SetProperty(session_, 0, kTimeoutMs, address_.c_str(), kPassword, C("drTY"), "nope", 4),
      kSimStatusMalformed);
  // Each row gives the pairs, the expected status and the name read afterwards. In the first row
  // ssid is not accepted, and syNm=Barn next to it must not take effect either, so the name stays
  // "Loft". In the second both codes are accepted and the name becomes "Barn". The kChecksumErr
  // scripted for syNm above is still set, but the element sent here is drTY, so it does not come
  // into play.
  const struct {
    const char *pairs;
    int32_t status;
    const char *name;
  } dictionaries[] = {{"{syNm=Barn;ssid=net;}", kSimStatusMalformed, "Loft"}, {"{syNm=Barn;syCt=net;}", 0, "Barn"}};
  for (const auto &c : dictionaries) {
    KVOwned dictionary;
    ASSERT_EQ(KVCreateFormatted(nullptr, dictionary.out(), c.pairs), 0) << c.pairs;
    KVDataRef data = nullptr;
    ASSERT_EQ(KVBinaryWrite(nullptr, dictionary.get(), &data), 0);
    // Takes over the reference from KVBinaryWrite and releases it at the end of each turn; data
    // itself stays usable until then.
    KVOwned owned(data);
    EXPECT_EQ(WCPSession_SetProperty(session_, 0, kTimeoutMs, address_.c_str(), kPassword, C("drTY"),
                                     KVDataGetBytePtr(data), static_cast<uint32_t>(KVDataGetLength(data))),
              c.status)
        << c.pairs;
    EXPECT_EQ(Get(kName, &err), c.name) << c.pairs;
  }
  // A null value with a size of 4 is a caller's mistake and is answered with kParamErr.
  EXPECT_EQ(WCPSession_SetProperty(session_, 0, kTimeoutMs, address_.c_str(), kPassword, kName, nullptr, 4),
            kParamErr);
}

// A station may answer with more status elements than elements were sent:
// the first failing status is the result, and the connection stays usable.
TEST_P(WCPCommandsTest, AStatusElementMoreThanSentIsReadLikeTheOthers) {
  station_.Script().SetElementStatus(kName, kSimStatusChecksum);
  // The reply now holds the failing status for syNm and after it a further status of 0. The later
  // 0 must not replace the failure as the result.
  station_.Script().SetExtraSetStatuses({0});
  EXPECT_EQ(WCPSession_SetProperty(session_, kWCPOptionKeepOpen, kTimeoutMs, address_.c_str(), kPassword,
                                   kName, "Barn", 4),
            kSimStatusChecksum);
  EXPECT_TRUE(session_->connected) << "a status of the station, no broken reply";
  int32_t err = 0;
  // Shows that the extra element was consumed. Had it been left unread, this read on the same
  // connection would take it for the start of its own reply.
  EXPECT_EQ(Get(kName, &err, kWCPOptionKeepOpen), "Attic");
  EXPECT_EQ(err, 0);

  // With the failure gone, the same set succeeds and the name changes from "Attic" to "Barn".
  station_.Script().ClearElementStatus(kName);
  EXPECT_EQ(WCPSession_SetProperty(session_, 0, kTimeoutMs, address_.c_str(), kPassword, kName, "Barn", 4),
            0);
  EXPECT_EQ(Get(kName, &err), "Barn");
}

TEST_P(WCPCommandsTest, CommandsAreSentTogetherAndRefusedWithAValue) {
  ASSERT_EQ(Commands({{C("lebl"), 0, 0}, {C("fust"), 0, 0}}), 0);
  auto sets = station_.Script().Sets();
  // Two commands arrive as one set request, with their codes in the order given.
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].codes, (std::vector<uint32_t>{C("lebl"), C("fust")}));

  // The set request is logged after its statuses are out. Clearing the log without this wait could
  // let the entry arrive late and spoil the check below that nothing was sent.
  ASSERT_EQ(CommandRequests(1).size(), 1u);
  station_.ClearRequests();
  uint8_t value[4] = {};
  // The second element has a size of 4 where a command carries no value. The whole call is refused
  // before connecting, so the valid "lebs" in front of it is not sent either. The temporary vector
  // lives until the call has returned, which keeps the pointer from data() valid.
  EXPECT_EQ(WCPSession_SendCommands(
                session_, 0, kTimeoutMs, address_.c_str(), kPassword, 2,
                std::vector<WCPPropertyElement>{{C("lebs"), 0, 0}, {C("acFN"), 0, sizeof(value)}}.data()),
            kCommandValueErr);
  EXPECT_FALSE(session_->connected);
  EXPECT_TRUE(station_.Requests().empty());

  EXPECT_EQ(Commands({{C("lebs"), 0, 0}}, "wrong"), kSimStatusWrongPassword);
  EXPECT_EQ(Commands({}), kParamErr);
}

// The keep-open option is given here on purpose: for commands it must not reach the request
// header, whose flags stay 0.
TEST_P(WCPCommandsTest, CommandsGoOutWithHeaderFlagsZero) {
  WCPPropertyElement blink = {C("lebl"), 0, 0};
  ASSERT_EQ(WCPSession_SendCommands(session_, kWCPOptionKeepOpen, kTimeoutMs, address_.c_str(), kPassword, 1,
                                    &blink),
            0);
  // The station was told to close, so the client does not keep the connection.
  EXPECT_FALSE(session_->connected);
  std::vector<SimRequest> requests = CommandRequests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].command, kWCPCommandSetProperties);
  EXPECT_EQ(requests[0].flags, 0u);
}

// Covers the caller's own timeout, the way back to a working session after it, and a failing
// status in the reply's header.
TEST_P(WCPCommandsTest, RawRequestWaitsOnlyAsLongAsAsked) {
  station_.SetFault({SimFaultKind::kStall, 0, kWCPCommandDictionary, 1});
  KVOwned dictionary;
  ASSERT_EQ(KVCreateFormatted(nullptr, dictionary.out(), "{a=%i}", 1), 0);
  // Allows 1000 ms instead of the usual 30000, so the stalled reply ends the call in about a
  // second.
  EXPECT_EQ(WCPSession_SendDictionary(session_, 0, 1000, address_.c_str(), kPassword, dictionary.get()),
            kTimeoutErr);
  station_.ReleaseStall();
  EXPECT_FALSE(session_->connected);

  // The same session object is used again after the timeout; the call makes a new connection
  // because the old one was dropped.
  ASSERT_EQ(WCPSession_SendDictionary(session_, 0, kTimeoutMs, address_.c_str(), kPassword, dictionary.get()),
            0);
  auto dictionaries = station_.Script().Dictionaries();
  // The stalled request may or may not be served once released, after the
  // client gave up; the last one served is the one that succeeded.
  ASSERT_FALSE(dictionaries.empty());
  KVOwned received(Decode(dictionaries.back()));
  EXPECT_TRUE(KVEqual(received.get(), dictionary.get()));

  // A failing status in the reply header is handed to the caller unchanged.
  station_.SetFault({SimFaultKind::kHeaderStatus, -7, kWCPCommandDictionary, 1});
  EXPECT_EQ(WCPSession_SendDictionary(session_, 0, kTimeoutMs, address_.c_str(), kPassword, dictionary.get()),
            -7);
  // A body size of 4 without a body is refused as a bad parameter.
  EXPECT_EQ(WCPSession_SendRaw(session_, 0, kTimeoutMs, address_.c_str(), kPassword, 29, 4, nullptr), kParamErr);
}

TEST_P(WCPCommandsTest, FirmwareChecksBeforeSendingAndRestartsWhenAsked) {
  struct Case {
    std::vector<uint8_t> image;
    int32_t expected;
  };
  // One flipped bit at offset 40 is enough for the image's checksum to fail on the client's side.
  std::vector<uint8_t> corrupted = SimProfile_FirmwareImage(kProduct, 0);
  corrupted[40] ^= 1;
  // Images the client turns down by itself. The no-upload flag is enough alone and also when other
  // flag bits are set with it; 35 bytes are too few for an image.
  const Case refused[] = {
      {SimProfile_FirmwareImage(kProduct, kWCPFirmwareNoUpload), kImageRefusedErr},
      {SimProfile_FirmwareImage(kProduct, 0xFE | kWCPFirmwareNoUpload), kImageRefusedErr},
      {corrupted, kChecksumErr},
      {std::vector<uint8_t>(35, 0), kTooShortErr},
  };
  for (const Case &test : refused) {
    EXPECT_EQ(WCPSession_UploadFirmware(session_, 2, kTimeoutMs, address_.c_str(), kPassword, test.image.size(),
                                        test.image.data()),
              test.expected);
  }
  // Not even a login was sent for the refused images: the checks come before the connection.
  EXPECT_TRUE(station_.Requests().empty());
  EXPECT_EQ(WCPSession_UploadFirmware(session_, 2, kTimeoutMs, address_.c_str(), kPassword, 0, "x"), kParamErr);

  std::vector<uint8_t> other = SimProfile_FirmwareImage(kProduct + 1, 0);
  // The image passes the client's checks and is uploaded, but the station refuses the product.
  // Option 2 asks for a restart, yet none is sent after a failed upload.
  EXPECT_EQ(WCPSession_UploadFirmware(session_, 2, kTimeoutMs, address_.c_str(), kPassword, other.size(),
                                      other.data()),
            kSimStatusImageProduct);
  EXPECT_TRUE(station_.Script().Sets().empty());

  std::vector<uint8_t> image = SimProfile_FirmwareImage(kProduct, 0x80);
  // Options 0 upload the same image without the restart command; the set list stays empty.
  EXPECT_EQ(WCPSession_UploadFirmware(session_, 0, kTimeoutMs, address_.c_str(), kPassword, image.size(),
                                      image.data()),
            0);
  EXPECT_TRUE(station_.Script().Sets().empty());

  station_.ClearRequests();
  // With option 2 a successful upload is followed by a set request with acRB. The log was cleared
  // just before, so the upload has to come first and the set second.
  ASSERT_EQ(WCPSession_UploadFirmware(session_, 2, kTimeoutMs, address_.c_str(), kPassword, image.size(),
                                      image.data()),
            0);
  std::vector<SimRequest> requests = CommandRequests(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].command, kWCPCommandFirmwareUpload);
  EXPECT_EQ(requests[0].bodySize, image.size());
  EXPECT_EQ(requests[1].command, kWCPCommandSetProperties);
  auto sets = station_.Script().Sets();
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].codes, std::vector<uint32_t>{C("acRB")});
  auto uploads = station_.Script().Uploads();
  // The three uploads that reached the station are the one for the other product, the one without
  // restart and the one with it, so index 2 is the last.
  ASSERT_EQ(uploads.size(), 3u);
  EXPECT_EQ(uploads[2].status, 0);
  EXPECT_EQ(uploads[2].version, 0x07060500u);
  EXPECT_TRUE(station_.WaitForRestarts(1));
}

TEST_P(WCPCommandsTest, RestartRefusesConnectionsThenTakesTheNewPassword) {
  // Long enough that the downtime does not run out by itself while the test looks at the closed
  // station; EndDowntime() ends it.
  station_.SetRestartDowntime(60000);
  ASSERT_EQ(
      WCPSession_SetProperty(session_, 0, kTimeoutMs, address_.c_str(), kPassword, C("syPW"), "fresh", 5), 0);
  // The new password waits for the restart.
  int32_t err = 0;
  EXPECT_EQ(Get(kName, &err), "Attic");
  ASSERT_EQ(Commands({{C("acFN"), 0, 0}, {C("acRB"), 0, 0}}), 0);
  // The command's reply comes before the station closes. Connecting without this wait could still
  // reach the old listener.
  ASSERT_TRUE(station_.WaitForDown());
  // Nothing listens: the connect finds no station.
  Get(kName, &err);
  EXPECT_EQ(err, kConnectionClosedErr);

  station_.EndDowntime();
  ASSERT_TRUE(station_.WaitForRestarts(1));
  // The old password, which still worked before the restart, is refused now. The read below with
  // "fresh" then shows that the new one took over and that the name survived.
  Get(kName, &err);
  EXPECT_EQ(err, kSimStatusWrongPassword);
  uint8_t *value = nullptr;
  size_t size = 0;
  ASSERT_EQ(WCPSession_GetProperty(session_, 0, kTimeoutMs, address_.c_str(), "fresh", kName, &value, &size), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(value), size), "Attic");
  free(value);
}

// A Stop during the downtime ends the restart: the station stays closed,
// and started again it restarts on the next acRB like a fresh one.
TEST_P(WCPCommandsTest, AStopDuringTheRestartEndsItAndTheStationStartsAfresh) {
  // Ten minutes, far beyond the client's 30-second timeout, so only Stop can end this downtime.
  station_.SetRestartDowntime(600000);
  ASSERT_EQ(Commands({{C("acRB"), 0, 0}}), 0);
  ASSERT_TRUE(station_.WaitForDown());
  station_.Stop();
  int32_t err = 0;
  Get(kName, &err);
  EXPECT_EQ(err, kConnectionClosedErr);

  // The next restart should come back at once, as no EndDowntime() follows in this test.
  station_.SetRestartDowntime(0);
  // Starts on the port used before, so address_ from SetUp stays right for the reads below.
  ASSERT_EQ(station_.Start("127.0.0.1", station_.port()), 0);
  ASSERT_EQ(station_.Entry(), address_);
  EXPECT_EQ(Get(kName, &err), "Attic");
  EXPECT_EQ(err, 0);
  ASSERT_EQ(Commands({{C("acRB"), 0, 0}}), 0);
  ASSERT_TRUE(station_.WaitForRestarts(1)) << "the ended restart still held the station";
  EXPECT_EQ(Get(kName, &err), "Attic");
  EXPECT_EQ(err, 0);
}

// Started while a restart keeps it down, the station is already started:
// the restart opens it again when the downtime ends.
TEST_P(WCPCommandsTest, AStartDuringTheDowntimeIsRefusedAndTheRestartReopens) {
  station_.SetRestartDowntime(600000);
  ASSERT_EQ(Commands({{C("acRB"), 0, 0}}), 0);
  ASSERT_TRUE(station_.WaitForDown());
  // The station is down but counts as started, so the call gives kAlreadyErr and must not open the
  // port. The read after it still finds nobody listening.
  EXPECT_EQ(station_.Start("127.0.0.1", station_.port()), kAlreadyErr);
  int32_t err = 0;
  Get(kName, &err);
  EXPECT_EQ(err, kConnectionClosedErr);

  station_.EndDowntime();
  ASSERT_TRUE(station_.WaitForRestarts(1));
  EXPECT_EQ(Get(kName, &err), "Attic");
  EXPECT_EQ(err, 0);
}

TEST_P(WCPCommandsTest, CallFunctionGivesStatusAndOutputs) {
  KVOwned outputs;
  ASSERT_EQ(KVCreateFormatted(nullptr, outputs.out(), "{lease=%i}", 3600), 0);
  KVDataRef data = nullptr;
  ASSERT_EQ(KVBinaryWrite(nullptr, outputs.get(), &data), 0);
  SimFunctionKnobs knobs;
  // Copies the encoded bytes into the knobs, so the data object can be released right after.
  knobs.outputs.assign(KVDataGetBytePtr(data), KVDataGetBytePtr(data) + KVDataGetLength(data));
  KVRelease(data);
  station_.Script().SetFunction("dhcp.client.lease.action", knobs);

  KVTypeRef received = nullptr;
  ASSERT_EQ(WCPSession_CallFunction(session_, 0, kTimeoutMs, address_.c_str(), kPassword, &received,
                                    "dhcp.client.lease.action", "action=%s", "renew"),
            0);
  // The caller owns the outputs it receives; this releases them at the end of the test.
  KVOwned owned(received);
  EXPECT_TRUE(KVEqual(received, outputs.get()));
  auto calls = station_.Script().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "dhcp.client.lease.action");
  KVOwned inputs(Decode(calls[0].inputs));
  KVOwned expected;
  // The call's format "action=%s" has no braces, yet the station receives a dictionary, equal to
  // the one built here with braces: action is "renew".
  ASSERT_EQ(KVCreateFormatted(nullptr, expected.out(), "{action=%s}", "renew"), 0);
  EXPECT_TRUE(KVEqual(inputs.get(), expected.get()));

  struct Case {
    const char *what;
    SimFunctionKnobs knobs;
    bool wantOutputs;
    int32_t expected;
  };
  SimFunctionKnobs failing;
  failing.status = -6727;
  SimFunctionKnobs noOutputs;
  noOutputs.omitOutputs = true;
  SimFunctionKnobs empty;
  empty.emptyBody = true;
  // A failing function status is the result even when outputs were asked for. Missing outputs are
  // an error only if the caller wants them: the same reply gives 0 with a null pointer and
  // kMalformedErr with a real one. An empty body is an error in either case, as even the status is
  // missing.
  const Case cases[] = {
      {"status", failing, true, -6727},
      {"no outputs wanted", noOutputs, false, 0},
      {"no outputs", noOutputs, true, kMalformedErr},
      {"empty body", empty, false, kSizeErr},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    station_.Script().SetFunction("wsc.stop", test.knobs);
    KVTypeRef out = nullptr;
    // The final null is the inputs' format: a function can be called without any.
    EXPECT_EQ(WCPSession_CallFunction(session_, 0, kTimeoutMs, address_.c_str(), kPassword,
                                      test.wantOutputs ? &out : nullptr, "wsc.stop", nullptr),
              test.expected);
    // After a failure no object is handed out, so there is nothing to release.
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(WCPSession_CallFunction(session_, 0, kTimeoutMs, address_.c_str(), kPassword, nullptr, "no.such",
                                    nullptr),
            kSimStatusRefused);
}

TEST_P(WCPCommandsTest, EnrolleeIgnoredSendsInfoAndFlag) {
  KVOwned info;
  ASSERT_EQ(KVCreateFormatted(nullptr, info.out(), "{name=%s}", "printer"), 0);
  ASSERT_EQ(
      WCPSession_SetEnrolleeIgnored(session_, 0, kTimeoutMs, address_.c_str(), kPassword, info.get(), true),
      0);
  auto calls = station_.Script().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "snapjoin.ignoreEnrollee");
  KVOwned inputs(Decode(calls[0].inputs));
  KVOwned expected;
  // Expects the info object nested under enrolleeInfo and the flag as a boolean under ignore. The
  // 1 is passed for %b, since a bool would become an int in the variable arguments anyway.
  ASSERT_EQ(KVCreateFormatted(nullptr, expected.out(), "{enrolleeInfo=%Oignore=%b}", info.get(), 1), 0);
  EXPECT_TRUE(KVEqual(inputs.get(), expected.get()));
}

// The names end up in the test names, which must be unique within the suite. Any value other than
// the first two is called "Plain", so a further login mask in the list below needs a name of its
// own here.
std::string LoginName(const ::testing::TestParamInfo<uint32_t> &info) {
  return info.param == kSimLoginSRP ? "SRP" : info.param == kSimLoginExchange ? "Exchange" : "Plain";
}

// The values are single logins. A combined mask would break the tests that compare GetParam() with
// one login for equality.
INSTANTIATE_TEST_SUITE_P(Logins, WCPCommandsTest, ::testing::Values(kSimLoginSRP, kSimLoginExchange, kSimLoginPlain),
                         LoginName);

}  // namespace
