/*
 * Drives a SimStation over real loopback connections and checks its replies byte by byte, along
 * with its request log. Requests are built with the golden helpers, which scramble and seal the
 * 128-byte header independently of the station, and most tests send them through the fixture's
 * Exchange. Tests that hold a connection open or look at a stall use golden::Client directly. The
 * station and the request builder must agree on scramble table, addend and password, or the
 * password check fails before anything else can be tested.
 */
#include "tests/sim/station/sim_station.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "tests/support/wcp_golden.h"

using four_char_codes::C;

namespace {

using golden::Bytes;

constexpr char kPassword[] = "secret";

// Table and addend differ from the defaults, so that a station falling back
// to its built-in constants fails the password check.
SimConstants TestConstants() {
  SimConstants constants = SimConstants_Defaults();
  // The cast keeps the low byte: entry 0 is 3, entry 1 is 0x14, and entry 15 is 258, which wraps
  // to 2.
  for (int i = 0; i < 16; ++i) constants.scrambleTable[i] = static_cast<uint8_t>(0x11 * i + 3);
  constants.scrambleAddend = 0x5A;
  return constants;
}

// These must stay the same values as in TestConstants: the station unscrambles the password with
// one copy and the requests scramble it with the other.
golden::Scramble TestScramble() {
  golden::Scramble scramble{};
  for (int i = 0; i < 16; ++i) scramble.table[i] = static_cast<uint8_t>(0x11 * i + 3);
  scramble.addend = 0x5A;
  return scramble;
}

// Builds a complete request of command 20. The body comes first because the header carries both
// its size and its checksum.
Bytes GetRequest(const std::vector<uint32_t> &codes, uint32_t flags = 0, const std::string &password = kPassword) {
  Bytes body = golden::GetBody(codes);
  Bytes request = golden::Header(TestScramble(), 20, flags, static_cast<uint32_t>(body.size()), body, password);
  request.insert(request.end(), body.begin(), body.end());
  return request;
}

// An element is a 12-byte head of code, flags and value size, followed by the value itself. A raNm
// of "Base" therefore takes 16 bytes and a one-byte raCl takes 13, which is where the sizes in the
// tests below come from.
Bytes Element(uint32_t code, uint32_t flags, const Bytes &value) {
  Bytes element(12, 0);
  golden::Put32(&element, 0, code);
  golden::Put32(&element, 4, flags);
  golden::Put32(&element, 8, static_cast<uint32_t>(value.size()));
  element.insert(element.end(), value.begin(), value.end());
  return element;
}

class SimStationTest : public ::testing::Test {
 protected:
  // Port 0 lets the system pick a free port, so tests do not collide, and clients find it through
  // Entry. Both properties are set before the start, and raNm is released here because the test
  // owns the reference it created.
  void SetUp() override {
    station_.SetPassword(std::string(kPassword));
    KVStringRef name = KVStringCreateWithCString(nullptr, "Base", kKVStringEncodingUTF8);
    ASSERT_EQ(station_.SetProperty(C("raNm"), name), 0);
    KVRelease(name);
    ASSERT_EQ(station_.SetProperty(C("raCl"), kKVBooleanTrue), 0);
    ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
  }

  // Sends the request on a new connection and reads until the station closes.
  Bytes Exchange(const Bytes &request, bool *reset = nullptr) {
    // The checks here are EXPECT and not ASSERT, because an ASSERT returns without a value and
    // cannot be used in a function that returns one.
    golden::Client client(station_.Entry());
    EXPECT_TRUE(client.connected());
    EXPECT_TRUE(client.Send(request));
    return client.ReceiveAll(reset);
  }

  // GoogleTest builds a new fixture for each test, so faults, passwords and the request log never
  // carry over from one test to the next.
  SimStation station_{TestConstants()};
};

// The reply of a get for raNm, an unknown code and raCl.
Bytes ExpectedGetElements() {
  // The unknown code comes back with flag 1 and a four-byte error, 0xFFFFFFFB or -5 as a signed
  // number. The elements take 16 + 16 + 13 + 16 = 61 bytes in all, in the order of the request.
  Bytes expected;
  for (const Bytes &element :
       {Element(C("raNm"), 0, {'B', 'a', 's', 'e'}), Element(C("zzzz"), 1, {0xFF, 0xFF, 0xFF, 0xFB}),
        Element(C("raCl"), 0, {1}), Element(0, 0, {0, 0, 0, 0})}) {
    expected.insert(expected.end(), element.begin(), element.end());
  }
  return expected;
}

TEST_F(SimStationTest, AnswersGetWithValueErrorAndTerminator) {
  Bytes reply = Exchange(GetRequest({C("raNm"), C("zzzz"), C("raCl")}));
  // The size is asserted first, since the checks below read at fixed offsets in the header.
  ASSERT_GE(reply.size(), 128u);
  EXPECT_TRUE(golden::Sealed(reply));
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 8), (Bytes{'w', 'c', 'p', 'p', 0, 3, 0, 1}));
  EXPECT_EQ(golden::Get32(reply, 12), 1u);           // body checksum of no counted body
  EXPECT_EQ(golden::Get32(reply, 16), 0xFFFFFFFFu);  // element stream
  EXPECT_EQ(golden::Get32(reply, 20), 0u);
  EXPECT_EQ(golden::Get32(reply, 28), 20u);
  EXPECT_EQ(golden::Get32(reply, 32), 0u);
  EXPECT_EQ(Bytes(reply.begin() + 128, reply.end()), ExpectedGetElements());

  std::vector<SimRequest> log = station_.Requests();
  ASSERT_EQ(log.size(), 1u);
  // An unknown code is an error of its element only: the request as a whole is logged with status
  // 0, and all three codes are kept in the order asked.
  EXPECT_EQ(log[0].command, 20u);
  EXPECT_EQ(log[0].codes, (std::vector<uint32_t>{C("raNm"), C("zzzz"), C("raCl")}));
  EXPECT_EQ(log[0].status, 0);
  EXPECT_FALSE(log[0].faulted);
}

TEST_F(SimStationTest, KeepsTheConnectionOpenOnFlagFour) {
  golden::Client client(station_.Entry());
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(client.Send(GetRequest({C("raCl")}, 0x4)));
    // With flag 4 the station does not close after its reply, so the client has to ask for an
    // exact count: 128 for the header, 13 for raCl and 16 for the terminator.
    Bytes reply = client.Receive(128 + 13 + 16);
    ASSERT_EQ(reply.size(), 128u + 13 + 16) << "round " << round;
    EXPECT_EQ(golden::Get32(reply, 20), 0x4u);
  }
  // Bytes left over here would mean that some reply was longer than the 157 bytes counted for it.
  EXPECT_TRUE(client.NothingPending());
  EXPECT_EQ(station_.Requests().size(), 3u);
}

TEST_F(SimStationTest, EmptyGetGivesOnlyTheTerminator) {
  Bytes reply = Exchange(GetRequest({}));
  ASSERT_EQ(reply.size(), 128u + 16);
  EXPECT_EQ(Bytes(reply.begin() + 128, reply.end()), Element(0, 0, {0, 0, 0, 0}));
}

TEST_F(SimStationTest, PasswordFieldIsCutAtThirtyTwoBytes) {
  std::string thirtyTwo(32, 'p');
  // The station is given 36 bytes and the request only the first 32, so they match only if the
  // station drops the tail as well.
  station_.SetPassword(thirtyTwo + "tail");
  Bytes reply = Exchange(GetRequest({C("raCl")}, 0, thirtyTwo));
  ASSERT_GE(reply.size(), 128u);
  EXPECT_EQ(golden::Get32(reply, 32), 0u);

  // Now the station has 31 bytes against the 32 sent. The mismatch shows that the last byte of the
  // field counts too.
  station_.SetPassword(thirtyTwo.substr(0, 31));
  reply = Exchange(GetRequest({C("raCl")}, 0, thirtyTwo));
  ASSERT_GE(reply.size(), 128u);
  EXPECT_EQ(static_cast<int32_t>(golden::Get32(reply, 32)), kSimStatusWrongPassword);
}

TEST_F(SimStationTest, UnsetPasswordIsTheFactoryPassword) {
  // TestConstants changes only the table and the addend, so the factory password is still the one
  // from the defaults.
  station_.SetPassword(std::nullopt);
  Bytes reply = Exchange(GetRequest({C("raCl")}, 0, "walnut"));
  ASSERT_GE(reply.size(), 128u);
  EXPECT_EQ(golden::Get32(reply, 32), 0u);
}

struct MalformedCase {
  const char *name;
  std::function<void(Bytes *)> change;  // on the whole request; the header is resealed unless told
  int32_t status;
  bool reseal = true;
};

// Each case spoils one thing in an otherwise good request and expects the status for just that.
// Checksums that the change would upset are put right again where the case is about something
// else.
TEST_F(SimStationTest, RefusesEachMalformedHeaderField) {
  const uint32_t raCl = C("raCl");
  const MalformedCase cases[] = {
      {"header checksum", [](Bytes *r) { (*r)[8] ^= 1; }, kSimStatusChecksum, false},
      {"flipped byte", [](Bytes *r) { (*r)[100] ^= 0x40; }, kSimStatusChecksum, false},
      {"magic", [](Bytes *r) { (*r)[3] = 'q'; }, kSimStatusMalformed},
      {"version", [](Bytes *r) { golden::Put32(r, 4, 0x00030002); }, kSimStatusUnsupported},
      {"reserved at 24", [](Bytes *r) { (*r)[27] = 1; }, kSimStatusMalformed},
      {"reserved at 36", [](Bytes *r) { (*r)[36] = 1; }, kSimStatusMalformed},
      {"reserved at 127", [](Bytes *r) { (*r)[127] = 1; }, kSimStatusMalformed},
      {"unknown flag", [](Bytes *r) { golden::Put32(r, 20, 0x5); }, kSimStatusMalformed},
      {"request status", [](Bytes *r) { golden::Put32(r, 32, 0xFFFFFFF9); }, kSimStatusMalformed},
      {"body checksum", [](Bytes *r) { golden::Put32(r, 12, golden::Get32(*r, 12) + 1); }, kSimStatusChecksum},
      {"body size over limit", [](Bytes *r) { golden::Put32(r, 16, (16u << 20) + 1); }, kSimStatusTooLarge},
      {"uncounted with checksum", [](Bytes *r) { golden::Put32(r, 16, 0xFFFFFFFF); }, kSimStatusChecksum},
      {"uncounted get",
       [](Bytes *r) {
         // The size 0xFFFFFFFF marks a body that is not counted, and 1 is the Adler-32 of no
         // bytes. With the checksum made right, what is left to refuse is a get without a counted
         // body. The case before this one keeps the old checksum and so fails on that.
         golden::Put32(r, 16, 0xFFFFFFFF);
         golden::Put32(r, 12, 1);
       },
       kSimStatusMalformed},
      {"element flags",
       [](Bytes *r) {
         (*r)[128 + 7] = 2;
         // The body changed, so its checksum is taken again over the one 12-byte element. Without
         // this the case would end in a checksum error and never reach the flags.
         golden::Put32(r, 12, golden::Adler(r->data() + 128, 12));
       },
       kSimStatusMalformed},
      {"body not whole elements",
       [](Bytes *r) {
         // Size and checksum are both brought in line with the 11 bytes that remain, so the only
         // thing wrong is that 11 is not a multiple of 12.
         r->pop_back();
         golden::Put32(r, 16, 11);
         golden::Put32(r, 12, golden::Adler(r->data() + 128, 11));
       },
       kSimStatusMalformed},
      {"unknown command", [](Bytes *r) { golden::Put32(r, 28, 99); }, kSimStatusRefused},
      {"wrong password", [](Bytes *r) { (*r)[48] ^= 0x20; }, kSimStatusWrongPassword},
  };
  for (const MalformedCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The check below expects exactly one logged request, so entries of earlier cases have to go.
    station_.ClearRequests();
    Bytes request = GetRequest({raCl});
    c.change(&request);
    if (c.reseal) {
      // Resealing must follow the change, since the header's checksum covers the changed fields.
      // It is done on a copy of the first 128 bytes, and the body stays as the case left it.
      Bytes header(request.begin(), request.begin() + 128);
      golden::Reseal(&header);
      std::copy(header.begin(), header.end(), request.begin());
    }
    // The unknown-flag case sends 5, which includes the keep-open bit 4. It is read to the close
    // like the others, so a malformed header ends the connection even when it asks to stay open.
    Bytes reply = Exchange(request);
    // A header alone, then the close.
    ASSERT_EQ(reply.size(), 128u);
    EXPECT_TRUE(golden::Sealed(reply));
    EXPECT_EQ(static_cast<int32_t>(golden::Get32(reply, 32)), c.status);
    EXPECT_EQ(golden::Get32(reply, 16), 0u);
    std::vector<SimRequest> log = station_.Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].status, c.status);
  }
}

TEST_F(SimStationTest, WrongPasswordKeepsAnOpenConnectionUsable) {
  golden::Client client(station_.Entry());
  ASSERT_TRUE(client.Send(GetRequest({C("raCl")}, 0x4, "wrong")));
  Bytes reply = client.Receive(128);
  ASSERT_EQ(reply.size(), 128u);
  EXPECT_EQ(static_cast<int32_t>(golden::Get32(reply, 32)), kSimStatusWrongPassword);
  // This works only if the station also read the 12 body bytes of the refused request. Left
  // unread, they would be taken for the start of this header.
  ASSERT_TRUE(client.Send(GetRequest({C("raCl")})));
  reply = client.ReceiveAll();
  ASSERT_EQ(reply.size(), 128u + 13 + 16);
  EXPECT_EQ(golden::Get32(reply, 32), 0u);
}

TEST_F(SimStationTest, HeaderStatusFault) {
  // The fields are kind, status, command and count. Command 0 does not tie the fault to one
  // command, and count 1 lets it strike once.
  station_.SetFault({SimFaultKind::kHeaderStatus, -7, 0, 1});
  Bytes reply = Exchange(GetRequest({C("raNm")}));
  ASSERT_EQ(reply.size(), 128u);
  EXPECT_TRUE(golden::Sealed(reply));
  EXPECT_EQ(static_cast<int32_t>(golden::Get32(reply, 32)), -7);
  std::vector<SimRequest> log = station_.Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].faulted);
  EXPECT_EQ(log[0].status, -7);
  // The codes are logged even though the reply was faulted, so a test can still see what the
  // client asked for.
  EXPECT_EQ(log[0].codes, std::vector<uint32_t>{C("raNm")});

  // Used up: the next request is answered normally.
  reply = Exchange(GetRequest({C("raNm")}));
  EXPECT_EQ(reply.size(), 128u + 16 + 16);
}

TEST_F(SimStationTest, FaultAppliesOnlyToItsCommandAndCount) {
  // The fault waits for command 21 with a count that does not run out, so a get, command 20,
  // passes it untouched.
  station_.SetFault({SimFaultKind::kHeaderStatus, -7, 21, -1});
  Bytes reply = Exchange(GetRequest({C("raCl")}));
  ASSERT_GE(reply.size(), 128u);
  EXPECT_EQ(golden::Get32(reply, 32), 0u);

  // This fault takes the place of the unused one. With a count of 2 it answers the next two gets
  // with -16 and leaves the third alone.
  station_.SetFault({SimFaultKind::kHeaderStatus, -16, 20, 2});
  for (int i = 0; i < 2; ++i) {
    reply = Exchange(GetRequest({C("raCl")}));
    ASSERT_EQ(reply.size(), 128u);
    EXPECT_EQ(static_cast<int32_t>(golden::Get32(reply, 32)), -16);
  }
  reply = Exchange(GetRequest({C("raCl")}));
  ASSERT_GE(reply.size(), 128u);
  EXPECT_EQ(golden::Get32(reply, 32), 0u);
}

TEST_F(SimStationTest, WrongChecksumFault) {
  station_.SetFault({SimFaultKind::kWrongChecksum});
  Bytes reply = Exchange(GetRequest({C("raNm"), C("zzzz"), C("raCl")}));
  ASSERT_GE(reply.size(), 128u);
  // Only the header checksum is spoiled: status and elements are the same as in a good reply, so a
  // client that skips the check would accept it.
  EXPECT_FALSE(golden::Sealed(reply));
  EXPECT_EQ(golden::Get32(reply, 32), 0u);
  EXPECT_EQ(Bytes(reply.begin() + 128, reply.end()), ExpectedGetElements());
}

TEST_F(SimStationTest, ShortCloseFault) {
  station_.SetFault({SimFaultKind::kShortClose});
  // The flag starts as true so that the false expected below must have been written by the
  // exchange.
  bool reset = true;
  Bytes reply = Exchange(GetRequest({C("raNm")}, 0x4), &reset);
  // The close comes after half of the 128-byte header. The request had asked to keep the
  // connection open, so it is the fault that ends it.
  EXPECT_EQ(reply.size(), 64u);
  EXPECT_FALSE(reset);
}

TEST_F(SimStationTest, ResetFault) {
  station_.SetFault({SimFaultKind::kReset});
  bool reset = false;
  Bytes reply = Exchange(GetRequest({C("raNm")}, 0x4), &reset);
  EXPECT_TRUE(reply.empty());
  EXPECT_TRUE(reset);
  // The request is logged although no byte of a reply was sent.
  EXPECT_EQ(station_.Requests().size(), 1u);
}

TEST_F(SimStationTest, StallFaultHoldsTheReplyUntilReleased) {
  station_.SetFault({SimFaultKind::kStall});
  golden::Client client(station_.Entry());
  ASSERT_TRUE(client.Send(GetRequest({C("raNm")})));
  // Waiting for the log entry proves that the station has taken the request. Without it, the check
  // for nothing pending could pass merely because the station had not got that far.
  ASSERT_TRUE(station_.WaitForRequests(1));
  EXPECT_TRUE(client.NothingPending());
  station_.ReleaseStall();
  Bytes reply = client.ReceiveAll();
  ASSERT_EQ(reply.size(), 128u + 16 + 16);
  EXPECT_TRUE(golden::Sealed(reply));
  // Releasing the stall finishes the same request and does not log it a second time.
  EXPECT_EQ(station_.Requests().size(), 1u);
}

TEST_F(SimStationTest, StopEndsAStalledConnection) {
  station_.SetFault({SimFaultKind::kStall});
  golden::Client client(station_.Entry());
  ASSERT_TRUE(client.Send(GetRequest({C("raNm")})));
  ASSERT_TRUE(station_.WaitForRequests(1));
  station_.Stop();
  // Stop drops the held reply instead of sending it, so the client sees the close and no bytes.
  EXPECT_TRUE(client.ReceiveAll().empty());
}

// A plain set of acRB on its own: the station restarts once the statuses
// are out.
Bytes RestartRequest() { return golden::CommandsRequest(TestScramble(), {C("acRB")}, kPassword); }

// A restart asked for over a connection the restarted station took while
// its restart was still finishing (here: while the observer is told it
// listens) restarts it once more.
TEST_F(SimStationTest, ARestartAskedForAsTheStationListensAgainIsNotLost) {
  bool asked = false;  // on the restart thread only
  Bytes statuses;
  station_.SetRestartObserver([&](bool listening, const SimStore &) {
    // The observer is told of both the closing and the listening again. It sends on the first
    // listening only, for otherwise each restart would ask for another and they would never end.
    if (!listening || asked) return;
    asked = true;
    // Returns once the station closed the connection, after taking the request.
    statuses = Exchange(RestartRequest());
  });
  Bytes first = Exchange(RestartRequest());
  ASSERT_TRUE(station_.WaitForRestarts(2)) << "the restart asked for as the station listened again was lost";
  // The restart thread writes the second reply, so the station is stopped before the test reads
  // it.
  station_.Stop();
  // The go-ahead, then the statuses of acRB and the terminator, both 0.
  for (const Bytes *reply : {&first, &statuses}) {
    // After the 128-byte header, acRB has its code at 128 and its value at 140, 12 bytes on. The
    // terminator starts at 144 and has its value at 156.
    ASSERT_EQ(reply->size(), 128u + 16 + 16);
    EXPECT_EQ(golden::Get32(*reply, 128), C("acRB"));
    EXPECT_EQ(golden::Get32(*reply, 140), 0u);
    EXPECT_EQ(golden::Get32(*reply, 156), 0u);
  }
}

TEST(SimStationStart, ServesIPv6Loopback) {
  SimStation station;
  ASSERT_EQ(station.Start("::1", 0), 0);
  EXPECT_NE(station.port(), 0);
  // An IPv6 address goes in brackets, so that its own colons are not mixed up with the one before
  // the port.
  EXPECT_EQ(station.Entry(), "[::1]:" + std::to_string(station.port()));
  golden::Scramble scramble{};
  // A station built without constants uses this table, which has exactly 16 characters. The count
  // of 16 leaves out the literal's ending zero, which would not fit.
  memcpy(scramble.table, "PLACEHOLDER-WCP1", 16);
  scramble.addend = 0x5A;
  Bytes body = golden::GetBody({C("raNm")});
  Bytes request = golden::Header(scramble, 20, 0, 12, body, "walnut");
  request.insert(request.end(), body.begin(), body.end());
  golden::Client client(station.Entry());
  ASSERT_TRUE(client.Send(request));
  Bytes reply = client.ReceiveAll();
  // No raNm was set on this station, so the 16 bytes after the header are an error element, while
  // the header status stays 0.
  ASSERT_EQ(reply.size(), 128u + 16 + 16);
  EXPECT_EQ(golden::Get32(reply, 32), 0u);
}

TEST(SimStationStart, RefusesBadAddressAndSecondStart) {
  SimStation station;
  // Host names are not looked up. The refused start leaves the station unstarted, so the next one
  // succeeds.
  EXPECT_EQ(station.Start("localhost", 0), kParamErr);
  ASSERT_EQ(station.Start("127.0.0.1", 0), 0);
  EXPECT_EQ(station.Start("127.0.0.1", 0), kAlreadyErr);
}

}  // namespace

namespace {

// Command 3 carries an image; the station checks its trailing checksum,
// whether or not the checksum's own bytes are zero, and its magic.
TEST_F(SimStationTest, ChecksFirmwareImagesOfCommandThree) {
  struct ImageCase {
    const char *name;
    size_t size;
    std::function<void(Bytes *)> change;  // after the trailing checksum is set
    int32_t status;
  };
  const ImageCase cases[] = {
      {"smallest image", 36, [](Bytes *) {}, 0},
      {"payload", 5000, [](Bytes *) {}, 0},
      {"flipped payload byte", 5000, [](Bytes *image) { (*image)[100] ^= 1; }, kSimStatusChecksum},
      {"flipped checksum byte", 5000, [](Bytes *image) { (*image)[4999] ^= 0x80; }, kSimStatusChecksum},
      {"magic", 5000, [](Bytes *image) { (*image)[0] = 'X'; }, kSimStatusMalformed},
  };
  for (const ImageCase &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image(c.size, 0xFF);
    // The 15 bytes are the 14 letters and the literal's ending zero, which belongs to the magic.
    // The rest of the image stays 0xFF.
    memcpy(image.data(), "CORVA-FIRMWARE", 15);
    // The checksum sits in the last four bytes and covers all that comes before it, which is 32
    // bytes for the smallest image.
    golden::Put32(&image, c.size - 4, golden::Adler(image.data(), c.size - 4));
    // The magic case leaves the trailing checksum wrong as well but expects a malformed image, so
    // the magic has to be judged before the checksum.
    c.change(&image);
    // The header is built from the changed image, so the body checksum it carries is right and the
    // station gets as far as the image's own.
    Bytes request =
        golden::Header(TestScramble(), 3, 0, static_cast<uint32_t>(image.size()), image, kPassword);
    request.insert(request.end(), image.begin(), image.end());
    Bytes reply = Exchange(request);
    ASSERT_EQ(reply.size(), 128u);
    EXPECT_EQ(static_cast<int32_t>(golden::Get32(reply, 32)), c.status);
  }
}

}  // namespace
