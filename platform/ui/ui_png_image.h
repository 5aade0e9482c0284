// PNG pictures in place of the platform's imaging library: loaded from bytes
// (a resource's), drawn on a device context at their natural or a given
// size. Status numbers: 0 success, kPngInvalidParameter for no bytes,
// kPngUnknownImageFormat for bytes that are no picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/ui/ui_dc.h"

constexpr int32_t kPngOk = 0;
constexpr int32_t kPngInvalidParameter = 2;
constexpr int32_t kPngUnknownImageFormat = 13;

class PngImage {
 public:
  PngImage();
  ~PngImage();
  PngImage(const PngImage &) = delete;
  PngImage &operator=(const PngImage &) = delete;

  // Replaces the picture; on failure the image is empty.
  int32_t Load(const void *bytes, size_t size);
  bool IsLoaded() const;
  UINT GetWidth() const;
  UINT GetHeight() const;
  // At (x, y); width or height below 0: the natural one.
  BOOL Draw(HDC dc, int x, int y, int width = -1, int height = -1) const;

 private:
  struct Picture;
  std::unique_ptr<Picture> picture_;
};
