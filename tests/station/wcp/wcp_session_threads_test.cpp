#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/kv/kv_errors.h"
#include "platform/sync/sync_clock.h"
#include "station/wcp/wcp_session.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/virtual_clock.h"

namespace {

class WCPSessionThreads : public VirtualClockTest {};

TEST_F(WCPSessionThreads, CancelFromAnotherThreadEndsABlockedReceive) {
  LoopbackPeer peer;
  WCPSession *session = nullptr;
  ASSERT_EQ(WCPSession_Create(kWCPSessionKind, 0, &session), 0);
  ASSERT_EQ(WCPSession_Connect(session, peer.Entry().c_str()), 0);
  int station = peer.Accept();
  ASSERT_GE(station, 0);

  std::atomic<int32_t> result{1};
  std::thread worker([&] { result = WCPSession_ReceiveHeader(session, kWCPNoTimeLimit, nullptr); });
  // The worker waits on a virtual deadline that never comes; only the cancel ends it.
  EXPECT_TRUE(SyncClock_WaitForWaiters(1, 30000));
  EXPECT_EQ(WCPSession_Cancel(session), 0);
  worker.join();
  EXPECT_EQ(result, kCanceledErr);
  EXPECT_FALSE(session->connected);
  EXPECT_EQ(WCPSession_Connect(session, peer.Entry().c_str()), kCanceledErr);
  EXPECT_EQ(WCPSession_Free(session), 0);
  close(station);
}

TEST_F(WCPSessionThreads, ReceiveTimeOutDisconnects) {
  LoopbackPeer peer;
  WCPSession *session = nullptr;
  ASSERT_EQ(WCPSession_Create(kWCPSessionKind, 0, &session), 0);
  ASSERT_EQ(WCPSession_Connect(session, peer.Entry().c_str()), 0);
  int station = peer.Accept();
  ASSERT_GE(station, 0);

  std::atomic<int32_t> result{1};
  std::thread worker([&] { result = WCPSession_ReceiveHeader(session, 15000, nullptr); });
  AdvanceWhenWaiting(1, 15000);
  worker.join();
  EXPECT_EQ(result, kTimeoutErr);
  EXPECT_FALSE(session->connected);
  EXPECT_EQ(WCPSession_Free(session), 0);
  close(station);
}

// What the station receives: the pieces encrypted by OpenSSL's counter mode,
// each piece one call; with the older exchange's discard flag each call ends
// on a whole block.
std::string Encrypted(const uint8_t key[16], const uint8_t counter[16], bool discard,
                      const std::vector<std::string> &pieces) {
  EVP_CIPHER_CTX *cipher = EVP_CIPHER_CTX_new();
  EXPECT_EQ(EVP_EncryptInit_ex(cipher, EVP_aes_128_ctr(), nullptr, key, counter), 1);
  std::string out;
  for (std::string piece : pieces) {
    const size_t length = piece.size();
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

std::string Pattern(size_t length, uint8_t seed) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(seed + i * 7);
  return bytes;
}

// Sends larger than one write go out in pieces; each cipher call (header,
// body, element header, value, status) must still cover what it covered as
// one call, most of all with the discard flag of the older exchange, where
// the boundaries of the calls are part of the wire format. The station reads
// in another thread while the session writes.
TEST_F(WCPSessionThreads, LargeSendsKeepTheWireBytesOfOneCipherCallPerPiece) {
  const uint8_t sendKey[16] = {9, 8, 7}, sendIV[16] = {1, 2, 3}, receiveKey[16] = {4}, receiveIV[16] = {5};
  const std::string body = Pattern(2 * kWCPSendChunkSize + 3, 1);  // past two writes, not whole blocks
  const std::string value = Pattern(kWCPSendChunkSize + 7, 2);     // after a 12-byte element header
  const std::string raw = Pattern(kWCPSendChunkSize / 2 + 1, 3);
  struct Case {
    uint8_t exchangeVersion;
    uint32_t options;
  };
  for (const Case &c : {Case{1, 0}, Case{1, kWCPOptionQueue}, Case{0, 0}, Case{0, kWCPOptionQueue}}) {
    SCOPED_TRACE(std::string(c.exchangeVersion != 0 ? "older exchange" : "SRP") +
                 (c.options != 0 ? ", queued" : ", written"));
    LoopbackPeer peer;
    WCPSession *session = nullptr;
    ASSERT_EQ(WCPSession_Create(kWCPSessionKind, 0, &session), 0);
    ASSERT_EQ(WCPSession_Connect(session, peer.Entry().c_str()), 0);
    int station = peer.Accept();
    ASSERT_GE(station, 0);
    ASSERT_EQ(WCPSession_SetKeys(session, c.exchangeVersion, sendKey, sendIV, receiveKey, receiveIV), 0);

    WCPMessageHeader header;
    const char *password = c.exchangeVersion != 0 ? "pw" : "";
    ASSERT_EQ(WCP_BuildHeader(0, 0, kWCPCommandFirmwareUpload, static_cast<int32_t>(body.size()), body.data(),
                              password, &header),
              0);
    const std::string headerBytes(reinterpret_cast<const char *>(&header), sizeof(header));
    const WCPPropertyElement element = {0x72614E6D, 0, static_cast<uint32_t>(value.size())};
    uint8_t elementHeader[kWCPElementHeaderSize];
    WCP_BuildElementHeader(&element, elementHeader);
    const std::string expected =
        Encrypted(sendKey, sendIV, c.exchangeVersion != 0,
                  {headerBytes, body,
                   std::string(reinterpret_cast<char *>(elementHeader), sizeof(elementHeader)), value, raw});

    std::string received;
    std::thread reader([&] { received = LoopbackPeer::Receive(station, expected.size()); });
    EXPECT_EQ(WCPSession_SendMessage(session, c.options, "pw", kWCPCommandFirmwareUpload,
                                     static_cast<int32_t>(body.size()), body.data()),
              0);
    EXPECT_EQ(WCPSession_SendElement(session, c.options, &element, value.data()), 0);
    EXPECT_EQ(WCPSession_Send(session, c.options, kWCPWriteTimeoutMs, raw.size(), raw.data()), 0);
    EXPECT_EQ(WCPSession_Flush(session, kWCPWriteTimeoutMs), 0);
    reader.join();
    EXPECT_TRUE(received == expected) << "the wire bytes differ from one cipher call per piece";
    EXPECT_EQ(WCPSession_Free(session), 0);
    close(station);
  }
}

}  // namespace
