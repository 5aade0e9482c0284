// ImageControl: a static control that shows a PNG picture resource at a
// scale, or an icon at 48 x 48 when it has no picture. Load the picture
// before Create: the window takes the picture's scaled size at creation,
// keeping its top-left corner. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/ui.h"

class ImageControl : public CStatic {
 public:
  ~ImageControl() override;

  // Adds SS_OWNERDRAW: the control paints its picture itself.
  BOOL Create(LPCWSTR text, DWORD style, const RECT &rect, CWnd *parent, UINT id = 0xFFFF);
  // 0, or the error of LoadPngResource; on error the picture
  // and the icon are freed.
  int32_t Load(LPCWSTR name, LPCWSTR type);
  void SetScale(double x, double y);
  // The picture's size times the scale; (-1, -1) without a picture.
  CSize GetScaledSize() const;
  // Takes ownership of icon (shown when there is no picture).
  void SetIcon(HICON icon);

  int OnCreate(LPCREATESTRUCT create);
  void DrawItem(LPDRAWITEMSTRUCT draw) override;

 private:
  void FreeImage();

  std::unique_ptr<PngImage> image_;
  HICON icon_ = nullptr;
  double scaleX_ = 1.0;
  double scaleY_ = 1.0;

  DECLARE_MESSAGE_MAP()
};
