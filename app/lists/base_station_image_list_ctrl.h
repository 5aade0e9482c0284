// BaseStationImageListCtrl: the base of the owner-drawn device lists, whose
// rows are 96 pixels high and show the pictures of the process's
// PNGImageList. Its columns cannot be resized. The drawing state (fonts,
// colours, the row image list) is made at the first custom-draw
// notification, when the control has its final width; the pictures are
// decoded when the first is drawn. GUI thread only.
#pragma once

#include "app/statics/png_image.h"
#include "platform/ui/ui.h"

// The state image index of an item's state (0: none).
constexpr int32_t StateImageIndex(UINT state) {
  return static_cast<int32_t>((state & LVIS_STATEIMAGEMASK) / INDEXTOSTATEIMAGEMASK(1));
}

class BaseStationImageListCtrl : public CListCtrl {
 public:
  // The first device list makes the process's PNGImageList.
  BaseStationImageListCtrl();

  // Refuses the header's begin-track notifications.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override;

 protected:
  static constexpr int kRowHeight = 96;

  // Once: the row image list, the colours and the fonts; the
  // normal font is selected into dc.
  virtual void Initialize(CDC *dc);
  void InitializeOnce(CDC *dc);
  // The picture of slot at (x, y) at its natural size; nothing for an empty
  // slot.
  void DrawPicture(CDC *dc, int32_t slot, int x, int y) const;
  // The picture's size; (0, 0) for an empty slot.
  CSize PictureSize(int32_t slot) const;
  // The name over the foot of a picture of pictureHeight (0: none) at the
  // top of area: centred on one line, ending in an ellipsis, every '&'
  // shown as it is.
  static void DrawNameUnderPicture(CDC *dc, const CString &name, const CRect &area, int pictureHeight);

  // The picture of slot, the list's pictures decoded first; null for an
  // empty slot.
  const PngImage *Picture(int32_t slot) const;

  bool initialized_ = false;
  CFont font_;
  CFont boldFont_;
  COLORREF highlightText_ = 0;
  COLORREF windowText_ = 0;
  CImageList rowImages_;
  PNGImageList *pictures_ = nullptr;
};
