// The firmware download dialog's entries: copies of the catalogue's firmware
// entries with what the cache holds and what is to be downloaded, and the
// products of the listed stations that want new firmware.
#include <algorithm>
#include <string>
#include <vector>

#include "utility/firmware_download/firmware_download_dialog.h"
#include "utility/firmware_download/firmware_entry_fields.h"
#include "utility/main_window/wendock_utility_window.h"
#include "app/update/firmware_cache.h"
#include "app/update/update_engine.h"
#include "app/update/update_errors.h"
#include "app/update/update_version_order.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"

namespace {

using four_char_codes::C;

// syFl bit of a station with newer firmware available.
constexpr int32_t kFlagFirmwareUpdate = 0x10;

// Stores the shared boolean objects themselves, so that later readers such as FirmwareEntryFlag
// can test an entry by comparing pointers with kKVBooleanTrue.
void SetBoolean(KVTypeRef entry, KVStringRef key, bool value) {
  KVDictionarySetValue(entry, key, value ? kKVBooleanTrue : kKVBooleanFalse);
}

void SetVersionNumber(KVTypeRef entry) {
  // The variable has to be an int64_t: the number is created from its address, read as a signed
  // 64-bit value. If creation fails, whatever was stored under the key before stays.
  int64_t version = UpdateEntryVersion(entry);
  KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt64Type, &version));
  if (number.get()) KVDictionarySetValue(entry, kFirmwareVersionNumberKey, number.get());
}

// Whether the cache holds no usable image of the version: none at all, or
// one whose signature does not verify (a download replaces it). A usable
// image goes into the entry's data.
bool LoadEntryData(KVTypeRef entry, int32_t productID, bool internalKeys) {
  std::vector<uint8_t> image;
  int32_t err = LoadCachedFirmware(static_cast<uint32_t>(productID), FirmwareEntryText(entry, "version"),
                                   FirmwareEntryText(entry, "sourceVersion"), internalKeys, &image);
  KVOwned data;
  // A failed load, or a data object that cannot be created, leaves data empty. The key is then
  // removed below, so a refreshed entry does not keep an image from an earlier load.
  if (err == 0) data.reset(KVDataCreate(nullptr, image.data(), static_cast<int32_t>(image.size())));
  if (data.get()) {
    KVDictionarySetValue(entry, kFirmwareDataKey, data.get());
  } else {
    KVDictionaryRemoveValue(entry, kFirmwareDataKey);
  }
  // Only these two errors make the entry available for download. Another load error returns false,
  // and so does an image that loaded but could not be wrapped, because err decides here and not
  // data.
  return err == kNotFoundErr || err == kUpdateSignatureErr;
}

}  // namespace

// Rebuilds the list that RefreshEntry consults through StationHasProduct when it adds an entry. It
// has to run before that, or the new entry is not preselected for download. Two stations of one
// product leave a duplicate, which the search tolerates.
void FirmwareDownloadUpdateDialog::CollectStationProducts() {
  stationProducts_.clear();
  // Held for the whole walk, because the loop uses the station pointers stored in the owner's
  // list.
  CriticalSectionLock hold(&owner_->devicesLock);
  for (BaseStation *station : owner_->devices) {
    int32_t flags = 0;
    int32_t product = 0;
    if (!(station->sourceFlags & kStationSourceDiscovery)) continue;
    // A station whose flags cannot be read is skipped like one without the bit. Flags of 0x30
    // pass, since 0x30 & 0x10 is 0x10; flags of 0x20 give 0 and are skipped.
    if (station->GetIntProperty(C("syFl"), &flags, kModeCurrent) != 0 || !(flags & kFlagFirmwareUpdate))
      continue;
    if (station->GetIntProperty(C("syWD"), &product, kModeCurrent) == 0) stationProducts_.push_back(product);
  }
}

bool FirmwareDownloadUpdateDialog::StationHasProduct(int32_t productID) const {
  return std::find(stationProducts_.begin(), stationProducts_.end(), productID) != stationProducts_.end();
}

// Product and version text together identify an entry. The source version is not part of the
// match, so RefreshEntry can change it in place. Versions are compared as text: "7.6" and "7.6.0"
// are two entries. The result still belongs to entries_.
KVTypeRef FirmwareDownloadUpdateDialog::FindEntry(int32_t productID, const char *version) const {
  int32_t count = KVArrayGetCount(entries_.get());
  for (int32_t index = 0; index < count; ++index) {
    KVTypeRef entry = KVArrayGetValueAtIndex(entries_.get(), index);
    if (FirmwareEntryText(entry, "productID") == std::to_string(productID) &&
        FirmwareEntryText(entry, "version") == version) {
      return entry;
    }
  }
  return nullptr;
}

// Merges the catalogue into entries_ and tells whether a requested download is still outstanding;
// DownloadRequested closes the dialog when none is. It is also false without an engine or when the
// product list cannot be read.
bool FirmwareDownloadUpdateDialog::RefreshCatalogueEntries() {
  if (!engine_) return false;
  if (!entries_.get()) entries_.reset(KVArrayCreateStandard());
  std::vector<uint32_t> products;
  if (engine_->GetFirmwareProductIDs(&products) != 0) return false;
  for (uint32_t product : products) {
    // Ids above INT32_MAX are dropped because the product is cast to int32_t below; 0x80000000
    // would turn negative.
    if (product < kFirstOfferedProductID || product > INT32_MAX) continue;
    KVOwned catalogEntries;
    KVOwned newest;
    if (engine_->GetFirmwareEntries(product, catalogEntries.out()) != 0) continue;
    engine_->FindFirmwareEntry(product, nullptr, nullptr, newest.out());
    int32_t count = KVArrayGetCount(catalogEntries.get());
    for (int32_t index = 0; index < count; ++index) {
      KVTypeRef catalogEntry = KVArrayGetValueAtIndex(catalogEntries.get(), index);
      // Compares object identity, not contents: an equal copy would not count as the newest. When
      // newest holds nothing, no entry matches and the product's entries are refreshed only with
      // showAll.
      bool isNewest = catalogEntry == newest.get();
      if (isNewest || showAll) RefreshEntry(catalogEntry, static_cast<int32_t>(product), isNewest);
    }
  }
  // Walks the whole list and not just what this pass refreshed, since entries listed earlier stay
  // in it and may still be requested.
  int32_t count = KVArrayGetCount(entries_.get());
  for (int32_t index = 0; index < count; ++index) {
    KVTypeRef entry = KVArrayGetValueAtIndex(entries_.get(), index);
    if (KVDictionaryGetValue(entry, kFirmwareUpdateAvailableKey) == kKVBooleanTrue &&
        KVDictionaryGetValue(entry, kFirmwareUpdateRequestedKey) == kKVBooleanTrue) {
      return true;
    }
  }
  return false;
}

void FirmwareDownloadUpdateDialog::RefreshEntry(KVTypeRef catalogEntry, int32_t productID, bool newest) {
  std::string version = FirmwareEntryText(catalogEntry, "version");
  KVTypeRef entry = FindEntry(productID, version.c_str());
  // A listed entry is updated in place, which keeps the user's choice; the preselection further
  // down applies only to entries being added.
  if (entry) {
    bool available = LoadEntryData(entry, productID, internalCatalog_);
    bool wasRequested = KVDictionaryGetValue(entry, kFirmwareUpdateRequestedKey) == kKVBooleanTrue;
    SetBoolean(entry, kFirmwareUpdateAvailableKey, available);
    // The request survives only while there is something to download. Once the image is in the
    // cache, available is false and the request is cleared, which lets DownloadRequested finish.
    SetBoolean(entry, kFirmwareUpdateRequestedKey, wasRequested && available);
    SetBoolean(entry, kFirmwareNewestKey, newest);
    if (KVTypeRef source = KVDictionaryGetValue(catalogEntry, KVSTR("sourceVersion"))) {
      KVDictionarySetValue(entry, KVSTR("sourceVersion"), source);
    } else {
      KVDictionaryRemoveValue(entry, KVSTR("sourceVersion"));
    }
    SetVersionNumber(entry);
    return;
  }
  // The copy is deep because the dialog's own keys are written into it and the catalogue's entry
  // must not change.
  KVOwned copy(KVCreateDeepCopy(nullptr, catalogEntry));
  if (!copy.get()) return;
  bool available = LoadEntryData(copy.get(), productID, internalCatalog_);
  // A filter of 0 lets each product pass. The filter affects only the preselection: an entry that
  // fails it is still listed.
  bool passesFilter = productFilter_ == 0 || productFilter_ == static_cast<uint32_t>(productID);
  SetBoolean(copy.get(), kFirmwareUpdateAvailableKey, available);
  SetBoolean(copy.get(), kFirmwareUpdateRequestedKey,
             passesFilter && newest && StationHasProduct(productID) && available);
  SetBoolean(copy.get(), kFirmwareNewestKey, newest);
  SetVersionNumber(copy.get());
  KVArrayAppendValue(entries_.get(), copy.get());
}
