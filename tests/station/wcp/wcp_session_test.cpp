/*
 * Drives a WCPSession against a loopback peer that plays the station: several tests hand-build
 * reply bytes, send them through the peer's socket and check what the session returns and whether
 * it stays connected. Outgoing messages are read back from the same socket and compared with
 * separately built bytes. The encrypted tests run the station's half of the cipher themselves,
 * with the send and receive keys swapped round. In the receive tests a status reported by the
 * station leaves the connection usable, while a failure to read the stream properly closes it.
 */
#include "station/wcp/wcp_session.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/crypto/aes_ctr.h"
#include "core/kv/kv_errors.h"
#include "station/common/station_errors.h"
#include "tests/support/loopback_peer.h"

namespace {

using four_char_codes::C;

constexpr int32_t kReplyTimeoutMs = 30000;

// Builds a valid header, then overwrites the status field at byte 32. The checksums are set again
// afterwards because the ones from WCP_BuildHeader no longer match the changed bytes.
std::string HeaderBytes(int32_t status, int32_t bodySize = 0, const void *body = nullptr) {
  WCPMessageHeader header;
  EXPECT_EQ(WCP_BuildHeader(0, 0, kWCPCommandGetProperties, bodySize, body, "", &header), 0);
  auto *bytes = reinterpret_cast<uint8_t *>(&header);
  WCP_WriteBig32(static_cast<uint32_t>(status), bytes + 32);
  WCP_SetHeaderChecksums(&header, bodySize, body);
  return std::string(reinterpret_cast<char *>(&header), sizeof(header));
}

// Lays out one element as it travels: code, flags and value size as big-endian words, 12 bytes in
// all, then the value. With "abc" that makes 15 bytes.
std::string ElementBytes(uint32_t code, uint32_t flags, const std::string &value) {
  uint8_t bytes[kWCPElementHeaderSize];
  WCP_WriteBig32(code, bytes);
  WCP_WriteBig32(flags, bytes + 4);
  WCP_WriteBig32(static_cast<uint32_t>(value.size()), bytes + 8);
  return std::string(reinterpret_cast<char *>(bytes), sizeof(bytes)) + value;
}

std::string Status(int32_t status) {
  uint8_t bytes[4];
  WCP_WriteBig32(static_cast<uint32_t>(status), bytes);
  return std::string(reinterpret_cast<char *>(bytes), 4);
}

// Nothing is waiting on the socket right now.
bool NothingPending(int socket) {
  char byte;
  // MSG_PEEK leaves a waiting byte for the next real read, and MSG_DONTWAIT makes an empty socket
  // fail with EAGAIN. A closed peer returns 0, which does not count as nothing pending.
  return recv(socket, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == -1 && errno == EAGAIN;
}

// Gives each test a session already connected to peer_, with station_ as the accepted socket at
// the other end, where the test reads and writes as the station.
class WCPSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(WCPSession_Create(kWCPSessionKind, 0, &session_), 0);
    ASSERT_EQ(WCPSession_Connect(session_, peer_.Entry().c_str()), 0);
    station_ = peer_.Accept();
    ASSERT_GE(station_, 0);
  }
  void TearDown() override {
    EXPECT_EQ(WCPSession_Free(session_), 0);
    // -1 marks a socket the test closed itself, so that it is not closed twice.
    if (station_ >= 0) close(station_);
  }

  LoopbackPeer peer_;
  WCPSession *session_ = nullptr;
  int station_ = -1;
};

TEST(WCPSessionCreate, KindOptionsAndDefaults) {
  WCPSession *session = nullptr;
  EXPECT_EQ(WCPSession_Create(1, 0, &session), kParamErr);
  EXPECT_EQ(WCPSession_Create(kWCPSessionKind, 0, nullptr), kParamErr);
  EXPECT_FALSE(WCPSession_IsValid(nullptr));
  ASSERT_EQ(WCPSession_Create(kWCPSessionKind, kWCPSessionSecureOnly, &session), 0);
  EXPECT_TRUE(WCPSession_IsValid(session));
  EXPECT_EQ(WCPSession_GetOptions(session), kWCPSessionSecureOnly | kWCPSessionCreated);
  EXPECT_EQ(session->connectTimeout, 5);
  EXPECT_FALSE(session->connected);
  // The null password is reported as kParamErr although the session is also unconnected, which the
  // next call reports as kConnectionClosedErr.
  EXPECT_EQ(WCPSession_SendMessage(session, 0, nullptr, 20, 0, nullptr), kParamErr);
  EXPECT_EQ(WCPSession_Send(session, 0, 1000, 3, "abc"), kConnectionClosedErr);
  EXPECT_EQ(WCPSession_Free(session), 0);
  EXPECT_EQ(WCPSession_Free(nullptr), kParamErr);
  EXPECT_EQ(WCPSession_Cancel(nullptr), kParamErr);
}

TEST(WCPSessionConnect, EmptyListAndRefusedPort) {
  WCPSession *session = nullptr;
  ASSERT_EQ(WCPSession_Create(kWCPSessionKind, 0, &session), 0);
  EXPECT_EQ(WCPSession_Connect(session, ""), kConnectionClosedErr);
  EXPECT_EQ(WCPSession_Connect(session, nullptr), kParamErr);
  std::string closed = "127.0.0.1:" + std::to_string(ClosedLoopbackPort());
  EXPECT_NE(WCPSession_Connect(session, closed.c_str()), 0);
  EXPECT_FALSE(session->connected);
  EXPECT_EQ(WCPSession_Free(session), 0);
}

TEST_F(WCPSessionTest, ConnectRecordsThePeer) {
  EXPECT_TRUE(session_->connected);
  EXPECT_EQ(session_->peerAddress.ss_family, AF_INET);
}

TEST_F(WCPSessionTest, MessageGoesOutAsBuilt) {
  uint8_t body[24];
  for (size_t i = 0; i < sizeof(body); ++i) body[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(WCPSession_SendMessage(session_, kWCPOptionKeepOpen, "pw", 20, sizeof(body), body), 0);
  WCPMessageHeader expected;
  // The keep-open option becomes kWCPFlagKeepOpen and the password goes into the header, so
  // building the same header separately gives the 128 bytes to expect.
  ASSERT_EQ(WCP_BuildHeader(kWCPFlagKeepOpen, 0, 20, sizeof(body), body, "pw", &expected), 0);
  std::string received = LoopbackPeer::Receive(station_, 128 + sizeof(body));
  ASSERT_EQ(received.size(), 128 + sizeof(body));
  EXPECT_EQ(memcmp(received.data(), &expected, 128), 0);
  EXPECT_EQ(memcmp(received.data() + 128, body, sizeof(body)), 0);
  EXPECT_EQ(WCPSession_SendMessage(session_, 0, "pw", 20, 4, nullptr), kSizeErr);
}

TEST_F(WCPSessionTest, QueuedBytesWaitForTheFlush) {
  WCPPropertyElement element = {0x72614E6D, 0, 0};
  // kWCPStreamedBody allows a null body because the elements follow in calls of their own.
  ASSERT_EQ(WCPSession_SendMessage(session_, kWCPOptionQueue, "pw", 20, kWCPStreamedBody, nullptr), 0);
  ASSERT_EQ(WCPSession_SendElement(session_, kWCPOptionQueue, &element, nullptr), 0);
  ASSERT_EQ(WCPSession_SendTerminator(session_, kWCPOptionQueue, 0), 0);
  // Header 128, element header 12 with no value, terminator 12 plus a 4-byte status: 156 bytes
  // held in the session.
  EXPECT_EQ(session_->output.length, 128u + 12 + 16);
  EXPECT_TRUE(NothingPending(station_));

  ASSERT_EQ(WCPSession_Flush(session_, kReplyTimeoutMs), 0);
  EXPECT_EQ(session_->output.length, 0u);
  std::string received = LoopbackPeer::Receive(station_, 128 + 12 + 16);
  ASSERT_EQ(received.size(), 128u + 12 + 16);
  EXPECT_EQ(received.substr(128), ElementBytes(0x72614E6D, 0, "") + ElementBytes(0, 0, Status(0)));
  EXPECT_EQ(WCPSession_Flush(session_, kReplyTimeoutMs), 0);
  EXPECT_TRUE(NothingPending(station_));
}

TEST_F(WCPSessionTest, StationStatusKeepsTheConnection) {
  ASSERT_TRUE(LoopbackPeer::Send(station_, HeaderBytes(-16)));
  WCPMessageHeader header;
  // The header arrived whole, so the station's own status becomes the result and the connection
  // stays.
  EXPECT_EQ(WCPSession_ReceiveHeader(session_, kReplyTimeoutMs, &header), -16);
  EXPECT_EQ(header.status, -16);
  EXPECT_TRUE(session_->connected);

  ASSERT_TRUE(LoopbackPeer::Send(station_, HeaderBytes(0) + ElementBytes(C("syNm"), 0, "abc") +
                                               ElementBytes(0, 0, Status(-7))));
  EXPECT_EQ(WCPSession_ReceiveHeader(session_, kReplyTimeoutMs, nullptr), 0);
  WCPPropertyElement element;
  ASSERT_EQ(WCPSession_ReceiveElementHeader(session_, kReplyTimeoutMs, &element), 0);
  EXPECT_EQ(element.code, C("syNm"));
  EXPECT_EQ(element.size, 3u);
  char value[3];
  ASSERT_EQ(WCPSession_Receive(session_, kReplyTimeoutMs, 3, value), 0);
  int32_t status = 0;
  // Unlike the header call, this one returns 0 for a status that was read correctly and delivers
  // the -7 through the last argument.
  EXPECT_EQ(WCPSession_ReceiveStatusElement(session_, kReplyTimeoutMs, &element, &status), 0);
  EXPECT_EQ(status, -7);
  EXPECT_TRUE(session_->connected);
}

TEST_F(WCPSessionTest, FramingFailuresDisconnect) {
  std::string bad = HeaderBytes(0);
  bad[40] ^= 1;
  ASSERT_TRUE(LoopbackPeer::Send(station_, bad));
  EXPECT_EQ(WCPSession_ReceiveHeader(session_, kReplyTimeoutMs, nullptr), kChecksumErr);
  EXPECT_FALSE(session_->connected);
  EXPECT_EQ(session_->connection, nullptr);
  EXPECT_EQ(WCPSession_ReceiveHeader(session_, kReplyTimeoutMs, nullptr), kConnectionClosedErr);
}

TEST_F(WCPSessionTest, StatusElementOfAnotherSizeDisconnects) {
  ASSERT_TRUE(LoopbackPeer::Send(station_, ElementBytes(0, 0, "12345")));
  WCPPropertyElement element;
  int32_t status = 0;
  EXPECT_EQ(WCPSession_ReceiveStatusElement(session_, kReplyTimeoutMs, &element, &status), kSizeErr);
  EXPECT_FALSE(session_->connected);
}

TEST_F(WCPSessionTest, ShortReadDisconnects) {
  ASSERT_TRUE(LoopbackPeer::Send(station_, HeaderBytes(0).substr(0, 100)));
  close(station_);
  station_ = -1;
  EXPECT_EQ(WCPSession_ReceiveHeader(session_, kReplyTimeoutMs, nullptr), kConnectionClosedErr);
  EXPECT_FALSE(session_->connected);
}

TEST_F(WCPSessionTest, EncryptedBothWaysOnceKeysAreSet) {
  const uint8_t sendKey[16] = {1}, sendIV[16] = {2}, receiveKey[16] = {3}, receiveIV[16] = {4};
  ASSERT_EQ(WCPSession_SetKeys(session_, 0, sendKey, sendIV, receiveKey, receiveIV), 0);
  EXPECT_TRUE(session_->srpEncrypted);
  EXPECT_TRUE(WCPSession_IsEncrypted(session_));

  const char plain[] = "hello";
  ASSERT_EQ(WCPSession_SendMessage(session_, 0, "ignored once SRP encrypted", 29, 5, plain), 0);
  std::string received = LoopbackPeer::Receive(station_, 133);
  ASSERT_EQ(received.size(), 133u);
  AESCTRContext stationReceive = {}, stationSend = {};
  ASSERT_EQ(AESCTR_Init(&stationReceive, sendKey, sendIV), 0);
  ASSERT_EQ(AESCTR_Init(&stationSend, receiveKey, receiveIV), 0);
  // Header and body share one running key stream, so a single call decrypts both.
  ASSERT_EQ(AESCTR_Crypt(&stationReceive, received.data(), received.size(), received.data()), 0);
  WCPMessageHeader header;
  ASSERT_EQ(WCP_ParseHeader(reinterpret_cast<const uint8_t *>(received.data()), &header), 0);
  EXPECT_EQ(header.command, 29u);
  EXPECT_EQ(received.substr(128), "hello");
  uint8_t field[32];
  memcpy(field, header.password, 32);
  // The field descrambles to zeros, which shows that the password passed above was left out.
  WCP_Descramble(field, 32);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(field), 32), std::string(32, '\0'));
  EXPECT_EQ(plain, std::string("hello")) << "the caller's bytes stay as they were";

  std::string reply = HeaderBytes(-7);
  // The reply runs the other way, so it is encrypted with the key and counter the session was
  // given for receiving.
  ASSERT_EQ(AESCTR_Crypt(&stationSend, reply.data(), reply.size(), reply.data()), 0);
  ASSERT_TRUE(LoopbackPeer::Send(station_, reply));
  EXPECT_EQ(WCPSession_ReceiveHeader(session_, kReplyTimeoutMs, nullptr), -7);
  AESCTR_Clear(&stationReceive);
  AESCTR_Clear(&stationSend);

  EXPECT_EQ(WCPSession_Disconnect(session_), 0);
  EXPECT_FALSE(WCPSession_IsEncrypted(session_));
}

// The station's side of a cipher, written with OpenSSL's counter mode: each
// piece one call; with the older exchange's discard flag a call ends on a
// whole block (what is left of it is dropped).
std::string StationCipher(const uint8_t key[16], const uint8_t counter[16], bool discard,
                          const std::vector<std::string> &pieces) {
  EVP_CIPHER_CTX *cipher = EVP_CIPHER_CTX_new();
  EXPECT_EQ(EVP_EncryptInit_ex(cipher, EVP_aes_128_ctr(), nullptr, key, counter), 1);
  std::string out;
  for (std::string piece : pieces) {
    const size_t length = piece.size();
    // Padding to whole blocks uses up the rest of the key stream block: a 5-byte piece grows to (5
    // + 15) / 16 * 16 = 16, and the 11 extra bytes are cut off again below. The next piece then
    // starts on a fresh block.
    if (discard) piece.resize((length + 15) / 16 * 16);
    int written = 0;
    EXPECT_EQ(
        EVP_EncryptUpdate(cipher, reinterpret_cast<uint8_t *>(piece.data()), &written,
                          reinterpret_cast<const uint8_t *>(piece.data()), static_cast<int>(piece.size())),
        1);
    out += piece.substr(0, length);
  }
  EVP_CIPHER_CTX_free(cipher);
  return out;
}

// A reply sent in one go and read ahead is still decrypted piece by piece,
// as the station encrypted it: header, element header, value, terminator.
TEST_F(WCPSessionTest, ReadAheadRepliesDecryptPieceByPiece) {
  const uint8_t sendKey[16] = {5}, sendIV[16] = {6}, receiveKey[16] = {7}, receiveIV[16] = {8};
  for (uint8_t exchangeVersion : {0, 1}) {
    SCOPED_TRACE(exchangeVersion == 0 ? "SRP: one stream" : "older exchange: a fresh block per call");
    // Setting keys again restarts the cipher at the given counters, so the second round needs no
    // new connection. The first round must have read its reply to the last byte.
    ASSERT_EQ(WCPSession_SetKeys(session_, exchangeVersion, sendKey, sendIV, receiveKey, receiveIV), 0);
    const std::string value = "abcde";
    // One piece per receive the session will make. The lengths 128, 12, 5, 12 and 4 add up to 161
    // wire bytes; with discard they use 128 + 4 * 16 = 192 bytes of key stream, so from the value
    // on the two versions differ.
    const std::vector<std::string> pieces = {HeaderBytes(0), ElementBytes(0x72614E6D, 0, value).substr(0, 12),
                                             value, ElementBytes(0, 0, Status(0)).substr(0, 12), Status(0)};
    ASSERT_TRUE(
        LoopbackPeer::Send(station_, StationCipher(receiveKey, receiveIV, exchangeVersion != 0, pieces)));

    EXPECT_EQ(WCPSession_ReceiveHeader(session_, kReplyTimeoutMs, nullptr), 0);
    WCPPropertyElement element = {};
    ASSERT_EQ(WCPSession_ReceiveElementHeader(session_, kReplyTimeoutMs, &element), 0);
    EXPECT_EQ(element.code, 0x72614E6Du);
    ASSERT_EQ(element.size, value.size());
    char received[5];
    ASSERT_EQ(WCPSession_Receive(session_, kReplyTimeoutMs, sizeof(received), received), 0);
    EXPECT_EQ(std::string(received, sizeof(received)), value);
    int32_t status = -1;
    ASSERT_EQ(WCPSession_ReceiveStatusElement(session_, kReplyTimeoutMs, &element, &status), 0);
    EXPECT_EQ(element.code, 0u);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(session_->connected);
  }
}

TEST_F(WCPSessionTest, ClosingRules) {
  // Each row gives the options, the command's result, whether that result came from the station,
  // and whether the connection survives. Without keep-open it closes even on success. With it,
  // success and a station's status keep it, while the same code raised locally closes it, as the
  // two kChecksumErr rows show. kConnectionClosedErr and 10054 close it even when flagged as
  // station status.
  struct Case {
    uint32_t options;
    int32_t result;
    bool stationStatus;
    bool staysConnected;
  } cases[] = {
      {kWCPOptionKeepOpen, 0, false, true},
      {kWCPOptionKeepOpen, -7, true, true},
      {kWCPOptionKeepOpen, -16, true, true},
      {kWCPOptionKeepOpen, kChecksumErr, true, true},  // a station that answered kChecksumErr
      {kWCPOptionKeepOpen, kChecksumErr, false, false},
      {kWCPOptionKeepOpen, kTimeoutErr, false, false},
      {kWCPOptionKeepOpen, kSizeErr, false, false},
      {kWCPOptionKeepOpen, kCanceledErr, false, false},
      {kWCPOptionKeepOpen, kConnectionClosedErr, true, false},
      {kWCPOptionKeepOpen, 10054, true, false},
      {kWCPOptionKeepOpen | kWCPOptionQueue, 0, false, true},
      {0, 0, false, false},
      {0, -7, true, false},
  };
  for (const Case &c : cases) {
    // A row that closed the connection makes the next one reconnect the same session. The old
    // station socket is closed before its descriptor is overwritten by the newly accepted one.
    if (!session_->connected) {
      ASSERT_EQ(WCPSession_Connect(session_, peer_.Entry().c_str()), 0);
      close(station_);
      station_ = peer_.Accept();
    }
    // Set by hand since no command was started, so that the drop to false can be seen.
    session_->open = true;
    EXPECT_EQ(WCPSession_EndCommand(session_, c.options, c.result, c.stationStatus), c.result);
    EXPECT_EQ(session_->connected, c.staysConnected) << c.options << " " << c.result << " " << c.stationStatus;
    EXPECT_EQ(session_->open, c.staysConnected);
  }
}

TEST_F(WCPSessionTest, CancelledSessionNeverConnectsAgain) {
  EXPECT_EQ(WCPSession_Cancel(session_), 0);
  // The cancel is remembered: it ends a receive begun afterwards.
  EXPECT_EQ(WCPSession_ReceiveHeader(session_, kReplyTimeoutMs, nullptr), kCanceledErr);
  EXPECT_FALSE(session_->connected);
  // The peer is still listening, so the refusal comes from the session.
  EXPECT_EQ(WCPSession_Connect(session_, peer_.Entry().c_str()), kCanceledErr);
}

}  // namespace
