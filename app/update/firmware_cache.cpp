/*
 * Keeps firmware images in one folder per product, each named by its version with a signature file
 * beside it, and merges them with catalog entries into a list of choices. LoadCachedFirmware is
 * the common gate: it reads an image, verifies its signature and compares the header's version
 * with the file name. Both the search for the newest image and the choice list load through it and
 * pass over files it refuses. Nothing is remembered between calls, so each one reads the disk
 * again.
 */
#include "app/update/firmware_cache.h"

#include <cerrno>
#include <cstdio>

#include "app/update/update_errors.h"
#include "app/update/update_limits.h"
#include "app/update/update_signature.h"
#include "app/update/update_version_order.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/stores/data_folders.h"
#include "core/text/text_numbers.h"
#include "platform/files/find_files.h"
#include "platform/files/user_folders.h"
#include "platform/files/whole_file.h"
#include "station/wcp/wcp_firmware.h"

namespace {

// The header's source version of an image in memory; 0 when it has none or
// the image cannot be parsed.
uint32_t ImageSourceVersion(const std::vector<uint8_t> &image, uint32_t *productID) {
  uint32_t sourceVersion = 0;
  if (WCP_ParseFirmwareHeader(image.data(), image.size(), false, productID, nullptr, nullptr, &sourceVersion,
                              nullptr, nullptr, nullptr) != 0) {
    return 0;
  }
  return sourceVersion;
}

// The header's version of an image in memory; 0 when it cannot be parsed.
uint32_t ImageVersion(const std::vector<uint8_t> &image) {
  uint32_t version = 0;
  if (WCP_ParseFirmwareHeader(image.data(), image.size(), false, nullptr, &version, nullptr, nullptr, nullptr,
                              nullptr, nullptr) != 0) {
    return 0;
  }
  return version;
}

std::string SourceVersionText(uint32_t sourceVersion) {
  char text[kVersionTextSize];
  return VersionToText(sourceVersion, text);
}

// The production key is tried first, and the development and quality keys only with internalKeys.
// When none fits, the error is that of the last key tried.
int32_t VerifyCachedImage(const std::string &path, const std::vector<uint8_t> &image, bool internalKeys) {
  std::vector<uint8_t> signature;
  // A signature file that is missing, too large or unreadable counts as a bad signature.
  if (ReadWholeFile((path + kSignatureSuffix).c_str(), kUpdateMaxCatalogBytes, &signature) != 0) {
    return kUpdateSignatureErr;
  }
  int32_t err = kUpdateSignatureErr;
  for (uint32_t selector : {kUpdateKeySelectProduction, kUpdateKeySelectDevelopment, kUpdateKeySelectQuality}) {
    err = VerifyUpdateSignature(image.data(), image.size(), signature.data(), signature.size(), selector);
    if (err == 0 || !internalKeys) break;
  }
  return err;
}

// Cuts the suffix by length without looking at it, so the name must be one that
// ListCachedFirmwareFiles matched. sizeof counts the closing NUL, hence the 1.
std::string VersionOfFileName(const std::string &name) {
  return name.substr(0, name.size() - (sizeof kCachedFirmwareSuffix - 1));
}

int32_t SetText(KVTypeRef dictionary, KVTypeRef key, const std::string &text) {
  KVOwned value(KVStringCreateWithCString(nullptr, text.c_str(), kKVStringEncodingUTF8));
  if (value.get() == nullptr) return kNoMemoryErr;
  return KVDictionarySetValue(dictionary, key, value.get());
}

// The choice entry of one cached file; kNotFoundErr when it is not usable.
int32_t MakeCacheEntry(uint32_t productID, const std::string &name, bool internalKeys, KVTypeRef *outEntry) {
  std::string version = VersionOfFileName(name);
  std::string path;
  std::vector<uint8_t> image;
  int32_t err = GetCachedFirmwarePath(productID, version, &path);
  // Runs the signature and version checks, so a file that fails them gets no entry. The empty
  // expected source version leaves that comparison out.
  if (err == 0) err = LoadCachedFirmware(productID, version, {}, internalKeys, &image);
  if (err != 0) return err;
  uint32_t imageProduct = 0;
  uint32_t sourceVersion = ImageSourceVersion(image, &imageProduct);
  // The folder alone does not prove the product: an image whose header names another one is
  // refused.
  if (imageProduct != productID) return kNotFoundErr;
  KVOwned entry(KVDictionaryCreateStandard());
  if (entry.get() == nullptr) return kNoMemoryErr;
  err = SetText(entry.get(), KVSTR("location"), path);
  if (err == 0) err = SetText(entry.get(), KVSTR("productID"), std::to_string(productID));
  if (err == 0) err = SetText(entry.get(), KVSTR("version"), version);
  // The key is left out when the image has no source version; EntrySourceVersion reports 0 for an
  // entry it cannot read one from.
  if (err == 0 && sourceVersion != 0) err = SetText(entry.get(), KVSTR("sourceVersion"), SourceVersionText(sourceVersion));
  // Ownership passes to the caller; on an error KVOwned releases the unfinished entry.
  if (err == 0) *outEntry = entry.release();
  return err;
}

}  // namespace

uint32_t EntrySourceVersion(KVTypeRef entry) {
  uint32_t sourceVersion = 0;
  if (KVExtractFormatted(entry, &sourceVersion, "sourceVersion:svers") != 0) return 0;
  return sourceVersion;
}

// Compared as numbers, not as texts. This ties a file's name to its contents, so an image stored
// under another version's name does not match.
bool CachedFirmwareVersionMatches(std::string_view version, uint32_t headerVersion) {
  uint32_t named = 0;
  return !version.empty() && TextToNumVersion(version.data(), version.size(), &named) == 0 &&
         named == headerVersion;
}

// The version becomes part of a path, so separators and ".." are refused to keep it inside the
// product's folder. The length 3 is given because the set contains a NUL, which would otherwise
// end it.
bool CachedFirmwareVersionIsPlain(std::string_view version) {
  return !version.empty() && version.size() <= kCachedFirmwareMaxVersionLength &&
         version.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         version.find("..") == std::string_view::npos;
}

// Makes the folder when it is missing, even for callers that only want to list or read. The path
// ends in '/', so a file name can be appended directly.
int32_t GetProductFirmwareFolder(uint32_t productID, std::string *outPath) {
  if (productID == 0 || outPath == nullptr) return kParamErr;
  outPath->clear();
  std::u16string folder;
  GetFirmwareFolder(&folder);
  std::string base;
  if (folder.empty() || !FolderPathToUTF8(folder.c_str(), &base) || base.empty()) return kPathMissingErr;
  std::string path = base + std::to_string(productID) + "/";
  // A system error is passed on unchanged, so callers can get codes other than the named ones.
  if (DWORD err = MakeFolders(path); err != 0) return static_cast<int32_t>(err);
  *outPath = path;
  return 0;
}

int32_t GetCachedFirmwarePath(uint32_t productID, std::string_view version, std::string *outPath) {
  if (productID == 0 || outPath == nullptr || !CachedFirmwareVersionIsPlain(version)) return kParamErr;
  int32_t err = GetProductFirmwareFolder(productID, outPath);
  if (err == 0) outPath->append(version).append(kCachedFirmwareSuffix);
  return err;
}

int32_t ListCachedFirmwareFiles(uint32_t productID, std::vector<std::string> *outNames) {
  if (outNames == nullptr) return kParamErr;
  outNames->clear();
  std::string folder;
  int32_t err = GetProductFirmwareFolder(productID, &folder);
  if (err != 0) return err;
  std::vector<FoundFile> files;
  std::string pattern = std::string("*") + kCachedFirmwareSuffix;
  // A failed search and a folder without images give the same result.
  if (FindFiles(folder, pattern.c_str(), &files) != 0 || files.empty()) return kNotFoundErr;
  for (const FoundFile &file : files) outNames->push_back(file.name);
  return 0;
}

int32_t LoadCachedFirmware(uint32_t productID, std::string_view version, std::string_view expectedSourceVersion,
                           bool internalKeys, std::vector<uint8_t> *outBytes) {
  if (outBytes == nullptr) return kParamErr;
  // Emptied first, and filled only after the last check, so a caller never gets an image that
  // failed one.
  outBytes->clear();
  std::string path;
  int32_t err = GetCachedFirmwarePath(productID, version, &path);
  std::vector<uint8_t> image;
  if (err == 0) err = ReadFileBytes(path, &image);
  if (err == 0) err = VerifyCachedImage(path, image, internalKeys);
  // A signed image under the wrong version name is reported like a bad signature.
  if (err == 0 && !CachedFirmwareVersionMatches(version, ImageVersion(image))) err = kUpdateSignatureErr;
  if (err != 0) return err;
  if (!expectedSourceVersion.empty()) {
    uint32_t sourceVersion = ImageSourceVersion(image, nullptr);
    // Compared in the text form SourceVersionText gives. An image without a source version cannot
    // meet a request for one.
    if (sourceVersion == 0 || SourceVersionText(sourceVersion) != expectedSourceVersion) return kNotFoundErr;
  }
  *outBytes = std::move(image);
  return 0;
}

// The source version decides first and the image version breaks ties: source 7 with an older
// version beats source 5 with a newer one. An image without a source version counts as 0 and loses
// to one that has it.
int32_t FindNewestCachedFirmware(uint32_t productID, bool internalKeys, std::string *outVersion,
                                 std::string *outSourceVersion) {
  if (productID == 0 || outVersion == nullptr || outSourceVersion == nullptr) return kParamErr;
  std::vector<std::string> names;
  int32_t err = ListCachedFirmwareFiles(productID, &names);
  if (err != 0) return err;
  bool chosen = false;
  uint32_t bestVersion = 0;
  uint32_t bestSource = 0;
  for (const std::string &name : names) {
    std::string version = VersionOfFileName(name);
    std::vector<uint8_t> image;
    // A file that fails its checks is passed over, so one bad file does not hide the others.
    if (LoadCachedFirmware(productID, version, {}, internalKeys, &image) != 0) continue;
    uint32_t imageVersion = 0;
    uint32_t sourceVersion = 0;
    if (WCP_ParseFirmwareHeader(image.data(), image.size(), false, nullptr, &imageVersion, nullptr, &sourceVersion,
                                nullptr, nullptr, nullptr) != 0) {
      continue;
    }
    // The !chosen test lets the first usable image in even when its versions do not beat the zeros
    // the search starts from.
    bool wins = sourceVersion > bestSource ||
                (sourceVersion == bestSource && UpdateVersionIsNewer(imageVersion, bestVersion)) || !chosen;
    if (!wins) continue;
    chosen = true;
    bestVersion = imageVersion;
    bestSource = sourceVersion;
    *outVersion = version;
    *outSourceVersion = sourceVersion != 0 ? SourceVersionText(sourceVersion) : std::string();
  }
  return chosen ? 0 : kNotFoundErr;
}

// Decides against the first listed entry of the same version. A higher source version replaces a
// lower one, and on equal ones a cached file replaces the listed entry: cached 5 replaces 5 but is
// dropped against 7. An entry without a source version never replaces one that has it.
int32_t InsertFirmwareEntry(KVTypeRef entry, KVTypeRef list, bool fromCache) {
  if (!KVIsDictionary(entry) || !KVIsArray(list)) return kParamErr;
  uint32_t version = 0;
  int32_t err = KVExtractFormatted(entry, &version, "version:vers");
  if (err != 0) return err;
  uint32_t source = EntrySourceVersion(entry);
  int32_t count = KVArrayGetCount(list);
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef other = KVArrayGetValueAtIndex(list, i);
    if (!UpdateVersionIsSame(UpdateEntryVersion(other), version)) continue;
    uint32_t otherSource = EntrySourceVersion(other);
    bool replace = source == 0 ? otherSource == 0 && fromCache
                               : otherSource < source || (otherSource == source && fromCache);
    // Two catalog entries of one version that both lack a source version cannot be ranked, so both
    // stay.
    bool append = source == 0 && otherSource == 0 && !fromCache;
    if (replace) return KVArraySetValueAtIndex(list, i, entry);
    // An entry that is dropped is not an error.
    return append ? KVArrayAppendValue(list, entry) : 0;
  }
  return KVArrayAppendValue(list, entry);
}

int32_t BuildFirmwareChoiceList(uint32_t productID, KVTypeRef catalogEntries, bool internalKeys,
                                KVTypeRef *outList) {
  if (outList == nullptr) return kParamErr;
  *outList = nullptr;
  if (productID == 0) return kParamErr;
  KVOwned list(KVArrayCreateStandard());
  if (list.get() == nullptr) return kNoMemoryErr;
  // Anything but an array counts as an empty catalog, and the list then holds cached files alone.
  int32_t count = KVIsArray(catalogEntries) ? KVArrayGetCount(catalogEntries) : 0;
  // The catalog goes in before the cache: in the other order, a catalog entry without a source
  // version would be appended beside the equal cached one instead of being replaced by it. The
  // result is ignored, so an entry without a readable version is simply left out.
  for (int32_t i = 0; i < count; ++i) InsertFirmwareEntry(KVArrayGetValueAtIndex(catalogEntries, i), list.get(), false);
  std::vector<std::string> names;
  // An error leaves names empty, and the list is made from the catalog alone.
  ListCachedFirmwareFiles(productID, &names);
  for (const std::string &name : names) {
    KVOwned entry;
    if (MakeCacheEntry(productID, name, internalKeys, entry.out()) == 0) InsertFirmwareEntry(entry.get(), list.get(), true);
  }
  KVArrayRef sorted = nullptr;
  // The sorted array is a separate object that goes to the caller; the unsorted list is released
  // on return.
  int32_t err = KVArrayCreateSortedByKeyPath(list.get(), "version", &sorted);
  if (err == 0) *outList = sorted;
  return err;
}

int32_t WriteFileBytes(const void *bytes, size_t length, const std::string &path) {
  if (path.empty() || bytes == nullptr || length == 0) return kParamErr;
  int error = ReplaceWholeFile(path.c_str(), bytes, length);
  // Only EIO is translated; other error numbers reach the caller as they are.
  return error == EIO ? kWriteErr : error;
}

// An empty file, one over the limit and a failed read all give kSizeErr; any other failure counts
// as not found. outBytes is empty after each of these.
int32_t ReadFileBytes(const std::string &path, std::vector<uint8_t> *outBytes) {
  if (path.empty() || outBytes == nullptr) return kParamErr;
  switch (ReadWholeFile(path.c_str(), kUpdateMaxImageBytes, outBytes)) {
    case 0:
      return outBytes->empty() ? kSizeErr : 0;
    case EFBIG:
    case EIO:
      outBytes->clear();
      return kSizeErr;
    default:
      outBytes->clear();
      return kNotFoundErr;
  }
}
