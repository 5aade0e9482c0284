// The real share services of the agent's netns suites: smbd of the test's
// own on 127.0.0.1 and kSecondSmbAddress (guest shares Music, Photos and Loose, and the home share
// of the user anna) and GVfs on a private session bus, started once per
// process inside the private network, before the first GIO call. In the
// network of scripts/dnssd-netns smbd also listens on its two interfaces'
// addresses, which avahi-daemon announces for the host's services.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

// The addresses of the interfaces of scripts/dnssd-netns; none elsewhere.
inline std::vector<std::string> DnssdNetworkAddresses() {
  const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
  if (!inNetwork || std::string(inNetwork) != "1") return {};
  return {"192.0.2.1", "192.0.2.2"};
}

inline SmbServices &TheSmbServices() {
  static SmbServices services;
  static bool started = [] {
    SmbServices &s = services;
    s.ok = RunIp("link set lo up") && RunIp(std::string("addr replace ") + kSecondSmbAddress + "/8 dev lo") &&
           StartGvfsSession(&s.reason) &&
           s.server.Start({"Music", "Photos", "Loose"}, &s.reason, DnssdNetworkAddresses()) &&
           s.server.AddUser(kSmbUser, kSmbPassword, &s.reason);
    if (!s.ok && s.reason.empty()) s.reason = "the loopback addresses could not be set";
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

// Logons smbd refused so far (a wrong password for a known user).
inline size_t SmbRefusedLogons() {
  return CountOf(TheSmbServices().server.Log(), "NT_STATUS_WRONG_PASSWORD");
}
