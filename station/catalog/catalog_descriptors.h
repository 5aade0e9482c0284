// The property catalogue: one constant descriptor for every property code the
// program shows, edits, validates or computes. Descriptors are handed out as
// pointers into the table, never written and never freed; the data may be read
// from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "station/wcp/wcp_property_types.h"

// The control that edits a value.
enum class EditorKind : uint32_t {
  None = 0,  // not edited through a control of its own
  TextField = 1,
  SecretField = 2,         // password, key or shared secret, with a verification twin
  DisplayOnly = 3,         // shown, never edited
  MultiLineTextField = 4,  // the DHCP messages
  IPv4HostField = 5,       // host part after the network prefix
  PopupList = 6,           // drop-down list filled from the choice list
  ComboBox = 7,            // editable, filled from the choice list
  CheckBox = 8,
  DateTime = 9,
  Duration = 10,        // number field and a unit popup
  DNSServerField = 11,  // text field of the first DNS server
  TableList = 12,
  Compound = 13,  // a control of its own in the layout manager
};

// The kind of text a value is edited and shown as.
enum class TextFormat : uint32_t {
  None = 0,  // not edited as text
  FreeText = 2,
  Hexadecimal = 3,
  Secret = 4,  // passwords, secrets, account names and messages
  Decimal = 5,
  PhoneNumber = 6,
  IPv4Address = 7,
  IPv6Address = 8,
  MACAddress = 9,
  WirelessPassword = 10,  // WEP key or WPA pass phrase
  DomainName = 11,
  LocalHostName = 12,
  PortList = 13,
  DiskName = 14,
};

// The validator of a property. An enumerator named after a code is the rule
// of that property; one named after two codes is a single rule that serves
// both. AcceptAll is a validator that reports nothing; None is no validator.
enum class ValidatorId : uint32_t {
  None = 0,
  AcceptAll,
  // Identity, logging, wide-area discovery, radios, wireless security, WDS and the guest
  // wireless network.
  syNm,
  syPW,
  syCt,
  syLo,
  wbHN,
  wbAC,
  slCl,
  slvl,
  raNm_bsRN,
  raKT,
  raRo,
  raPo,
  raSt,
  wdLs,
  bsSM,
  bsRC,
  bsSK,
  bsWM,
  bsGN,
  bsGP,
  bs8M,
  // Internet connection, modem, PPPoE and dial-in.
  waCV,
  waD1,
  waD2,
  waIP,
  waSM,
  waRA,
  waDC,
  waDN,
  waSD,
  moPN,
  moAP,
  moUN,
  moPW,
  moID,
  moMP,
  pdUN_pdPW,
  pdAR,
  pdID,
  pdMC,
  peSN,
  peUN_pePW,
  peID,
  bsIC,
  bsDI,
  bsCC,
  bsRM,
  // DHCP, NAT, access control, RADIUS and shared services.
  dhBg,
  dhEn,
  dhLe,
  dhMg,
  dh95,
  gnLe,
  gnMg,
  gn95,
  naFl,
  naAF,
  nDMZ,
  pmTa,
  acTa,
  raI1,
  raSe,
  raI2,
  raS2,
  usbF,
  auNN,
  auNP,
  bsNP,
  bsP1,
  bsP2,
  bsSW,
  bsWP,
  bsWC,
  bsWF,
  bsGD,
};

// The builder of a property's choice list: Region is Catalog_RegionChoices,
// and so on for every enumerator but None.
enum class ChoiceListId : uint32_t {
  None = 0,
  UpdateCheckInterval,
  ProductId,
  Region,
  SyslogLevel,
  MulticastRate,
  RadioMode,
  TransmitPower,
  RadioRole,
  WANConfigMethod,
  WANInterface,
  WANPortSpeed,
  IPv6Mode,
  IPv6Configure,
  IdleDisconnect,
  ModemDialing,
  DialInDisconnect,
  RADIUSPort,
  StatusLight,
  SecurityMode,
  Channel,
  RADIUSType,
  WANConnectionType,
  ModemCountry,
  TimeServer,
  RADIUSPortPreset,
  WDSMode,
  ZeroToTwo,
  ConnectionSharing,
  NetworkMode,
  AccessControl,
  TimeZone,
  GuestSecurity,
  MulticastRatePreset,
};

inline constexpr uint32_t kPropertyReadOnly = 1;
inline constexpr uint32_t kPropertySettingsOnly = 256;  // never sent to or read from the device

// Attributes of a property in files, imports and profiles (the attributes
// field).
//
// Protected in files: kept only in the encrypted part of a configuration file
// and listed without its value in change reports (IsSecretProperty). This is
// not being masked on screen, which is the editor kind SecretField: the SNMP
// communities, the user and disk databases and the radio keys are protected
// without a field of their own, and the settings-only bsSK and bsGP are masked
// but never reach a file.
inline constexpr uint32_t kPropertyProtectedInFiles = 1;
// A radio key (raCr, raWE), also protected: taken from the protected part
// into every radio when a file's WiFi comes from its clear part.
inline constexpr uint32_t kPropertyRadioKey = 2;
// Never written to a configuration file (state and reports of the station).
inline constexpr uint32_t kPropertyNotExported = 4;
// Never set from an imported file (IsImportableCode; read-only codes are not
// importable whatever their attributes).
inline constexpr uint32_t kPropertyNotImportable = 8;
// Applying settings writes the default in place of an empty value
// (BaseStation::ApplySettings).
inline constexpr uint32_t kPropertyEmptyMeansDefault = 16;
// Never kept in a profile (IsProfileProperty).
inline constexpr uint32_t kPropertyNotInProfile = 32;
// Text that may hold line breaks and tabs (the DHCP messages). Every other
// control character, and these in any other text, fails validation.
inline constexpr uint32_t kPropertyLineBreaksAllowed = 64;

struct PropertyDescriptor {
  uint32_t code;
  uint32_t wireCode;  // 0 exactly for the settings-only codes beginning "bs"
  // Differs from the wire type of the property-type table for raCr (text here)
  // and for evtL and Prof (tables here).
  WCPValueType valueType;
  EditorKind editorKind;
  // Limits the editing control enforces, not a validity range: the validator
  // has its own. For text the maximum is a length in bytes; -1 is no bound.
  int32_t minimum;
  int32_t maximum;
  uint32_t flags;  // kPropertyReadOnly, kPropertySettingsOnly
  TextFormat textFormat;
  uint32_t requiredCapability;  // capability code, 0 for none
  ValidatorId validator;
  ChoiceListId choiceList;
  uint32_t attributes;  // kPropertyProtectedInFiles and the other kProperty attributes below it
};

static_assert(sizeof(PropertyDescriptor) == 12 * sizeof(uint32_t));

// The table in its order; bsDN is the last record.
inline constexpr size_t kPropertyDescriptorCount = 289;
extern const PropertyDescriptor kPropertyDescriptors[kPropertyDescriptorCount];

// The order in which every code is visited (validating all settings and the
// like): every code has a descriptor, ten descriptors are not visited, and
// bsDN is the last code.
inline constexpr size_t kCatalogIterationCount = 279;
extern const uint32_t kCatalogIterationOrder[kCatalogIterationCount];
