/*
 * Opens, reads, writes and closes handles that join a station model with an optional network
 * session. A handle opened by address has both; one opened from a configuration has a model alone,
 * and reading or writing through it is refused. A read resets the model, fetches identity codes,
 * derives capabilities from them, fetches the supported properties and then gathers the flat radio
 * values into a radio list. A write runs the other way: the first radio's values return to the
 * flat codes, the model is prepared, and the changes go out as one dictionary or as a stream of
 * elements, depending on a capability.
 */
#include "station/handle/base_station_handle.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "core/loop/perform_queue.h"
#include "station/catalog/catalog_lookup.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "station/handle/base_station_handle_internal.h"
#include "station/handle/login_consent.h"
#include "station/handle/prepare_upload.h"
#include "station/model/base_station_internal.h"
#include "station/model/key_paths.h"
#include "station/model/table_properties.h"
#include "station/wcp/wcp_codes.h"
#include "station/wcp/wcp_commands.h"
#include "station/wcp/wcp_login.h"
#include "station/wcp/wcp_replies.h"
#include "station/wcp/wcp_value_codec.h"

namespace {

using four_char_codes::C;

// One minute for a single wait. A read makes many such waits, so the limit below bounds them
// together.
constexpr int32_t kReplyTimeoutMs = 60000;
// Everything a read of the station receives, however slowly it comes.
constexpr int32_t kWholeReadLimitMs = kWCPReplyTimeLimitMs;
// Passed with the exchanges that follow WCPSession_Open, so that they share its connection. The
// function that ends the read or write then has to disconnect.
constexpr uint32_t kKeepOpen = kWCPOptionKeepOpen;

using base_station_handle::Address;
using base_station_handle::Password;
using base_station_handle::PrepareLogin;
using base_station_handle::Valid;

// The name of a radio list code inside the radio dictionary.
std::string RadioMemberName(uint32_t code) {
  // The radio dictionary keeps this one list under a word, while the other members go by the text
  // of their code.
  if (code == C("wdLs")) return "legacywds";
  char text[kWCPCodeTextSize];
  return WCP_CodeToString(code, text);
}

// The ownership bits decide what is created here and what BaseStationHandle_Close frees later, so
// one value governs both. *outHandle is written only on success.
int32_t NewHandle(uint32_t ownership, BaseStationHandle **outHandle) {
  Catalog_BuildDescriptorMap();
  auto *handle = new (std::nothrow) BaseStationHandle{kBaseStationHandleMagic, ownership, nullptr, nullptr, nullptr};
  if (handle == nullptr) return kObjectErr;
  if ((ownership & kHandleOwnsModel) != 0) {
    int32_t err = NewBaseStation(&handle->model);
    if (err != 0) {
      // The magic is already set and the pointers start as null, so Close accepts the half-built
      // handle and frees just what exists.
      BaseStationHandle_Close(handle);
      return err;
    }
  }
  if ((ownership & kHandleOwnsSession) != 0) {
    int32_t err = WCPSession_Create(kWCPSessionKind, 0, &handle->session);
    if (err != 0) {
      BaseStationHandle_Close(handle);
      return err;
    }
  }
  *outHandle = handle;
  return 0;
}

// One identity code by its own command-20 exchange, stored as a device
// value. A reply without value stores nothing.
int32_t ReadIdentityCode(BaseStationHandle *handle, uint32_t code, bool *readFailed) {
  uint8_t *bytes = nullptr;
  size_t size = 0;
  int32_t err = WCPSession_GetProperty(handle->session, kKeepOpen, kReplyTimeoutMs, Address(handle),
                                       Password(handle), code, &bytes, &size);
  *readFailed = err != 0;
  // The flag set above tells a failed exchange from a reply that could not be converted or stored.
  // ReadAllProperties may pass over the first kind but not the second.
  if (err != 0) return err;
  if (bytes == nullptr) return 0;
  KVTypeRef value = nullptr;
  err = WCP_CreateValueFromWire(code, bytes, size, kWCPBigEndian, &value);
  // The session handed this buffer over. Freeing it before the error check covers both outcomes.
  free(bytes);
  if (err != 0) return err;
  KVOwned owned(value);
  return handle->model->SetProperty(code, value, kModeDevice);
}

// Converts a value of the supported list and stores it as a device value.
int32_t StoreSupportedValue(void *context, uint32_t code, const uint8_t *bytes, size_t size) {
  // The context is the model that ReadSupportedProperties passes along with this callback.
  auto *model = static_cast<BaseStation *>(context);
  KVTypeRef value = nullptr;
  int32_t err = WCP_CreateValueFromWire(code, bytes, size, kWCPBigEndian, &value);
  if (err != 0) return err;
  KVOwned owned(value);
  return model->StoreConverted(code, value, kModeDevice);
}

// The supported list in one command-20 exchange; values are stored through
// StoreConverted, the statuses of error elements and of the terminator are
// passed over.
int32_t ReadSupportedProperties(BaseStationHandle *handle) {
  BaseStation *model = handle->model;
  std::vector<WCPPropertyElement> records;
  // The station is asked for just the codes the model lists, with length 0 since a request carries
  // no values.
  for (const SupportedCodeRow &row : model->SupportedProperties()) records.push_back({row.code, 0, 0});
  if (records.empty()) return 0;
  WCPSession *session = handle->session;
  auto count = static_cast<uint32_t>(records.size());
  int32_t err = WCPSession_SendGetRequest(session, kKeepOpen, Password(handle), count, records.data());
  bool terminated = false;
  if (err == 0) {
    err = WCPSession_ReceiveGetReply(session, kReplyTimeoutMs, count, StoreSupportedValue, model, &terminated);
  }
  // Once the terminator has come the list was received to its end, so an error is dropped and the
  // read goes on. Without it the list is cut short and the error counts.
  if (err != 0 && !terminated) return err;
  // The first derivation made up a profile list before the station's own
  // arrived (the read began with a reset, so it is no edit of the user's):
  // the list read is the one to keep.
  KVTypeRef readProfiles = nullptr;
  if (model->GetProperty(C("Prof"), &readProfiles, kModeDevice) == 0) {
    // Done only when the station sent a list of its own; otherwise the derived one stays.
    err = model->SetProperty(C("Prof"), nullptr, kModeCurrent);
    if (err != 0) return err;
  }
  // The first derivation had little more than the identity codes to go by; this one sees the
  // values just stored.
  return model->DeriveCapabilities(true);
}

// The session stays open on return, after a failure too, and BaseStationHandle_ReadSettings closes
// it. A failure after the reset leaves the model with defaults and whatever had been read so far,
// not with its earlier values.
int32_t ReadAllProperties(BaseStationHandle *handle) {
  BaseStation *model = handle->model;
  // The login follows the product id as known before the reset below.
  PrepareLogin(handle);
  // The logins and the replies of the whole read come within one limit.
  WCPReplyDeadline deadline(handle->session, kWholeReadLimitMs);
  // Reset ends early at the first settings-only code, by design of the
  // model; the defaults it stored up to there are all a read needs.
  model->Reset();
  int32_t err = WCPSession_Open(handle->session, Address(handle), Password(handle), 0);
  if (err != 0) return err;

  bool failed = false;
  err = ReadIdentityCode(handle, C("feat"), &failed);
  // A failed exchange for this first code is tolerated unless the password was wrong, as the
  // following exchanges would use the same one. A reply that came but could not be converted or
  // stored ends the read.
  if (failed && err == kWrongPasswordErr) return err;
  if (!failed && err != 0) return err;
  // A failed exchange is passed over for these three, so a station that does not answer one of
  // them can still be read.
  for (uint32_t code : {C("fe01"), C("hw01"), C("syWD")}) {
    err = ReadIdentityCode(handle, code, &failed);
    if (!failed && err != 0) return err;
  }
  // This code must be answered, though an answer without a value will do. A connection lost during
  // the loop above therefore ends the read here.
  err = ReadIdentityCode(handle, C("syFl"), &failed);
  if (err != 0) return err;

  // Needs the identity codes in the model, and has to come before the supported list is asked for.
  err = model->DeriveCapabilities(true);
  if (err != 0) return err;
  return ReadSupportedProperties(handle);
}

// The value to send for a code as wire bytes. *skip is set when the model
// cannot give one (the code is passed over).
int32_t WireBytesForCode(BaseStation *model, uint32_t code, KVDataRef *outData, bool *skip) {
  KVTypeRef value = nullptr;
  bool converted = false;
  *skip = false;
  if (model->GetWireValue(code, &value, &converted, kModeCurrent) != 0) {
    *skip = true;
    return 0;
  }
  // Success without a value is an error, unlike the refusal above, which merely passes the code
  // over.
  if (value == nullptr) return kValueErr;
  int32_t err = WCP_CreateWireFromValue(code, value, kWCPBigEndian, outData);
  // A converted value was made for this call and is ours to release. Any other belongs to the
  // model, and releasing it would take away the model's reference.
  if (converted) KVRelease(value);
  return err;
}

// Sends each edit as an element of its own within one set-properties message. After the session is
// opened, a failed step leaves err set, which skips the remaining steps but still reaches the
// disconnect at the end.
int32_t WriteSettingsElements(BaseStationHandle *handle, int32_t *refusedCount) {
  if (!PrepareLogin(handle)) return kBadArgumentErr;
  BaseStation *model = handle->model;
  WCPSession *session = handle->session;
  // Queued output may be held back until WCPSession_Flush. Without that flush the wait for
  // statuses could be for something not yet sent.
  constexpr uint32_t kQueued = kKeepOpen | kWCPOptionQueue;
  int32_t err = WCPSession_Open(session, Address(handle), Password(handle), 0);
  if (err == 0) {
    err = WCPSession_SendMessage(session, kKeepOpen, Password(handle), kWCPCommandSetProperties, kWCPStreamedBody,
                                 nullptr);
  }
  // The station's answer to the command is awaited before the first element follows.
  if (err == 0) err = WCPSession_ReceiveBoundedHeader(session, kReplyTimeoutMs, nullptr);
  std::vector<SupportedCodeRow> rows;
  if (err == 0) {
    model->RebuildSupportedProperties(false);
    // A copy, so the loop keeps its rows even if the model changes its own list while values are
    // read.
    rows = model->SupportedProperties();
  }
  for (const SupportedCodeRow &row : rows) {
    if (Catalog_IsReadOnly(row.code)) continue;
    if (!BaseStationHandle_ShouldWriteCode(handle, row.code)) continue;
    // A code that is also a setting (raNm, raCr) is edited when its stored
    // value is: read as the setting, its edit would need the siblings the
    // setting reads (raWM) edited too.
    KVTypeRef edit = nullptr;
    // Saved and put back instead of simply cleared, since the flag may already be set when this
    // runs.
    const bool bypassed = model->bypassSettingsDispatch;
    model->bypassSettingsDispatch = true;
    const bool edited = model->GetProperty(row.code, &edit, kModeChanged) == 0;
    model->bypassSettingsDispatch = bypassed;
    // Only codes with a value in the changed mode are sent, although the value itself is then read
    // in the current mode.
    if (!edited) continue;
    KVDataRef data = nullptr;
    bool skip = false;
    err = WireBytesForCode(model, row.code, &data, &skip);
    if (err != 0) break;
    if (skip) continue;
    KVOwned owned(data);
    WCPValueType type{};
    uint32_t typeFlags = 0;
    char text[kWCPCodeTextSize];
    GetKeyPathValueType(WCP_CodeToString(row.code, text), &type, &typeFlags);
    int32_t length = KVDataGetLength(data);
    // An empty value is left out for this one type; for other types it goes out as an element of
    // length 0.
    if (length == 0 && static_cast<int32_t>(type) == 13) continue;
    WCPPropertyElement element = {row.code, row.reserved1, static_cast<uint32_t>(length)};
    err = WCPSession_SendElement(session, kQueued, &element, KVDataGetBytePtr(data));
    if (err != 0) break;
  }
  if (err == 0) {
    // Two codes without data close the stream: acFN, then acRI on a station with RsIN or acRB on
    // one without. They follow the settings, so the restart is asked for after all of those.
    uint32_t restart = model->HasCapability(C("RsIN")) ? C("acRI") : C("acRB");
    for (uint32_t code : {C("acFN"), restart}) {
      WCPPropertyElement element = {code, 0, 0};
      err = WCPSession_SendElement(session, kQueued, &element, nullptr);
      if (err != 0) break;
    }
  }
  if (err == 0) err = WCPSession_SendTerminator(session, kQueued, 0);
  if (err == 0) err = WCPSession_Flush(session, kWCPNoTimeLimit);
  uint32_t refused = 0;
  int32_t firstStatus = 0;
  if (err == 0) err = WCPSession_ReceiveSetStatuses(session, kReplyTimeoutMs, &firstStatus, &refused);
  // Written after a failure too, and then 0 unless statuses had been received.
  if (refusedCount != nullptr) *refusedCount = static_cast<int32_t>(refused);
  // Failures after the opening arrive here as well, because the loops are left by break and not by
  // return.
  WCPSession_Disconnect(session);
  return err;
}

// Packs the edits into one binary dictionary and sends that as the value of drTY, so the station
// answers for all of them at once.
int32_t WriteSettingsDictionary(BaseStationHandle *handle) {
  if (!PrepareLogin(handle)) return kBadArgumentErr;
  BaseStation *model = handle->model;
  std::vector<uint32_t> codes = model->ListChangedCodes();
  // These two go along even when unchanged, provided the model supports them. If one was already
  // among the changed codes, its key is just set a second time.
  codes.push_back(C("ctim"));
  codes.push_back(C("lcVs"));
  KVOwned settings(KVDictionaryCreateStandard());
  if (settings.get() == nullptr) return kNoMemoryErr;
  for (uint32_t code : codes) {
    if (code == 0 || !model->IsSupportedCode(code)) continue;
    KVTypeRef value = nullptr;
    bool converted = false;
    int32_t err = model->GetWireValue(code, &value, &converted, kModeCurrent);
    // Prof is passed over when the model does not permit reading it. Any other failure ends the
    // write before anything is sent, whereas WriteSettingsElements skips a code it cannot read.
    if (err == kNotPermittedErr && code == C("Prof")) continue;
    if (err != 0) return err;
    char text[kWCPCodeTextSize];
    KVOwned key(CreateKeyString(WCP_CodeToString(code, text)));
    err = key.get() == nullptr ? kNoMemoryErr : KVDictionarySetValue(settings.get(), key.get(), value);
    // Released before the error check, so a failed insertion does not leak a converted value.
    if (converted) KVRelease(value);
    if (err != 0) return err;
  }
  KVDataRef data = nullptr;
  int32_t err = KVBinaryWrite(nullptr, settings.get(), &data);
  if (err != 0) return err;
  KVOwned owned(data);
  // The options are 0, without kKeepOpen, as this is the only exchange of the write and no
  // disconnect follows it.
  return WCPSession_SetProperty(handle->session, 0, kReplyTimeoutMs, Address(handle), Password(handle), C("drTY"),
                                KVDataGetBytePtr(data), static_cast<uint32_t>(KVDataGetLength(data)));
}

}  // namespace

namespace base_station_handle {

// A model that does not know its product id leaves 0 here, and the login is then decided with that
// and the consent.
uint32_t LoginOptions(BaseStationHandle *handle, uint32_t options) {
  int32_t productId = 0;
  handle->model->GetIntProperty(C("syWD"), &productId, kModeCurrent);
  return LoginConsent_SessionOptions(options, productId, BaseStationHandle_HasLessSecureConsent(handle));
}

// Has to run before a login, because the product id and the consent may have changed since the
// last one. False means a bad handle or one without a session, which both write functions report
// as kBadArgumentErr.
bool PrepareLogin(BaseStationHandle *handle) {
  if (!Valid(handle) || handle->session == nullptr) return false;
  WCPSession_SetOptions(handle->session, LoginOptions(handle, WCPSession_GetOptions(handle->session)));
  return true;
}

}  // namespace base_station_handle

// The codes that travel both ways between the flat properties and the first radio.
// BaseStationHandle_BuildRadioList and BaseStationHandle_CopyFirstRadioToFlat both walk this
// array, so adding a code affects reads and writes alike.
const uint32_t kRadioListCodes[kRadioListCodeCount] = {
    C("raNm"), C("raCl"), C("raSk"), C("raWM"), C("raEA"), C("raCr"), C("raWE"), C("raKT"),
    C("raRo"), C("raCA"), C("raCh"), C("raWC"), C("raMu"), C("raMd"), C("raPo"), C("raSt"),
    C("rTSN"), C("acEn"), C("wdFl"), C("wdLs"), C("dWDS"), C("dwFl"), C("raFl"), C("raI1"),
    C("raAu"), C("raSe"), C("raF2"), C("raI2"), C("raU2"), C("raS2"), C("raCi"),
};

int32_t BaseStationHandle_Initialize() { return RunLoop_InitPerformQueue(); }

void BaseStationHandle_Terminate() { RunLoop_ShutdownPerformQueue(); }

// Only stores the address and the password; the session is opened by a later read or write.
int32_t BaseStationHandle_OpenWithAddress(BaseStationHandle **outHandle, const char *address, const char *password) {
  if (outHandle == nullptr || address == nullptr) return kBadArgumentErr;
  *outHandle = nullptr;
  BaseStationHandle *handle = nullptr;
  int32_t err = NewHandle(kHandleOwnsModel | kHandleOwnsSession, &handle);
  if (err != 0) return err;
  err = handle->model->AddAddress(address, -1);
  if (err != 0) {
    BaseStationHandle_Close(handle);
    return err;
  }
  // Null selects the factory password, while an empty text is kept as an empty password.
  handle->model->sessionPassword = password != nullptr ? password : StationConstants_Get()->factoryPassword;
  *outHandle = handle;
  return 0;
}

namespace {

// The UTF-8 text of a password string object; empty for none.
std::string PasswordText(KVTypeRef password) {
  const char *text = KVStringGetCStringPtr(password, kKVStringEncodingUTF8);
  return text != nullptr ? text : "";
}

// A handle without a session whose model imported a configuration with the
// password text; the handle is freed again when the import fails.
template <typename Import>
int32_t OpenImported(BaseStationHandle **outHandle, KVTypeRef password, Import import) {
  *outHandle = nullptr;
  BaseStationHandle *handle = nullptr;
  int32_t err = NewHandle(kHandleOwnsModel, &handle);
  if (err != 0) return err;
  // The temporary string lives until this statement ends, so the import may use the pointer while
  // it runs but must not keep it.
  err = import(handle->model, PasswordText(password).c_str());
  if (err != 0) {
    BaseStationHandle_Close(handle);
    return err;
  }
  *outHandle = handle;
  return 0;
}

}  // namespace

int32_t BaseStationHandle_OpenWithSettings(BaseStationHandle **outHandle, KVTypeRef settings, KVTypeRef password) {
  if (outHandle == nullptr || settings == nullptr) return kBadArgumentErr;
  return OpenImported(outHandle, password, [settings](BaseStation *model, const char *text) {
    return model->ImportConfiguration(settings, true, text);
  });
}

int32_t BaseStationHandle_OpenWithExportedData(BaseStationHandle **outHandle, const void *data, size_t size,
                                               KVTypeRef password) {
  if (outHandle == nullptr || data == nullptr) return kBadArgumentErr;
  return OpenImported(outHandle, password, [data, size](BaseStation *model, const char *text) {
    return model->ImportConfigurationData(data, size, true, text);
  });
}

// The null password turns into an empty text on the way, so the import still gets a password to
// try. BaseStationHandle_OpenWithExportedDataWithoutSecrets hands over null instead.
int32_t BaseStationHandle_OpenWithExportedDataNoPassword(BaseStationHandle **outHandle, const void *data,
                                                         size_t size) {
  return BaseStationHandle_OpenWithExportedData(outHandle, data, size, nullptr);
}

int32_t BaseStationHandle_OpenWithExportedDataWithoutSecrets(BaseStationHandle **outHandle, const void *data,
                                                             size_t size) {
  if (outHandle == nullptr || data == nullptr) return kBadArgumentErr;
  return OpenImported(outHandle, nullptr, [data, size](BaseStation *model, const char *) {
    // The text from OpenImported is ignored and null passed on, which the import can tell from an
    // empty password.
    return model->ImportConfigurationData(data, size, true, nullptr);
  });
}

// Either address may be null, but not both. When the second cannot be added, the first stays in
// the model.
int32_t BaseStationHandle_AddAddresses(BaseStationHandle *handle, const char *first, const char *second) {
  if (!Valid(handle) || (first == nullptr && second == nullptr)) return kBadArgumentErr;
  for (const char *address : {first, second}) {
    if (address == nullptr) continue;
    int32_t err = handle->model->AddAddress(address, -1);
    if (err != 0) return err;
  }
  return 0;
}

void BaseStationHandle_Close(BaseStationHandle *handle) {
  // A handle whose model failed to allocate is closed too.
  if (handle == nullptr || handle->magic != kBaseStationHandleMagic) return;
  // Stopped first, while the model and the session still exist.
  if (handle->monitor != nullptr) WCPMonitor_Stop(handle->monitor);
  // A model or session without its ownership bit belongs to someone else and is left alone.
  if ((handle->ownership & kHandleOwnsModel) != 0) delete handle->model;
  if ((handle->ownership & kHandleOwnsSession) != 0 && handle->session != nullptr) WCPSession_Free(handle->session);
  handle->magic = kBaseStationHandleFreed;
  delete handle;
}

int32_t BaseStationHandle_Cancel(BaseStationHandle *handle) {
  if (!Valid(handle)) return kBadArgumentErr;
  // Without a session there is nothing to cancel, which counts as success.
  return handle->session != nullptr ? WCPSession_Cancel(handle->session) : 0;
}

BaseStation *BaseStationHandle_GetBaseStation(BaseStationHandle *handle) {
  return Valid(handle) ? handle->model : nullptr;
}

// Ties the consent to the present count of SRP logins. Given at a count of 2 it holds while the
// count is 2 and lapses once it is 3, without anyone having to withdraw it.
void BaseStationHandle_SetLessSecureConsent(BaseStationHandle *handle, bool consent) {
  if (!Valid(handle)) return;
  handle->consentSRPLogins = WCPSession_SRPLoginCount(handle->session);
  handle->lessSecureConsent = consent;
}

bool BaseStationHandle_HasLessSecureConsent(BaseStationHandle *handle) {
  return Valid(handle) && handle->lessSecureConsent &&
         handle->consentSRPLogins == WCPSession_SRPLoginCount(handle->session);
}

bool BaseStationHandle_LastLoginWasSRP(BaseStationHandle *handle) {
  return Valid(handle) && WCPSession_LastLoginWasSRP(handle->session);
}

int32_t BaseStationHandle_ReadSettings(BaseStationHandle *handle, bool secureOnly) {
  if (!Valid(handle) || handle->session == nullptr) return kBadArgumentErr;
  // Must come before the login options are worked out. Each read sets the consent anew: a
  // secureOnly read withdraws an earlier one, and another read leaves it in force for a later
  // write until an SRP login ends it.
  BaseStationHandle_SetLessSecureConsent(handle, !secureOnly);
  int32_t err = ReadAllProperties(handle);
  // Comes before the error check so that the connection kept open by the read is closed after a
  // failure too.
  WCPSession_Disconnect(handle->session);
  if (err != 0) return err;
  return BaseStationHandle_BuildRadioList(handle);
}

int32_t BaseStationHandle_WriteSettings(BaseStationHandle *handle, int32_t *refusedCount) {
  if (refusedCount != nullptr) *refusedCount = 0;
  if (!Valid(handle)) return kBadArgumentErr;
  ProgramChangeScope own(handle->model);
  // Edits in the radio list must reach the flat codes before the changes are prepared and
  // collected, or they would not be sent.
  int32_t err = BaseStationHandle_CopyFirstRadioToFlat(handle);
  if (err != 0) return err;
  err = handle->model->PrepareForUpload(UploadTime_Now());
  if (err != 0) return err;
  if (handle->model->HasCapability(C("drTY"))) {
    // A result from -99 to -1 makes the refused count 1; other errors leave it at 0. The result
    // itself is returned either way.
    err = WriteSettingsDictionary(handle);
    // The one status of the dictionary is the station's verdict on it.
    if (err > -100 && err < 0 && handle->session != nullptr && refusedCount != nullptr) *refusedCount = 1;
    return err;
  }
  return WriteSettingsElements(handle, refusedCount);
}

// Wraps the flat values as {"radios": [radio]} and stores them in device mode, so the list counts
// as read from the station and not as an edit. A model with wiPL is left as it is.
int32_t BaseStationHandle_BuildRadioList(BaseStationHandle *handle) {
  if (!Valid(handle)) return kBadArgumentErr;
  BaseStation *model = handle->model;
  if (model->HasCapability(C("wiPL"))) return 0;
  KVOwned radio(KVDictionaryCreateStandard());
  KVOwned radios(KVArrayCreateStandard());
  KVOwned wifi(KVDictionaryCreateStandard());
  if (radio.get() == nullptr || radios.get() == nullptr || wifi.get() == nullptr) return kNoMemoryErr;
  for (uint32_t code : kRadioListCodes) {
    KVTypeRef value = nullptr;
    KVOwned made;
    // Most missing codes are left out of the radio. The exceptions get a default: wdLs an empty
    // decoded table, rTSN false, raF2 and raSt the number 0.
    if (model->GetProperty(code, &value, kModeCurrent) != 0 || value == nullptr) {
      if (code == C("wdLs")) {
        KVOwned empty(KVDataCreate(nullptr, nullptr, 0));
        int32_t err = DecodeTableProperty(*model, code, empty.get(), made.out());
        if (err != 0) return err;
      } else if (code == C("rTSN")) {
        *made.out() = KVRetain(kKVBooleanFalse);
      } else if (code == C("raF2") || code == C("raSt")) {
        int32_t zero = 0;
        *made.out() = KVNumberCreate(nullptr, kKVNumberSInt32Type, &zero);
      } else {
        continue;
      }
      if (made.get() == nullptr) return kNoMemoryErr;
      // Borrowed from the owner declared above, which lives until the end of this pass and so past
      // the insertion.
      value = made.get();
    }
    KVOwned key(CreateKeyString(RadioMemberName(code)));
    if (key.get() == nullptr) return kNoMemoryErr;
    int32_t err = KVDictionarySetValue(radio.get(), key.get(), value);
    if (err != 0) return err;
  }
  int32_t err = KVArrayAppendValue(radios.get(), radio.get());
  KVOwned radiosKey(CreateKeyString("radios"));
  if (err == 0) err = radiosKey.get() == nullptr ? kNoMemoryErr : KVDictionarySetValue(wifi.get(), radiosKey.get(), radios.get());
  if (err != 0) return err;
  return model->SetProperty(C("WiFi"), wifi.get(), kModeDevice);
}

// Undoes BaseStationHandle_BuildRadioList for the first radio; for raNm the path is
// "WiFi.radios.[0].raNm". Other radios in the list are not looked at.
int32_t BaseStationHandle_CopyFirstRadioToFlat(BaseStationHandle *handle) {
  if (!Valid(handle)) return kBadArgumentErr;
  BaseStation *model = handle->model;
  if (model->HasCapability(C("wiPL"))) return 0;
  for (uint32_t code : kRadioListCodes) {
    KVTypeRef value = nullptr;
    char text[kWCPCodeTextSize];
    std::string path = std::string("WiFi.radios.[0].") + WCP_CodeToString(code, text);
    int32_t err = model->GetPropertyAtPath(path.c_str(), &value, kModeCurrent);
    // A member the radio lacks leaves its flat code unchanged. Any other error stops the copy,
    // with the codes before it already written.
    if (err == kAbsentErr || err == kNotFoundErr) continue;
    if (err != 0) return err;
    // A value the flat code already has (a default the radio list filled
    // in) is no edit, so it is never sent.
    KVTypeRef current = nullptr;
    if (model->GetProperty(code, &current, kModeCurrent) == 0 && current != nullptr && KVEqual(current, value)) {
      continue;
    }
    // Stored in current mode, unlike the device mode of the radio list, so that the write finds it
    // as an edit.
    err = model->SetProperty(code, value, kModeCurrent);
    if (err != 0) return err;
  }
  return 0;
}
