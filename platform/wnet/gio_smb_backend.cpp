// The system's backend: SMB shares mounted through GIO (GVfs's smb backend)
// on a main context of the layer's own, iterated only while a call waits.
#include "platform/wnet/gio_context_wait.h"

#include <cstring>
#include <string>

#include "platform/sync/sync_clock.h"
#include "platform/wnet/smb_host_probe.h"
#include "platform/wnet/wnet.h"
#include "platform/wnet/wnet_backend.h"

namespace {

constexpr DWORD kProbeTimeoutMs = 5000;
constexpr DWORD kMountTimeoutMs = 30000;
// After a cancel, how long GIO may take to report the end.
constexpr DWORD kCancelGraceMs = 10000;

// Heap state of one mount or unmount: when the caller stops waiting before
// GIO reports the end, the callback frees it (and undoes a late mount).
struct MountState {
  WNetCredentials credentials;
  GFile *file;
  int asked = 0;
  bool done = false;
  bool succeeded = false;
  bool abandoned = false;
  GError *error = nullptr;

  ~MountState() {
    if (error) g_error_free(error);
    g_object_unref(file);
  }
};

std::string ShareUri(const WNetShare &share) {
  std::string server = share.server;
  if (server.find(':') != std::string::npos) {
    char *escaped = g_uri_escape_string(server.c_str(), ":", FALSE);
    server = std::string("[") + escaped + "]";
    g_free(escaped);
  }
  char *name = g_uri_escape_string(share.share.c_str(), nullptr, FALSE);
  std::string uri = "smb://" + server + "/" + name + "/";
  g_free(name);
  return uri;
}

bool GioHasSmb() {
  const gchar *const *schemes = g_vfs_get_supported_uri_schemes(g_vfs_get_default());
  for (; schemes && *schemes; schemes++) {
    if (strcmp(*schemes, "smb") == 0) return true;
  }
  return false;
}

// The first request is answered with the credentials, never saved; a second
// one means they were refused.
void OnAskPassword(GMountOperation *operation, gchar *, gchar *, gchar *, GAskPasswordFlags flags, gpointer data) {
  auto *state = static_cast<MountState *>(data);
  if (++state->asked > 1) {
    g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
    return;
  }
  const WNetCredentials &credentials = state->credentials;
  // GVfs's SMB backend logs a guest on as anonymous.
  if (credentials.guest && (flags & G_ASK_PASSWORD_ANONYMOUS_SUPPORTED)) {
    g_mount_operation_set_anonymous(operation, TRUE);
    g_mount_operation_reply(operation, G_MOUNT_OPERATION_HANDLED);
    return;
  }
  g_mount_operation_set_username(operation, credentials.user.c_str());
  if (!credentials.domain.empty()) g_mount_operation_set_domain(operation, credentials.domain.c_str());
  g_mount_operation_set_password(operation, credentials.password.c_str());
  g_mount_operation_set_password_save(operation, G_PASSWORD_SAVE_NEVER);
  g_mount_operation_reply(operation, G_MOUNT_OPERATION_HANDLED);
}

void OnAskQuestion(GMountOperation *operation, gchar *, GStrv, gpointer) {
  g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
}

struct UnmountState {
  bool done = false;
  bool succeeded = false;
  bool abandoned = false;
};

void OnUnmounted(GObject *mount, GAsyncResult *result, gpointer data) {
  auto *state = static_cast<UnmountState *>(data);
  state->succeeded = g_mount_unmount_with_operation_finish(G_MOUNT(mount), result, nullptr);
  state->done = true;
  if (state->abandoned) delete state;
}

void UnmountLeftOver(GFile *file) {
  GMount *mount = g_file_find_enclosing_mount(file, nullptr, nullptr);
  if (!mount) return;
  g_mount_unmount_with_operation(mount, G_MOUNT_UNMOUNT_NONE, nullptr, nullptr, OnUnmounted,
                                 new UnmountState{false, false, true});
  g_object_unref(mount);
}

void OnMounted(GObject *file, GAsyncResult *result, gpointer data) {
  auto *state = static_cast<MountState *>(data);
  state->succeeded = g_file_mount_enclosing_volume_finish(G_FILE(file), result, &state->error);
  state->done = true;
  if (!state->abandoned) return;
  if (state->succeeded) UnmountLeftOver(state->file);
  delete state;
}

DWORD MountError(const MountState &state) {
  if (state.succeeded || g_error_matches(state.error, G_IO_ERROR, G_IO_ERROR_ALREADY_MOUNTED)) return ERROR_SUCCESS;
  if (state.asked > 1) return ERROR_LOGON_FAILURE;
  if (g_error_matches(state.error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED)) return ERROR_NOT_SUPPORTED;
  return ERROR_BAD_NET_NAME;
}

class GioSmbBackend final : public WNetBackend {
 public:
  GioSmbBackend() : context_(g_main_context_new()) {}
  ~GioSmbBackend() override { g_main_context_unref(context_); }

  DWORD Mount(const WNetShare &share, const WNetCredentials &credentials) override {
    if (!SmbHostAnswers(share.server, SyncClock_Deadline(kProbeTimeoutMs))) return ERROR_BAD_NETPATH;
    g_main_context_push_thread_default(context_);
    DWORD error = GioHasSmb() ? MountOnContext(share, credentials) : ERROR_NOT_SUPPORTED;
    g_main_context_pop_thread_default(context_);
    return error;
  }

  DWORD Unmount(const WNetShare &share) override {
    g_main_context_push_thread_default(context_);
    DWORD error = UnmountOnContext(share);
    g_main_context_pop_thread_default(context_);
    return error;
  }

  DWORD IsMounted(const WNetShare &share, bool *mounted) override {
    g_main_context_push_thread_default(context_);
    GMount *mount = FindMount(share);
    g_main_context_pop_thread_default(context_);
    *mounted = mount != nullptr;
    if (mount) g_object_unref(mount);
    return ERROR_SUCCESS;
  }

 private:
  // The share's mount as GVfs has it now. GIO remembers a mount it found
  // until a call to it fails, so one unmounted by another program would
  // still show: a mount found is asked for its file system type (which its
  // backend answers without the server), and looked up again after a failed
  // answer.
  GMount *FindMount(const WNetShare &share) {
    GFile *file = g_file_new_for_uri(ShareUri(share).c_str());
    GMount *mount = g_file_find_enclosing_mount(file, nullptr, nullptr);
    GFileInfo *info = mount ? g_file_query_filesystem_info(file, G_FILE_ATTRIBUTE_FILESYSTEM_TYPE, nullptr, nullptr)
                            : nullptr;
    if (info) {
      g_object_unref(info);
    } else if (mount) {
      g_object_unref(mount);
      mount = g_file_find_enclosing_mount(file, nullptr, nullptr);
    }
    g_object_unref(file);
    return mount;
  }

  DWORD MountOnContext(const WNetShare &share, const WNetCredentials &credentials) {
    auto *state = new MountState{credentials, g_file_new_for_uri(ShareUri(share).c_str())};
    GMountOperation *operation = g_mount_operation_new();
    g_signal_connect(operation, "ask-password", G_CALLBACK(OnAskPassword), state);
    g_signal_connect(operation, "ask-question", G_CALLBACK(OnAskQuestion), state);
    GCancellable *cancellable = g_cancellable_new();
    g_file_mount_enclosing_volume(state->file, G_MOUNT_MOUNT_NONE, operation, cancellable, OnMounted, state);
    auto finished = [state] { return state->done; };
    bool inTime = GioRunContextUntil(context_, finished, SyncClock_Deadline(kMountTimeoutMs));
    if (!inTime) {
      g_cancellable_cancel(cancellable);
      GioRunContextUntil(context_, finished, SyncClock_Deadline(kCancelGraceMs));
    }
    DWORD error = inTime ? MountError(*state) : ERROR_BAD_NETPATH;
    g_signal_handlers_disconnect_by_data(operation, state);
    g_object_unref(cancellable);
    g_object_unref(operation);
    if (!state->done) {
      state->abandoned = true;  // OnMounted frees it
      return error;
    }
    // A mount that completed after its cancel is not kept.
    if (!inTime && state->succeeded) UnmountOnContext(share);
    delete state;
    return error;
  }

  DWORD UnmountOnContext(const WNetShare &share) {
    GMount *mount = FindMount(share);
    if (!mount) return ERROR_NOT_CONNECTED;
    auto *state = new UnmountState;
    g_mount_unmount_with_operation(mount, G_MOUNT_UNMOUNT_NONE, nullptr, nullptr, OnUnmounted, state);
    GioRunContextUntil(context_, [state] { return state->done; }, SyncClock_Deadline(kMountTimeoutMs));
    g_object_unref(mount);
    if (!state->done) {
      state->abandoned = true;  // OnUnmounted frees it
      return ERROR_OPEN_FILES;
    }
    DWORD error = state->succeeded ? ERROR_SUCCESS : ERROR_OPEN_FILES;
    delete state;
    return error;
  }

  GMainContext *context_;
};

}  // namespace

WNetBackend &SystemWNetBackend() {
  static GioSmbBackend backend;
  return backend;
}
