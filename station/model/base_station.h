// The in-memory model of one base station: property values as read from the
// device, values changed in this session, named groups of changes that can be
// taken back, a cache of computed values, the station's addresses and the
// session password.
//
// One thread at a time uses a station (copies handed between threads are
// independent objects), with one exception: a session's status poll stores
// what it fetched while the window's thread reads. GetProperty,
// GetPropertyAtPath, SetProperty, SetPropertyAtPath and StoreConverted hold
// `valuesLock` for their whole run, computed values included; a copy holds
// the source's (an assignment both) while it copies the values. Values handed
// out by getters are borrowed: they stay owned by one of the station's
// dictionaries and are valid until the next write of that property or the
// next reset.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/kv/kv_data.h"
#include "core/kv/kv_object.h"
#include "station/model/supported_codes.h"

// The access mode of every getter and setter.
enum BaseStationMode : int32_t {
  kModeCurrent = 0,  // changed value, else device value, else default
  kModeChanged = 1,  // changed values only; kAbsentErr when absent
  kModeDevice = 2,   // values as read from the device; writes never recorded
};

// One network address of the station: a numeric socket address (IPv4 or IPv6,
// port included) or a host name text with an optional ":port".
struct BaseStationAddress {
  enum Kind : uint32_t { kHostName = 0, kNumeric = 1 };
  Kind kind;
  sockaddr_storage address;  // kNumeric
  std::string hostName;      // kHostName
};

struct UploadTime;
struct ParsedKeyPath;
struct PropertyDescriptor;

class BaseStation {
 public:
  // Construction, copy and assignment throw the int32_t kGenericErr when the
  // station cannot be made (dictionaries not made, values not copied, the
  // profile list of a copy not normalised).
  BaseStation();
  BaseStation(const BaseStation &other);
  BaseStation &operator=(const BaseStation &other);
  virtual ~BaseStation();

  // Empties the values, the cache and the change groups, then stores the
  // catalogue defaults as device values; the error that ended the filling.
  int32_t Reset();

  // Reading. The value handed out is borrowed.
  int32_t GetProperty(uint32_t code, KVTypeRef *outValue, int32_t mode);
  int32_t GetPropertyAtPath(const char *keyPath, KVTypeRef *outValue, int32_t mode);
  int32_t GetIntAtPath(const char *keyPath, int32_t *outValue, int32_t mode);
  int32_t GetIntProperty(uint32_t code, int32_t *outValue, int32_t mode);
  int32_t GetInt16AtPath(const char *keyPath, int16_t *outValue, int32_t mode);
  int32_t GetInt16Property(uint32_t code, int16_t *outValue, int32_t mode);
  int32_t GetBoolAtPath(const char *keyPath, bool *outValue, int32_t mode);
  int32_t GetBoolProperty(uint32_t code, bool *outValue, int32_t mode);
  int32_t GetStringAtPath(const char *keyPath, std::string *outValue, int32_t mode);
  int32_t GetStringProperty(uint32_t code, std::string *outValue, int32_t mode);

  // Writing; a null value takes a change back (modes 0 and 1). The value is
  // retained, never consumed.
  int32_t SetProperty(uint32_t code, KVTypeRef value, int32_t mode);
  int32_t SetPropertyAtPath(const char *keyPath, KVTypeRef value, int32_t mode);
  int32_t SetIntAtPath(const char *keyPath, int32_t value, int32_t mode);
  int32_t SetIntProperty(uint32_t code, int32_t value, int32_t mode);
  int32_t SetInt16AtPath(const char *keyPath, int16_t value, int32_t mode);
  int32_t SetBoolAtPath(const char *keyPath, bool value, int32_t mode);
  int32_t SetBoolProperty(uint32_t code, bool value, int32_t mode);
  int32_t SetStringAtPath(const char *keyPath, const char *value, int32_t mode);
  int32_t SetStringProperty(uint32_t code, const char *value, int32_t mode);

  // The settings-only pairs, by the code of the path's last component.
  int32_t GetVirtualProperty(const char *keyPath, KVTypeRef *outValue, int32_t mode);
  int32_t SetVirtualProperty(const char *keyPath, KVTypeRef value, int32_t mode);
  // True when the code is handled by a settings-only pair: the bypass flag is
  // clear and the catalogue marks the code settings-only.
  bool IsSettingsOnlyCode(uint32_t code) const;

  // The default of a missing value at the key path: a new reference, or
  // kAbsentErr (code 0), kNoMemoryErr, or the error of the value-type lookup.
  int32_t CreateDefaultValue(const char *keyPath, KVTypeRef *outValue);
  // A new default container of a plist-typed code.
  static int32_t CreateDefaultContainer(uint32_t code, KVTypeRef *outValue);

  // Change groups.
  int32_t BeginChangeGroup(const char *name);
  bool HasChangeGroup(const char *name) const;
  int32_t RevertChangeGroup(const char *name);
  void ClearChangeGroups();

  // True when a change the user made is pending: the changes the program
  // made by itself (ProgramChangeScope) count only once they no longer hold
  // what the program left there.
  bool HasUnsavedChanges() const;
  // The codes of the changes the user made, in changedValues order.
  std::vector<uint32_t> ListUserChangedCodes() const;
  void ClearProfileFlags();
  // The current top-level value holding the key path becomes a change even
  // when it equals the device's, so that the next write sends it: kAbsentErr
  // without a value, or the path's parse error.
  int32_t KeepAsChange(const char *keyPath);

  // Addresses. A port of 0 or -1 is no port.
  int32_t AddAddress(const char *text, int32_t port);
  int32_t AddAddressFromObject(KVTypeRef string);
  int32_t AddAddressRecord(const BaseStationAddress &record);
  const std::vector<BaseStationAddress> &AddressRecords() const { return addressRecords; }
  const std::string &AddressText() const { return addressText; }
  const std::string &PrimaryAddressText() const { return primaryAddressText; }
  const std::string &DisplayAddressText() const { return displayAddressText; }

  // Radios (reads of WiFi in mode 0 unless a mode is given).
  int32_t GetRadioCount(int32_t mode = kModeCurrent);
  int32_t Get2GHzRadioIndex(int32_t mode = kModeCurrent);
  int32_t Get5GHzRadioIndex(int32_t mode = kModeCurrent);
  int32_t List5GHzRadioIndexes(KVTypeRef array, int32_t mode = kModeCurrent);
  int32_t IsWDSEnabled(bool *enabled, bool *relay, int32_t mode);
  int32_t IsClientMode(bool *clientMode, int32_t mode);
  bool HasManualChannelRadio(int32_t mode);
  int32_t GetRadioPropertyOrEmpty(const char *name, int32_t radioIndex, KVTypeRef *outValue, int32_t mode);

  // The key-path hooks of the radios' virtual access points.
  virtual int32_t MakeVapPath(const char *settingPath, const char *name, std::string *out);
  virtual int32_t ResolveGuestVapPath(KVTypeRef topValue, const char *keyPath, bool create,
                                      std::string *subPath);

  // Capabilities: the big-endian codes of feat (capabilities.h).
  bool HasCapability(uint32_t code);
  // True when the catalogue names a capability for the code and the station
  // has it.
  bool HasRequiredCapability(uint32_t code);
  // Both rebuild the supported list when feat changed; read errors of feat
  // are returned, kTypeErr when feat is not data.
  int32_t AddCapability(uint32_t code);
  int32_t RemoveCapability(uint32_t code);
  // Completes feat from syWD, fe01 and syFl after a read, an import or
  // discovery; with derive set also the fe01 bits and modemVersion.
  int32_t DeriveCapabilities(bool derive);

  // The supported list: the codes of kSupportableCodes this station's
  // capabilities allow, in that order. Rebuilt (from hw01 and feat) when
  // forced or empty; the count of rows, or the read error of hw01.
  int32_t RebuildSupportedProperties(bool force);
  bool IsSupportedCode(uint32_t code);
  const std::vector<SupportedCodeRow> &SupportedProperties() const { return supportedProperties; }

  // Wireless keys (wireless_keys.h). The WPA key of the passphrase with the
  // network name raNm at the key path's radio; 0, kNoKeyErr when no key
  // results, or the read error of raNm.
  int32_t MakeWPAKey(const char *keyPath, const char *passphrase, std::vector<uint8_t> *outKey, bool *derived);
  // Security kinds 1 and 2 (raWM): the WEP key of the text; other kinds the
  // WPA key. True when a key results.
  bool MakeWirelessKey(const char *keyPath, const char *password, int32_t securityKind,
                       std::vector<uint8_t> *outKey);

  // The value to send for the code (table_properties.h). Table properties
  // are encoded: *converted is true and the caller releases *outValue.
  // Otherwise *outValue is borrowed; empty address texts become the zero
  // address. kBadArgumentErr without outputs; read and encoding errors.
  int32_t GetWireValue(uint32_t code, KVTypeRef *outValue, bool *converted, int32_t mode);
  // Stores a device-form value: table properties are decoded first.
  // kBadArgumentErr without a value; a value the decoder refuses with
  // kForeignValueErr is not stored and counts as success.
  int32_t StoreConverted(uint32_t code, KVTypeRef deviceValue, int32_t mode);

  // Applicability and defaults of settings (value_coercion.h).
  // True when the setting at the key path (a bare code means every radio)
  // applies in the station's current radio and network mode.
  bool IsSettingApplicable(const char *keyPath);
  // The number a page shows for a missing setting; kBadArgumentErr for a path
  // without a code or a null output, the read error of raMd for raMu.
  int32_t GetDefaultIntValue(const char *keyPath, int32_t *outValue);
  bool IsValueInChoiceList(const char *keyPath, int32_t value, int32_t mode);

  // Applies a dictionary of settings (an imported file, factory defaults) as
  // changes in mode 0; with importableOnly set, codes IsImportableCode
  // refuses are skipped. The first error ends it; earlier writes stay.
  int32_t ApplySettings(KVTypeRef settings, bool importableOnly);
  // Takes every change back (profile list normalised again); 0.
  int32_t DiscardChanges();

  // Profiles (profiles.h): the list in Prof, the active index mirrored in
  // currentProfileIndex.
  int32_t GetProfileCount();
  int32_t GetProfileName(int32_t index, std::string *outName);
  bool FindProfile(const char *name, int32_t *outIndex);
  // A new copy of the restore profile in *outProfile.
  int32_t GetRestoreProfile(KVTypeRef *outProfile);
  bool HasRestoreProfile();
  int32_t MakeUniqueProfileName(const char *base, const char *suffix, std::string *outName);
  int32_t AddProfileFromSettings(const char *name, int32_t *outIndex);
  int32_t DeleteProfile(int32_t index);
  int32_t RenameProfile(int32_t index, const char *name);
  int32_t DuplicateProfile(int32_t index, const char *newName, int32_t *outIndex);
  int32_t SavePreviousConfigAsProfile(const char *name, int32_t *outIndex);
  int32_t UpdateCurrentProfile();
  int32_t SwitchToProfile(int32_t index, bool skipSave);
  int32_t RestorePreviousProfile();
  // Makes the profile list whole (at least one profile, the first one named,
  // currentProfile read); markChanged sets profilesChanged for a list that
  // was not empty.
  int32_t NormaliseProfiles(bool markChanged);

  // Radio settings of another station (radio_transfer.h).
  int32_t ApplyRadioSettings(KVTypeRef settings, KVTypeRef sourceRadios);
  int32_t ValidateRadioModes();
  // The value of key in the syLR region entry of the station's region syRe;
  // borrowed, null when either is missing.
  KVTypeRef GetRegionValue(const char *key);
  bool GetRegionBool(const char *key);
  bool IsGuestNetworkEnabled();
  bool IsClockUnset();

  // The edits made just before the changes are written to the device
  // (prepare_upload.h): change groups closed, the current profile updated,
  // WAU , ctim, time and lcVs set from now. The first error.
  int32_t PrepareForUpload(const UploadTime &now);

  // Keeps a computed value under the key path and hands out the kept one
  // (borrowed). Takes over the caller's reference to value.
  int32_t KeepComputedValue(const char *keyPath, KVTypeRef value, KVTypeRef *outValue);

  // Configuration files (config_file.h). Modes 0 to 2 export the supported
  // codes as read in that mode, after the preparation before writing has run
  // on a copy at the moment now (this station is left as it was); mode 3 is
  // the change report. *outDictionary gets a new dictionary.
  int32_t ExportConfiguration(KVTypeRef *outDictionary, int32_t mode, bool protect, const UploadTime &now);
  // The export as XML property-list text in a new data object.
  int32_t ExportConfigurationXML(KVDataRef *outData, int32_t mode, bool protect, const UploadTime &now);
  // Resets the model and fills its device values from a configuration file's
  // dictionary, then sets loadedFromFile. A null password ignores the protected
  // part; an empty or wrong one gives kWrongPasswordErr. kParamErr without a
  // dictionary, kNotFoundErr without the header, syWD, fe01 or syFl.
  int32_t ImportConfiguration(KVTypeRef configuration, bool allCodes, const char *password);
  int32_t ImportConfigurationData(const void *bytes, size_t length, bool allCodes, const char *password);
  // The changed codes a change report lists, in changedValues order.
  std::vector<uint32_t> ListChangedCodes();

  std::string identifier;
  int64_t creationTime = 0;
  // Process clock time (SyncClock_Now) of discovery's newest report of this
  // listed station; 0 when discovery never reported it.
  uint64_t reportTime = 0;
  std::string sessionPassword;
  uint32_t sourceFlags = 0;
  uint32_t reservedWord1 = 0;
  uint32_t reservedWord2 = 0;
  uint32_t interfaceIndex = 0;
  std::string interfaceName;
  bool reservedFlag = false;
  bool loadedFromFile = false;
  uint16_t stationFlags = 0;
  uint32_t productGeneration = 0;
  uint32_t modemVersion = 7;  // no modem version known
  std::string reservedAddressText;
  uint32_t currentProfileIndex = 0;
  bool profilesChanged = false;
  bool profilesDecoded = false;
  bool refreshRadioAddress = false;
  // While set, settings-only codes are plain dictionary keys. Never copied.
  bool bypassSettingsDispatch = false;
  // While set, writes are not recorded in the open change group.
  bool suppressChangeRecording = false;

  // Owned; they exist for the whole life of the station.
  KVTypeRef deviceValues = nullptr;
  KVTypeRef changedValues = nullptr;
  KVTypeRef changeGroups = nullptr;
  KVTypeRef computedValues = nullptr;
  // Code text -> a copy of the changed value as the program left it, for the
  // changes made while a ProgramChangeScope was open.
  KVTypeRef programChanges = nullptr;
  // Open ProgramChangeScopes; kept by the thread that writes the station.
  int32_t programChangeDepth = 0;
  std::string currentChangeGroup;
  // Never copied.
  mutable std::recursive_mutex valuesLock;

 private:
  void CreateDictionaries();
  void ReleaseDictionaries();
  void CopyFrom(const BaseStation &other);
  // Throws kGenericErr when the profile list of a station with Prof cannot be
  // normalised.
  void NormaliseCopiedProfiles();
  int32_t RecordChange(const char *keyPath, KVTypeRef value);
  // Whether the change under the key is one the user made
  // (program_changes.cpp).
  bool IsUserChange(KVTypeRef key) const;
  // Held over a write of the code: inside a ProgramChangeScope it keeps a
  // copy of the code's change as the program's own when it ends, unless the
  // user's change was there before the write.
  class ProgramNote {
   public:
    ProgramNote(BaseStation &station, uint32_t code, int32_t mode);
    ~ProgramNote();
    ProgramNote(const ProgramNote &) = delete;
    ProgramNote &operator=(const ProgramNote &) = delete;

   private:
    BaseStation &station_;
    KVTypeRef key_ = nullptr;  // owned; null when the write is not noted
    bool userChangeBefore_ = false;
  };
  // The stored value of the code in the mode's dictionaries (no default), or null.
  KVTypeRef FindStoredValue(uint32_t code, int32_t mode) const;
  int32_t GetPropertyAtPathOnce(const ParsedKeyPath &parsed, KVTypeRef *outValue, int32_t mode,
                                bool *topLevelFailed);
  int32_t WriteAtSubPath(KVTypeRef container, const ParsedKeyPath &parsed, KVTypeRef value);
  // SetProperty with the code's descriptor (null: none) already looked up.
  int32_t SetTopLevelValue(uint32_t code, const PropertyDescriptor *descriptor, KVTypeRef value, int32_t mode);
  // IsSettingsOnlyCode for a descriptor already looked up.
  bool IsSettingsOnly(const PropertyDescriptor *descriptor) const;
  void RebuildAddressTexts();
  // The radios array of WiFi in the mode's stored values (borrowed), or null.
  KVTypeRef Radios(int32_t mode);
  KVTypeRef RadioAt(int32_t index, int32_t mode);
  int32_t RadioIndexWithModes(uint32_t bits, int32_t mode);

  // Not copied: a copy rebuilds it on first use.
  std::vector<SupportedCodeRow> supportedProperties;
  std::vector<BaseStationAddress> addressRecords;
  std::string addressText;
  std::string primaryAddressText;
  std::string displayAddressText;
};

// The changes a station gets while one is open are the program's own: the
// time zone moved to the current table, the forms and derived keys the
// station needs, the preparation before a write. They are sent with the next
// write like any change, but are no unsaved change of the user's while they
// stay as made. Scopes nest; a null station makes none.
class ProgramChangeScope {
 public:
  explicit ProgramChangeScope(BaseStation *station) : station_(station) {
    if (station_ != nullptr) ++station_->programChangeDepth;
  }
  ~ProgramChangeScope() {
    if (station_ != nullptr) --station_->programChangeDepth;
  }
  ProgramChangeScope(const ProgramChangeScope &) = delete;
  ProgramChangeScope &operator=(const ProgramChangeScope &) = delete;

 private:
  BaseStation *station_;
};

// A new copy of the station (the caller deletes it), or null when the copy
// constructor throws.
BaseStation *NewBaseStationCopy(const BaseStation &station);
// A new empty station in *outStation (the caller deletes it): 0, kObjectErr
// without memory for it, or the constructor's error (kGenericErr); null on
// failure.
int32_t NewBaseStation(BaseStation **outStation);

// The object at a dotted sub-path of root ("radios.[1].raNm"): keys are
// dictionary keys, "[n]" array elements. Borrowed. kNotFoundErr for a missing
// key, kTypeErr for an object of the wrong class on the way, kRangeErr for an
// index outside its array, kFormatErr for a bad index segment.
int32_t GetValueAtSubPath(KVTypeRef root, std::string_view subPath, KVTypeRef *outValue);
