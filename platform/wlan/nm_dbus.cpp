/*
 * Wraps GDBus for the NetworkManager code: one blocking call function, the mapping of its failures
 * to Windows error numbers, and the text conversions between the two sides. A failed call goes
 * through the GError mapping, which handles local causes itself and passes the remote D-Bus name
 * on to the name table.
 */
#include "platform/wlan/nm_dbus.h"

#include <cstring>

#include "platform/wlan/wlan.h"

namespace {

struct ErrorName {
  const char *suffix;  // the name's last component
  DWORD error;
};

// NetworkManager names its errors per interface (...Settings.Connection.
// PermissionDenied, ...Manager.UnknownConnection); the bus's own errors are
// org.freedesktop.DBus.Error.*.
constexpr ErrorName kErrorNames[] = {
    {"UnknownConnection", ERROR_NOT_FOUND},   {"UnknownDevice", ERROR_NOT_FOUND},
    {"DoesNotExist", ERROR_NOT_FOUND},        {"UnknownObject", ERROR_NOT_FOUND},
    {"UnknownMethod", ERROR_NOT_FOUND},       {"UnknownInterface", ERROR_NOT_FOUND},
    {"InvalidArguments", ERROR_INVALID_PARAMETER}, {"InvalidArgs", ERROR_INVALID_PARAMETER},
    {"InvalidProperty", ERROR_INVALID_PARAMETER},  {"InvalidConnection", ERROR_INVALID_PARAMETER},
    {"PermissionDenied", ERROR_ACCESS_DENIED}, {"AccessDenied", ERROR_ACCESS_DENIED},
    {"NotAuthorized", ERROR_ACCESS_DENIED},    {"AuthFailed", ERROR_ACCESS_DENIED},
    {"NoReply", ERROR_TIMEOUT},                {"Timeout", ERROR_TIMEOUT},
    {"TimedOut", ERROR_TIMEOUT},               {"ServiceUnknown", ERROR_SERVICE_NOT_ACTIVE},
    {"NameHasNoOwner", ERROR_SERVICE_NOT_ACTIVE}, {"NoServer", ERROR_SERVICE_NOT_ACTIVE},
    {"Disconnected", ERROR_SERVICE_NOT_ACTIVE},
};

}  // namespace

// Compares only the part after the last dot, so one entry serves every interface:
// "org.freedesktop.DBus.Error.NoReply" is looked up as "NoReply" and gives ERROR_TIMEOUT. A name
// without a dot is compared whole; null or an unlisted name gives ERROR_GEN_FAILURE.
DWORD NM_ErrorFromDBusName(const char *name) {
  if (name == nullptr) return ERROR_GEN_FAILURE;
  const char *dot = strrchr(name, '.');
  const char *last = dot != nullptr ? dot + 1 : name;
  for (const ErrorName &entry : kErrorNames) {
    if (strcmp(last, entry.suffix) == 0) return entry.error;
  }
  return ERROR_GEN_FAILURE;
}

DWORD NM_ErrorFromGError(const GError *error) {
  if (error == nullptr) return ERROR_SUCCESS;
  // These three arise on this side of the connection and carry no D-Bus name, so they must be
  // caught before the lookup by name.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return ERROR_OPERATION_ABORTED;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return ERROR_TIMEOUT;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED)) return ERROR_SERVICE_NOT_ACTIVE;
  // Null for an error that did not come from the peer, which then ends as ERROR_GEN_FAILURE. The
  // string is a copy and has to be freed.
  gchar *remote = g_dbus_error_get_remote_error(error);
  DWORD result = NM_ErrorFromDBusName(remote);
  g_free(remote);
  return result;
}

// Blocks the calling thread until the answer, the timeout or a cancel. Floating `parameters` are
// consumed by the call. The service is not started if it is not running, and an answer that does
// not match `replyType` is an error. *reply is written only on success.
DWORD NM_Call(GDBusConnection *connection, GCancellable *cancel, const char *path, const char *interface,
              const char *method, GVariant *parameters, const GVariantType *replyType, GVariant **reply) {
  GError *error = nullptr;
  GVariant *answer = g_dbus_connection_call_sync(connection, kNMService, path, interface, method, parameters,
                                                 replyType, G_DBUS_CALL_FLAGS_NO_AUTO_START, kNMCallTimeoutMs,
                                                 cancel, &error);
  if (answer == nullptr) {
    DWORD result = NM_ErrorFromGError(error);
    g_error_free(error);
    return result;
  }
  if (reply != nullptr) {
    *reply = answer;
  } else {
    g_variant_unref(answer);
  }
  return ERROR_SUCCESS;
}

// Lengths are in units of each encoding: "é" is two bytes in UTF-8 and one unit in UTF-16, so the
// result takes its length from `written`, not from the input.
std::u16string NM_Utf16(const std::string &utf8) {
  glong written = 0;
  gunichar2 *text = g_utf8_to_utf16(utf8.data(), static_cast<glong>(utf8.size()), nullptr, &written, nullptr);
  if (text == nullptr) return std::u16string();
  std::u16string result(reinterpret_cast<const char16_t *>(text), static_cast<size_t>(written));
  g_free(text);
  return result;
}

// An unpaired surrogate makes the conversion fail, and the result is then empty rather than partly
// converted.
std::string NM_Utf8(const std::u16string &utf16) {
  glong written = 0;
  gchar *text = g_utf16_to_utf8(reinterpret_cast<const gunichar2 *>(utf16.data()), static_cast<glong>(utf16.size()),
                                nullptr, &written, nullptr);
  if (text == nullptr) return std::string();
  std::string result(text, static_cast<size_t>(written));
  g_free(text);
  return result;
}
