// CImageList: images of one size, drawn by index (list rows, state check
// boxes, toolbar buttons). The handle stays valid until DeleteImageList or
// the object's destruction.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/ui_dc.h"

struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__ *;

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;

class CImageList {
 public:
  CImageList() = default;
  ~CImageList() { DeleteImageList(); }
  CImageList(const CImageList &) = delete;
  CImageList &operator=(const CImageList &) = delete;

  HIMAGELIST m_hImageList = nullptr;
  operator HIMAGELIST() const { return m_hImageList; }
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }

  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  BOOL DeleteImageList();
  // The index of the new image (scaled to the list's size), -1 on failure.
  int Add(HICON icon);
  // PNG bytes.
  int AddPng(const std::vector<uint8_t> &png);
  int GetImageCount() const;
  BOOL GetIconSize(int *cx, int *cy) const;
  BOOL Draw(CDC *dc, int index, POINT at, UINT style) const;
  // A temporary object for a handle the caller keeps.
  static CImageList *FromHandle(HIMAGELIST list);
};

namespace ui {
// The image size of list; (0, 0) for null.
CSize ImageListSize(HIMAGELIST list);
int ImageListCount(HIMAGELIST list);
// Draws image index of list at (x, y) on dc; false when out of range.
bool DrawImageListImage(HIMAGELIST list, int index, HDC dc, int x, int y);
}  // namespace ui
