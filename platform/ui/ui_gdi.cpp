// Font and icon handles.
#include "platform/ui/ui_gdi.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/ui_dc_private.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_test.h"
#include "platform/ui/ui_text_metrics.h"

namespace {

// Handles are small numbers with a kind in the high bits.
constexpr uintptr_t kFontKind = uintptr_t{1} << 40;
constexpr uintptr_t kIconKind = uintptr_t{2} << 40;
// Clears the low 40 bits, so kFontKind | 5 masks to kFontKind whatever number stands below.
constexpr uintptr_t kKindMask = ~((uintptr_t{1} << 40) - 1);

// Keeps the description as it was given, for GetObjectW, beside the spec that SpecOf derived from
// it once, for measuring and painting.
struct FontEntry {
  LOGFONTW logFont;
  ui::FontSpec spec;
};

std::map<uintptr_t, FontEntry> &Fonts() {
  static std::map<uintptr_t, FontEntry> fonts;
  return fonts;
}

std::map<uintptr_t, QIcon> &Icons() {
  static std::map<uintptr_t, QIcon> icons;
  return icons;
}

// Shared by fonts and icons and not wound back on deletion, so a stale handle misses its map
// instead of reaching a newer object.
uintptr_t g_nextHandle = 1;

// The style's picture for a system icon id; false for another id.
bool SystemIconPicture(uintptr_t id, QStyle::StandardPixmap *picture) {
  switch (id) {
    case kIdiHand: *picture = QStyle::SP_MessageBoxCritical; return true;
    case kIdiQuestion: *picture = QStyle::SP_MessageBoxQuestion; return true;
    case kIdiExclamation: *picture = QStyle::SP_MessageBoxWarning; return true;
    case kIdiAsterisk: *picture = QStyle::SP_MessageBoxInformation; return true;
  }
  return false;
}

// One shared handle per system icon, made on first use.
HICON SystemIcon(uintptr_t id) {
  static std::map<uintptr_t, HICON> made;
  auto found = made.find(id);
  if (found != made.end()) return found->second;
  QStyle::StandardPixmap picture{};
  // A failure is not remembered: an id asked for before the application has a style gets null now
  // and can get its icon on a later call.
  if (!SystemIconPicture(id, &picture) || !QApplication::style()) return nullptr;
  QIcon icon = QApplication::style()->standardIcon(picture);
  if (icon.isNull()) return nullptr;
  uintptr_t handle = kIconKind | g_nextHandle++;
  Icons()[handle] = icon;
  return made[id] = reinterpret_cast<HICON>(handle);
}

std::u16string FaceName(const LOGFONTW &font) {
  // Stops at LF_FACESIZE as well as at a zero, since a face that fills the array has no
  // terminator.
  size_t length = 0;
  while (length < LF_FACESIZE && font.lfFaceName[length]) ++length;
  return std::u16string(font.lfFaceName, length);
}

// Every face is one of the loaded DejaVu families.
std::u16string ResolveFamily(const std::u16string &face) {
  QString name = ui::ToQString(face);
  // "Courier New" becomes DejaVu Sans Mono, "DejaVu Serif" stays as it is and "Arial" becomes
  // DejaVu Sans.
  if (name.contains("Mono", Qt::CaseInsensitive) || name.contains("Courier", Qt::CaseInsensitive)) return u"DejaVu Sans Mono";
  if (name.startsWith("DejaVu", Qt::CaseInsensitive)) return face;
  return u"DejaVu Sans";
}

// A height of 0 takes neither branch and leaves the pixel size that FontSpec starts with.
ui::FontSpec SpecOf(const LOGFONTW &font) {
  ui::FontSpec spec;
  spec.family = ResolveFamily(FaceName(font));
  if (font.lfHeight < 0) {
    spec.pixelSize = -font.lfHeight;
  } else if (font.lfHeight > 0) {
    // A cell height of 20 gives 16 pixels; a height of 1 would divide to 0 and is raised to 1.
    spec.pixelSize = std::max<LONG>(font.lfHeight * 4 / 5, 1);  // cell height to character height
  }
  spec.weight = font.lfWeight ? font.lfWeight : FW_NORMAL;
  spec.italic = font.lfItalic != 0;
  spec.underline = font.lfUnderline != 0;
  return spec;
}

// The zeroed structure supplies the terminator after the 11 characters copied into the face.
LOGFONTW DefaultLogFont() {
  LOGFONTW font{};
  font.lfHeight = -11;
  font.lfWeight = FW_NORMAL;
  std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), font.lfFaceName);
  return font;
}

HFONT AddFont(const LOGFONTW &font) {
  uintptr_t handle = kFontKind | g_nextHandle++;
  Fonts()[handle] = FontEntry{font, SpecOf(font)};
  return reinterpret_cast<HFONT>(handle);
}

// Temporary objects never own their handles: at exit they let go of them
// before they die, or their destructors would delete the handles through
// this map while it is being destroyed.
struct TemporaryFontMap {
  std::map<HFONT, std::unique_ptr<CFont>> fonts;
  ~TemporaryFontMap() {
    for (auto &entry : fonts) entry.second->m_hObject = nullptr;
  }
};

std::map<HFONT, std::unique_ptr<CFont>> &TemporaryFonts() {
  static TemporaryFontMap map;
  return map.fonts;
}

}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW *font) {
  return font ? AddFont(*font) : nullptr;
}

// Made on the first call and kept in the map, since DeleteObject refuses it; FontOf relies on that
// for its fallback.
HFONT DefaultGuiFont() {
  static HFONT font = AddFont(DefaultLogFont());
  return font;
}

BOOL DeleteObject(HGDIOBJ object) {
  auto handle = reinterpret_cast<uintptr_t>(object);
  if (!object || reinterpret_cast<HFONT>(object) == DefaultGuiFont()) return FALSE;
  if ((handle & kKindMask) == kFontKind) {
    // The temporary object of the handle does not own it.
    auto temporary = TemporaryFonts().find(reinterpret_cast<HFONT>(object));
    if (temporary != TemporaryFonts().end()) {
      // The wrapper is taken out of the map and detached before it dies: otherwise the destructor
      // of CGdiObject would call DeleteObject on the same handle again. CFont pointers that
      // FromHandle gave for this handle end here.
      std::unique_ptr<CFont> wrapper = std::move(temporary->second);
      TemporaryFonts().erase(temporary);
      wrapper->Detach();
    }
    return Fonts().erase(handle) ? TRUE : FALSE;
  }
  return ui::DeleteDrawingObject(object) ? TRUE : FALSE;
}

// Knows fonts alone, and copies the whole structure or nothing: a size below sizeof(LOGFONTW)
// returns 0. The face is the one asked for, so a font made as "Arial" reads back as "Arial" though
// it draws in DejaVu Sans.
int GetObjectW(HGDIOBJ object, int size, void *buffer) {
  auto found = Fonts().find(reinterpret_cast<uintptr_t>(object));
  if (found == Fonts().end() || size < static_cast<int>(sizeof(LOGFONTW)) || !buffer) return 0;
  std::memcpy(buffer, &found->second.logFont, sizeof(LOGFONTW));
  return sizeof(LOGFONTW);
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  BOOL deleted = ::DeleteObject(m_hObject);
  // Cleared even when the global function refuses, as it does for the default font, so the
  // destructor does not try again.
  m_hObject = nullptr;
  return deleted;
}

// Refuses while a handle is held, which would otherwise be lost without being freed.
BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (m_hObject || !object) return FALSE;
  m_hObject = object;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ object = m_hObject;
  m_hObject = nullptr;
  return object;
}

// The old font goes first, so a null description leaves the object empty and returns FALSE.
BOOL CFont::CreateFontIndirect(const LOGFONTW *font) {
  DeleteObject();
  m_hObject = reinterpret_cast<HGDIOBJ>(CreateFontIndirectW(font));
  return m_hObject ? TRUE : FALSE;
}

BOOL CFont::CreatePointFont(int pointSize, LPCWSTR faceName) {
  LOGFONTW font = DefaultLogFont();
  // 90 tenths of a point give 90 * 96 / 720 = 12, stored as -12 because a negative height means
  // character height.
  font.lfHeight = -MulDiv(pointSize, 96, 720);
  std::u16string face = faceName ? faceName : u"";
  // Without this the tail of the default face would remain behind a shorter name: "Arial" over
  // "DejaVu Sans" would read "Arialu Sans".
  std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), 0);
  std::copy_n(face.begin(), std::min<size_t>(face.size(), LF_FACESIZE - 1), font.lfFaceName);
  return CreateFontIndirect(&font);
}

int CFont::GetLogFont(LOGFONTW *font) const {
  return GetObjectW(m_hObject, sizeof(LOGFONTW), font);
}

CFont *CFont::FromHandle(HFONT font) {
  if (!font) return nullptr;
  auto &temporary = TemporaryFonts()[font];
  // Repeated calls for a handle return the same object until the global DeleteObject drops it from
  // the map.
  if (!temporary) {
    temporary = std::make_unique<CFont>();
    temporary->m_hObject = reinterpret_cast<HGDIOBJ>(font);
  }
  return temporary.get();
}

namespace ui {

FontSpec FontOf(HFONT font) {
  auto found = Fonts().find(reinterpret_cast<uintptr_t>(font));
  // A null, deleted or foreign handle gets the default font, whose entry stays in the map, so the
  // result can be read without another check.
  if (found == Fonts().end()) found = Fonts().find(reinterpret_cast<uintptr_t>(DefaultGuiFont()));
  return found->second.spec;
}

QFont QtFont(const FontSpec &spec) {
  // A window uses a handful of fonts but asks for them per control and per
  // measure: each thread keeps the ones it made, which also keeps their
  // resolved engines.
  thread_local std::vector<std::pair<FontSpec, QFont>> made;
  for (const auto &[kept, font] : made) {
    if (kept == spec) return font;
  }
  QFont font(ToQString(spec.family));
  font.setPixelSize(spec.pixelSize);
  // Two weights come out of this: 600 becomes Normal and 700 Bold.
  font.setWeight(spec.weight >= FW_BOLD ? QFont::Bold : QFont::Normal);
  font.setItalic(spec.italic);
  font.setUnderline(spec.underline);
  font.setHintingPreference(QFont::PreferNoHinting);
  constexpr size_t kKeptFonts = 32;
  // The 33rd distinct font empties the list instead of pushing out one entry; callers hold copies,
  // so theirs stay valid.
  if (made.size() >= kKeptFonts) made.clear();
  made.emplace_back(spec, font);
  return font;
}

QFont QtFont(HFONT font) {
  return QtFont(FontOf(font));
}

void SetWidgetFont(QWidget *widget, HFONT font) {
  const QFont wanted = QtFont(font);
  if (widget->font() != wanted) widget->setFont(wanted);
}

HICON IconFromPng(const std::vector<uint8_t> &png) {
  QImage image;
  if (png.empty() || !image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG")) return nullptr;
  uintptr_t handle = kIconKind | g_nextHandle++;
  Icons()[handle] = QIcon(QPixmap::fromImage(image));
  return reinterpret_cast<HICON>(handle);
}

QIcon QtIcon(HICON icon) {
  auto found = Icons().find(reinterpret_cast<uintptr_t>(icon));
  return found == Icons().end() ? QIcon() : found->second;
}

}  // namespace ui

namespace ui::test {

size_t IconCount() {
  return Icons().size();
}

}  // namespace ui::test

HICON LoadIconResource(UINT id, int size) {
  return ui::IconFromPng(res::LoadIconPng(id, size ? size : 32));
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  if (!instance) {
    // An id the style has no picture for falls through to the program's resources, even with a
    // null instance.
    if (HICON icon = SystemIcon(id)) return icon;
  }
  return LoadIconResource(static_cast<UINT>(id));
}

HICON CreateIconFromPng(const void *bytes, size_t size) {
  const auto *first = static_cast<const uint8_t *>(bytes);
  return bytes ? ui::IconFromPng(std::vector<uint8_t>(first, first + size)) : nullptr;
}

BOOL DestroyIcon(HICON icon) {
  return Icons().erase(reinterpret_cast<uintptr_t>(icon)) ? TRUE : FALSE;
}
