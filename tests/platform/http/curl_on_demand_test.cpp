#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/http/http_get.h"
#include "tests/support/http_test_server.h"
#include "tests/support/library_loaded.h"

namespace {

// The only test of its program: nothing else in the process made a request.
TEST(CurlOnDemand, TheFirstRequestLoadsTheLibraryAndGetsTheBody) {
  EXPECT_FALSE(LibraryLoaded("libcurl.so.4"));
  HttpTestServer server;
  server.Set("/file", "catalogue");
  std::string url = server.Url("/file");
  HttpRequest request = {};
  request.url = url.c_str();
  std::vector<uint8_t> body;
  long status = 0;
  ASSERT_EQ(HttpGet(request, &body, &status), 0);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(std::string(body.begin(), body.end()), "catalogue");
  EXPECT_TRUE(LibraryLoaded("libcurl.so.4"));
}

}  // namespace
