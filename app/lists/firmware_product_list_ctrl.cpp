/*
 * Paints a list of products cell by cell. The opening stage makes the drawing state once, each row
 * then asks for its cells, and each cell is filled with the window colour before the check or the
 * product is drawn over it. The control's own drawing is skipped for cells, so what is not drawn
 * here stays blank.
 */
#include "app/lists/firmware_product_list_ctrl.h"

namespace {

// State image indexes of a check box item, and the check pictures of the
// state image list that stand for them.
constexpr int32_t kStateUnchecked = 1;
constexpr int32_t kStateChecked = 2;
constexpr int kUncheckedImage = 0;
constexpr int kCheckedImage = 1;
constexpr int kNoCheckImage = 2;
constexpr int kCheckInset = 4;
// The check picture sits above the row's middle, level with the picture's
// upper half.
constexpr int kCheckHeight = 10;
constexpr int kCheckRise = 8;

// States count from 1 and pictures from 0: state 2 gives image 1, and state 0, no state image,
// falls to the default, image 2.
int CheckImageFor(int32_t state) {
  switch (state) {
    case kStateChecked: return kCheckedImage;
    case kStateUnchecked: return kUncheckedImage;
    default: return kNoCheckImage;
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(WAUFirmwareProductListCtrl, BaseStationImageListCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

void WAUFirmwareProductListCtrl::Initialize(CDC *dc) {
  BaseStationImageListCtrl::Initialize(dc);
  // Taken once, at the first paint: a state image list set later is not picked up.
  checkImages_ = GetImageList(LVSIL_STATE);
}

void WAUFirmwareProductListCtrl::OnCustomDraw(NMHDR *header, LRESULT *result) {
  auto *draw = reinterpret_cast<NMLVCUSTOMDRAW *>(header);
  CDC *dc = CDC::FromHandle(draw->nmcd.hdc);
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      InitializeOnce(dc);
      *result = CDRF_NOTIFYITEMDRAW;
      return;
    case CDDS_ITEMPREPAINT: *result = CDRF_NOTIFYSUBITEMDRAW; return;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      auto item = static_cast<int>(draw->nmcd.dwItemSpec);
      CRect area;
      GetSubItemRect(item, draw->iSubItem, LVIR_BOUNDS, area);
      dc->FillSolidRect(&area, GetSysColor(COLOR_WINDOW));
      if (draw->iSubItem == 0) {
        DrawCheck(dc, item, area);
      } else {
        DrawProduct(dc, item, draw->iSubItem, area);
      }
      *result = CDRF_SKIPDEFAULT;
      return;
    }
    default: *result = CDRF_DODEFAULT;
  }
}

void WAUFirmwareProductListCtrl::DrawCheck(CDC *dc, int item, const CRect &area) const {
  if (!checkImages_) return;
  int image = CheckImageFor(StateImageIndex(GetItemState(item, LVIS_STATEIMAGEMASK)));
  // In a 96 high cell the check starts (96 - 10) / 2 - 8 = 35 below the top.
  checkImages_->Draw(
      dc, image, CPoint(area.left + kCheckInset, area.top + (area.Height() - kCheckHeight) / 2 - kCheckRise),
      ILD_TRANSPARENT);
}

void WAUFirmwareProductListCtrl::DrawProduct(CDC *dc, int item, int column, const CRect &area) const {
  LVITEMW row{};
  row.mask = LVIF_IMAGE;
  row.iItem = item;
  if (!GetItem(&row)) return;
  // An empty slot gives (0, 0): no picture is drawn, and the height of 0 puts the name at the
  // cell's foot.
  CSize picture = PictureSize(row.iImage);
  DrawPicture(dc, row.iImage, area.left + (area.Width() - picture.cx) / 2, area.top);
  CFont *oldFont = dc->SelectObject(GetFont());
  COLORREF oldColor = dc->SetTextColor(windowText_);
  DrawNameUnderPicture(dc, GetItemText(item, column), area, picture.cy);
  dc->SetTextColor(oldColor);
  dc->SelectObject(oldFont);
}
