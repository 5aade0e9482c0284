// WAUFirmwareProductListCtrl: the firmware update dialog's list of products.
// Column 0 shows the item's check state with the list's state image list
// (image 0 unchecked, 1 checked, 2 for an item without a check state); the
// other columns show the product's picture (the item image: a PNGImageList
// slot) with the column's text under it. No selection colour.
#pragma once

#include "app/lists/base_station_image_list_ctrl.h"

class WAUFirmwareProductListCtrl : public BaseStationImageListCtrl {
 public:
  void OnCustomDraw(NMHDR *header, LRESULT *result);

 protected:
  // Also takes the list's state image list.
  void Initialize(CDC *dc) override;

 private:
  void DrawCheck(CDC *dc, int item, const CRect &area) const;
  void DrawProduct(CDC *dc, int item, int column, const CRect &area) const;

  CImageList *checkImages_ = nullptr;

  DECLARE_MESSAGE_MAP()
};
