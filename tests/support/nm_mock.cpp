/*
 * Runs a private dbus-daemon and a python3-dbusmock process, and controls the mock over one GDBus
 * connection. The bus_ member starts first and its address becomes the mock's system bus; the
 * connection is kept only once the mock owns its name. The typed helpers pack their arguments into
 * a GVariant and end up in Call, which turns an error into a test failure and a null reply.
 * Shutdown runs the other way round: connection, mock, bus.
 */
#include "tests/support/nm_mock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char **environ;

namespace wdtest {

namespace {

// Bounds the wait for the mock's name, checked between calls; a single call within that wait has
// its own kCallTimeoutMs limit.
constexpr int kStartTimeoutMs = 60000;
constexpr int kCallTimeoutMs = 30000;
constexpr char kBusName[] = "org.freedesktop.NetworkManager";

// The tmpdir address lets the daemon choose its socket name, which is why the address has to be
// read from its output. The own rule lets the mock claim NetworkManager's name.
constexpr char kBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Starts the program with its standard output on outputFd (/dev/null when
// -1). It ends with the test process, even one that crashed.
pid_t Spawn(const std::vector<std::string> &arguments, const std::vector<std::string> &extraEnvironment,
            int outputFd) {
  // The argument and environment arrays are built before fork because the child must not allocate
  // memory. They point into strings that stay alive in this frame or the caller's.
  std::vector<char *> argv;
  for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  // Extra entries go ahead of the inherited ones: getenv takes the first match, so they win over a
  // variable of the same name.
  std::vector<std::string> environment(extraEnvironment);
  for (char **entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
  std::vector<char *> envp;
  for (const std::string &entry : environment) envp.push_back(const_cast<char *>(entry.c_str()));
  envp.push_back(nullptr);
  int output = outputFd >= 0 ? outputFd : open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls until exec.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died between fork and prctl, its death signal would not come any more; a
    // changed parent pid shows that case. The signal is tied to the thread that forked, so that
    // thread has to outlive the child.
    if (getppid() != parent) _exit(127);
    // The copy made by dup2 lacks the close-on-exec flag, so standard output survives execve while
    // the original descriptor closes.
    dup2(output, STDOUT_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // Closes only the /dev/null opened here; a descriptor passed in stays the caller's.
  if (outputFd < 0 && output >= 0) close(output);
  return pid;
}

void End(pid_t pid) {
  // Needed for more than tidiness: kill with -1 would signal every process it may reach, and with
  // 0 the whole process group.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  // Blocks until the process has ended, so what it used can be removed afterwards, and leaves no
  // zombie.
  waitpid(pid, &status, 0);
}

// The first line the process writes on the pipe.
std::string FirstLine(int fd) {
  // Reading byte by byte stops right at the newline. End of file before any byte gives an empty
  // string, which the caller takes as a failed start.
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

gboolean TimedOut(void *flag) {
  *static_cast<bool *>(flag) = true;
  return G_SOURCE_REMOVE;
}

// Empty because the dispatch itself is what counts: it makes g_main_context_iteration return in
// WaitForName.
void OwnerChanged(GDBusConnection *, const char *, const char *, const char *, const char *, GVariant *, void *) {}

bool HasOwner(GDBusConnection *connection) {
  GVariant *reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kBusName),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
                                                nullptr);
  // A failed query counts as "not owned", so the wait simply goes on.
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

// Waits, on a context of its own, for the mock to own its name: each
// NameOwnerChanged wakes the wait to look again.
bool WaitForName(GDBusConnection *connection) {
  GMainContext *context = g_main_context_new();
  // GDBus delivers a signal to the context that was the thread's default when subscribing, so this
  // push must come before the subscription.
  g_main_context_push_thread_default(context);
  guint subscription = g_dbus_connection_signal_subscribe(
      connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
      kBusName, G_DBUS_SIGNAL_FLAGS_NONE, OwnerChanged, nullptr, nullptr);
  bool timedOut = false;
  GSource *timeout = g_timeout_source_new(kStartTimeoutMs);
  g_source_set_callback(timeout, TimedOut, &timedOut, nullptr);
  g_source_attach(timeout, context);
  // The subscription is already in place, so a name taken between the query and the blocking
  // iteration still wakes the loop. A mock that is already up is seen by the first query without
  // any wait.
  bool owned = false;
  while (!(owned = HasOwner(connection)) && !timedOut) g_main_context_iteration(context, TRUE);
  // The source holds the address of the local timedOut, so it must be gone before this function
  // returns.
  g_source_destroy(timeout);
  g_source_unref(timeout);
  g_dbus_connection_signal_unsubscribe(connection, subscription);
  // Runs what is still queued for this context, such as signals that arrived before the
  // unsubscribe, before the context is given up.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return owned;
}

}  // namespace

PrivateBus::PrivateBus() {
  char folder[] = "/tmp/wd-bus-XXXXXX";
  if (mkdtemp(folder) == nullptr) return;
  folder_ = folder;
  std::string config = folder_ + "/bus.conf";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // daemon reads it.
  std::ofstream(config) << kBusConfig;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  // With --nofork the spawned pid is the daemon itself, which End relies on; the address arrives
  // on descriptor 1, the pipe.
  pid_ = Spawn({"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + config, "--print-address=1"}, {}, ends[1]);
  // Without this close, a daemon that dies before printing would leave FirstLine waiting for an
  // end of file that cannot come.
  close(ends[1]);
  if (pid_ > 0) address_ = FirstLine(ends[0]);
  close(ends[0]);
  if (address_.empty()) ADD_FAILURE() << "dbus-daemon did not start";
}

PrivateBus::~PrivateBus() {
  End(pid_);
  if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

NetworkManagerMock::NetworkManagerMock() {
  if (address().empty()) return;
  GError *error = nullptr;
  // This connection is not shared, so the destructor may close it. The message bus flag makes
  // GDBus send the Hello that a bus expects first.
  GDBusConnection *connection = g_dbus_connection_new_for_address_sync(
      address().c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (connection == nullptr) {
    ADD_FAILURE() << "no connection to the private bus: " << error->message;
    g_error_free(error);
    return;
  }
  // PATH's python3 may be another program: the system's one runs the mock.
  pid_ = Spawn({"/usr/bin/python3", "-m", "dbusmock", "--template", "networkmanager"},
               {"DBUS_SYSTEM_BUS_ADDRESS=" + address()}, -1);
  if (pid_ <= 0 || !WaitForName(connection)) {
    ADD_FAILURE() << "the NetworkManager mock did not start";
    g_object_unref(connection);
    return;
  }
  // Set last, so ok() holds only when the mock can answer. After a failed wait pid_ is still set
  // and the destructor ends the process.
  connection_ = connection;
}

NetworkManagerMock::~NetworkManagerMock() {
  if (connection_ != nullptr) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  // bus_ is destroyed after this body, so the daemon outlives the mock.
  End(pid_);
}

GVariant *NetworkManagerMock::Call(const char *path, const char *interface, const char *method,
                                   GVariant *arguments) {
  if (connection_ == nullptr) {
    // Matches what the real call does with a floating reference: it is consumed. Callers can
    // therefore pass a fresh g_variant_new result and need not free it on either path.
    if (arguments != nullptr) g_variant_unref(g_variant_ref_sink(arguments));
    return nullptr;
  }
  GError *error = nullptr;
  // No reply type is demanded here, so each caller's g_variant_get format has to fit the method's
  // actual reply.
  GVariant *reply = g_dbus_connection_call_sync(connection_, kBusName, path, interface, method, arguments, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (reply == nullptr) {
    ADD_FAILURE() << method << " on " << path << ": " << error->message;
    g_error_free(error);
  }
  return reply;
}

void NetworkManagerMock::Do(const char *path, const char *interface, const char *method, GVariant *arguments) {
  GVariant *reply = Call(path, interface, method, arguments);
  if (reply != nullptr) g_variant_unref(reply);
}

std::string NetworkManagerMock::AddWiFiDevice(const char *name, const char *interface, uint32_t state) {
  GVariant *reply = Call(kRootPath, kMockInterface, "AddWiFiDevice", g_variant_new("(ssi)", name, interface, state));
  if (reply == nullptr) return std::string();
  const char *path = nullptr;
  // "&s" lends a pointer into the reply, so the path is copied before the reply is released.
  g_variant_get(reply, "(&s)", &path);
  std::string device = path;
  g_variant_unref(reply);
  AddProperty(device, "org.freedesktop.NetworkManager.Device.Wireless", "ActiveAccessPoint",
              g_variant_new_object_path("/"));
  AddProperty(device, "org.freedesktop.NetworkManager.Device.Wireless", "LastScan", g_variant_new_int64(0));
  return device;
}

void NetworkManagerMock::AddProperty(const std::string &path, const char *interface, const char *name,
                                     GVariant *value) {
  Do(path.c_str(), kMockInterface, "AddProperty", g_variant_new("(ssv)", interface, name, value));
}

std::string NetworkManagerMock::AddAccessPoint(const std::string &device, const char *name, const std::string &ssid,
                                               const char *bssid, uint32_t frequencyMHz, uint8_t strength,
                                               uint32_t security) {
  // Mode 2: infrastructure; 54 Mb/s.
  GVariant *reply = Call(kRootPath, kMockInterface, "AddAccessPoint",
                         g_variant_new("(ssssuuuyu)", device.c_str(), name, ssid.c_str(), bssid, 2u, frequencyMHz,
                                       54000u, strength, security));
  if (reply == nullptr) return std::string();
  const char *path = nullptr;
  g_variant_get(reply, "(&s)", &path);
  std::string point = path;
  g_variant_unref(reply);
  return point;
}

void NetworkManagerMock::AddMethod(const std::string &path, const char *interface, const char *name,
                                   const char *inSignature, const char *outSignature, const std::string &code) {
  // The code is Python source that the mock runs when the method is called.
  Do(path.c_str(), kMockInterface, "AddMethod",
     g_variant_new("(sssss)", interface, name, inSignature, outSignature, code.c_str()));
}

void NetworkManagerMock::SetProperty(const std::string &path, const char *interface, const char *name,
                                     GVariant *value) {
  // Goes to the root object with the target path as an argument, unlike AddProperty, which is
  // called on the target itself.
  Do(kRootPath, kMockInterface, "SetProperty", g_variant_new("(sssv)", path.c_str(), interface, name, value));
}

void NetworkManagerMock::EmitSignal(const std::string &path, const char *interface, const char *name,
                                    const char *signature, GVariant *arguments) {
  // "@av" takes a ready-made array of variants: arguments must have exactly that type, each signal
  // argument boxed in its own variant.
  Do(path.c_str(), kMockInterface, "EmitSignal", g_variant_new("(sss@av)", interface, name, signature, arguments));
}

std::vector<GVariant *> NetworkManagerMock::MethodCalls(const std::string &path, const char *method) {
  std::vector<GVariant *> calls;
  GVariant *reply = Call(path.c_str(), kMockInterface, "GetMethodCalls", g_variant_new("(s)", method));
  if (reply == nullptr) return calls;
  GVariantIter *iter = nullptr;
  // Allocates an iterator, to be freed below, over pairs of a time stamp and the boxed arguments;
  // the time is dropped.
  g_variant_get(reply, "(a(tav))", &iter);
  guint64 time = 0;
  GVariant *arguments = nullptr;
  while (g_variant_iter_next(iter, "(t@av)", &time, &arguments)) calls.push_back(arguments);
  g_variant_iter_free(iter);
  g_variant_unref(reply);
  // g_variant_iter_next gave a new reference for each entry, so they outlive the reply and the
  // caller must hand them to ReleaseCalls.
  return calls;
}

size_t NetworkManagerMock::CallCount(const std::string &path, const char *method) {
  std::vector<GVariant *> calls = MethodCalls(path, method);
  size_t count = calls.size();
  ReleaseCalls(&calls);
  return count;
}

void NetworkManagerMock::ClearCalls(const std::string &path) {
  Do(path.c_str(), kMockInterface, "ClearCalls", nullptr);
}

void ReleaseCalls(std::vector<GVariant *> *calls) {
  for (GVariant *call : *calls) g_variant_unref(call);
  // Emptying the vector leaves no stale pointers, so a second release does nothing.
  calls->clear();
}

}  // namespace wdtest
