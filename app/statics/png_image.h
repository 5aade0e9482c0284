// PNGImage: one PNG picture resource, decoded. PNGImageList: the process's
// pictures of the device lists (status lights and product pictures), in
// fixed slots; made by the first device list control and deleted by the
// discovery list's destructor. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/ui/ui.h"

class PNGImage {
 public:
  // 0, or the error of LoadPngResource; on error the image
  // is empty.
  int32_t Load(LPCWSTR name, LPCWSTR type);
  void Free();
  // Null when nothing is loaded.
  const PngImage *Image() const { return image_.get(); }

 private:
  std::unique_ptr<PngImage> image_;
};

enum PNGImageSlot : int32_t {
  kBlueLightSlot = 0,
  kAmberLightSlot = 1,
  kGreenLightSlot = 2,
  kFullSizeOlderSlot = 3,
  kCompactSlot = 4,
  kFullSizeNewerSlot = 5,
  kStorageStationSlot = 6,
  kWirelessClientSlot = 7,
  kPNGImageSlotCount = 8,
};

class PNGImageList {
 public:
  // The process's list; null before the first device list or after the
  // discovery list's destruction.
  static PNGImageList *Shared();
  // The process's list, made when there is none.
  static PNGImageList *CreateShared();
  static void DeleteShared();

  // Loads every slot once (later calls return 0 at once); the error of the
  // last slot. A slot whose picture fails stays empty.
  int32_t Load();
  bool Loaded() const { return loaded_; }
  // Null for a slot out of range or empty.
  const PngImage *GetImage(int32_t slot) const;

 private:
  std::array<PNGImage, kPNGImageSlotCount> images_;
  bool loaded_ = false;
};
