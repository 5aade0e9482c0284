/*
 * Shows a decoded PNG at a scale, or else an icon, and owns both. Load and SetScale come before
 * Create, because OnCreate sizes the window from them; a later Load only repaints.
 */
#include "app/statics/image_control.h"

#include "app/statics/png_resource.h"

namespace {

constexpr int kIconSize = 48;

}  // namespace

BEGIN_MESSAGE_MAP(ImageControl, CStatic)
ON_WM_CREATE()
END_MESSAGE_MAP()

ImageControl::~ImageControl() {
  FreeImage();
}

BOOL ImageControl::Create(LPCWSTR text, DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  return CStatic::Create(text, (style & ~SS_TYPEMASK) | SS_OWNERDRAW, rect, parent, id);
}

void ImageControl::FreeImage() {
  image_.reset();
  if (icon_) DestroyIcon(icon_);
  icon_ = nullptr;
}

int32_t ImageControl::Load(LPCWSTR name, LPCWSTR type) {
  // Frees the icon too, so an icon meant as a fallback has to be set after Load.
  FreeImage();
  int32_t err = LoadPngResource(name, type, &image_);
  if (err != 0) return err;
  if (m_hWnd) Invalidate();
  return 0;
}

void ImageControl::SetScale(double x, double y) {
  scaleX_ = x;
  // Neither resizes nor repaints an existing window.
  scaleY_ = y;
}

CSize ImageControl::GetScaledSize() const {
  if (!image_) return CSize(-1, -1);
  // Fractions are cut off: 101 pixels at 0.5 give 50.
  return CSize(static_cast<int>(image_->GetWidth() * scaleX_),
               static_cast<int>(image_->GetHeight() * scaleY_));
}

void ImageControl::SetIcon(HICON icon) {
  // Passing the icon already held keeps it; a different one replaces and destroys it.
  if (icon_ && icon_ != icon) DestroyIcon(icon_);
  icon_ = icon;
  if (m_hWnd) Invalidate();
}

int ImageControl::OnCreate(LPCREATESTRUCT create) {
  int result = CStatic::OnCreate(create);
  if (result == 0 && image_) {
    CSize size = GetScaledSize();
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
  }
  return result;
}

void ImageControl::DrawItem(LPDRAWITEMSTRUCT draw) {
  if (image_) {
    CSize size = GetScaledSize();
    image_->Draw(draw->hDC, 0, 0, size.cx, size.cy);
  } else if (icon_) {
    CDC::FromHandle(draw->hDC)->DrawIconEx(0, 0, icon_, kIconSize, kIconSize);
  }
}
