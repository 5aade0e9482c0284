// The system's backend: SMB shares mounted through GIO (GVfs's smb backend)
// on a main context of the layer's own, iterated only while a call waits;
// what is mounted is asked of GVfs's daemon at each look.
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
// GVfs's daemon and its list of mounts: each mount a tuple whose 11th member
// is its mount spec (a prefix and the items: type, server, share ...).
constexpr char kGvfsDaemonName[] = "org.gtk.vfs.Daemon";
constexpr char kGvfsTrackerPath[] = "/org/gtk/vfs/mounttracker";
constexpr char kGvfsTrackerInterface[] = "org.gtk.vfs.MountTracker";
constexpr char kListMountsReply[] = "(a(sossssssbay(aya{sv})ay))";
constexpr gsize kMountSpecIndex = 10;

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

// A text of a mount spec's items (bytes, without a terminator of their own).
std::string SpecItem(GVariant *items, const char *key) {
  GVariant *value = g_variant_lookup_value(items, key, G_VARIANT_TYPE_BYTESTRING);
  if (!value) return {};
  gsize length = 0;
  const char *bytes = static_cast<const char *>(g_variant_get_fixed_array(value, &length, 1));
  std::string text = bytes ? std::string(bytes, strnlen(bytes, length)) : std::string();
  g_variant_unref(value);
  return text;
}

// Texts compared as the SMB server compares names: without case.
bool SameName(const std::string &a, const std::string &b) {
  gchar *foldedA = g_utf8_casefold(a.c_str(), -1);
  gchar *foldedB = g_utf8_casefold(b.c_str(), -1);
  bool same = strcmp(foldedA, foldedB) == 0;
  g_free(foldedA);
  g_free(foldedB);
  return same;
}

std::string WithoutBrackets(const std::string &server) {
  if (server.size() > 2 && server.front() == '[' && server.back() == ']') return server.substr(1, server.size() - 2);
  return server;
}

// Whether GVfs's daemon lists a mount of the share now. GIO's own lookup
// keeps a mount it found until its connection to the mount closes, so a
// share that another program unmounted would still show there.
bool GvfsListsMount(const WNetShare &share) {
  GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant *reply = g_dbus_connection_call_sync(bus, kGvfsDaemonName, kGvfsTrackerPath, kGvfsTrackerInterface,
                                                "ListMounts2", g_variant_new("(b)", FALSE),
                                                G_VARIANT_TYPE(kListMountsReply), G_DBUS_CALL_FLAGS_NONE, -1,
                                                nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return false;
  GVariant *mounts = g_variant_get_child_value(reply, 0);
  bool listed = false;
  for (gsize i = 0; i < g_variant_n_children(mounts) && !listed; i++) {
    GVariant *mount = g_variant_get_child_value(mounts, i);
    GVariant *spec = g_variant_get_child_value(mount, kMountSpecIndex);
    GVariant *items = g_variant_get_child_value(spec, 1);
    listed = SpecItem(items, "type") == "smb-share" &&
             SameName(WithoutBrackets(SpecItem(items, "server")), share.server) &&
             SameName(SpecItem(items, "share"), share.share);
    g_variant_unref(items);
    g_variant_unref(spec);
    g_variant_unref(mount);
  }
  g_variant_unref(mounts);
  g_variant_unref(reply);
  return listed;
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
    *mounted = GvfsListsMount(share);
    return ERROR_SUCCESS;
  }

 private:
  // For an unmount: GIO's mount of a share GVfs lists as mounted.
  GMount *FindMount(const WNetShare &share) {
    if (!GvfsListsMount(share)) return nullptr;
    GFile *file = g_file_new_for_uri(ShareUri(share).c_str());
    GMount *mount = g_file_find_enclosing_mount(file, nullptr, nullptr);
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
