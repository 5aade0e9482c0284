// Constants the stations define and this program must match: the scramble of
// the WCP password field, the salts of the session keys, the prime of the
// older key exchange, the WEP passphrase constant, the factory password, the
// default SNMP community and the dial-up realm account name; and the SRP
// groups accepted besides those of RFC 5054.
//
// The code holds defaults; a property-list file overrides them key by key.
// Values marked as placeholders in station_constants.cpp must be replaced by
// the stations' own (in that file) to talk to real stations.
//
// Threads: StationConstants_Load replaces the values and is meant for
// start-up, before other threads use them. StationConstants_Get is safe from
// any thread once the values are loaded; its first call loads the file of the
// user's configuration folder when nothing was loaded before.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv/kv_object.h"
#include "station/wcp/wcp_srp.h"
#include "core/wireless/vendor_element_ouis.h"

inline constexpr char kStationConstantsFileName[] = "station-constants.plist";
// Longest factory password and SNMP community, in bytes.
inline constexpr size_t kStationConstantsMaxText = 64;
// Most SRP groups a file may add.
inline constexpr size_t kStationConstantsMaxSRPGroups = 4;
// An update signing key: an RSA-2048 public key as DER SubjectPublicKeyInfo.
inline constexpr size_t kUpdateKeyLength = 294;
// The update signing keys, by the index a key selector picks.
enum UpdateKeyIndex : size_t { kUpdateKeyProduction, kUpdateKeyDevelopment, kUpdateKeyQuality, kUpdateKeyCount };
// Longest update catalogue URL, in bytes.
inline constexpr size_t kStationConstantsMaxURL = 1024;

// An SRP group a station may send: a safe prime N and its generator g.
struct StationSRPGroup {
  uint8_t modulus[kWCPSRPMaxModulusBytes];  // N, big-endian, modulusLength bytes
  size_t modulusLength;
  uint32_t generator;
};

struct StationConstants {
  uint8_t scrambleTable[16];  // K of the password-field scramble
  uint8_t scrambleAddend;     // A of the password-field scramble
  uint8_t sendKeySalt[16];    // PBKDF2 salt of the client-to-station key
  uint8_t receiveKeySalt[16];  // PBKDF2 salt of the station-to-client key
  uint8_t exchangePrime[128];  // prime of the older key exchange, big-endian
  uint8_t wepConstant[16];     // constant of the WEP passphrase derivation
  char factoryPassword[kStationConstantsMaxText + 1];
  char snmpCommunity[kStationConstantsMaxText + 1];
  StationSRPGroup srpGroups[kStationConstantsMaxSRPGroups];  // none by default
  size_t srpGroupCount;
  MakerOUIs makerOUIs;  // put in use in core (MakerOUIs_Set) with the rest
  uint8_t updateKeys[kUpdateKeyCount][kUpdateKeyLength];
  char updateCatalogURL[kStationConstantsMaxURL + 1];          // the default catalogue
  char internalUpdateCatalogURL[kStationConstantsMaxURL + 1];  // the second, internal one
  // The support page of Service and Support in the Help menus; empty: the
  // command does nothing.
  char supportURL[kStationConstantsMaxURL + 1];
  // The account name a modem stores for the dial-up service that needs
  // none of the user's own (its realm); compared with the stored name.
  char aolRealm[kStationConstantsMaxText + 1];
  // The online-account service's two mail-domain suffixes, which member
  // names are stored without.
  char memberNameSuffixes[2][kStationConstantsMaxText + 1];
};

// Keys of the file (a dictionary; every key optional):
//   "wcpScrambleTable"        data, 16 bytes
//   "wcpScrambleAddend"       integer 0..255
//   "srpSendKeySalt"          data, 16 bytes
//   "srpReceiveKeySalt"       data, 16 bytes
//   "keyExchangePrime"        data, 128 bytes
//   "wepPassphraseConstant"   data, 16 bytes
//   "factoryPassword"         string, at most kStationConstantsMaxText bytes
//   "snmpCommunity"           string, at most kStationConstantsMaxText bytes
//   "srpGroups"               array of at most kStationConstantsMaxSRPGroups
//                             dictionaries {"modulus": data, N big-endian,
//                             kWCPSRPMinModulusBits to kWCPSRPMaxModulusBytes
//                             long; "generator": integer}, each a safe prime
//                             (N and (N-1)/2 prime) with 1 < g < N-1: the SRP
//                             login then accepts these groups too
//   "makerFirstOUI"           integer 0..0xFFFFFF (general element)
//   "makerSecondOUI"          integer 0..0xFFFFFF (DWDS and SnapJoin elements)
//   "updateProductionKey"     data, kUpdateKeyLength bytes
//   "updateDevelopmentKey"    data, kUpdateKeyLength bytes
//   "updateQualityKey"        data, kUpdateKeyLength bytes
//   "updateCatalogURL"        string, at most kStationConstantsMaxURL bytes
//   "internalUpdateCatalogURL" string, at most kStationConstantsMaxURL bytes
//   "supportURL"              string, at most kStationConstantsMaxURL bytes
//   "aolRealm"                string, at most kStationConstantsMaxText bytes
//   "memberNameSuffix"        string, at most kStationConstantsMaxText bytes
//   "memberNameAltSuffix"     string, at most kStationConstantsMaxText bytes
// Other keys are ignored.

// The code defaults.
const StationConstants *StationConstants_Defaults();

// The values in use.
const StationConstants *StationConstants_Get();

// Reads the defaults, then the file over them, and puts the result in use.
// path null: $XDG_CONFIG_HOME/wendock/station-constants.plist (or
// $HOME/.config/wendock/...), where a missing file just leaves the defaults.
// An explicit path must exist. 0; the errno of a file that cannot be read;
// kMalformedErr for a file that is not a property list, kTypeErr for a root
// that is not a dictionary or a value of the wrong class, kSizeErr for data of
// the wrong length, a text too long, or too many groups or a modulus of a size
// out of bounds, kRangeErr for an addend outside 0..255, a generator outside
// its range or an OUI outside 0..0xFFFFFF, kValueErr for a modulus that is
// not a safe prime. On failure the values in use do not change.
int32_t StationConstants_Load(const char *path);

// Builds the values of a file's dictionary over the defaults without putting
// them in use; results as StationConstants_Load.
int32_t StationConstants_FromDictionary(KVTypeRef dictionary, StationConstants *out);
