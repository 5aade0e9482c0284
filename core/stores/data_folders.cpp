/*
 * Builds the UTF-16 paths of the data folders by converting the sub-folder to UTF-8, joining it to
 * the base folder, creating the levels and converting the result back, with an empty path as the
 * only sign of failure.
 */
#include "core/stores/data_folders.h"

#include <bit>
#include <cstdlib>

#include "core/text/unicode_convert.h"
#include "platform/files/user_folders.h"

namespace {

// Asks the converters for the machine's own byte order, so their units can be used directly as
// char16_t.
constexpr uint32_t kHostUTF16 = std::endian::native == std::endian::big ? uint32_t{kUnicodeBigEndian} : 0u;

bool ToUTF16(const std::string &text, std::u16string *out) {
  char16_t *utf16 = nullptr;
  size_t bytes = 0;
  if (UTF8ToUTF16Alloc(text.c_str(), text.size(), &utf16, &bytes, 0, kHostUTF16) != 0) return false;
  // The converter reports bytes, the string wants units: 10 bytes are 5 units.
  out->assign(utf16, bytes / sizeof(char16_t));
  free(utf16);
  return true;
}

// ".../Corva/Wendock/" followed by the given levels, each created.
void DataFolder(const std::string &levels, std::u16string *path) {
  path->clear();
  std::string base = UserDataFolder();
  if (base.empty()) return;
  std::string folder = base + "/Corva/Wendock";
  if (!levels.empty()) folder += "/" + levels;
  // The path is handed out only once the folder exists.
  if (MakeFolders(folder) != ERROR_SUCCESS || !ToUTF16(folder + "/", path)) path->clear();
}

}  // namespace

void GetDataFolder(const WCHAR *, const WCHAR *subFolder, std::u16string *path) {
  if (!path) return;
  std::string levels;
  if (!FolderPathToUTF8(subFolder, &levels)) {
    path->clear();
    return;
  }
  DataFolder(levels, path);
}

void GetConfigurationFolder(std::u16string *path) {
  GetDataFolder(u"ConfigurationPath", u"Configuration", path);
}

void GetFirmwareFolder(std::u16string *path) {
  if (path) DataFolder("Firmware", path);
}

bool FolderPathToUTF8(const WCHAR *text, std::string *out) {
  out->clear();
  if (!text || !text[0]) return true;
  // Counts up to the terminator, which is not converted.
  size_t units = std::u16string_view(text).size();
  char *utf8 = nullptr;
  size_t length = 0;
  if (UTF16ToUTF8Alloc(text, units * sizeof(WCHAR), &utf8, &length, '/', kHostUTF16) != 0) return false;
  out->assign(utf8, length);
  free(utf8);
  return true;
}
