/*
 * Decodes the device lists' pictures into one shared list, which callers create, load once and
 * then read by slot.
 */
#include "app/statics/png_image.h"

#include "app/statics/png_resource.h"
#include "platform/res/res.h"

namespace {

// String resources: the picture type, then each slot's resource name.
constexpr UINT kPngImageTypeString = 574;
// In the order of PNGImageSlot: slot 3 takes its name from string 579. Change both together.
constexpr std::array<UINT, kPNGImageSlotCount> kSlotNameStrings = {577, 576, 575, 579, 578, 580, 597, 581};

std::unique_ptr<PNGImageList> &SharedList() {
  static std::unique_ptr<PNGImageList> list;
  return list;
}

}  // namespace

int32_t PNGImage::Load(LPCWSTR name, LPCWSTR type) {
  Free();
  return LoadPngResource(name, type, &image_);
}

void PNGImage::Free() {
  image_.reset();
}

PNGImageList *PNGImageList::Shared() {
  return SharedList().get();
}

PNGImageList *PNGImageList::CreateShared() {
  if (!SharedList()) SharedList() = std::make_unique<PNGImageList>();
  return SharedList().get();
}

void PNGImageList::DeleteShared() {
  // Pointers obtained from Shared or GetImage end here; a later CreateShared makes a new list that
  // must be loaded again.
  SharedList().reset();
}

int32_t PNGImageList::Load() {
  if (loaded_) return 0;
  // Set before the loading, so a slot that fails is not tried again.
  loaded_ = true;
  std::u16string type = res::LoadString(kPngImageTypeString);
  int32_t err = 0;
  for (size_t slot = 0; slot < images_.size(); ++slot) {
    std::u16string name = res::LoadString(kSlotNameStrings[slot]);
    err = images_[slot].Load(name.c_str(), type.c_str());
  }
  return err;
}

const PngImage *PNGImageList::GetImage(int32_t slot) const {
  if (slot < 0 || slot >= kPNGImageSlotCount) return nullptr;
  return images_[static_cast<size_t>(slot)].Image();
}
