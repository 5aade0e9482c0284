// The agent's GET against a local HTTP server on the virtual clock: every
// kind of reply the update server may give, mapped to one result each.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include "agent/helpers/agent_http_get.h"
#include "core/kv/kv_errors.h"
#include "platform/sync/sync_clock.h"
#include "tests/support/http_test_server.h"
#include "tests/support/virtual_clock.h"

namespace {

// Runs HTTPGet against a server in the test's own process. Get wraps the call and owns its
// outcome: on success it checks the terminating zero, copies the body and frees it, and on failure
// it requires a null body. A parameterised suite covers whole replies; the single tests cover
// schemes, unreachable hosts, endless headers, a stalled server and the stop flag. Where a
// transfer hangs, Get runs on a second thread while the test moves the clock or sets the flag, and
// the server must be released afterwards.
class AgentHttpGetTest : public VirtualClockTest {
 protected:
  // The result; the body's text in *text on success.
  int32_t Get(const std::string &url, std::string *text = nullptr, const std::atomic<bool> *stop = nullptr) {
    char *body = nullptr;
    size_t length = 0;
    int32_t err = HTTPGet(url.c_str(), &body, &length, stop);
    if (err == kNoErr) {
      // The zero lies just past the counted length, so a caller may treat the body as a C string.
      EXPECT_EQ(body[length], '\0');
      if (text) text->assign(body, length);
      free(body);
    } else {
      EXPECT_EQ(body, nullptr);
    }
    return err;
  }
  // The server's URL with the scheme replaced.
  std::string WithScheme(const std::string &scheme, const std::string &path) {
    // Keeps everything from the first colon on, so an empty scheme gives a URL that starts with
    // "://".
    std::string url = server_.Url(path);
    return scheme + url.substr(url.find(':'));
  }

  HttpTestServer server_;
};

struct ReplyCase {
  const char *name;
  const char *raw;  // null: a body of bodyBytes with Content-Length
  size_t bodyBytes;
  // Either one of the agent's own codes or, for a status such as 404, the HTTP status itself.
  int32_t expected;
};

// The fixture already has its test base class, so only the parameter interface is added to it.
class AgentHttpGetReplyTest : public AgentHttpGetTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(AgentHttpGetReplyTest, GivesTheBodyOrItsResult) {
  const ReplyCase &c = GetParam();
  // Stays empty for the raw replies, which all expect an error and so never compare it.
  const std::string body(c.bodyBytes, 'c');
  if (c.raw) {
    server_.SetRaw("/catalog", c.raw);
  } else {
    server_.Set("/catalog", body);
  }
  std::string text;
  EXPECT_EQ(c.expected, Get(server_.Url("/catalog"), &text));
  if (c.expected == kNoErr) {
    EXPECT_EQ(body, text);
  }
}

// The size limit is inclusive: a body of exactly kAgentHttpMaxBodyBytes passes and one more byte
// is refused. A reply without Content-Length gives kNotFoundErr, even when chunked coding marks
// its end, and a redirect is returned as 302 and not followed. "Dropped" sends 9 of its 100 bytes.
// The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Replies, AgentHttpGetReplyTest,
    ::testing::Values(
        ReplyCase{"Body", nullptr, 9, kNoErr},
        ReplyCase{"LongestBody", nullptr, kAgentHttpMaxBodyBytes, kNoErr},
        // Refused from its Content-Length, before anything is allocated.
        ReplyCase{"OneMebibyte", nullptr, kAgentHttpMaxBodyBytes + 1, kSizeErr},
        ReplyCase{"ZeroLength", nullptr, 0, kUnderrunErr},
        ReplyCase{"Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\ncata\r\n0\r\n\r\n", 0,
                  kNotFoundErr},
        ReplyCase{"NoLength", "HTTP/1.0 200 OK\r\n\r\ncatalogue", 0, kNotFoundErr},
        ReplyCase{"NotFound", "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\ngone.", 0, 404},
        ReplyCase{"Redirect", "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n", 0, 302},
        ReplyCase{"NotHttp", "220 ftp.example.com ready\r\n\r\n", 0, kMalformedErr},
        ReplyCase{"Dropped", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this", 0,
                  kConnectionClosedErr}),
    [](const auto &info) { return info.param.name; });

TEST_F(AgentHttpGetTest, OnlyWebSchemesInAnyCase) {
  server_.Set("/catalog", "catalogue");
  std::string text;
  EXPECT_EQ(kNoErr, Get(WithScheme("HTTP", "/catalog"), &text));
  EXPECT_EQ("catalogue", text);
  EXPECT_EQ(kNoErr, Get(WithScheme("hTtP", "/catalog")));
  EXPECT_EQ(2, server_.Connections());
  // https is tried: a port without a listener refuses it.
  EXPECT_EQ(kConnectionClosedErr, Get("HTTPS://127.0.0.1:1/catalog"));
  // "httpx" shows that starting with "http" isn't enough.
  for (const char *scheme : {"ftp", "file", "gopher", "httpx", ""}) {
    EXPECT_EQ(kParamErr, Get(WithScheme(scheme, "/catalog"))) << scheme;
  }
  EXPECT_EQ(kParamErr, Get("/catalog"));
  // Still the two connections from before: the bad schemes are refused without contacting the
  // server.
  EXPECT_EQ(2, server_.Connections());
  char *body = nullptr;
  size_t length = 0;
  // Called directly, because Get takes a string and can't pass a null URL.
  EXPECT_EQ(kParamErr, HTTPGet(nullptr, &body, &length, nullptr));
}

TEST_F(AgentHttpGetTest, UnreachableHostsCountAsClosed) {
  EXPECT_EQ(kConnectionClosedErr, Get("http://127.0.0.1:1/catalog"));
  // The .invalid domain is reserved and never resolves, so this fails at the name lookup, with the
  // same result as a refused connection.
  EXPECT_EQ(kConnectionClosedErr, Get("http://no-such-host.invalid/catalog"));
}

TEST_F(AgentHttpGetTest, HeaderLinesWithoutEndFailAtTheLimit) {
  std::string lines = "HTTP/1.1 200 OK\r\n";
  while (lines.size() < 9000) lines += "X-Fill: " + std::string(60, 'f') + "\r\n";
  server_.SetRaw("/catalog", lines, true);
  EXPECT_EQ(kHTTPHeaderTooLongErr, Get(server_.Url("/catalog")));
  server_.Release();
}

TEST_F(AgentHttpGetTest, AStalledServerEndsAfterFiveSeconds) {
  server_.Set("/catalog", HttpTestServer::Reply{std::string(100, 'c'), true, 0, true});
  const uint64_t start = SyncClock_Now();
  uint64_t end = 0;
  auto result = std::async(std::launch::async, [&] {
    int32_t err = Get(server_.Url("/catalog"));
    // Read on the worker as soon as Get returns, so that later steps of the clock aren't counted.
    end = SyncClock_Now();
    return err;
  });
  bool ended =
      AdvanceUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  // Comes before the assertion, which may leave the test: the future from std::async waits for its
  // thread when destroyed, and that thread may still be held by the server.
  server_.Release();
  ASSERT_TRUE(ended);
  EXPECT_EQ(kTimeoutErr, result.get());
  // The clock counts nanoseconds, so dividing by 1000000 gives milliseconds.
  EXPECT_EQ(kAgentHttpTimeoutMs, (end - start) / 1000000);
}

// The stop flag ends a transfer the server holds; a body that broke off
// without it is a closed connection (above).
TEST_F(AgentHttpGetTest, TheStopFlagEndsATransfer) {
  server_.Set("/catalog", HttpTestServer::Reply{std::string(100, 'c'), true, 10, true});
  // Declared before the future, so it outlives the worker that reads it.
  std::atomic<bool> stop{false};
  auto result = std::async(std::launch::async, [&] { return Get(server_.Url("/catalog"), nullptr, &stop); });
  while (server_.Requests("/catalog") == 0) std::this_thread::yield();
  // Set only once the server has seen the request, so the flag meets a transfer under way. The
  // test never advances the clock, so a time-out can't be what ends it.
  stop = true;
  EXPECT_EQ(kCanceledErr, result.get());
  server_.Release();
}

}  // namespace
