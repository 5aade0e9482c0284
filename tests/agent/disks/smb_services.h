// The real share services of the agent's netns suites: smbd of the test's
// own on 127.0.0.1 and kSecondSmbAddress (guest shares Music, Photos and Loose, and the home share
// of the user anna) and GVfs on a private session bus, started once per
// process inside the private network, before the first GIO call.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/ui_string.h"
#include "platform/wnet/wnet.h"
#include "tests/support/gvfs_session.h"
#include "tests/support/private_network.h"
#include "tests/support/smb_server.h"

constexpr char kSmbUser[] = "anna";
constexpr char kSmbPassword[] = "s3cret pass";

struct SmbServices {
  SmbServer server;
  std::string reason;
  bool ok = false;
};

inline SmbServices &TheSmbServices() {
  static SmbServices services;
  static bool started = [] {
    SmbServices &s = services;
    s.ok = RunIp("link set lo up") && RunIp(std::string("addr add ") + kSecondSmbAddress + "/8 dev lo") &&
           StartGvfsSession(&s.reason) &&
           s.server.Start({"Music", "Photos", "Loose"}, &s.reason) && s.server.AddUser(kSmbUser, kSmbPassword, &s.reason);
    return true;
  }();
  (void)started;
  return services;
}

inline size_t CountOf(const std::string &text, const std::string &part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
  return count;
}

// Every SMB mount ended, through the layer.
inline void UnmountAllSmbShares() {
  std::string mounts = ListedSmbMounts();
  for (size_t start = 0, end; (end = mounts.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string uri = mounts.substr(start + 6, end - start - 6);  // after "smb://"
    if (!uri.empty() && uri.back() == '/') uri.pop_back();
    std::string unc = "\\\\" + uri;
    unc[unc.find('/')] = '\\';
    EXPECT_EQ(WNetCancelConnection2W(Utf8ToUtf16(unc).c_str(), CONNECT_UPDATE_PROFILE, FALSE), ERROR_SUCCESS) << unc;
  }
}

// Sessions smbd opened for user so far.
inline size_t SmbUserSessions(const std::string &user = kSmbUser) {
  return CountOf(TheSmbServices().server.Log(), "[" + user + "]");
}
