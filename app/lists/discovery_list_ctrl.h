// WAUDiscoveryListCtrl: the main window's list of devices. Each row shows the
// device's picture (the item image: a PNGImageList slot), its status light
// (the state image index: a slot), and its name in bold; a selected row is
// drawn on the highlight colour; while its window takes no input (under a
// modal dialog) the row is greyed like the window's other controls. Its destructor deletes the process's
// PNGImageList: the main window's list is the last device list to go.
#pragma once

#include "app/lists/base_station_image_list_ctrl.h"

class WAUDiscoveryListCtrl : public BaseStationImageListCtrl {
 public:
  ~WAUDiscoveryListCtrl() override;

  void OnCustomDraw(NMHDR *header, LRESULT *result);

 private:
  void DrawRow(CDC *dc, int item, bool greyed);

  DECLARE_MESSAGE_MAP()
};
