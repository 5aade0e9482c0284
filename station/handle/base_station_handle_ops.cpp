// Station operations of an open handle: single properties, status, logs,
// commands, firmware, named functions and the monitor.
#include <openssl/crypto.h>

#include <cstdarg>
#include <cstdlib>
#include <string>

#include "core/format/scan_format.h"
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "station/catalog/catalog_lookup.h"
#include "station/common/station_errors.h"
#include "station/handle/base_station_handle.h"
#include "station/handle/base_station_handle_internal.h"
#include "station/model/base_station_internal.h"
#include "station/model/code_classes.h"
#include "station/model/key_paths.h"
#include "station/validation/problem_lists.h"
#include "station/wcp/wcp_codes.h"
#include "station/wcp/wcp_commands.h"
#include "station/wcp/wcp_firmware.h"
#include "station/wcp/wcp_value_codec.h"

namespace {

using four_char_codes::C;

// The wait for status and settings refreshes and for the WPS calls. Logs, disk work, firmware and
// commands get kLongTimeoutMs.
constexpr int32_t kShortTimeoutMs = 5000;
constexpr int32_t kLongTimeoutMs = 60000;
constexpr uint32_t kKeepOpen = kWCPOptionKeepOpen;
// The progress text holds two decimal numbers and a slash.
constexpr size_t kProgressTextLimit = 63;

using base_station_handle::Address;
using base_station_handle::LoginOptions;
using base_station_handle::Password;
using base_station_handle::PrepareLogin;
using base_station_handle::Valid;

// Runs one named function on the station. The arguments after format supply its inputs in the
// order the format names them; a function without inputs gets a null format. PrepareLogin must
// come first, because Address and Password reach through the handle's model unchecked. The
// exported wrappers that end here leave the handle check to it.
int32_t CallFunction(BaseStationHandle *handle, int32_t timeoutMs, const char *function, const char *format, ...) {
  if (!PrepareLogin(handle)) return kBadArgumentErr;
  va_list arguments;
  va_start(arguments, format);
  int32_t err = WCPSession_CallFunctionV(handle->session, kKeepOpen, timeoutMs, Address(handle), Password(handle),
                                         nullptr, function, format, arguments);
  va_end(arguments);
  return err;
}

bool IsNonEmptyDictionary(KVTypeRef dictionary) {
  return KVIsDictionary(dictionary) && KVDictionaryGetCount(dictionary) > 0;
}

// Sends a ready-made dictionary as the inputs of a function, as {"function": name, "inputs":
// request}, where CallFunction takes its inputs from a format. A session error is returned as it
// is; otherwise the result is the number under "status" in the reply, so 0 needs both a working
// call and a station that answers 0.
int32_t CallWithDictionary(BaseStationHandle *handle, const char *function, KVTypeRef request) {
  if (!PrepareLogin(handle) || !IsNonEmptyDictionary(request)) return kBadArgumentErr;
  KVOwned call(KVDictionaryCreateStandard());
  KVOwned functionKey(CreateKeyString("function"));
  KVOwned name(CreateKeyString(function));
  KVOwned inputsKey(CreateKeyString("inputs"));
  if (call.get() == nullptr || functionKey.get() == nullptr || name.get() == nullptr || inputsKey.get() == nullptr) {
    return kNoMemoryErr;
  }
  int32_t err = KVDictionarySetValue(call.get(), functionKey.get(), name.get());
  if (err == 0) err = KVDictionarySetValue(call.get(), inputsKey.get(), request);
  if (err != 0) return err;
  KVTypeRef reply = nullptr;
  err = WCPSession_Call(handle->session, kKeepOpen, kLongTimeoutMs, Address(handle), Password(handle), call.get(),
                        &reply);
  if (err != 0) return err;
  // The reply is released on return. status only points into it, so its number is copied to value
  // before that.
  KVOwned owned(reply);
  KVOwned statusKey(CreateKeyString("status"));
  KVTypeRef status = KVIsDictionary(reply) ? KVDictionaryGetValue(reply, statusKey.get()) : nullptr;
  int32_t value = 0;
  // Without a numeric status the outcome is unknown, which must not pass for success.
  if (!KVIsNumber(status) || !KVNumberGetValue(status, kKVNumberSInt32Type, &value)) {
    return kMalformedErr;
  }
  return value;
}

int32_t ReadInt(BaseStation *model, uint32_t code, int32_t *value) {
  return model->GetIntProperty(code, value, kModeCurrent);
}

// Fetches the property that holds code's value: the one the catalogue
// names, the radio list for a radio member.
int32_t RefreshCode(BaseStationHandle *handle, uint32_t code) {
  if (IsRadioProperty(code)) code = C("WiFi");
  const PropertyDescriptor *descriptor = nullptr;
  // The fetch goes by wireCode, which need not equal the code asked for; 0 means there is nothing
  // to fetch by.
  if (Catalog_GetDescriptor(code, &descriptor) != 0 || descriptor->wireCode == 0) return kAbsentErr;
  return BaseStationHandle_FetchProperty(handle, descriptor->wireCode, kShortTimeoutMs, nullptr);
}

}  // namespace

// Reads one property from the station, stores it as the device value and then drops a pending
// change to it. changed is optional, is written only after a successful read, and tells whether
// the device value differs from the one before.
int32_t BaseStationHandle_FetchProperty(BaseStationHandle *handle, uint32_t code, int32_t timeoutMs, bool *changed) {
  if (!PrepareLogin(handle)) return kBadArgumentErr;
  uint8_t *bytes = nullptr;
  size_t size = 0;
  int32_t err = WCPSession_GetProperty(handle->session, kKeepOpen, timeoutMs, Address(handle), Password(handle), code,
                                       &bytes, &size);
  if (err != 0) return err;
  if (changed != nullptr) *changed = false;
  // An answer without bytes succeeds, leaves the stored value alone and reports no change.
  if (bytes == nullptr) return 0;
  KVTypeRef value = nullptr;
  err = WCP_CreateValueFromWire(code, bytes, size, kWCPBigEndian, &value);
  // Property bytes can hold passwords, so they are wiped first; OPENSSL_cleanse is not optimised
  // away as a memset before free can be. Both steps precede the error check, so a failed decode
  // does not leak the buffer.
  OPENSSL_cleanse(bytes, size);
  free(bytes);
  if (err != 0) return err;
  KVOwned fetched(value);
  BaseStation *model = handle->model;
  KVTypeRef before = nullptr;
  KVOwned previous;
  // The old value is only lent by the model, and StoreConverted below may replace it, so a
  // reference keeps it alive for the comparison.
  if (model->GetProperty(code, &before, kModeDevice) == 0 && before != nullptr) *previous.out() = KVRetain(before);
  err = model->StoreConverted(code, value, kModeDevice);
  if (err != 0) return err;
  // A null value in kModeChanged removes the pending change, so later reads see what was just
  // fetched.
  model->SetProperty(code, nullptr, kModeChanged);
  if (changed != nullptr) {
    KVTypeRef after = nullptr;
    // Compared in the stored form, after conversion. Without both an old and a new value the
    // property counts as changed.
    bool same = previous.get() != nullptr && model->GetProperty(code, &after, kModeDevice) == 0 &&
                after != nullptr && KVEqual(previous.get(), after);
    *changed = !same;
  }
  return 0;
}

// A station without the SySt capability has no status to fetch; that is a success with changed set
// to false.
int32_t BaseStationHandle_FetchStatus(BaseStationHandle *handle, bool *changed) {
  if (!PrepareLogin(handle)) return kBadArgumentErr;
  if (changed != nullptr) *changed = false;
  if (!handle->model->HasCapability(C("SySt"))) return 0;
  return BaseStationHandle_FetchProperty(handle, C("sySt"), kShortTimeoutMs, changed);
}

int32_t BaseStationHandle_RefreshSettingByKey(BaseStationHandle *handle, const char *keyPath) {
  if (!PrepareLogin(handle) || keyPath == nullptr) return kBadArgumentErr;
  return RefreshCode(handle, KeyPathGetCode(keyPath));
}

int32_t BaseStationHandle_RefreshSetting(BaseStationHandle *handle, uint32_t code) {
  if (!PrepareLogin(handle)) return kBadArgumentErr;
  return RefreshCode(handle, code);
}

// Fetches acEn, then tACL, in separate requests; an error at the first leaves the second
// unfetched. Without the WSC- capability it returns 0 and fetches nothing.
int32_t BaseStationHandle_RefreshAccessList(BaseStationHandle *handle) {
  if (!PrepareLogin(handle)) return kBadArgumentErr;
  if (!handle->model->HasCapability(C("WSC-"))) return 0;
  int32_t err = BaseStationHandle_RefreshSetting(handle, C("acEn"));
  if (err != 0) return err;
  return BaseStationHandle_RefreshSetting(handle, C("tACL"));
}

// Hands out the raw bytes without storing them in the model. The caller releases them with free,
// as the other users of WCPSession_GetProperty here do.
int32_t BaseStationHandle_FetchLogData(BaseStationHandle *handle, uint8_t **bytes, size_t *size) {
  if (!PrepareLogin(handle) || bytes == nullptr || size == nullptr) return kBadArgumentErr;
  return WCPSession_GetProperty(handle->session, kKeepOpen, kLongTimeoutMs, Address(handle), Password(handle),
                                C("logm"), bytes, size);
}

// Decodes the wsci bytes, a binary KV value, straight into status and past the model. An answer
// without bytes is kAbsentErr, with status left null.
int32_t BaseStationHandle_GetWPSStatus(BaseStationHandle *handle, KVTypeRef *status) {
  if (!PrepareLogin(handle) || status == nullptr) return kBadArgumentErr;
  *status = nullptr;
  uint8_t *bytes = nullptr;
  size_t size = 0;
  int32_t err = WCPSession_GetProperty(handle->session, kKeepOpen, kShortTimeoutMs, Address(handle),
                                       Password(handle), C("wsci"), &bytes, &size);
  if (err != 0) return err;
  if (bytes == nullptr) return kAbsentErr;
  err = KVBinaryRead(nullptr, bytes, size, status);
  free(bytes);
  return err;
}

int32_t BaseStationHandle_SendCommand(BaseStationHandle *handle, uint32_t code) {
  if (!PrepareLogin(handle) || code == 0) return kBadArgumentErr;
  WCPPropertyElement element = {code, 0, 0};
  int32_t err = WCPSession_SendCommands(handle->session, 0, kLongTimeoutMs, Address(handle), Password(handle), 1,
                                        &element);
  // Once acRF has succeeded, profiles decoded earlier no longer count as decoded or changed. A
  // failed command leaves both flags alone.
  if (err == 0 && code == C("acRF")) {
    handle->model->profilesChanged = false;
    handle->model->profilesDecoded = false;
  }
  return err;
}

// Checks the image before sending it: it must parse, belong to the station's product and not carry
// kWCPFirmwareNoUpload. The afup capability then picks the way. With it, the image is written to
// fuup and an empty write to fust follows, only if the first succeeded; without it, one
// WCPSession_UploadCheckedFirmware call does the work.
int32_t BaseStationHandle_UploadFirmware(BaseStationHandle *handle, const void *image, size_t size) {
  if (!PrepareLogin(handle) || image == nullptr || size == 0) return kBadArgumentErr;
  if (handle->model->AddressText().empty() || handle->model->sessionPassword.empty()) return kBadArgumentErr;
  uint32_t productId = 0;
  uint8_t flags = 0;
  int32_t err = WCP_GetFirmwareImageInfo(image, size, &productId, nullptr, &flags, nullptr, nullptr);
  if (err != 0) return err;
  int32_t stationProduct = 0;
  err = handle->model->GetIntProperty(C("syWD"), &stationProduct, kModeCurrent);
  if (err != 0) return err;
  // An image for product 5 is refused when the station's syWD is 6.
  if (static_cast<uint32_t>(stationProduct) != productId) return kForeignValueErr;
  if ((flags & kWCPFirmwareNoUpload) != 0) return kImageRefusedErr;
  if (!handle->model->HasCapability(C("afup"))) {
    return WCPSession_UploadCheckedFirmware(handle->session, kWCPRestartReboot, kLongTimeoutMs, Address(handle),
                                            Password(handle), size, image);
  }
  // The image reader bounds size at kWCPFirmwareMaximumSize.
  err = WCPSession_SetProperty(handle->session, kKeepOpen, kLongTimeoutMs, Address(handle), Password(handle),
                               C("fuup"), image, static_cast<uint32_t>(size));
  if (err != 0) return err;
  return WCPSession_SetProperty(handle->session, kKeepOpen, kLongTimeoutMs, Address(handle), Password(handle),
                                C("fust"), nullptr, 0);
}

// Reads fugp as text and splits it: "120/400" gives done 120 and total 400. Both outputs are
// written only when both numbers were found; otherwise the result is kNoTextErr. The session
// options come from the caller and are not fixed to kKeepOpen.
int32_t BaseStationHandle_GetFirmwareProgress(BaseStationHandle *handle, uint32_t *done, uint32_t *total,
                                              uint32_t options) {
  if (!PrepareLogin(handle) || done == nullptr || total == nullptr) return kBadArgumentErr;
  uint8_t *bytes = nullptr;
  size_t size = 0;
  int32_t err = WCPSession_GetProperty(handle->session, options, kLongTimeoutMs, Address(handle), Password(handle),
                                       C("fugp"), &bytes, &size);
  if (err != 0) return err;
  // A longer text is cut to the limit; two numbers fit in it with room.
  std::string text(reinterpret_cast<const char *>(bytes != nullptr ? bytes : reinterpret_cast<const uint8_t *>("")),
                   size < kProgressTextLimit ? size : kProgressTextLimit);
  free(bytes);
  unsigned first = 0;
  unsigned second = 0;
  if (ScanFormat(text.c_str(), text.size(), "%u/%u", &first, &second) != 2) return kNoTextErr;
  *done = first;
  *total = second;
  return 0;
}

// Builds the status from the model's own values without asking the station, hence Valid and not
// PrepareLogin. The result, {"problems": [...]}, becomes the device value of sySt, the same
// property FetchStatus fills. With no problem found an empty list is stored; if a read fails,
// nothing is.
int32_t BaseStationHandle_BuildStatusProblems(BaseStationHandle *handle) {
  if (!Valid(handle)) return kBadArgumentErr;
  BaseStation *model = handle->model;
  KVOwned status(KVDictionaryCreateStandard());
  KVOwned problems(KVArrayCreateStandard());
  KVOwned problemsKey(CreateKeyString("problems"));
  if (status.get() == nullptr || problems.get() == nullptr || problemsKey.get() == nullptr) return kNoMemoryErr;
  int32_t err = KVDictionarySetValue(status.get(), problemsKey.get(), problems.get());
  if (err != 0) return err;

  int32_t wanInterface = 0;
  int32_t wdsMode = 0;
  int32_t networkMode = 0;
  int32_t link = 0;
  int32_t systemFlags = 0;
  bool rejected = false;
  err = ReadInt(model, C("waIn"), &wanInterface);
  bool portOff = false;
  if (err == 0 && model->HasCapability(C("DisE"))) {
    int32_t portSetting = 0;
    err = ReadInt(model, C("waSD"), &portSetting);
    // All four low bits must be set: 0x1F & 0xF is 0xF, so the port is off, while 0x1E & 0xF is
    // 0xE and it is not.
    portOff = (portSetting & 0xF) == 0xF;
  }
  if (err == 0) err = ReadInt(model, C("bsWM"), &wdsMode);
  if (err == 0) err = ReadInt(model, C("bsNM"), &networkMode);
  if (err == 0) err = ReadInt(model, C("WLnk"), &link);
  if (err == 0) err = model->GetBoolProperty(C("waRO"), &rejected, kModeCurrent);
  if (err == 0) err = ReadInt(model, C("syFl"), &systemFlags);
  if (err != 0) return err;

  // A missing link is no problem when the port is switched off, or when wdsMode is 2 or 3 or
  // networkMode is 1.
  if (wanInterface == 16 && !portOff && wdsMode != 2 && wdsMode != 3 && networkMode != 1 && link == 0) {
    err = Settings_AddProblem(problems.get(), C("waNL"));
  }
  if (err == 0 && rejected) err = Settings_AddProblem(problems.get(), C("waRj"));
  // The flags are tested separately, so 0x2040 adds both ctim and soft.
  if (err == 0 && (systemFlags & 0x40) != 0) err = Settings_AddProblem(problems.get(), C("ctim"));
  if (err == 0 && (systemFlags & 0x2000) != 0) err = Settings_AddProblem(problems.get(), C("soft"));
  if (err != 0) return err;
  return model->SetProperty(C("sySt"), status.get(), kModeDevice);
}

// The arguments must follow the order and types of the format, which nothing checks at run time:
// mode is 3, timeout is -1, then come the caller's flags and ttl.
int32_t BaseStationHandle_StartWPS(BaseStationHandle *handle, int32_t flags, int32_t ttl) {
  return CallFunction(handle, kShortTimeoutMs, "wsc.start", "mode=%itimeout=%iflags=%ittl=%i", 3, -1, flags,
                      ttl);
}

int32_t BaseStationHandle_StopWPS(BaseStationHandle *handle) {
  return CallFunction(handle, kShortTimeoutMs, "wsc.stop", nullptr);
}

int32_t BaseStationHandle_AuthorizeWPSClient(BaseStationHandle *handle, const uint8_t mac[6], const char *name,
                                             const char *pin, int32_t ttl) {
  if (mac == nullptr) return kBadArgumentErr;
  // %D takes two arguments, the bytes and their count. The count is written as size_t because a
  // plain 6 would travel as an int. A null name or pin is sent as empty text.
  return CallFunction(handle, kShortTimeoutMs, "wsc.authorize", "mac=%Dname=%spin=%sttl=%i", mac, size_t{6},
                      name != nullptr ? name : "", pin != nullptr ? pin : "", ttl);
}

int32_t BaseStationHandle_DisconnectDiskUsers(BaseStationHandle *handle, KVTypeRef message) {
  if (message == nullptr) return kBadArgumentErr;
  return CallFunction(handle, kLongTimeoutMs, "diskd.disconnectAll", "message=%O", message);
}

// The request must be a non-empty dictionary; the result is a local or session error, or else the
// status the station answered.
int32_t BaseStationHandle_EraseDisk(BaseStationHandle *handle, KVTypeRef request) {
  return CallWithDictionary(handle, "diskd.eraseDisk", request);
}

int32_t BaseStationHandle_ArchiveDisk(BaseStationHandle *handle, KVTypeRef request) {
  return CallWithDictionary(handle, "diskd.archiveDisk", request);
}

int32_t BaseStationHandle_RenewDHCPLease(BaseStationHandle *handle) {
  return CallFunction(handle, kLongTimeoutMs, "dhcp.client.lease.action", "action=%s", "renew");
}

int32_t BaseStationHandle_SetEnrolleeIgnored(BaseStationHandle *handle, KVTypeRef enrolleeInfo, bool ignore) {
  if (!PrepareLogin(handle)) return kBadArgumentErr;
  return WCPSession_SetEnrolleeIgnored(handle->session, kKeepOpen, kLongTimeoutMs, Address(handle), Password(handle),
                                       enrolleeInfo, ignore);
}

int32_t BaseStationHandle_CallFunction(BaseStationHandle *handle, const char *function) {
  if (function == nullptr) return kBadArgumentErr;
  return CallFunction(handle, kLongTimeoutMs, function, nullptr);
}

int32_t BaseStationHandle_SendEnrolleeAuthorization(BaseStationHandle *handle, KVTypeRef dictionary) {
  if (!PrepareLogin(handle) || !IsNonEmptyDictionary(dictionary)) return kBadArgumentErr;
  return WCPSession_SendDictionary(handle->session, kKeepOpen, kLongTimeoutMs, Address(handle), Password(handle),
                                   dictionary);
}

// The monitor gets its address, password and login options directly and does not use the handle's
// session, so Valid is enough. One already running is stopped first, since its pointer in the
// handle is about to be overwritten.
int32_t BaseStationHandle_StartMonitor(BaseStationHandle *handle, KVTypeRef request, WCPMonitorCallback callback,
                                       void *context) {
  if (!Valid(handle) || callback == nullptr) return kBadArgumentErr;
  BaseStationHandle_StopMonitor(handle);
  uint32_t options = LoginOptions(handle, 0);
  return WCPMonitor_Create(&handle->monitor, Address(handle), Password(handle), options, request, callback, context);
}

int32_t BaseStationHandle_StopMonitor(BaseStationHandle *handle) {
  if (!Valid(handle)) return kBadArgumentErr;
  if (handle->monitor == nullptr) return 0;
  int32_t err = WCPMonitor_Stop(handle->monitor);
  // Cleared even when stopping fails, so the old pointer is not used again and a second stop
  // returns 0.
  handle->monitor = nullptr;
  return err;
}
