// The device-key and TXT callbacks of the DNS-SD client manager for base
// stations: the TXT data is one text of comma-separated key=value pairs
// (a backslash takes the next character literally) after the first length
// byte. Called on the manager's main queue; the helpers are pure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/dnssd/client_manager.h"

// Key callback: a new malloc'ed "%llx.%s" text of the station's WAN MAC
// (else its first radio's MAC) and the service instance name. kSizeErr empty
// TXT data, kNotFoundErr neither waMA nor raMA, the MAC parser's error, kNoMemoryErr.
int32_t WCP_MakeDeviceKey(TallyhoManagerRef manager, TallyhoManagerService *service, char **key, void *context);

// TXT callback: stores every four-character key whose value can be typed in
// the record's "txt" dictionary, the problem list of prob and syVs from syDs.
// kInternalErr without "txt", kSizeErr empty TXT data, else 0.
int32_t WCP_ParseTXTRecord(TallyhoManagerRef manager, TallyhoManagerDevice *device, TallyhoManagerService *service,
                           KVDictionaryRef record, void *context);

// Replaces "problemArray" in txt by the ';'-separated items of the value
// (each cut to 15 bytes) and sets "hasMoreProblems" when an item is "+".
int32_t WCP_ParseProblemList(const char *value, size_t length, KVTypeRef txt);

// Stores syVs from the version after the first " V" of syDs when syVs is
// absent. 0; kNotFoundErr without syDs; the version parser's error; kMalformedErr.
int32_t WCP_FillVersionFromDescription(KVTypeRef txt);

// The walks over TXT data as the callbacks do them, for callers that hold
// the bytes rather than a manager's service.
int32_t WCP_MakeDeviceKeyFromTXT(const uint8_t *txt, size_t length, const char *instanceName, char **key);
// Which raMA names a station that has no waMA: the first one (read only
// when there is no waMA; later ones are not read) or the last one (every
// one is read, and a bad one fails).
enum class RadioMACChoice { kFirst, kLast };
// The station's MAC: the value of the first waMA, else of the chosen raMA;
// with stopAtOtherKey the walk ends at a key of other than four characters.
// kSizeErr empty TXT data, kNotFoundErr neither key, the MAC parser's error.
int32_t WCP_StationMACFromTXT(const uint8_t *txt, size_t length, bool stopAtOtherKey, RadioMACChoice radio,
                              uint8_t mac[6]);
int32_t WCP_ParseTXTData(const uint8_t *txt, size_t length, KVTypeRef txtDictionary);
