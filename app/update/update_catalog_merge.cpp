/*
 * Combines two catalogue trees without changing either: the result starts as a deep copy of the
 * base, takes over the utility entries the extra offers in a newer version, then gains the extra's
 * firmware entries it lacks. Duplicates are looked up by a hash over the whole entry and confirmed
 * by a full comparison, so a hash collision costs time but drops no entry. The first failing step
 * ends the merge, and the half-built copy is not handed out.
 */
#include "app/update/update_catalog_merge.h"

#include <unordered_map>

#include "app/update/update_limits.h"
#include "app/update/update_version_order.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"

namespace {

// A hash of a whole tree that equal trees share, so that equal entries are
// found among their few namesakes instead of among all entries.
uint32_t DeepHash(KVTypeRef object);

// Key and value are mixed within each member, so that two members swapping their values normally
// change the sum; a plain sum of all hashes would not notice.
void HashMember(KVTypeRef key, KVTypeRef value, void *context) {
  // Members combine by addition: the same whatever order they are kept in.
  *static_cast<uint32_t *>(context) += (KVHash(key) * 0x9E3779B1u) ^ DeepHash(value);
}

uint32_t DeepHash(KVTypeRef object) {
  if (KVIsDictionary(object)) {
    uint32_t hash = 0x44494354u;
    KVDictionaryApplyFunction(object, HashMember, &hash);
    return hash;
  }
  if (KVIsArray(object)) {
    uint32_t hash = 0x41525259u;
    int32_t count = KVArrayGetCount(object);
    // Multiplying before each addition makes the position count: element hashes 1 and 2 add 33 to
    // the seed's part in that order, but 63 when swapped.
    for (int32_t i = 0; i < count; ++i) hash = hash * 31 + DeepHash(KVArrayGetValueAtIndex(object, i));
    return hash;
  }
  return KVHash(object);
}

// The entries of a "firmwareUpdates" array by their hash.
class EntrySet {
 public:
  explicit EntrySet(KVTypeRef entries) : entries_(entries) {}

  // Has to run before Contains, which otherwise knows nothing of the entries already listed. A
  // list of exactly kUpdateMaxCatalogEntries passes.
  int32_t AddExisting() {
    int32_t count = KVArrayGetCount(entries_);
    if (static_cast<size_t>(count) > kUpdateMaxCatalogEntries) return kOverflowErr;
    for (int32_t i = 0; i < count; ++i) {
      KVTypeRef entry = KVArrayGetValueAtIndex(entries_, i);
      if (!KVIsDictionary(entry)) return kTypeErr;
      byHash_.emplace(DeepHash(entry), i);
    }
    return 0;
  }

  // Whether entry equals one of the list, or an extra entry taken before
  // (whose copy differs from it by the mark).
  bool Contains(KVTypeRef entry) const {
    uint32_t hash = DeepHash(entry);
    auto [first, last] = byHash_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
      if (KVEqual(KVArrayGetValueAtIndex(entries_, it->second), entry)) return true;
    }
    // The appended copy carries the mark and may no longer equal its original, so a repeat within
    // the extra list is caught by comparing with the original.
    auto [takenFirst, takenLast] = taken_.equal_range(hash);
    for (auto it = takenFirst; it != takenLast; ++it) {
      if (KVEqual(it->second, entry)) return true;
    }
    return false;
  }

  // Appends a copy of entry marked internal. The entry must outlive the set.
  int32_t AppendInternal(KVTypeRef entry) {
    if (static_cast<size_t>(KVArrayGetCount(entries_)) >= kUpdateMaxCatalogEntries) return kOverflowErr;
    KVOwned copy;
    int32_t err = KVLCreateDeepCopy(entry, copy.out());
    if (err == 0) err = KVDictionarySetValue(copy.get(), KVSTR("internal"), kKVBooleanTrue);
    if (err == 0) err = KVArrayAppendValue(entries_, copy.get());
    // Filed under the hash of the original, because that is the hash a later repeat will have.
    if (err == 0) taken_.emplace(DeepHash(entry), entry);
    return err;
  }

 private:
  KVTypeRef entries_;
  std::unordered_multimap<uint32_t, int32_t> byHash_;   // index in entries_
  std::unordered_multimap<uint32_t, KVTypeRef> taken_;  // extra entries appended
};

// An offer that is missing or not newer leaves merged as it is and still counts as success.
int32_t TakeNewerUtility(KVTypeRef merged, KVTypeRef extra, KVTypeRef name) {
  KVTypeRef offered = KVDictionaryGetValue(extra, name);
  if (offered == nullptr) return 0;
  if (!UpdateVersionIsNewer(UpdateEntryVersion(offered), UpdateEntryVersion(KVDictionaryGetValue(merged, name)))) {
    return 0;
  }
  KVOwned copy;
  int32_t err = KVLCreateDeepCopy(offered, copy.out());
  if (err == 0) err = KVDictionarySetValue(merged, name, copy.get());
  return err;
}

int32_t MergeFirmwareUpdates(KVTypeRef merged, KVTypeRef extraEntries) {
  if (!KVIsArray(extraEntries)) return kTypeErr;
  KVTypeRef entries = KVDictionaryGetValue(merged, KVSTR("firmwareUpdates"));
  if (entries == nullptr) {
    KVOwned created(KVArrayCreateStandard());
    if (created.get() == nullptr) return kNoMemoryErr;
    int32_t err = KVDictionarySetValue(merged, KVSTR("firmwareUpdates"), created.get());
    if (err != 0) return err;
    // created gives up its reference at the end of this block; from then on entries relies on
    // merged holding the array.
    entries = created.get();
  }
  if (!KVIsArray(entries)) return kTypeErr;
  EntrySet set(entries);
  int32_t err = set.AddExisting();
  int32_t count = KVArrayGetCount(extraEntries);
  // An error from AddExisting skips the loop, so nothing is compared against a half-filled set.
  for (int32_t i = 0; i < count && err == 0; ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(extraEntries, i);
    if (!KVIsDictionary(entry)) return kTypeErr;
    if (!set.Contains(entry)) err = set.AppendInternal(entry);
  }
  return err;
}

}  // namespace

int32_t MergeUpdateCatalogs(KVTypeRef base, KVTypeRef extra, KVTypeRef *outMerged) {
  if (outMerged == nullptr) return kParamErr;
  *outMerged = nullptr;
  if (base == nullptr || extra == nullptr) return kParamErr;
  if (!KVIsDictionary(extra)) return kTypeErr;
  KVOwned merged;
  if (KVLCreateDeepCopy(base, merged.out()) != 0) return kNoMemoryErr;
  if (!KVIsDictionary(merged.get())) return kTypeErr;
  int32_t err = TakeNewerUtility(merged.get(), extra, KVSTR("WendockUtility"));
  if (err == 0) err = TakeNewerUtility(merged.get(), extra, KVSTR("WendockUtilityWin"));
  KVTypeRef extraEntries = KVDictionaryGetValue(extra, KVSTR("firmwareUpdates"));
  if (err == 0 && extraEntries != nullptr) err = MergeFirmwareUpdates(merged.get(), extraEntries);
  if (err != 0) return err;
  *outMerged = merged.release();
  return 0;
}
