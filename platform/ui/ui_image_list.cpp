/*
 * Stores pixmaps of one size in a heap record behind the HIMAGELIST handle and paints them by
 * index. Create makes the record, Add and AddPng scale a picture to its size and append it, and
 * Draw passes through DrawImageListImage to the painter behind the device context. CImageList owns
 * the record and deletes it, except for the temporaries of FromHandle, which let go of theirs.
 */
#include "platform/ui/ui_image_list.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <map>
#include <memory>

#include "platform/ui/ui_host.h"

struct HIMAGELIST__ {
  QSize size;
  std::vector<QPixmap> images;
};

namespace ui {

CSize ImageListSize(HIMAGELIST list) {
  return list ? CSize(list->size.width(), list->size.height()) : CSize();
}

int ImageListCount(HIMAGELIST list) {
  return list ? static_cast<int>(list->images.size()) : 0;
}

bool DrawImageListImage(HIMAGELIST list, int index, HDC dc, int x, int y) {
  QPainter *painter = PainterOf(dc);
  if (!list || !painter || index < 0 || index >= static_cast<int>(list->images.size())) return false;
  painter->drawPixmap(x, y, list->images[static_cast<size_t>(index)]);
  return true;
}

}  // namespace ui

BOOL CImageList::Create(int cx, int cy, UINT, int initial, int) {
  // A second Create on the same object fails, so the list it holds is not lost.
  if (m_hImageList || cx <= 0 || cy <= 0) return FALSE;
  m_hImageList = new HIMAGELIST__{QSize(cx, cy), {}};
  // The initial count just reserves room; the list still starts with no images.
  m_hImageList->images.reserve(static_cast<size_t>(std::max(initial, 0)));
  return TRUE;
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  delete m_hImageList;
  m_hImageList = nullptr;
  return TRUE;
}

int CImageList::Add(HICON icon) {
  QIcon qtIcon = ui::QtIcon(icon);
  if (!m_hImageList || qtIcon.isNull()) return -1;
  m_hImageList->images.push_back(qtIcon.pixmap(m_hImageList->size));
  // QIcon does not enlarge, so a 16-pixel icon in a 32-pixel list comes back smaller and is
  // stretched here to keep the list uniform.
  if (m_hImageList->images.back().size() != m_hImageList->size) {
    m_hImageList->images.back() = m_hImageList->images.back().scaled(
        m_hImageList->size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return static_cast<int>(m_hImageList->images.size()) - 1;
}

int CImageList::AddPng(const std::vector<uint8_t> &png) {
  QImage image;
  if (!m_hImageList || png.empty() || !image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"))
    return -1;
  m_hImageList->images.push_back(
      QPixmap::fromImage(image.scaled(m_hImageList->size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  return static_cast<int>(m_hImageList->images.size()) - 1;
}

int CImageList::GetImageCount() const {
  return ui::ImageListCount(m_hImageList);
}

BOOL CImageList::GetIconSize(int *cx, int *cy) const {
  if (!m_hImageList) return FALSE;
  if (cx) *cx = m_hImageList->size.width();
  if (cy) *cy = m_hImageList->size.height();
  return TRUE;
}

// A null context or an index out of range gives FALSE with nothing drawn.
BOOL CImageList::Draw(CDC *dc, int index, POINT at, UINT) const {
  return dc && ui::DrawImageListImage(m_hImageList, index, dc->m_hDC, at.x, at.y);
}

CImageList *CImageList::FromHandle(HIMAGELIST list) {
  // The caller keeps the handle: a temporary never deletes it.
  struct Temporary {
    CImageList object;
    ~Temporary() { object.m_hImageList = nullptr; }
  };
  static std::map<HIMAGELIST, std::unique_ptr<Temporary>> temporary;
  if (!list) return nullptr;
  auto &slot = temporary[list];
  if (!slot) slot = std::make_unique<Temporary>();
  // Set on each call, since DeleteImageList through the temporary would have cleared it.
  slot->object.m_hImageList = list;
  return &slot->object;
}
