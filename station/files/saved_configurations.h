// Archive copies of station configurations: file names, the listing of the
// configuration folder (newest file per station) and loading a file back as
// a settings dictionary. Reentrant; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"

// Keys of a listing entry.
inline constexpr char kSavedDeviceNameKey[] = "deviceName";
inline constexpr char kSavedFileNameKey[] = "filename";
inline constexpr char kSavedFileModDateKey[] = "fileModDate";
inline constexpr char kSavedConfigDictKey[] = "configDict";

// The configuration folder (".../Configuration/", created when missing) as
// UTF-8; empty when it is unknown or cannot be made.
std::string ConfigurationFolderPath();

// "<name> (001124ABCDEF).xml": the station name with each of " * / : < > ? \ |
// and every control character replaced by '_', then the MAC as six
// upper-case hex pairs. An empty name becomes "_", so that the name still
// parses back.
std::string ConfigurationFileName(const std::string &stationName, const uint8_t mac[6]);

// Splits "<name> (<12 hex digits>).xml" into the name and the MAC text
// ("00:11:24:AB:CD:EF", upper case). kMalformedErr for a name of another form, kParamErr
// without the file name or an output.
int32_t ParseConfigurationFileName(const char *fileName, std::string *name, std::string *macText);

// Writes the bytes as `folder`/`fileName`, replacing a file of that name.
// kParamErr for an empty folder or file name, kOpenErr when the file cannot be
// created, kWriteErr when not every byte is written.
int32_t WriteConfigurationFile(const char *folder, const std::string &fileName, const void *bytes,
                               size_t size);

// A new dictionary {MAC text: {deviceName, filename, fileModDate (a Windows
// file time), configDict when `withContents`}} of the files "*(*).xml" in the
// configuration folder, taken in name order; of several files of one station
// the one written last wins. The listing ends at the first file whose name
// does not parse; a file whose contents cannot be loaded is left out. Empty
// when the folder cannot be read; null only when no dictionary can be made.
KVTypeRef ListSavedConfigurations(bool withContents);

// Reads a configuration file into a new settings dictionary (the caller
// releases it): an archive copy (a change report) is turned into settings, a
// saved configuration is taken as it is. kParamErr for an empty path or a null
// output, kOpenErr when the file cannot be opened, kSizeErr for an empty file,
// kOverflowErr for a file over 64 MiB, kUnderrunErr when it cannot be read
// whole, kMalformedErr when it is not a property list, kTypeErr when that is
// not a dictionary.
int32_t LoadConfigurationFile(const char *path, KVTypeRef *outSettings);
