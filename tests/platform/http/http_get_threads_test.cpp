/*
 * Runs HttpGet and HttpGetWithHead against the fixture's own HttpTestServer and checks error code,
 * status, header fields and body. A test sets a reply for a path, then calls Get or GetHead, which
 * put the URL into a request and hand back the error. Tests of time-outs run the request on a
 * second thread while the test thread moves the virtual clock, so they don't sit out the real
 * time. Where a reply is kept open, server_.Release() follows once the outcome is known.
 */
#include "platform/http/http_get.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include "platform/net/net_errors.h"
#include "platform/sync/sync_clock.h"
#include "tests/support/http_test_server.h"
#include "tests/support/virtual_clock.h"

namespace {

class HttpGetTest : public VirtualClockTest {
 protected:
  // Takes the request by value, so a test can use one request for several URLs. The text is
  // assigned on failure too, which lets tests check that an error leaves no partial body.
  int32_t Get(const std::string &url, std::string *text, HttpRequest request = {}) {
    request.url = url.c_str();
    std::vector<uint8_t> body;
    int32_t err = HttpGet(request, &body, &status_);
    text->assign(body.begin(), body.end());
    return err;
  }

  HttpTestServer server_;
  long status_ = 0;
};

struct BodyCase {
  const char *name;
  HttpTestServer::Reply reply;
  int32_t expected;
  // Size handed to the caller, not the size sent: 0 for a dropped transfer although 1000 bytes
  // went out.
  size_t bodyLength;
};

class HttpGetBodyTest : public HttpGetTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(HttpGetBodyTest, GivesTheBodyOrTheMappedError) {
  const BodyCase &c = GetParam();
  server_.Set("/file", c.reply);
  std::string body;
  EXPECT_EQ(c.expected, Get(server_.Url("/file"), &body));
  EXPECT_EQ(c.bodyLength, body.size());
  if (c.expected == 0) {
    EXPECT_EQ(c.reply.body, body);
  }
}

// Longer than the points where tests cut it (1000 bytes for the drop and the body limit, 100 for
// the stall), so each cut falls inside the body.
const std::string kLargeBody(200000, 'x');

// Without a length the close of the connection ends the body, so it counts as success. With 200000
// bytes announced, a close after 1000 is an error and nothing is handed out.
INSTANTIATE_TEST_SUITE_P(
    Replies, HttpGetBodyTest,
    ::testing::Values(BodyCase{"WithLength", {"catalogue"}, 0, 9},
                      BodyCase{"WithoutLength", {kLargeBody, false}, 0, kLargeBody.size()},
                      BodyCase{"Empty", {"", true}, 0, 0},
                      // The connection closes before the announced body is in.
                      BodyCase{"DroppedWithLength", {kLargeBody, true, 1000}, WSAECONNABORTED, 0}),
    [](const auto &info) { return info.param.name; });

// An HTTP error status is still a complete exchange: the result is 0 and only the status tells of
// the 404.
TEST_F(HttpGetTest, UnknownPathGivesTheStatusWithoutFailing) {
  std::string body;
  EXPECT_EQ(0, Get(server_.Url("/missing"), &body));
  EXPECT_EQ(404, status_);
}

TEST_F(HttpGetTest, RefusedAndUnresolvedConnectionsMap) {
  std::string body;
  // Port 1 on loopback has no listener.
  EXPECT_EQ(WSAECONNREFUSED, Get("http://127.0.0.1:1/x", &body));
  // The .invalid domain is reserved and never resolves.
  EXPECT_EQ(WSAHOST_NOT_FOUND, Get("http://no-such-host.invalid/x", &body));
  EXPECT_EQ(WSAEINVAL, Get("", &body));
}

TEST_F(HttpGetTest, StalledTransferEndsAtTheTimeOutOnTheProcessClock) {
  server_.Set("/slow", HttpTestServer::Reply{kLargeBody, true, 100, true});
  // Received bytes restart the time-out: advance only once all that comes is in.
  std::atomic<uint64_t> received{0};
  HttpRequest request{};
  request.progressContext = &received;
  request.progress = [](void *context, uint64_t bytes, uint64_t) {
    static_cast<std::atomic<uint64_t> *>(context)->store(bytes);
    return true;
  };
  std::string body;
  // launch::async forces a thread of its own; a deferred call would not start before get(), and
  // the loop below would wait for bytes in vain.
  auto result = std::async(std::launch::async, [&] { return Get(server_.Url("/slow"), &body, request); });
  auto start = std::chrono::steady_clock::now();
  // The 20 s are real time and only keep a transfer that never delivers from spinning here for
  // good.
  while (received.load() < 100 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    std::this_thread::yield();
  }
  ASSERT_EQ(100u, received.load());
  // One millisecond short of the time-out the request must still run; the last millisecond must
  // end it.
  AdvanceWhenWaiting(1, kHttpDefaultTimeoutMs - 1);
  EXPECT_EQ(std::future_status::timeout, result.wait_for(std::chrono::milliseconds(0)));
  AdvanceWhenWaiting(1, 1);
  // get() also orders the other thread's write to body before the read below.
  EXPECT_EQ(WSAETIMEDOUT, result.get());
  EXPECT_TRUE(body.empty());
  server_.Release();
}

TEST_F(HttpGetTest, ProgressSeesTheLengthAndCanStop) {
  server_.Set("/file", kLargeBody);
  struct Seen {
    uint64_t received = 0;
    uint64_t expected = 0;
  } seen;
  HttpRequest request{};
  request.progressContext = &seen;
  request.progress = [](void *context, uint64_t received, uint64_t expected) {
    auto *s = static_cast<Seen *>(context);
    s->received = received;
    s->expected = expected;
    return true;
  };
  std::string body;
  ASSERT_EQ(0, Get(server_.Url("/file"), &body, request));
  EXPECT_EQ(kLargeBody.size(), seen.expected);
  EXPECT_EQ(kLargeBody.size(), seen.received);

  // A callback that returns false ends the transfer as an aborted connection, and the bytes
  // already received are not handed out.
  request.progress = [](void *, uint64_t, uint64_t) { return false; };
  EXPECT_EQ(WSAECONNABORTED, Get(server_.Url("/file"), &body, request));
  EXPECT_TRUE(body.empty());
}

// With a length the excess shows in the header; without one it shows only as bytes are counted.
// Both must give the same error.
TEST_F(HttpGetTest, BodiesOverTheLimitFailWithOrWithoutLength) {
  server_.Set("/announced", kLargeBody);
  server_.Set("/unannounced", HttpTestServer::Reply{kLargeBody, false});
  HttpRequest request{};
  request.maxBodyBytes = 1000;
  std::string body;
  EXPECT_EQ(WSAEMSGSIZE, Get(server_.Url("/announced"), &body, request));
  EXPECT_EQ(WSAEMSGSIZE, Get(server_.Url("/unannounced"), &body, request));
  EXPECT_TRUE(body.empty());
}

// A body sent one byte at a time: each byte restarts the stall time-out, so
// only the limit on the whole request ends it.
struct DripCase {
  const char *name;
  uint32_t dripMs;
  size_t bodyBytes;
  // 0 takes kHttpDefaultWholeTimeoutMs.
  uint32_t wholeTimeoutMs;
  // At 1 each received byte moves the limit by one second; at 0 the limit stays fixed.
  uint32_t slowestBytesPerSecond;
  int32_t expected;
  uint64_t endsAtMs;  // virtual time from the request to its end
};

class HttpGetDripTest : public HttpGetTest, public ::testing::WithParamInterface<DripCase> {};

TEST_P(HttpGetDripTest, TheWholeRequestEndsAtItsLimitOnTheProcessClock) {
  const DripCase &c = GetParam();
  server_.Set("/drip", HttpTestServer::Reply{std::string(c.bodyBytes, 'x'), true, std::string::npos, false, c.dripMs});
  HttpRequest request{};
  request.wholeTimeoutMs = c.wholeTimeoutMs;
  request.slowestBytesPerSecond = c.slowestBytesPerSecond;
  const uint64_t start = SyncClock_Now();
  uint64_t end = 0;
  std::string body;
  auto result = std::async(std::launch::async, [&] {
    int32_t err = Get(server_.Url("/drip"), &body, request);
    // Read on the request's thread, because the test thread may move the clock on before it
    // notices the end.
    end = SyncClock_Now();
    return err;
  });
  // The bound is twice the length of the whole drip, 2 * 7000 * 10 = 140000 ms for the 7 s rows,
  // so a request that misses its limit fails the test instead of hanging it.
  bool ended = AdvanceUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                            2 * c.dripMs * c.bodyBytes);
  // Comes before the assertion: leaving the test destroys the future, which blocks until the
  // request's thread is done.
  server_.Release();
  ASSERT_TRUE(ended);
  EXPECT_EQ(c.expected, result.get());
  // The clock counts nanoseconds, the table milliseconds.
  EXPECT_EQ(c.endsAtMs, (end - start) / 1000000);
  EXPECT_EQ(c.expected == 0 ? c.bodyBytes : 0, body.size());
}

// In the third row the ninth byte, at 56 s, has moved the limit to 69 s, so the tenth at 63 s is
// in time. In the fourth the tenth would come at 72 s, after the limit of 69 s.
INSTANTIATE_TEST_SUITE_P(
    Drips, HttpGetDripTest,
    ::testing::Values(DripCase{"DefaultLimit", 7000, 10, 0, 0, WSAETIMEDOUT, kHttpDefaultWholeTimeoutMs},
                      DripCase{"OwnLimit", 7000, 10, 30000, 0, WSAETIMEDOUT, 30000},
                      // Bytes at 0, 7, ... 63 s; after n bytes the limit is 60 + n s.
                      DripCase{"BytesExtendTheLimit", 7000, 10, 0, 1, 0, 63000},
                      // Bytes at 0, 8, ... 64 s; the ninth moves the limit to 69 s.
                      DripCase{"TooSlowForTheExtension", 8000, 20, 0, 1, WSAETIMEDOUT, 69000}),
    [](const auto &info) { return info.param.name; });

}  // namespace

namespace {

class HttpGetHeadTest : public HttpGetTest {
 protected:
  // Fills the head with values that no case expects together (-1, true, 99), so a field that
  // HttpGetWithHead leaves untouched shows up.
  int32_t GetHead(const std::string &path, HttpResponseHead *head, HttpRequest request = {}) {
    std::string url = server_.Url(path);
    request.url = url.c_str();
    std::vector<uint8_t> body;
    *head = HttpResponseHead{-1, true, 99};
    return HttpGetWithHead(request, &body, head);
  }
};

// An announced length of 0 and no length both give contentLength 0; only hasContentLength tells
// them apart. A chunked reply has no announced length either.
TEST_F(HttpGetHeadTest, TheAnnouncedLengthIsToldFromNone) {
  server_.Set("/length", "catalogue");
  server_.Set("/zero", "");
  server_.Set("/none", HttpTestServer::Reply{"catalogue", false});
  server_.SetRaw("/chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                             "4\r\ncata\r\n0\r\n\r\n");
  struct {
    const char *path;
    bool hasLength;
    uint64_t length;
  } cases[] = {{"/length", true, 9}, {"/zero", true, 0}, {"/none", false, 0}, {"/chunked", false, 0}};
  for (const auto &c : cases) {
    HttpResponseHead head{};
    ASSERT_EQ(0, GetHead(c.path, &head)) << c.path;
    EXPECT_EQ(200, head.status) << c.path;
    EXPECT_EQ(c.hasLength, head.hasContentLength) << c.path;
    EXPECT_EQ(c.length, head.contentLength) << c.path;
  }
}

// Header lines that never end: the limit ends the GET as soon as it is
// passed, without waiting for a time-out.
TEST_F(HttpGetHeadTest, AHeaderOverTheLimitFails) {
  std::string lines = "HTTP/1.1 200 OK\r\n";
  while (lines.size() < 9000) lines += "X-Fill: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
  server_.SetRaw("/endless", lines, true);
  std::string fits = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
  // The two lines so far take 36 bytes and the name, colon, space and closing line ends take 12,
  // so 52 fill bytes make a header of 100.
  fits += "X-Fill: " + std::string(100 - fits.size() - 12, 'a') + "\r\n\r\nok";
  ASSERT_EQ(fits.size(), 102u);  // a header of exactly 100 bytes and the body
  server_.SetRaw("/fits", fits);
  HttpRequest request{};
  request.maxHeaderBytes = 100;
  HttpResponseHead head{};
  EXPECT_EQ(0, GetHead("/fits", &head, request));
  // The limit is inclusive and counts the status line and the closing blank line: 100 passes, 99
  // fails.
  request.maxHeaderBytes = 99;
  EXPECT_EQ(kHttpHeaderTooLargeErr, GetHead("/fits", &head, request));
  request.maxHeaderBytes = 8190;
  EXPECT_EQ(kHttpHeaderTooLargeErr, GetHead("/endless", &head, request));
  server_.Release();
}

TEST_F(HttpGetHeadTest, AReplyThatIsNoHttpFails) {
  server_.SetRaw("/plain", "SSH-2.0-OpenSSH\r\n\r\n");
  server_.SetRaw("/status", "HTTP/1.1 abc OK\r\nContent-Length: 0\r\n\r\n");
  HttpResponseHead head{};
  EXPECT_EQ(kHttpNotHttpErr, GetHead("/plain", &head));
  EXPECT_EQ(kHttpNotHttpErr, GetHead("/status", &head));
  std::string body;
  // Nothing listens on port 1, so a connection attempt would give WSAECONNREFUSED; the other code
  // shows that the scheme was refused.
  EXPECT_EQ(WSASYSCALLFAILURE, Get("ftp://127.0.0.1:1/x", &body));
}

}  // namespace
