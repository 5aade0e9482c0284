// The firmware cache: per product a folder ".../Firmware/<product id>/" of
// the user's data folders, holding downloaded images "<version>.basebinary"
// and beside each its detached signature "<version>.basebinary.signature".
//
// A cached image is used (offered, loaded, uploaded) only while its
// signature verifies: under the production key, or under any key while the
// internal catalogue is in use (internalKeys); and only while its header
// carries the version its name says, so that a signed image of an older
// version never passes for a newer one. A version text becomes a file
// name only when plain (CachedFirmwareVersionIsPlain), so no text from a
// catalogue reaches outside the product folder.
//
// Paths are UTF-8 with '/'. Files are written to a temporary name and
// renamed, so a reader never sees half a file. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/kv/kv_object.h"

inline constexpr char kCachedFirmwareSuffix[] = ".basebinary";
inline constexpr char kSignatureSuffix[] = ".signature";
// Longest version text used as a file name, in bytes.
inline constexpr size_t kCachedFirmwareMaxVersionLength = 64;

// Not empty, at most kCachedFirmwareMaxVersionLength bytes, and without '/',
// '\', ".." or NUL.
bool CachedFirmwareVersionIsPlain(std::string_view version);

// Whether an image header's version is the one the version text names (its
// ":vers" reading); a text that does not read as a version names none.
bool CachedFirmwareVersionMatches(std::string_view version, uint32_t headerVersion);

// The source version a catalogue entry names; 0 when it names none.
uint32_t EntrySourceVersion(KVTypeRef entry);

// The product's folder, created when missing (an existing one is no error).
// kParamErr for product 0; kPathMissingErr when the data folder is unknown;
// the Windows error number of a folder that cannot be created.
int32_t GetProductFirmwareFolder(uint32_t productID, std::string *outPath);

// The product folder and "<version>.basebinary". kParamErr for product 0 or a
// version that is not plain.
int32_t GetCachedFirmwarePath(uint32_t productID, std::string_view version, std::string *outPath);

// The names of the product's "*.basebinary" files, sorted by name;
// kNotFoundErr when there are none.
int32_t ListCachedFirmwareFiles(uint32_t productID, std::vector<std::string> *outNames);

// The image of that version after its signature verified (kUpdateSignatureErr
// for a bad or missing signature, or a header of another version). With an
// expected source version, the image's header must carry a non-zero source
// version whose text equals it (kNotFoundErr otherwise). kParamErr for product 0 or a version not plain;
// the errors of ReadFileBytes.
int32_t LoadCachedFirmware(uint32_t productID, std::string_view version, std::string_view expectedSourceVersion,
                           bool internalKeys, std::vector<uint8_t> *outBytes);

// The newest verified image of the product: the greatest header source
// version, then the newest version by the version order. Files that cannot
// be read or do not verify are passed over. 0 when one was chosen;
// kParamErr for product 0; kNotFoundErr when no file was usable.
int32_t FindNewestCachedFirmware(uint32_t productID, bool internalKeys, std::string *outVersion,
                                 std::string *outSourceVersion);

// Inserts a firmware choice entry into list (a mutable array) by the rules
// of the choice list: an entry of the same version with a greater source
// version wins; with equal source versions a cached entry replaces a
// catalogue one. 0, or the error of reading the entry's version.
int32_t InsertFirmwareEntry(KVTypeRef entry, KVTypeRef list, bool fromCache);

// A new array of the product's choices, sorted by "version": the catalogue
// entries (may be null), then the verified cached images as
// {"location", "productID", "version", "sourceVersion" when not 0}.
// kParamErr for product 0.
int32_t BuildFirmwareChoiceList(uint32_t productID, KVTypeRef catalogEntries, bool internalKeys,
                                KVTypeRef *outList);

// Writes bytes to path through a temporary file in the same folder and a
// rename (ReplaceWholeFile). kParamErr for an empty path or no bytes;
// kWriteErr for a write that stopped short; else the errno of the step that
// failed.
int32_t WriteFileBytes(const void *bytes, size_t length, const std::string &path);

// The whole file (at most kUpdateMaxImageBytes). kParamErr for an empty
// path; kNotFoundErr when it cannot be opened; kSizeErr when it is empty,
// too large or cannot be read.
int32_t ReadFileBytes(const std::string &path, std::vector<uint8_t> *outBytes);
