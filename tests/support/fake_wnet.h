// A share-connection backend for tests (platform/wnet/wnet_backend.h):
// mounts held in memory, every call recorded, results queued on demand.
// A test installs it with WNet_SetBackend (and removes it before it goes).
// One thread at a time, as the layer calls it.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/wnet/wnet_backend.h"

class FakeWNet final : public WNetBackend {
 public:
  struct Call {
    std::string kind;  // "mount", "unmount" or "query"
    std::string server;
    std::string share;
    std::string user;      // mount: "domain\user" or "user"
    std::string password;  // mount
  };

  DWORD Mount(const WNetShare &share, const WNetCredentials &credentials) override;
  DWORD Unmount(const WNetShare &share) override;
  DWORD IsMounted(const WNetShare &share, bool *mounted) override;

  // The results of the next mounts, in order (then success). A mount that
  // succeeds is kept.
  std::deque<DWORD> mountResults;
  // Mounts for which a server answers: other servers give
  // ERROR_BAD_NETPATH (empty: every server answers).
  std::vector<std::string> answeringServers;
  // Mounted shares as "server/share".
  std::vector<std::string> mounted;
  std::vector<Call> calls;

  // The calls of one kind as "server/share user password" lines (mounts) or
  // "server/share" (others).
  std::vector<std::string> Lines(const std::string &kind) const;
};
