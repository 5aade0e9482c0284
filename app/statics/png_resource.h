// A PNG picture linked into the program, found by name and type and
// decoded, with the error codes the picture classes report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/ui/ui.h"
#include "platform/ui/ui_png_image.h"

// 0 with the decoded picture in *image; the system's error or kGenericErr
// when the resource is missing, kSizeErr when it is empty, else the
// decoder's error. *image is untouched on error.
int32_t LoadPngResource(LPCWSTR name, LPCWSTR type, std::unique_ptr<PngImage> *image);
