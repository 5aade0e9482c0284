// The clipboard (Qt's) with movable memory blocks as its data, and those
// blocks themselves.
#pragma once

#include <cstddef>

#include "platform/res/res.h"
#include "platform/ui/ui_types.h"

constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, size_t size);
void *GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // null on success

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// CF_UNICODETEXT: a block of UTF-16 text ending in 0; CF_DIB: any picture
// bytes (what the clipboard then holds is a picture). The clipboard owns the
// block from then on. Needs the clipboard open.
HANDLE SetClipboardData(UINT format, HANDLE data);
// CF_UNICODETEXT: a block owned by the clipboard (valid until it is
// closed); null when it holds no text or is not open.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
