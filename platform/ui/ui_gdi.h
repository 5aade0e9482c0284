// Fonts and the other drawing objects as handles: CGdiObject owns one, CFont
// makes font handles. A font handle stands for a font description of the
// layer (ui::FontSpec); every face resolves to the DejaVu families loaded by
// the layer, so text measures the same on every machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/res/res.h"
#include "platform/ui/ui_string.h"
#include "platform/ui/ui_types.h"

constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr int LF_FACESIZE = 32;

struct LOGFONTW {
  LONG lfHeight;  // < 0: character height in pixels; > 0: cell height; 0: the default
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};

HFONT CreateFontIndirectW(const LOGFONTW *font);
// Fonts, brushes, pens, bitmaps: frees the object behind the handle.
BOOL DeleteObject(HGDIOBJ object);
// The description of a font handle into *font; 0 when unknown.
int GetObjectW(HGDIOBJ object, int size, void *buffer);

class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject() { DeleteObject(); }
  CGdiObject(const CGdiObject &) = delete;
  CGdiObject &operator=(const CGdiObject &) = delete;

  HGDIOBJ m_hObject = nullptr;
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL DeleteObject();
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
};

class CFont : public CGdiObject {
 public:
  operator HFONT() const { return reinterpret_cast<HFONT>(m_hObject); }
  BOOL CreateFontIndirect(const LOGFONTW *font);
  // pointSize in tenths of a point, at 96 dots per inch.
  BOOL CreatePointFont(int pointSize, LPCWSTR faceName);
  int GetLogFont(LOGFONTW *font) const;
  // A temporary object for a handle the caller keeps owning; valid until the
  // handle is deleted.
  static CFont *FromHandle(HFONT font);
};

// The font of dialogs and controls (DejaVu Sans, 11 pixels): never deleted.
HFONT DefaultGuiFont();

// The system's icons, for LoadIconW with a null instance.
constexpr uintptr_t kIdiHand = 32513;
constexpr uintptr_t kIdiQuestion = 32514;
constexpr uintptr_t kIdiExclamation = 32515;
constexpr uintptr_t kIdiAsterisk = 32516;
inline const LPCWSTR IDI_HAND = MAKEINTRESOURCEW(kIdiHand);
inline const LPCWSTR IDI_ERROR = IDI_HAND;
inline const LPCWSTR IDI_QUESTION = MAKEINTRESOURCEW(kIdiQuestion);
inline const LPCWSTR IDI_EXCLAMATION = MAKEINTRESOURCEW(kIdiExclamation);
inline const LPCWSTR IDI_WARNING = IDI_EXCLAMATION;
inline const LPCWSTR IDI_ASTERISK = MAKEINTRESOURCEW(kIdiAsterisk);
inline const LPCWSTR IDI_INFORMATION = IDI_ASTERISK;

// Icons: handles of the layer made from the program's icon resources
// (platform/res), or with a null instance and an IDI_ id the style's icon of
// that kind (one shared handle each). Kept for the process's life.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
// size 0: the icon's 32-pixel form.
HICON LoadIconResource(UINT id, int size = 0);
BOOL DestroyIcon(HICON icon);
// An icon of the picture in PNG bytes, at the picture's own size; null when
// the bytes are not a PNG picture. Kept until DestroyIcon.
HICON CreateIconFromPng(const void *bytes, size_t size);
