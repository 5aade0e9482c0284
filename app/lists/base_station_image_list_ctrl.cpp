#include "app/lists/base_station_image_list_ctrl.h"

namespace {

constexpr int kListFontPoints = 80;  // tenths of a point
constexpr char16_t kListFontFace[] = u"DejaVu Sans";
// Room kept beside the vertical scroll bar in the row image's width.
constexpr int kRowImageMargin = 4;
// The name's baseline sits this far above the picture's bottom edge.
constexpr int kNameRise = 23;
constexpr int kNameInset = 5;

}  // namespace

BaseStationImageListCtrl::BaseStationImageListCtrl() : pictures_(PNGImageList::CreateShared()) {}

BOOL BaseStationImageListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) {
  UINT code = reinterpret_cast<NMHDR *>(lParam)->code;
  if (code == HDN_BEGINTRACKW || code == HDN_BEGINTRACKA) {
    *result = TRUE;
    return TRUE;
  }
  return CListCtrl::OnNotify(wParam, lParam, result);
}

void BaseStationImageListCtrl::InitializeOnce(CDC *dc) {
  if (!initialized_) Initialize(dc);
}

void BaseStationImageListCtrl::Initialize(CDC *dc) {
  CRect client;
  GetClientRect(&client);
  rowImages_.Create(client.Width() - GetSystemMetrics(SM_CXVSCROLL) - kRowImageMargin, kRowHeight,
                    ILC_COLOR32, 0, 0);
  SetImageList(&rowImages_, LVSIL_SMALL);
  highlightText_ = GetSysColor(COLOR_HIGHLIGHTTEXT);
  windowText_ = GetSysColor(COLOR_WINDOWTEXT);
  font_.CreatePointFont(kListFontPoints, kListFontFace);
  LOGFONTW bold{};
  font_.GetLogFont(&bold);
  bold.lfWeight = FW_BOLD;
  boldFont_.CreateFontIndirect(&bold);
  dc->SelectObject(&font_);
  initialized_ = true;
}

// The pictures are decoded by the first row drawn: a list still empty (the
// main window's at start) does without them.
const PngImage *BaseStationImageListCtrl::Picture(int32_t slot) const {
  if (!pictures_) return nullptr;
  pictures_->Load();
  return pictures_->GetImage(slot);
}

void BaseStationImageListCtrl::DrawPicture(CDC *dc, int32_t slot, int x, int y) const {
  const PngImage *image = Picture(slot);
  if (image) image->Draw(dc->GetSafeHdc(), x, y);
}

CSize BaseStationImageListCtrl::PictureSize(int32_t slot) const {
  const PngImage *image = Picture(slot);
  if (!image) return CSize(0, 0);
  return CSize(static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight()));
}

void BaseStationImageListCtrl::DrawNameUnderPicture(CDC *dc, const CString &name, const CRect &area,
                                                    int pictureHeight) {
  // Without a picture the name keeps its place at the foot of the row.
  int height = pictureHeight > 0 ? pictureHeight : area.Height();
  CRect text(area.left + kNameInset, area.top + height - kNameRise, area.right, area.bottom);
  int oldMode = dc->SetBkMode(TRANSPARENT);
  dc->DrawText(name, &text, DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  dc->SetBkMode(oldMode);
}
