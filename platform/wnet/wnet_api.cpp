/*
 * Turns UTF-16 arguments into the backend's UTF-8 shares and credentials, refuses malformed ones
 * and passes the call on. Parsing comes before the lock, so a refused argument neither waits nor
 * reaches the backend. g_callLock then lets one call at a time through to the backend that
 * Backend() picks.
 */
#include "platform/wnet/wnet.h"

#include <glib.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/wnet/wnet_backend.h"

namespace {

constexpr char kGuestUser[] = "guest";

std::atomic<WNetBackend *> g_backend{nullptr};
std::mutex g_callLock;

WNetBackend &Backend() {
  WNetBackend *backend = g_backend.load();
  return backend ? *backend : SystemWNetBackend();
}

// False for null and for text that is not valid UTF-16, such as a lone surrogate; *utf8 is then
// left as it was.
bool Utf8(const WCHAR *text, std::string *utf8) {
  if (!text) return false;
  gchar *converted = g_utf16_to_utf8(reinterpret_cast<const gunichar2 *>(text), -1, nullptr, nullptr, nullptr);
  if (!converted) return false;
  *utf8 = converted;
  g_free(converted);
  return true;
}

// "\\server\share": both parts non-empty, nothing after the share.
bool ParseRemoteName(const WCHAR *remoteName, WNetShare *share) {
  std::string text;
  if (!Utf8(remoteName, &text) || text.rfind("\\\\", 0) != 0) return false;
  size_t slash = text.find('\\', 2);
  if (slash == std::string::npos || slash == 2 || slash + 1 == text.size()) return false;
  if (text.find('\\', slash + 1) != std::string::npos) return false;
  share->server = text.substr(2, slash - 2);
  share->share = text.substr(slash + 1);
  return true;
}

bool ParseCredentials(const WCHAR *userId, const WCHAR *password, WNetCredentials *credentials) {
  std::string user;
  if (!Utf8(userId, &user) || user.empty()) return false;
  if (password && !Utf8(password, &credentials->password)) return false;
  size_t slash = user.find('\\');
  if (slash != std::string::npos) {
    credentials->domain = user.substr(0, slash);
    user.erase(0, slash + 1);
  }
  if (user.empty()) return false;
  credentials->user = user;
  // A null password has stayed empty, so it counts for guest too; guest with a domain or a
  // password is an ordinary logon.
  credentials->guest = credentials->domain.empty() && user == kGuestUser && credentials->password.empty();
  return true;
}

}  // namespace

DWORD WNetUseConnectionW(HWND, const NETRESOURCEW *resource, const WCHAR *password, const WCHAR *userId,
                         DWORD flags, WCHAR *accessName, DWORD *accessNameSize, DWORD *result) {
  if (!resource || resource->dwType != RESOURCETYPE_DISK || resource->lpLocalName || !(flags & CONNECT_REDIRECT)) {
    return ERROR_INVALID_PARAMETER;
  }
  WNetShare share;
  WNetCredentials credentials{};
  if (!ParseRemoteName(resource->lpRemoteName, &share) || !ParseCredentials(userId, password, &credentials)) {
    return ERROR_INVALID_PARAMETER;
  }
  // Checked before mounting, so that a call that cannot fill accessName leaves no share mounted.
  if (accessName && (!accessNameSize || *accessNameSize < 1)) return ERROR_MORE_DATA;
  DWORD error;
  {
    std::lock_guard<std::mutex> hold(g_callLock);
    error = Backend().Mount(share, credentials);
  }
  if (error == ERROR_SUCCESS) {
    if (accessName) accessName[0] = u'\0';
    if (result) *result = 0;
  }
  return error;
}

DWORD WNetCancelConnection2W(const WCHAR *name, DWORD, BOOL) {
  WNetShare share;
  if (!ParseRemoteName(name, &share)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> hold(g_callLock);
  return Backend().Unmount(share);
}

DWORD WNetIsConnectedW(const WCHAR *remoteName, BOOL *connected) {
  WNetShare share;
  if (!connected || !ParseRemoteName(remoteName, &share)) return ERROR_INVALID_PARAMETER;
  bool mounted = false;
  DWORD error;
  {
    std::lock_guard<std::mutex> hold(g_callLock);
    error = Backend().IsMounted(share, &mounted);
  }
  *connected = error == ERROR_SUCCESS && mounted;
  return error;
}

// Takes no lock: a call under way keeps the backend it loaded, so the old one must stay alive
// until that call returns.
void WNet_SetBackend(WNetBackend *backend) {
  g_backend.store(backend);
}
