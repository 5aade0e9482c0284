/*
 * Finds, parses, keeps and searches the string tables. A lookup turns the table id into a slot of
 * gTables, loads the slot's property list if it is empty, and reads the key from that dictionary.
 * The bytes come from gFinder when one is set, else from the linked module. Slots and finder are
 * shared by all callers, so replacing the finder also drops what was loaded through the old one.
 */
#include "app/strings/shared_resource_wrangler.h"

#include <array>
#include <utility>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "platform/res/res.h"
#include "platform/res/res_table_ids.h"
#include "station/files/time_zones.h"

namespace {

// String resources naming the two resource types.
constexpr UINT kStringsPlistTypeNameId = 346;
constexpr UINT kTimeZonePlistTypeNameId = 529;

// The tables by slot.
constexpr std::array<uint16_t, 8> kStringTables = {kLabelsTable,       kTimeZoneNamesTable,  kProblemsTable,
                                                   kGeneralTextsTable, kAssistantTextsTable, kPageTitlesTable,
                                                   kMoreInfoTable,     kGuestNetworkTable};
// The order of a search by key.
constexpr std::array<uint16_t, 7> kSearchOrder = {kLabelsTable,         kProblemsTable,   kGeneralTextsTable,
                                                  kAssistantTextsTable, kPageTitlesTable, kMoreInfoTable,
                                                  kGuestNetworkTable};

// Owned references in the order of kStringTables. Null means not loaded, also after a failed load,
// so the next use tries again.
std::array<KVTypeRef, kStringTables.size()> gTables{};
SharedResourceWrangler::ResourceFinder gFinder;

// The bytes lie in the loaded module itself, so nobody frees them.
bool FindLinked(const char16_t *type, uint16_t id, const void **bytes, size_t *size) {
  HINSTANCE module = AfxGetResourceHandle();
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (resource == nullptr) return false;
  *bytes = LockResource(LoadResource(module, resource));
  *size = SizeofResource(module, resource);
  return *bytes != nullptr;
}

bool FindResourceBytes(UINT typeNameId, uint16_t id, const void **bytes, size_t *size) {
  // The type name is itself a string resource; without it no table of that type can be found.
  const std::u16string type = res::LoadString(typeNameId);
  if (type.empty()) return false;
  const bool found =
      gFinder ? gFinder(type.c_str(), id, bytes, size) : FindLinked(type.c_str(), id, bytes, size);
  // An empty resource counts as absent.
  return found && *size > 0;
}

// The new table belongs to the caller, here the gTables slot that ReleaseAll later releases. Bytes
// that do not parse give null, like a missing resource.
KVTypeRef LoadStringTable(uint16_t id) {
  const void *bytes = nullptr;
  size_t size = 0;
  if (!FindResourceBytes(kStringsPlistTypeNameId, id, &bytes, &size)) return nullptr;
  KVTypeRef table = nullptr;
  if (KVLXMLReadBytes(nullptr, bytes, size, &table) != kNoErr) return nullptr;
  return table;
}

void LoadTimeZones() {
  const void *bytes = nullptr;
  size_t size = 0;
  // A missing time-zone table is not reported and does not stop the string tables from loading; a
  // later Load or EnsureLoaded tries it again.
  if (FindResourceBytes(kTimeZonePlistTypeNameId, kTimeZoneTable, &bytes, &size)) {
    LoadTimeZoneTableBytes(bytes, size);
  }
}

int SlotOf(uint16_t tableId) {
  for (size_t i = 0; i < kStringTables.size(); ++i) {
    if (kStringTables[i] == tableId) return static_cast<int>(i);
  }
  return -1;
}

// The table of the slot, and the time-zone table unless it is loaded.
void Load(size_t slot) {
  // The old value is overwritten without a release, so callers load only an empty slot.
  gTables[slot] = LoadStringTable(kStringTables[slot]);
  if (GetTimeZoneTable() == nullptr) LoadTimeZones();
}

}  // namespace

KVTypeRef SharedResourceWrangler::Table(uint16_t tableId) {
  const int slot = SlotOf(tableId);
  if (slot < 0) return nullptr;
  const size_t index = static_cast<size_t>(slot);
  if (gTables[index] == nullptr) Load(index);
  return gTables[index];
}

void SharedResourceWrangler::EnsureLoaded() {
  for (size_t i = 0; i < gTables.size(); ++i) {
    if (gTables[i] == nullptr) Load(i);
  }
  // Load tries this as well, but does not run when each slot is already filled.
  if (GetTimeZoneTable() == nullptr) LoadTimeZones();
}

void SharedResourceWrangler::ReleaseAll() {
  for (KVTypeRef &table : gTables) {
    KVRelease(table);
    // Cleared so that the next lookup loads the table again instead of using a released object.
    // Pointers borrowed from Table must not be used after this.
    table = nullptr;
  }
  ReleaseTimeZoneTable();
}

void SharedResourceWrangler::SetResourceFinder(ResourceFinder finder) {
  // Released before the switch, so that no text of the old source stays in the slots; the next
  // lookup loads from the new one.
  ReleaseAll();
  gFinder = std::move(finder);
}

int32_t SharedResourceWrangler::LookupUTF8String(uint16_t tableId, const char *key, std::string *out) {
  if (out == nullptr || key == nullptr) return kStringLookupFailed;
  KVTypeRef table = Table(tableId);
  if (!KVIsDictionary(table)) return kStringLookupFailed;
  // Looked up by its text; a key string is made only to tell a key that
  // cannot be one from a missing one.
  KVTypeRef value = KVDictionaryGetValueForText(table, key);
  if (value == nullptr) {
    KVOwned keyObject(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
    return keyObject.get() == nullptr ? kStringLookupFailed : kStringKeyMissing;
  }
  const char *text = KVStringGetCStringPtr(value, kKVStringEncodingUTF8);
  if (!KVIsString(value) || text == nullptr) return kStringLookupFailed;
  out->assign(text, static_cast<size_t>(KVStringGetLength(value)));
  return kStringFound;
}

int32_t SharedResourceWrangler::LookupString(uint16_t tableId, const char *key, CString *out) {
  if (out == nullptr) return kStringLookupFailed;
  std::string text;
  const int32_t result = LookupUTF8String(tableId, key, &text);
  if (result == kStringFound) *out = CString(Utf8ToUtf16(text));
  if (result == kStringLookupFailed) out->Empty();
  return result;
}

int32_t SharedResourceWrangler::FindUTF8String(const char *key, std::string *out) {
  if (out == nullptr || key == nullptr) return kStringLookupFailed;
  for (uint16_t tableId : kSearchOrder) {
    // A key that stands in several tables gives the text of the first one in kSearchOrder. A miss
    // leaves out alone, so nothing has to be undone between tables.
    if (LookupUTF8String(tableId, key, out) == kStringFound) return kStringFound;
  }
  out->assign(key);
  return kStringKeyMissing;
}

int32_t SharedResourceWrangler::FindString(const char *key, CString *out) {
  if (out == nullptr) return kStringLookupFailed;
  std::string text;
  // A null key leaves text empty, so *out is emptied too; a key found nowhere comes back as its
  // own text.
  const int32_t result = FindUTF8String(key, &text);
  *out = CString(Utf8ToUtf16(text));
  return result;
}

int32_t GetLocalizedString(uint16_t tableId, const char *key, CString *out) {
  return SharedResourceWrangler::LookupString(tableId, key, out);
}

int32_t GetLocalizedStringUTF8(uint16_t tableId, const char *key, std::string &out) {
  return SharedResourceWrangler::LookupUTF8String(tableId, key, &out);
}

CString LocalizedText(uint16_t tableId, const char *key) {
  // Starts empty because a missing key leaves the out text untouched; that case then gives an
  // empty text, like a failed lookup.
  CString text;
  GetLocalizedString(tableId, key, &text);
  return text;
}

CString GeneralText(const char *key) {
  return LocalizedText(kGeneralTextsTable, key);
}
