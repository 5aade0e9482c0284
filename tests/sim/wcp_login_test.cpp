// The client's login policy and session ciphers against the simulated
// station: two independent implementations over loopback.
#include "station/wcp/wcp_login.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "tests/sim/station/sim_station.h"
#include "tests/support/temp_folder.h"

using four_char_codes::C;

namespace {

// Opens client sessions against a simulated station and checks which login is used, in what order
// logins are tried, and which error a broken reply gives. Both sides read the same constants file,
// the client through StationConstants_Load and the station through the SimConstants it is built
// with. A test chooses the accepted logins or scripts a fault, calls Open, and compares the logged
// commands: 26 for an SRP round, 23 for the exchange, 20 for a property read. Reads after the
// login show that the session works in both directions.
constexpr char kPassword[] = "pw";
const uint32_t kName = C("raNm");
const uint32_t kClock = C("raCl");

// Salts and scramble unlike the defaults, read by both sides from one file;
// extra keys may be added.
std::string ConstantsFile(const std::string &name = "login_constants", const std::string &extra = "") {
  std::string path = ProcessTempFolder().File(name + ".plist");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // its path is returned. A second call with the same name overwrites the file.
  std::ofstream(path) << "<plist version=\"1.0\"><dict>"
                         "<key>wcpScrambleTable</key><data>AAECAwQFBgcICQoLDA0ODw==</data>"
                         "<key>wcpScrambleAddend</key><integer>77</integer>"
                         "<key>srpSendKeySalt</key><data>EBESExQVFhcYGRobHB0eHw==</data>"
                         "<key>srpReceiveKeySalt</key><data>oKGio6SlpqeoqaqrrK2urw==</data>"
                      << extra << "</dict></plist>";
  return path;
}

// The 1024-bit MODP prime of RFC 2409: a safe prime that RFC 5054 does not
// list, with generator 2.
const char kListedGroup[] =
    "<key>srpGroups</key><array><dict><key>modulus</key><data>"
    "///////////JD9qiIWjCNMTGYouA3BzRKQJOCIpnzHQCC76mOxObIlFKCHmONATd75UZs806QxswKwpt8l8UN0/hNW1tUcJF5IW1dmJe"
    "fsb0TELppjftawv/XLb0Brft7jhr+1qJn6WunyQRfEsf5kkoZlHs5lOB//////////8="
    "</data><key>generator</key><integer>2</integer></dict></array>";

// Each test gets a station and an unopened session of its own. The station accepts the logins it
// accepts by default until a test calls SetLogins.
class WCPLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path = ConstantsFile();
    ASSERT_EQ(StationConstants_Load(path.c_str()), 0);
    // The station starts from its own defaults and the file replaces what it lists. The result
    // goes into the constructor, so the constants must be loaded before the station is made.
    SimConstants constants = SimConstants_Defaults();
    ASSERT_EQ(SimConstants_Load(path, &constants), 0);
    station_ = std::make_unique<SimStation>(constants);
    station_->SetPassword(std::string(kPassword));
    KVStringRef name = KVStringCreateWithCString(nullptr, "Base", kKVStringEncodingUTF8);
    ASSERT_EQ(station_->SetProperty(kName, name), 0);
    // Drops the test's own reference; the station goes on serving the value.
    KVRelease(name);
    ASSERT_EQ(station_->SetProperty(kClock, kKVBooleanTrue), 0);
    ASSERT_EQ(station_->Start("127.0.0.1", 0), 0);
    ASSERT_EQ(WCPSession_Create(kWCPSessionKind, 0, &session_), 0);
  }

  void TearDown() override {
    WCPSession_Free(session_);
    station_->Stop();
    // The client's constants are loaded without naming a session, so they would otherwise outlast
    // this test and its station.
    StationConstants_Load(nullptr);
  }

  // Returns the login's result and leaves the session open on success. The address is asked for on
  // each call because a test may replace the station, and the new one gets another port.
  int32_t Open(uint16_t options, const char *password = kPassword) {
    return WCPSession_Open(session_, station_->Entry().c_str(), password, options);
  }

  // The commands the station received, in order.
  std::vector<uint32_t> Commands() const {
    std::vector<uint32_t> commands;
    for (const SimRequest &request : station_->Requests()) commands.push_back(request.command);
    return commands;
  }
  // For each logged request: whether the station counts it as less secure.
  std::vector<bool> LessSecure() const {
    std::vector<bool> flags;
    for (const SimRequest &request : station_->Requests()) flags.push_back(SimRequest_IsLessSecure(request));
    return flags;
  }

  // One get of one code on the open session, kept open; the value's bytes.
  std::string Get(uint32_t code) {
    uint8_t body[kWCPElementHeaderSize];
    WCPPropertyElement element = {code, 0, 0};
    WCP_BuildElementHeader(&element, body);
    EXPECT_EQ(WCPSession_SendMessage(session_, kWCPOptionKeepOpen, kPassword, kWCPCommandGetProperties,
                                     sizeof(body), body),
              0);
    EXPECT_EQ(WCPSession_ReceiveHeader(session_, 5000, nullptr), 0);
    EXPECT_EQ(WCPSession_ReceiveElementHeader(session_, 5000, &element), 0);
    // The size comes from the element header just received, which has overwritten the request's
    // element.
    std::string value(element.size, '\0');
    EXPECT_EQ(WCPSession_Receive(session_, 5000, value.size(), value.data()), 0);
    // Starts at a failing value, so a status that was not filled in is noticed.
    int32_t status = -1;
    EXPECT_EQ(WCPSession_ReceiveStatusElement(session_, 5000, &element, &status), 0);
    // Code 0 marks the element that closes the list.
    EXPECT_EQ(element.code, 0u);
    EXPECT_EQ(status, 0);
    return value;
  }

  // Several requests and replies on the one connection of the open session.
  void ExpectCommandsWork() {
    // Three turns with two reads each add six entries of 20 to the log, which the expected lists
    // in the tests count on. Going beyond the first message shows that the ciphers of both sides
    // stay in step.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Get(kName), "Base");
      // A boolean property arrives as one byte, 1 for true.
      EXPECT_EQ(Get(kClock), std::string(1, '\1'));
    }
    EXPECT_TRUE(session_->connected);
  }

  // Held by pointer because the constants are fixed at construction: a test that needs others
  // builds a new station.
  std::unique_ptr<SimStation> station_;
  WCPSession *session_ = nullptr;
};

TEST_F(WCPLogin, SRPSessionCarriesSeveralCommandsAndIsNotOpenedTwice) {
  ASSERT_EQ(Open(kWCPSessionSecureOnly), 0);
  EXPECT_TRUE(session_->srpEncrypted);
  EXPECT_EQ(session_->exchangeEncrypted, 0);
  ExpectCommandsWork();
  EXPECT_EQ(Open(kWCPSessionSecureOnly), 0);
  EXPECT_EQ(Get(kName), "Base");
  // Two SRP rounds, six reads from ExpectCommandsWork and the single read make nine entries. The
  // second Open finds the session open and adds none.
  EXPECT_EQ(Commands(), (std::vector<uint32_t>{26, 26, 20, 20, 20, 20, 20, 20, 20}));
  EXPECT_EQ(LessSecure(), std::vector<bool>(9, false));
}

TEST_F(WCPLogin, RefusedSRPWithConsentGivesAnExchangeSession) {
  // SRP is left out of the mask, so the station refuses the client's first message.
  station_->SetLogins(kSimLoginExchange | kSimLoginPlain);
  ASSERT_EQ(Open(0), 0);
  EXPECT_FALSE(session_->srpEncrypted);
  EXPECT_EQ(session_->exchangeEncrypted, kWCPExchangeVersion);
  ExpectCommandsWork();
  EXPECT_EQ(Commands(), (std::vector<uint32_t>{26, 23, 20, 20, 20, 20, 20, 20}));
  // Only the exchange message itself counts as less secure; the reads in the session it sets up do
  // not.
  EXPECT_EQ(LessSecure(), (std::vector<bool>{false, true, false, false, false, false, false, false}));
  EXPECT_EQ(station_->Requests()[0].status, kRefusedErr);
}

TEST_F(WCPLogin, BothLoginsRefusedWithConsentGivesAPlainSession) {
  station_->SetLogins(kSimLoginPlain);
  ASSERT_EQ(Open(0), 0);
  EXPECT_FALSE(WCPSession_IsEncrypted(session_));
  ExpectCommandsWork();
  // Both login attempts are refused and appear in the log. The plain session needs no message of
  // its own, so the reads follow directly.
  EXPECT_EQ(Commands(), (std::vector<uint32_t>{26, 23, 20, 20, 20, 20, 20, 20}));
  // Every plain request carries the password.
  EXPECT_EQ(LessSecure(), (std::vector<bool>{false, true, true, true, true, true, true, true}));
}

TEST_F(WCPLogin, WithoutConsentNothingLessSecureIsTried) {
  station_->SetLogins(kSimLoginExchange | kSimLoginPlain);
  EXPECT_EQ(Open(kWCPSessionSecureOnly), kSecureLoginUnavailableErr);
  EXPECT_FALSE(session_->connected);
  // One SRP attempt and nothing after it, although the station would take the exchange or a plain
  // session.
  EXPECT_EQ(Commands(), (std::vector<uint32_t>{26}));

  station_->ClearRequests();
  // The two options exclude each other: one rules out the older logins, the other rules out SRP.
  // The client fails without sending anything.
  EXPECT_EQ(Open(kWCPSessionSecureOnly | kWCPSessionOlderOnly), kSecureLoginUnavailableErr);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(WCPLogin, OlderOnlySendsTheExchangeFirst) {
  ASSERT_EQ(Open(kWCPSessionOlderOnly), 0);
  EXPECT_EQ(session_->exchangeEncrypted, kWCPExchangeVersion);
  EXPECT_EQ(Get(kName), "Base");
  // No 26 comes first, and the exchange takes a single message, followed by the read.
  EXPECT_EQ(Commands(), (std::vector<uint32_t>{23, 20}));
}

TEST_F(WCPLogin, WrongPasswordFailsAfterRoundTwoAndTheVerifierFollowsThePassword) {
  // Options 0 would allow an older login, but a wrong password is not a missing login: after the
  // second SRP round the client stops and sends no 23.
  EXPECT_EQ(Open(0, "wrong"), kWrongPasswordErr);
  EXPECT_EQ(Commands(), (std::vector<uint32_t>{26, 26}));
  EXPECT_EQ(station_->Requests()[1].status, kWrongPasswordErr);

  station_->SetPassword(std::string("changed"));
  // The password that worked until now fails once the station has the new one, which then logs in.
  EXPECT_EQ(Open(0), kWrongPasswordErr);
  ASSERT_EQ(Open(0, "changed"), 0);
  EXPECT_EQ(Get(kName), "Base");
}

TEST_F(WCPLogin, UnusualButValidGroupFormsLogIn) {
  const SimLoginFaultKind kinds[] = {SimLoginFaultKind::kGeneratorOneByte,
                                     SimLoginFaultKind::kModulusLeadingZero};
  for (int bits : {1024, 2048}) {
    station_->SetSRPGroup(bits);
    for (SimLoginFaultKind kind : kinds) {
      SCOPED_TRACE(testing::Message() << bits << " bits, form " << static_cast<int>(kind));
      SimLoginFault fault;
      fault.kind = kind;
      station_->SetLoginFault(fault);
      // Secure-only, so a rejected group form cannot be hidden by a fallback to another login.
      ASSERT_EQ(Open(kWCPSessionSecureOnly), 0);
      EXPECT_TRUE(session_->srpEncrypted);
      EXPECT_EQ(Get(kName), "Base");
      // Open on an open session sends nothing, so without this the next form would not be tried at
      // all.
      WCPSession_Disconnect(session_);
    }
  }
}

TEST_F(WCPLogin, AGroupOutsideRFC5054LogsInOnlyWhenTheConstantsListIt) {
  // Written under a second name and given to the station alone at first. The client still works
  // with the constants loaded in SetUp, which do not list the group.
  std::string listedPath = ConstantsFile("login_constants_groups", kListedGroup);
  SimConstants constants = SimConstants_Defaults();
  ASSERT_EQ(SimConstants_Load(listedPath, &constants), 0);
  ASSERT_EQ(constants.srpGroups.size(), 1u);
  station_->Stop();
  station_ = std::make_unique<SimStation>(constants);
  station_->SetPassword(std::string(kPassword));
  KVStringRef name = KVStringCreateWithCString(nullptr, "Base", kKVStringEncodingUTF8);
  ASSERT_EQ(station_->SetProperty(kName, name), 0);
  KVRelease(name);
  station_->SetSRPGroup(0);
  ASSERT_EQ(station_->Start("127.0.0.1", 0), 0);

  // Not listed by this side: refused as a group a station could push.
  EXPECT_EQ(Open(kWCPSessionSecureOnly), kValueErr);
  WCPSession_Disconnect(session_);

  // The station is unchanged; only the client's list is new, and the same login now succeeds.
  ASSERT_EQ(StationConstants_Load(listedPath.c_str()), 0);
  ASSERT_EQ(Open(kWCPSessionSecureOnly), 0);
  EXPECT_TRUE(session_->srpEncrypted);
  EXPECT_EQ(Get(kName), "Base");
}

// One scripted login fault with the result it must give the client.
struct Broken {
  const char *what;
  SimLoginFaultKind kind;
  uint32_t command;
  // The round whose reply is broken. For SRP it is also the number of 26 messages expected in the
  // log, since the client stops there.
  int round;
  // The dictionary key to leave out or give a wrong type; empty for faults that concern no key.
  const char *key;
  // The status the station sends for kStatus; 0 in the other rows.
  int32_t status;
  int32_t expected;
};

// In the second round a refusal and a wrong password both come out as kWrongPasswordErr. A refusal
// in the first round means something else, a station without SRP, and has its own test below.
const Broken kBroken[] = {
    {"round 1 not a dictionary", SimLoginFaultKind::kNotDictionary, 26, 1, "", 0, kTypeErr},
    {"round 1 without salt", SimLoginFaultKind::kMissingKey, 26, 1, "salt", 0, kKeyMissingErr},
    {"round 1 modulus a string", SimLoginFaultKind::kWrongType, 26, 1, "modulus", 0, kTypeErr},
    {"round 1 empty body", SimLoginFaultKind::kEmptyBody, 26, 1, "", 0, kSizeErr},
    {"short modulus", SimLoginFaultKind::kShortModulus, 26, 1, "", 0, kValueErr},
    {"B = 0", SimLoginFaultKind::kZeroB, 26, 1, "", 0, kValueErr},
    {"B = N", SimLoginFaultKind::kBIsN, 26, 1, "", 0, kValueErr},
    {"round 2 not a dictionary", SimLoginFaultKind::kNotDictionary, 26, 2, "", 0, kTypeErr},
    {"round 2 without iv", SimLoginFaultKind::kMissingKey, 26, 2, "iv", 0, kKeyMissingErr},
    {"round 2 response a string", SimLoginFaultKind::kWrongType, 26, 2, "response", 0, kTypeErr},
    {"round 2 empty body", SimLoginFaultKind::kEmptyBody, 26, 2, "", 0, kSizeErr},
    {"15-byte iv", SimLoginFaultKind::kShortIV, 26, 2, "", 0, kSizeErr},
    {"wrong proof", SimLoginFaultKind::kWrongProof, 26, 2, "", 0, kWrongPasswordErr},
    {"short proof", SimLoginFaultKind::kShortProof, 26, 2, "", 0, kWrongPasswordErr},
    {"round 2 refused", SimLoginFaultKind::kStatus, 26, 2, "", kRefusedErr, kWrongPasswordErr},
    {"round 2 wrong password", SimLoginFaultKind::kStatus, 26, 2, "", kWrongPasswordErr, kWrongPasswordErr},
};

// No broken SRP exchange falls through to a less secure login, consent or not.
TEST_F(WCPLogin, EachBrokenSRPReplyGivesItsCode) {
  for (const Broken &c : kBroken) {
    for (uint16_t options : {uint16_t{0}, uint16_t{kWCPSessionSecureOnly}}) {
      SCOPED_TRACE(testing::Message() << c.what << ", options " << options);
      // The fault takes its fields in another order than the table: status comes before key.
      station_->SetLoginFault({c.kind, c.command, c.round, c.status, c.key});
      station_->ClearRequests();
      EXPECT_EQ(Open(options), c.expected);
      EXPECT_FALSE(session_->connected);
      // The parentheses make a vector of c.round elements with the value 26: round 2 gives {26,
      // 26}. No 23 may follow.
      EXPECT_EQ(Commands(), (std::vector<uint32_t>(c.round, 26)));
    }
  }
}

TEST_F(WCPLogin, EachBrokenExchangeReplyGivesItsCode) {
  const Broken cases[] = {
      {"wrong body checksum", SimLoginFaultKind::kExchangeChecksum, 23, 1, "", 0, kChecksumErr},
      {"another version byte", SimLoginFaultKind::kExchangeVersion, 23, 1, "", 0, kUnsupportedErr},
      {"303-byte reply", SimLoginFaultKind::kExchangeSize, 23, 1, "", 0, kSizeErr},
      {"empty reply", SimLoginFaultKind::kEmptyBody, 23, 1, "", 0, kSizeErr},
  };
  // Without SRP the client gets as far as the exchange, whose reply is then broken. Plain stays
  // allowed on both sides, so stopping here is the client's own decision.
  station_->SetLogins(kSimLoginExchange | kSimLoginPlain);
  for (const Broken &c : cases) {
    SCOPED_TRACE(c.what);
    station_->SetLoginFault({c.kind, c.command, c.round, c.status, c.key});
    station_->ClearRequests();
    EXPECT_EQ(Open(0), c.expected);
    // A plain session sends nothing when it opens, so the command list alone would not show a
    // fallback to it; this does.
    EXPECT_FALSE(session_->connected);
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{26, 23}));
  }
}

// A station refusing the first SRP message (kRefusedErr or kWrongPasswordErr) is one without SRP.
TEST_F(WCPLogin, RoundOneRefusalFallsBackOnlyWithConsent) {
  for (int32_t status : {kRefusedErr, kWrongPasswordErr}) {
    SCOPED_TRACE(status);
    station_->SetLoginFault({SimLoginFaultKind::kStatus, 26, 1, status, ""});
    station_->ClearRequests();
    // The fault stays set for both calls of a turn, so the same refusal is an error without
    // consent and leads to the exchange with it.
    EXPECT_EQ(Open(kWCPSessionSecureOnly), kSecureLoginUnavailableErr);
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{26}));
    ASSERT_EQ(Open(0), 0);
    EXPECT_EQ(session_->exchangeEncrypted, kWCPExchangeVersion);
    EXPECT_EQ(Get(kName), "Base");
    // The next turn has to log in anew to meet the other status.
    WCPSession_Disconnect(session_);
  }
  // The exchange refused as well: plain.
  station_->SetLoginFault({SimLoginFaultKind::kStatus, 26, 1, kRefusedErr, ""});
  SimFault refuseExchange;
  refuseExchange.kind = SimFaultKind::kHeaderStatus;
  // The exchange refused with kWrongPasswordErr also counts as a login the station lacks, so with
  // consent the client goes on to plain, where the password is still accepted.
  refuseExchange.status = kWrongPasswordErr;
  refuseExchange.command = 23;
  station_->SetFault(refuseExchange);
  ASSERT_EQ(Open(0), 0);
  EXPECT_FALSE(WCPSession_IsEncrypted(session_));
  EXPECT_EQ(Get(kName), "Base");
}

}  // namespace
