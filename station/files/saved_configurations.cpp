/*
 * Names, writes, lists and loads the files in which station configurations are archived. The
 * listing asks the folder for candidates and hands each to AddSavedConfiguration, which gets the
 * station's MAC from the file name alone and uses it as the entry's key. Only when contents are
 * wanted does it open the file, through LoadConfigurationFile. ConfigurationFileName and
 * ParseConfigurationFileName are two halves of one format, so a change to the suffix has to be
 * made in both. The listing dictionary is the only state passed between the steps.
 */
#include "station/files/saved_configurations.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "core/stores/data_folders.h"
#include "platform/files/find_files.h"
#include "platform/files/whole_file.h"
#include "station/files/config_file.h"
#include "station/files/config_file_internal.h"
#include "station/model/base_station_internal.h"

namespace {

// "(", twelve hex digits, ")" and ".xml".
constexpr size_t kMACSuffixLength = 18;
// Far above any station's configuration; keeps a stray file from being read
// into memory whole.
constexpr size_t kMaxConfigurationFileSize = 64u * 1024 * 1024;

// The parameter is unsigned so that UTF-8 bytes from 0x80 up pass the last test; as negative chars
// they would count as below 0x20.
bool IsForbiddenNameCharacter(unsigned char c) {
  switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|': return true;
    default: return c < 0x20;
  }
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
int64_t FileTimeValue(const FILETIME &time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// `folder` must not be empty.
std::string PathInFolder(std::string folder, const std::string &fileName) {
  if (folder.back() != '/') folder += '/';
  return folder + fileName;
}

int32_t SetTextMember(KVTypeRef dictionary, const char *key, const std::string &text) {
  KVOwned value(CreateKeyString(text));
  if (value.get() == nullptr) return kNoMemoryErr;
  return ConfigSetMember(dictionary, key, value.get());
}

// Adds the file to the listing unless the listing holds a file of the same
// station written no earlier. Only a name that does not parse and a lack of
// memory are errors.
int32_t AddSavedConfiguration(const std::string &folder, const FoundFile &file, bool withContents,
                              KVTypeRef listing) {
  if (folder.empty() || listing == nullptr) return kParamErr;
  std::string name, macText;
  int32_t err = ParseConfigurationFileName(file.name.c_str(), &name, &macText);
  if (err != 0) return err;
  int64_t modDate = FileTimeValue(file.lastWriteTime);
  // The parser returns the MAC in upper case, so files whose names differ only in the case of the
  // hex digits meet in one entry.
  KVTypeRef known = ConfigMember(listing, macText.c_str());
  // A file of equal date leaves the earlier entry in place, and an entry without a readable date
  // gives way to the new file.
  int64_t knownDate = 0;
  if (known != nullptr &&
      KVNumberGetValue(ConfigMember(known, kSavedFileModDateKey), kKVNumberSInt64Type, &knownDate) &&
      knownDate >= modDate) {
    return 0;
  }

  std::string path = PathInFolder(folder, file.name);
  KVOwned entry(KVDictionaryCreateStandard());
  KVOwned date(KVNumberCreate(nullptr, kKVNumberSInt64Type, &modDate));
  if (entry.get() == nullptr || date.get() == nullptr) return kNoMemoryErr;
  err = SetTextMember(entry.get(), kSavedDeviceNameKey, name);
  if (err == 0) err = SetTextMember(entry.get(), kSavedFileNameKey, path);
  if (err == 0) err = ConfigSetMember(entry.get(), kSavedFileModDateKey, date.get());
  if (err != 0) return err;
  if (withContents) {
    KVOwned settings;
    // Returning 0 here keeps the listing going, and an older entry of the same station stays,
    // because the new one has not been stored yet.
    if (LoadConfigurationFile(path.c_str(), settings.out()) != 0) return 0;
    err = ConfigSetMember(entry.get(), kSavedConfigDictKey, settings.get());
    if (err != 0) return err;
  }
  return ConfigSetMember(listing, macText.c_str(), entry.get());
}

// The bytes of a configuration file, with this module's error codes.
int32_t ReadConfigurationBytes(const char *path, std::vector<uint8_t> *bytes) {
  switch (ReadWholeFile(path, kMaxConfigurationFileSize, bytes)) {
    case 0:
      return bytes->empty() ? kSizeErr : 0;
    case EFBIG:
      return kOverflowErr;
    case EIO:
      return kUnderrunErr;
    default:
      return kOpenErr;
  }
}

}  // namespace

std::string ConfigurationFileName(const std::string &stationName, const uint8_t mac[6]) {
  std::string fileName = stationName.empty() ? std::string("_") : stationName;
  for (char &c : fileName) {
    if (IsForbiddenNameCharacter(static_cast<unsigned char>(c))) c = '_';
  }
  // The two extra bytes are the space before the parenthesis and the terminating null: 1 + 18 + 1
  // = 20.
  char suffix[kMACSuffixLength + 2];
  snprintf(suffix, sizeof suffix, " (%02X%02X%02X%02X%02X%02X).xml", mac[0], mac[1], mac[2], mac[3], mac[4],
           mac[5]);
  return fileName + suffix;
}

std::string ConfigurationFolderPath() {
  std::u16string wide;
  GetConfigurationFolder(&wide);
  std::string folder;
  if (!FolderPathToUTF8(wide.c_str(), &folder)) folder.clear();
  return folder;
}

int32_t ParseConfigurationFileName(const char *fileName, std::string *name, std::string *macText) {
  if (fileName == nullptr || name == nullptr || macText == nullptr) return kParamErr;
  std::string_view text(fileName);
  // The last parenthesis is the one that counts, so a station name may hold its own, as in "Attic
  // (old) (001124ABCDEF).xml".
  size_t open = text.rfind('(');
  // The order matters: open is known to be above 0 before text[open - 1] is read, and the length
  // test keeps the later indexes in range. For "Attic (001124ABCDEF).xml" open is 6 and the size
  // 24, which leaves the required 18; open + 13 is the closing parenthesis.
  if (open == std::string_view::npos || open == 0 || text.size() - open != kMACSuffixLength ||
      text[open - 1] != ' ' || text.substr(open + 13) != ").xml") {
    return kMalformedErr;
  }
  std::string mac;
  for (size_t i = 0; i < 12; ++i) {
    char c = text[open + 1 + i];
    if (!isxdigit(static_cast<unsigned char>(c))) return kMalformedErr;
    // A colon goes before digits 2, 4, 6, 8 and 10, which makes six pairs.
    if (i > 0 && i % 2 == 0) mac += ':';
    mac += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  }
  // Both outputs are set only after every check has passed, so a malformed name leaves them
  // untouched.
  name->assign(text.substr(0, open - 1));
  *macText = std::move(mac);
  return 0;
}

int32_t WriteConfigurationFile(const char *folder, const std::string &fileName, const void *bytes,
                               size_t size) {
  if (folder == nullptr || folder[0] == '\0' || fileName.empty() || (bytes == nullptr && size > 0))
    return kParamErr;
  std::string path = PathInFolder(folder, fileName);
  FILE *file = fopen(path.c_str(), "wbe");
  if (file == nullptr) return kOpenErr;
  // With size 0 the bytes may be null, so fwrite is skipped and the file is left empty.
  size_t written = size > 0 ? fwrite(bytes, 1, size, file) : 0;
  // Buffered bytes that the close cannot write are short as well.
  bool closed = fclose(file) == 0;
  return written == size && closed ? 0 : kWriteErr;
}

KVTypeRef ListSavedConfigurations(bool withContents) {
  KVTypeRef listing = KVDictionaryCreateStandard();
  if (listing == nullptr) return nullptr;
  std::string folder = ConfigurationFolderPath();
  std::vector<FoundFile> files;
  if (folder.empty() || FindFiles(folder, "*(*).xml", &files) != ERROR_SUCCESS) return listing;
  for (const FoundFile &file : files) {
    // An error ends the loop but is not reported; the caller gets the entries gathered so far.
    if (AddSavedConfiguration(folder, file, withContents, listing) != 0) break;
  }
  return listing;
}

int32_t LoadConfigurationFile(const char *path, KVTypeRef *outSettings) {
  if (outSettings == nullptr) return kParamErr;
  *outSettings = nullptr;
  if (path == nullptr || path[0] == '\0') return kParamErr;
  std::vector<uint8_t> bytes;
  int32_t err = ReadConfigurationBytes(path, &bytes);
  if (err != 0) return err;
  KVOwned content;
  err = KVLXMLReadBytes(nullptr, bytes.data(), bytes.size(), content.out());
  if (err != 0) return err;
  if (!KVIsDictionary(content.get())) return kTypeErr;
  // ExportSettings puts the header key into each configuration, while a change report has only
  // "Changed" and "Unchanged" at its top level, so this key tells the two apart.
  if (ConfigMember(content.get(), kConfigHeaderKey) != nullptr) {
    *outSettings = content.release();
    return 0;
  }
  // Every dictionary without the header takes this path, and a null result is reported as lack of
  // memory whatever its cause.
  KVTypeRef settings = ConvertChangeReportToSettings(content.get());
  if (settings == nullptr) return kNoMemoryErr;
  *outSettings = settings;
  return 0;
}
