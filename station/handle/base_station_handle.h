// The base-station handle: one BaseStation model tied to one WCP session, and
// the procedural operations the session controller runs on its workers
// (open, read every property, write the edits back, single properties,
// status, firmware, commands, named functions, the event monitor), plus
// forwarders to the model and the property catalogue.
//
// Thread rules: the handle has no lock. One worker at a time uses a handle;
// the accessors run on the GUI thread while no worker runs. Every station
// operation passes the model's address text and session password; a null
// handle gives kBadArgumentErr.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include "core/base/four_char_code.h"
#include "core/kv/kv_object.h"
#include "station/model/base_station.h"
#include "station/model/base_station_url.h"
#include "station/validation/problem_lists.h"
#include "station/wcp/wcp_monitor.h"
#include "station/wcp/wcp_session.h"

constexpr uint32_t kBaseStationHandleMagic = four_char_codes::C("bsth");
constexpr uint32_t kBaseStationHandleFreed = four_char_codes::C("BSTH");

enum BaseStationHandleOwnership : uint32_t {
  kHandleOwnsModel = 0x1,
  kHandleOwnsSession = 0x4,
};

struct BaseStationHandle {
  uint32_t magic;
  uint32_t ownership;  // BaseStationHandleOwnership bits
  BaseStation *model;
  WCPSession *session;  // null for a handle made from settings or data
  WCPMonitor *monitor;  // the running event monitor, or null
  // The user's consent to the less secure logins; read at each login.
  std::atomic<bool> lessSecureConsent{false};
  // The session's SRP login count when that consent was given.
  std::atomic<uint32_t> consentSRPLogins{0};
};

// The flat radio codes of a station without wiPL, in radio-list order.
inline constexpr size_t kRadioListCodeCount = 31;
extern const uint32_t kRadioListCodes[kRadioListCodeCount];

// Once at program start / exit: the main run loop's perform queue.
int32_t BaseStationHandle_Initialize();
void BaseStationHandle_Terminate();

// password null: the factory password of the station constants.
int32_t BaseStationHandle_OpenWithAddress(BaseStationHandle **outHandle, const char *address, const char *password);
// Handles without a session (flags 1) whose model imported a configuration
// dictionary or its exported bytes; kWrongPasswordErr when the password does
// not open the protected part. A null or empty password string is the empty
// text.
int32_t BaseStationHandle_OpenWithSettings(BaseStationHandle **outHandle, KVTypeRef settings, KVTypeRef password);
int32_t BaseStationHandle_OpenWithExportedData(BaseStationHandle **outHandle, const void *data, size_t size,
                                               KVTypeRef password);
int32_t BaseStationHandle_OpenWithExportedDataNoPassword(BaseStationHandle **outHandle, const void *data,
                                                         size_t size);
// The exported data without a password text: a protected part is left
// closed, so the model holds every setting but the secrets it protects.
int32_t BaseStationHandle_OpenWithExportedDataWithoutSecrets(BaseStationHandle **outHandle, const void *data,
                                                             size_t size);
int32_t BaseStationHandle_AddAddresses(BaseStationHandle *handle, const char *first, const char *second);
// Stops a running monitor, frees what the ownership flags say, then the
// handle. Null is ignored.
void BaseStationHandle_Close(BaseStationHandle *handle);
// Any thread, for a handle about to be closed: the station operation in
// progress ends at once and every later one fails, all with kCanceledErr (the
// session is cancelled). 0 also for a handle without session.
int32_t BaseStationHandle_Cancel(BaseStationHandle *handle);
BaseStation *BaseStationHandle_GetBaseStation(BaseStationHandle *handle);

// The consent to the less secure logins for every later login of the
// handle: reads, writes, commands, firmware and the monitor. A new handle has
// none, so only the secure login is tried (login_consent.h). Any thread; a
// session already logged in stays so until it disconnects. A station that
// logs in by SRP after the consent was given voids it: refusing SRP later is
// a downgrade (a host copying the station), so only a consent given again
// lets the less secure logins go.
void BaseStationHandle_SetLessSecureConsent(BaseStationHandle *handle, bool consent);
// Whether that consent holds for the next login.
bool BaseStationHandle_HasLessSecureConsent(BaseStationHandle *handle);
// Whether the handle's last login was the SRP login (false without session).
bool BaseStationHandle_LastLoginWasSRP(BaseStationHandle *handle);

// Reads every property, then builds the radio list. secureOnly false gives the
// consent to the less secure logins (as SetLessSecureConsent does), true
// withdraws it. kWrongPasswordErr and kSecureLoginUnavailableErr reach the
// caller unchanged. The session is left disconnected.
int32_t BaseStationHandle_ReadSettings(BaseStationHandle *handle, bool secureOnly);
// Writes the edits back and restarts the station: elements ending in acFN
// and acRI (RsIN) or acRB, or with drTY one dictionary. *refusedCount (may be
// null) gets the number of elements the station answered with a non-zero
// status; the write still succeeds then, so callers that must tell a partly
// refused write from a clean one look at it.
int32_t BaseStationHandle_WriteSettings(BaseStationHandle *handle, int32_t *refusedCount = nullptr);
int32_t BaseStationHandle_BuildRadioList(BaseStationHandle *handle);
int32_t BaseStationHandle_CopyFirstRadioToFlat(BaseStationHandle *handle);

// Station operations (options 0x4 unless noted).
int32_t BaseStationHandle_FetchProperty(BaseStationHandle *handle, uint32_t code, int32_t timeoutMs, bool *changed);
int32_t BaseStationHandle_FetchStatus(BaseStationHandle *handle, bool *changed);
int32_t BaseStationHandle_RefreshSettingByKey(BaseStationHandle *handle, const char *keyPath);
int32_t BaseStationHandle_RefreshSetting(BaseStationHandle *handle, uint32_t code);
int32_t BaseStationHandle_RefreshAccessList(BaseStationHandle *handle);
// *bytes is malloc'd and the caller's.
int32_t BaseStationHandle_FetchLogData(BaseStationHandle *handle, uint8_t **bytes, size_t *size);
int32_t BaseStationHandle_GetWPSStatus(BaseStationHandle *handle, KVTypeRef *status);
int32_t BaseStationHandle_SendCommand(BaseStationHandle *handle, uint32_t code);
// kForeignValueErr for an image of another product and kImageRefusedErr for one
// flagged "do not upload", both before anything is sent.
int32_t BaseStationHandle_UploadFirmware(BaseStationHandle *handle, const void *image, size_t size);
int32_t BaseStationHandle_GetFirmwareProgress(BaseStationHandle *handle, uint32_t *done, uint32_t *total,
                                              uint32_t options);
int32_t BaseStationHandle_BuildStatusProblems(BaseStationHandle *handle);

// Named device functions.
int32_t BaseStationHandle_StartWPS(BaseStationHandle *handle, int32_t flags, int32_t ttl);
int32_t BaseStationHandle_StopWPS(BaseStationHandle *handle);
int32_t BaseStationHandle_AuthorizeWPSClient(BaseStationHandle *handle, const uint8_t mac[6], const char *name,
                                             const char *pin, int32_t ttl);
int32_t BaseStationHandle_DisconnectDiskUsers(BaseStationHandle *handle, KVTypeRef message);
int32_t BaseStationHandle_EraseDisk(BaseStationHandle *handle, KVTypeRef request);
int32_t BaseStationHandle_ArchiveDisk(BaseStationHandle *handle, KVTypeRef request);
int32_t BaseStationHandle_RenewDHCPLease(BaseStationHandle *handle);
int32_t BaseStationHandle_SetEnrolleeIgnored(BaseStationHandle *handle, KVTypeRef enrolleeInfo, bool ignore);
int32_t BaseStationHandle_CallFunction(BaseStationHandle *handle, const char *function);
int32_t BaseStationHandle_SendEnrolleeAuthorization(BaseStationHandle *handle, KVTypeRef dictionary);

// The monitor's own session logs in as the handle's do (no silent
// fall-back to a less secure login).
int32_t BaseStationHandle_StartMonitor(BaseStationHandle *handle, KVTypeRef request, WCPMonitorCallback callback,
                                       void *context);
int32_t BaseStationHandle_StopMonitor(BaseStationHandle *handle);

// Model and catalogue forwarders (false for a null handle).
bool BaseStationHandle_HasCapability(BaseStationHandle *handle, uint32_t code);
void BaseStationHandle_AddCapability(BaseStationHandle *handle, uint32_t code);
bool BaseStationHandle_HasPropertyCapability(BaseStationHandle *handle, uint32_t code);
bool BaseStationHandle_IsPropertySupported(BaseStationHandle *handle, uint32_t code);
// Flat radio codes only for stations without wiPL; other codes when
// supported.
bool BaseStationHandle_ShouldWriteCode(BaseStationHandle *handle, uint32_t code);
int32_t BaseStationHandle_GetChoiceList(BaseStationHandle *handle, const char *keyPath, KVTypeRef *outList);
int32_t BaseStationHandle_CopyChanges(BaseStationHandle *handle, KVTypeRef *outChanges);
// Deep copy of the device values with the edits laid over them.
int32_t BaseStationHandle_CopyEffectiveSettings(BaseStationHandle *handle, KVTypeRef *outSettings);
int32_t BaseStationHandle_DiscardChanges(BaseStationHandle *handle);
int32_t BaseStationHandle_GetValueAtPath(BaseStationHandle *handle, const char *keyPath, KVTypeRef *outValue);
int32_t BaseStationHandle_GetValue(BaseStationHandle *handle, uint32_t code, KVTypeRef *outValue);
int32_t BaseStationHandle_SetDeviceValueAtPath(BaseStationHandle *handle, const char *keyPath, KVTypeRef value);
bool BaseStationHandle_HasChangeGroup(BaseStationHandle *handle, const char *name);
int32_t BaseStationHandle_BeginChangeGroup(BaseStationHandle *handle, const char *name);
int32_t BaseStationHandle_RevertChangeGroup(BaseStationHandle *handle, const char *name);
bool BaseStationHandle_IsRadioProperty(uint32_t code);
int32_t BaseStationHandle_GetRadioCount(BaseStationHandle *handle);
int32_t BaseStationHandle_Get2GHzRadioIndex(BaseStationHandle *handle);
int32_t BaseStationHandle_Get5GHzRadioIndex(BaseStationHandle *handle);
int32_t BaseStationHandle_List5GHzRadioIndexes(BaseStationHandle *handle, KVTypeRef array);
// maPr, 0 when absent.
int32_t BaseStationHandle_GetMaxProfiles(BaseStationHandle *handle);
// Profiles; AddProfile, UpdateCurrentProfile, SelectProfile and
// RestoreSavedProfile copy the first radio back to the flat codes first, the
// last two build the radio list again. The Copy/Make texts are new strings.
int32_t BaseStationHandle_GetProfileCount(BaseStationHandle *handle);
int32_t BaseStationHandle_GetCurrentProfileIndex(BaseStationHandle *handle);
int32_t BaseStationHandle_RenameProfile(BaseStationHandle *handle, int32_t index, const char *name);
int32_t BaseStationHandle_SavePreviousConfigAsProfile(BaseStationHandle *handle, const char *name,
                                                      int32_t *outIndex);
int32_t BaseStationHandle_CopyProfileName(BaseStationHandle *handle, int32_t index, KVTypeRef *outName);
int32_t BaseStationHandle_MakeUniqueProfileName(BaseStationHandle *handle, const char *base, const char *suffix,
                                                KVTypeRef *outName);
int32_t BaseStationHandle_AddProfile(BaseStationHandle *handle, const char *name, int32_t *outIndex);
int32_t BaseStationHandle_UpdateCurrentProfile(BaseStationHandle *handle);
// force applies the profile even when it is the active one.
int32_t BaseStationHandle_SelectProfile(BaseStationHandle *handle, int32_t index, bool force = false);
int32_t BaseStationHandle_RestoreSavedProfile(BaseStationHandle *handle);
// Applies a settings dictionary as edits.
int32_t BaseStationHandle_ImportSettings(BaseStationHandle *handle, KVTypeRef settings, bool importableOnly);
bool BaseStationHandle_IsSettingApplicable(BaseStationHandle *handle, const char *keyPath);
int32_t BaseStationHandle_GetDefaultIntValue(BaseStationHandle *handle, const char *keyPath, int32_t *outValue);
std::string BaseStationHandle_MakeRadioKeyPrefix(int32_t radioIndex);
// The change report without protected part as XML; *outBytes is malloc'd and
// the caller's.
int32_t BaseStationHandle_ExportConfiguration(BaseStationHandle *handle, uint8_t **outBytes, size_t *outSize);
// From syWD and raMA; kNoTextErr when the MAC text gives no name.
int32_t BaseStationHandle_CopyDefaultDeviceName(BaseStationHandle *handle, KVTypeRef *outName);
// Validates codes (null: the catalogue's iteration order) into the caller's
// problem list (freed with free()). Continues past a code whose values cannot
// be read and returns the first such error; kObjectErr ends it at once.
int32_t BaseStationHandle_Validate(BaseStationHandle *handle, const uint32_t *codes, size_t codeCount,
                                   size_t *count, ProblemRecord **array);
// What becomes of a drop-down setting whose value is not among its choices.
enum class ChoiceCoercion {
  // A read: the value stays as held (its popup shows it as the station's),
  // but for the fixed forms of the update-check interval and the sharing a
  // connection over PPPoE or a modem forces, which becomes an edit.
  kKeepHeld,
  // A choice of the user took the value out of its list (a radio mode
  // without the radio's channel): the first choice, as an edit.
  kFollowChoice,
};
int32_t BaseStationHandle_CoerceToChoice(BaseStationHandle *handle, const char *keyPath, ChoiceCoercion how);
// The same for a code, for radio codes once per radio and then the code.
int32_t BaseStationHandle_CoerceSettingToChoices(BaseStationHandle *handle, uint32_t code, ChoiceCoercion how);
bool Catalog_HasProblemRemedy(uint32_t code);
bool Catalog_IsSecurityWarning(uint32_t code);
bool Catalog_IsKnownProblem(uint32_t code);
uint32_t Catalog_GetDescribedProblemCode(uint32_t code);
bool RadioModeHas5GHz(uint32_t mode);
bool RadioModeHas2GHz(uint32_t mode);

