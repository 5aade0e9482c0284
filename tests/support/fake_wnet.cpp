/*
 * Records each share call before deciding its result and keeps successful mounts as "server/share"
 * keys. Mount adds a key, while Unmount and IsMounted look it up without regard to letter case.
 */
#include "tests/support/fake_wnet.h"

#include <strings.h>

#include <algorithm>

#include "platform/wnet/wnet.h"

namespace {

std::string Key(const WNetShare &share) {
  return share.server + "/" + share.share;
}

}  // namespace

DWORD FakeWNet::Mount(const WNetShare &share, const WNetCredentials &credentials) {
  std::string user = credentials.domain.empty() ? credentials.user : credentials.domain + "\\" + credentials.user;
  calls.push_back({"mount", share.server, share.share, user, credentials.password});
  // Comes before the queued results, so a mount refused here leaves mountResults untouched for the
  // next one. The server name is compared exactly, case included.
  if (!answeringServers.empty() &&
      std::find(answeringServers.begin(), answeringServers.end(), share.server) == answeringServers.end()) {
    return ERROR_BAD_NETPATH;
  }
  DWORD result = ERROR_SUCCESS;
  if (!mountResults.empty()) {
    result = mountResults.front();
    mountResults.pop_front();
  }
  // Duplicates are kept: a share mounted twice is listed twice, and each Unmount removes one
  // entry, so it still counts as mounted after the first.
  if (result == ERROR_SUCCESS) mounted.push_back(Key(share));
  return result;
}

DWORD FakeWNet::Unmount(const WNetShare &share) {
  calls.push_back({"unmount", share.server, share.share, {}, {}});
  auto found = std::find_if(mounted.begin(), mounted.end(),
                            [&share](const std::string &key) { return strcasecmp(key.c_str(), Key(share).c_str()) == 0; });
  if (found == mounted.end()) return ERROR_NOT_CONNECTED;
  mounted.erase(found);
  return ERROR_SUCCESS;
}

DWORD FakeWNet::IsMounted(const WNetShare &share, bool *isMounted) {
  calls.push_back({"query", share.server, share.share, {}, {}});
  *isMounted = std::any_of(mounted.begin(), mounted.end(), [&share](const std::string &key) {
    return strcasecmp(key.c_str(), Key(share).c_str()) == 0;
  });
  return ERROR_SUCCESS;
}

std::vector<std::string> FakeWNet::Lines(const std::string &kind) const {
  std::vector<std::string> lines;
  for (const Call &call : calls) {
    if (call.kind != kind) continue;
    std::string line = call.server + "/" + call.share;
    if (kind == "mount") line += " " + call.user + " " + call.password;
    lines.push_back(line);
  }
  return lines;
}
