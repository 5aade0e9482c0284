/*
 * Paints the device list's rows in answer to custom-draw notifications. The opening stage makes
 * the fonts and colours once, then asks for a notification for each row. DrawRow reads the item
 * and paints background, light, picture and name in that order, each over the last, and the
 * control's own drawing is skipped.
 */
#include "app/lists/discovery_list_ctrl.h"

namespace {

constexpr int kItemTextCapacity = 2048;
constexpr int kLightInset = 6;

}  // namespace

BEGIN_MESSAGE_MAP(WAUDiscoveryListCtrl, BaseStationImageListCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

WAUDiscoveryListCtrl::~WAUDiscoveryListCtrl() {
  // Cleared first, so that Picture() finds null and not a deleted list.
  pictures_ = nullptr;
  PNGImageList::DeleteShared();
}

void WAUDiscoveryListCtrl::OnCustomDraw(NMHDR *header, LRESULT *result) {
  auto *draw = reinterpret_cast<NMLVCUSTOMDRAW *>(header);
  CDC *dc = CDC::FromHandle(draw->nmcd.hdc);
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      InitializeOnce(dc);
      *result = CDRF_NOTIFYITEMDRAW;
      return;
    case CDDS_ITEMPREPAINT:
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      DrawRow(dc, static_cast<int>(draw->nmcd.dwItemSpec), (draw->nmcd.uItemState & CDIS_DISABLED) != 0);
      *result = CDRF_SKIPDEFAULT;
      return;
    default: *result = CDRF_DODEFAULT;
  }
}

void WAUDiscoveryListCtrl::DrawRow(CDC *dc, int item, bool greyed) {
  WCHAR text[kItemTextCapacity] = {};
  LVITEMW row{};
  row.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
  row.iItem = item;
  // GetItem returns only the state bits asked for here; without them the light's slot and the
  // selection would read as 0.
  row.stateMask = LVIS_STATEIMAGEMASK | LVIS_SELECTED;
  row.pszText = text;
  row.cchTextMax = kItemTextCapacity;
  if (!GetItem(&row)) return;
  CString name(text);
  bool selected = (row.state & LVIS_SELECTED) != 0;
  CRect bounds;
  GetItemRect(item, &bounds, LVIR_BOUNDS);
  // Greyed, the selection shows in the face colour, as the window's own
  // controls do.
  dc->FillSolidRect(&bounds, GetSysColor(!selected ? COLOR_WINDOW : greyed ? COLOR_BTNFACE : COLOR_HIGHLIGHT));

  int32_t light = StateImageIndex(row.state);
  // A light 16 high in a 96 high row starts (96 - 16) / 2 = 40 below the top.
  DrawPicture(dc, light, bounds.left + kLightInset,
              bounds.top + (bounds.Height() - PictureSize(light).cy) / 2);
  CSize picture = PictureSize(row.iImage);
  DrawPicture(dc, row.iImage, bounds.left + (bounds.Width() - picture.cx) / 2, bounds.top);

  CFont *oldFont = dc->SelectObject(&boldFont_);
  // Greyed is tested before selected, matching the background.
  COLORREF oldColor = dc->SetTextColor(greyed ? GetSysColor(COLOR_GRAYTEXT) : selected ? highlightText_ : windowText_);
  DrawNameUnderPicture(dc, name, bounds, picture.cy);
  dc->SetTextColor(oldColor);
  dc->SelectObject(oldFont);
}
