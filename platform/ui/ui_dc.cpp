// CDC over QPainter, brush, pen and region handles, system colours and
// metrics, DrawText.
#include "platform/ui/ui_dc.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPolygon>
#include <QScreen>
#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ui/ui_dc_private.h"
#include "platform/ui/ui_host.h"

namespace ui {
namespace {

// Brushes and pens carry their whole description in the handle; regions
// are kept in a table. The kinds sit above those of fonts and icons.
constexpr uintptr_t kBrushKind = uintptr_t{3} << 40;
// A pen handle is built as kind, style in bits 32 to 35, width in bits 24 to 31 and colour in bits
// 0 to 23. CPen::CreatePen packs these fields and ui::QtPen unpacks them, so both must change
// together.
constexpr uintptr_t kPenKind = uintptr_t{4} << 40;
constexpr uintptr_t kRegionKind = uintptr_t{5} << 40;
// Keeps bit 40 and everything above it, so a handle with a further high bit set matches none of
// the kinds.
constexpr uintptr_t kKindMask = ~((uintptr_t{1} << 40) - 1);
// A flag inside a brush handle: it lies above the 24 colour bits and below the kind, so it can't
// be mistaken for either. QtBrush turns such a handle into no brush.
constexpr uintptr_t kNullBrush = uintptr_t{1} << 32;

// The map is node based, so a DcState reference stays valid while other DCs are added. It dies
// when ForgetDc erases its own entry.
std::unordered_map<HDC, DcState> &States() {
  static std::unordered_map<HDC, DcState> states;
  return states;
}

// RegionOf hands out pointers into this map. They survive insertions of other regions but not the
// deletion of their own.
std::map<uintptr_t, QPainterPath> &Regions() {
  static std::map<uintptr_t, QPainterPath> regions;
  return regions;
}
// Counts up without reusing numbers, so the handle of a deleted region finds nothing rather than
// somebody else's region.
uintptr_t g_nextRegion = 1;

// Owns the CDC objects that CDC::FromHandle returns; ForgetDc destroys them together with the
// state.
std::unordered_map<HDC, std::unique_ptr<CDC>> &TemporaryDcs() {
  static std::unordered_map<HDC, std::unique_ptr<CDC>> dcs;
  return dcs;
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// Stores a copy of the path under a new handle, even when an equal region exists. The entry stays
// until DeleteDrawingObject erases it.
HRGN AddRegion(const QPainterPath &path) {
  uintptr_t handle = kRegionKind | g_nextRegion++;
  Regions()[handle] = path;
  return reinterpret_cast<HRGN>(handle);
}

// Null for a null handle, a deleted region or a handle of another kind, because the table's keys
// include the kind bits.
const QPainterPath *RegionOf(HGDIOBJ region) {
  auto found = Regions().find(reinterpret_cast<uintptr_t>(region));
  return found == Regions().end() ? nullptr : &found->second;
}

bool IsFont(HGDIOBJ object) {
  LOGFONTW font;
  return object && GetObjectW(object, sizeof font, &font) != 0;
}

// A line cut to fit width, ending in "...".
std::u16string EndEllipsis(const FontSpec &font, std::u16string_view line, int32_t width) {
  const TextMetrics &metrics = CurrentTextMetrics();
  if (metrics.TextWidth(font, line) <= width) return std::u16string(line);
  // Characters are dropped from the end until the rest plus the dots fits. If not even the dots
  // fit, the loop stops at the empty text and "..." is returned, wider than width.
  std::u16string cut(line);
  while (!cut.empty() && metrics.TextWidth(font, cut + u"...") > width) cut.pop_back();
  return cut + u"...";
}

}  // namespace

QColor QtColor(COLORREF color) {
  return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// Creates a default state on first use, for reading as well as for writing, so callers need no
// check that the DC is known.
DcState &StateOf(HDC dc) {
  return States()[dc];
}

// Must run when a DC ends: a later DC with the same handle value would otherwise inherit its
// colours, font and saved levels. Pointers from CDC::FromHandle for this handle are dead
// afterwards.
void ForgetDc(HDC dc) {
  States().erase(dc);
  TemporaryDcs().erase(dc);
}

// Null and handles of other kinds give no brush too, so filling with them paints nothing.
QBrush QtBrush(HBRUSH brush) {
  auto handle = reinterpret_cast<uintptr_t>(brush);
  if ((handle & kKindMask) != kBrushKind || (handle & kNullBrush)) return Qt::NoBrush;
  return QBrush(QtColor(static_cast<COLORREF>(handle & 0xFFFFFF)));
}

// Null or a handle that is not a pen falls back to a black pen. A stored width of 0 is drawn as 1,
// and a style other than null, dash or dot is drawn solid.
QPen QtPen(HGDIOBJ pen) {
  auto handle = reinterpret_cast<uintptr_t>(pen);
  if (!pen) return QPen(Qt::black);
  if ((handle & kKindMask) != kPenKind) return QPen(Qt::black);
  int style = static_cast<int>((handle >> 32) & 0xF);
  int width = static_cast<int>((handle >> 24) & 0xFF);
  if (style == PS_NULL) return Qt::NoPen;
  QPen made(QtColor(static_cast<COLORREF>(handle & 0xFFFFFF)), std::max(width, 1));
  made.setStyle(style == PS_DASH ? Qt::DashLine : style == PS_DOT ? Qt::DotLine : Qt::SolidLine);
  return made;
}

// Equal colours give equal handles, and nothing is allocated. The top byte is cut off to keep it
// out of the flag and kind bits, so CLR_NONE would come out as white.
HGDIOBJ MakeBrush(COLORREF color) {
  return reinterpret_cast<HGDIOBJ>(kBrushKind | (color & 0xFFFFFF));
}

// Brushes and pens own nothing, so there is nothing to free. False means a region already deleted
// or a handle of some other kind.
bool DeleteDrawingObject(HGDIOBJ object) {
  auto handle = reinterpret_cast<uintptr_t>(object);
  switch (handle & kKindMask) {
    case kBrushKind:
    case kPenKind: return true;
    case kRegionKind: return Regions().erase(handle) != 0;
  }
  return false;
}

namespace {

// Where the line that starts at `start` ends: the paragraph's end when the
// rest fits in `width`, else the last blank before which the text fits, else
// the end of its first word. A longer prefix is never narrower, so rather
// than measuring the line once per word this guesses the end from the last
// measure's width per character and steps from there. Each line costs a few
// measures, and the end it returns was measured.
size_t LineEnd(const TextMetrics &metrics, const FontSpec &font, std::u16string_view paragraph, size_t start,
               int32_t width, double *perChar) {
  // Each measure also refreshes the width per character, which makes the next guess closer. An
  // empty range is left out, as it would divide by zero; it occurs when the paragraph begins with
  // a blank.
  const auto fitsTo = [&](size_t end) {
    const int32_t measured = metrics.TextWidth(font, paragraph.substr(start, end - start));
    if (end > start) *perChar = static_cast<double>(measured) / static_cast<double>(end - start);
    return measured <= width;
  };
  std::vector<size_t> blanks;
  for (size_t i = start; i < paragraph.size(); ++i) {
    if (IsBlank(paragraph[i])) blanks.push_back(i);
  }
  // Returns how many blanks the estimate places within width. While perChar is still 0 every blank
  // seems to fit, so the first call leads to measuring the whole rest.
  const auto guess = [&] {
    size_t fitting = 0;
    while (fitting < blanks.size() && static_cast<double>(blanks[fitting] - start) * *perChar <= width) ++fitting;
    return fitting;
  };
  size_t guessed = guess();
  bool restOver = false;
  // With width 100, 30 characters of 10 units each and blanks at 5, 12 and 20, the first guess is
  // 3. The rest measures 300, perChar becomes 10 and the new guess is 1. Then 50 fits at blank 5,
  // 120 fails at blank 12, and the line ends at 5.
  if (guessed == blanks.size()) {
    if (fitsTo(paragraph.size())) return paragraph.size();
    restOver = true;
    guessed = guess();
  }
  // Without a blank the line is its one word, however wide.
  if (blanks.empty()) return paragraph.size();
  // Turns the count into the index of the last blank thought to fit; with none, the first blank is
  // tried anyway.
  size_t blank = guessed == 0 ? 0 : guessed - 1;
  if (fitsTo(blanks[blank])) {
    while (blank + 1 < blanks.size() && fitsTo(blanks[blank + 1])) ++blank;
    // All blanks fit although the guess stopped short of the end, so the whole rest may fit as
    // well. restOver avoids measuring it again when it is already known to be too wide.
    if (blank + 1 == blanks.size() && !restOver && fitsTo(paragraph.size())) return paragraph.size();
    return blanks[blank];
  }
  // The guess was too high: step back to the nearest blank that fits. Falling out of the loop
  // means that blank 0 was measured and is too wide.
  while (blank > 0) {
    if (fitsTo(blanks[--blank])) return blanks[blank];
  }
  // The first word is too wide: it stands alone.
  return blanks[0];
}

}  // namespace

// The returned views point into text, which must outlive them. There is at least one line: empty
// text gives one empty line, and "a\n" gives "a" and an empty line. A negative width breaks at
// '\n' only.
std::vector<std::u16string_view> BreakTextLines(const FontSpec &font, std::u16string_view text,
                                                int32_t width) {
  const TextMetrics &metrics = CurrentTextMetrics();
  std::vector<std::u16string_view> lines;
  // Kept across lines and paragraphs, so each line starts from the character width measured last.
  double perChar = 0;
  size_t start = 0;
  while (true) {
    size_t end = text.find(u'\n', start);
    std::u16string_view paragraph =
        text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    // Makes "\r\n" break like '\n', without a stray character being measured or drawn.
    if (!paragraph.empty() && paragraph.back() == u'\r') paragraph.remove_suffix(1);
    size_t lineStart = 0;
    // The body runs once even for an empty paragraph, so that blank lines keep their height.
    do {
      const size_t lineEnd =
          width >= 0 ? LineEnd(metrics, font, paragraph, lineStart, width, &perChar) : paragraph.size();
      lines.push_back(paragraph.substr(lineStart, lineEnd - lineStart));
      // Blanks at a break belong to neither line. Skipping them also guarantees progress when a
      // line ended at its own start, on a leading blank.
      lineStart = lineEnd;
      while (lineStart < paragraph.size() && IsBlank(paragraph[lineStart])) ++lineStart;
    } while (lineStart < paragraph.size());
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

namespace {

// Borrowed, not owned: the vector must stay alive until CollectDrawnTexts is called with another
// one or with null, which stops the collecting.
std::vector<std::u16string> *gDrawnTexts = nullptr;

}  // namespace

void CollectDrawnTexts(std::vector<std::u16string> *texts) {
  gDrawnTexts = texts;
}

void NoteDrawnText(std::u16string_view text) {
  if (gDrawnTexts) gDrawnTexts->emplace_back(text);
}

// Each '&' is skipped and the character after it copied unseen, so the second of a pair survives.
// A final '&' has nothing to mark and stays: "R&&D &x&" becomes "R&D x&".
std::u16string StripMnemonics(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The inverse of StripMnemonics: "A&B" becomes "A&&B", which strips back to "A&B".
std::u16string EscapeMnemonics(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c == u'&') out += u'&';
    out += c;
  }
  return out;
}

// Returns the height of all lines, even where they run past the rectangle, or 0 without a painter.
// Measuring with DT_CALCRECT needs no painter and changes only the right and bottom edges.
int DrawTextOn(HDC dc, std::u16string_view source, RECT *rect, UINT format) {
  DcState &state = StateOf(dc);
  FontSpec font = FontOf(state.font);
  const TextMetrics &metrics = CurrentTextMetrics();
  // The lines below are views into this string, so it has to live until the last one is drawn.
  std::u16string text = (format & DT_NOPREFIX) ? std::u16string(source) : StripMnemonics(source);
  int32_t width = rect->right - rect->left;
  std::vector<std::u16string_view> lines;
  if (format & DT_SINGLELINE) {
    lines.push_back(text);
  } else {
    lines = BreakTextLines(font, text, (format & DT_WORDBREAK) ? width : -1);
  }
  int32_t lineHeight = metrics.LineHeight(font);
  int32_t height = static_cast<int32_t>(lines.size()) * lineHeight;
  // Leaves before the painter is looked up and before the text is noted, so measured text is not
  // recorded as drawn.
  if (format & DT_CALCRECT) {
    int32_t widest = 0;
    for (std::u16string_view line : lines) widest = std::max(widest, metrics.TextWidth(font, line));
    rect->right = rect->left + widest;
    // The right edge has just been overwritten, so the limit is rebuilt from the saved width: text
    // to be cut may narrow the rectangle but not widen it.
    if (format & DT_END_ELLIPSIS) rect->right = std::min(rect->right, rect->left + width);
    rect->bottom = rect->top + height;
    return height;
  }
  QPainter *painter = PainterOf(dc);
  if (!painter) return 0;
  // Records the text once as a whole, with mnemonics handled but before any cutting to "...".
  NoteDrawnText(text);
  painter->save();
  painter->setFont(QtFont(font));
  // Intersecting keeps a clip set earlier, for example by SelectClipRgn, in force.
  if (!(format & DT_NOCLIP)) painter->setClipRect(ToQRect(*rect), Qt::IntersectClip);
  int32_t top = rect->top;
  // Vertical placement applies to single lines only, and DT_BOTTOM wins over DT_VCENTER. With top
  // 10, bottom 50 and line height 16, centring gives (60 - 16) / 2 = 22, which leaves 12 above and
  // below.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = (rect->top + rect->bottom - lineHeight) / 2;
    if (format & DT_BOTTOM) top = rect->bottom - lineHeight;
  }
  for (std::u16string_view line : lines) {
    std::u16string shown = (format & DT_END_ELLIPSIS) ? EndEllipsis(font, line, width) : std::u16string(line);
    int32_t lineWidth = metrics.TextWidth(font, shown);
    int32_t left = rect->left;
    if (format & DT_CENTER) left = rect->left + (width - lineWidth) / 2;
    if (format & DT_RIGHT) left = rect->right - lineWidth;
    // Opaque mode paints behind the text's own box, not the whole rectangle.
    if (state.bkMode == OPAQUE)
      painter->fillRect(QRect(left, top, lineWidth, lineHeight), QtColor(state.bkColor));
    painter->setPen(QtColor(state.textColor));
    // Qt places text by its baseline, hence the ascent added to the line's top.
    painter->drawText(QPoint(left, top + metrics.Ascent(font)), ToQString(shown));
    top += lineHeight;
  }
  painter->restore();
  return height;
}

}  // namespace ui

// ---- System colours and metrics ----

COLORREF GetSysColor(int index) {
  // The palette is read from the application object, so that has to exist first.
  ui::EnsureApplication();
  QPalette palette = QApplication::palette();
  QColor color;
  switch (index) {
    case COLOR_WINDOW: color = palette.color(QPalette::Base); break;
    case COLOR_APPWORKSPACE: color = palette.color(QPalette::Dark); break;
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT: color = palette.color(QPalette::WindowText); break;
    case COLOR_HIGHLIGHT: color = palette.color(QPalette::Highlight); break;
    case COLOR_HIGHLIGHTTEXT: color = palette.color(QPalette::HighlightedText); break;
    case COLOR_BTNSHADOW: color = palette.color(QPalette::Mid); break;
    case COLOR_GRAYTEXT: color = palette.color(QPalette::Disabled, QPalette::WindowText); break;
    case COLOR_INFOTEXT: color = palette.color(QPalette::ToolTipText); break;
    case COLOR_INFOBK: color = palette.color(QPalette::ToolTipBase); break;
    // COLOR_BTNFACE lands here, as does any index not listed above.
    default: color = palette.color(QPalette::Window); break;
  }
  return RGB(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
             static_cast<uint8_t>(color.blue()));
}

// The brush holds the colour as it is now; a later palette change doesn't reach it.
HBRUSH GetSysColorBrush(int index) {
  return reinterpret_cast<HBRUSH>(ui::MakeBrush(GetSysColor(index)));
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      ui::EnsureApplication();
      QScreen *screen = QApplication::primaryScreen();
      // Stands in when there is no primary screen.
      QSize size = screen ? screen->size() : QSize(1024, 768);
      return index == SM_CXSCREEN ? size.width() : size.height();
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
  }
  // An index not handled above yields 0.
  return 0;
}

// ---- Brushes, pens, regions ----

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  DeleteObject();
  m_hObject = ui::MakeBrush(color);
  return TRUE;
}

BOOL CBrush::CreateSysColorBrush(int index) {
  return CreateSolidBrush(GetSysColor(index));
}

// One wrapper per handle value, owned by the static map and kept until the program ends; callers
// must not delete it.
CBrush *CBrush::FromHandle(HBRUSH brush) {
  static std::map<HBRUSH, std::unique_ptr<CBrush>> temporary;
  auto &slot = temporary[brush];
  if (!slot) {
    slot = std::make_unique<CBrush>();
    slot->m_hObject = reinterpret_cast<HGDIOBJ>(brush);
  }
  return slot.get();
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  DeleteObject();
  // PS_DASH, width 2 and RGB(255, 0, 0) give style 1 in bit 32, width 2 in bits 24 to 31 and
  // 0x0000FF as colour. The clamp keeps a width such as 300 from spilling into the style bits; it
  // becomes 255.
  uintptr_t handle = ui::kPenKind | (static_cast<uintptr_t>(style & 0xF) << 32) |
                     (static_cast<uintptr_t>(std::clamp(width, 0, 255)) << 24) | (color & 0xFFFFFF);
  m_hObject = reinterpret_cast<HGDIOBJ>(handle);
  return TRUE;
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
  QPainterPath path;
  path.addRect(QRectF(left, top, right - left, bottom - top));
  DeleteObject();
  m_hObject = reinterpret_cast<HGDIOBJ>(ui::AddRegion(path));
  return TRUE;
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT rect) {
  return rect && CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CRgn::CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  QPainterPath path;
  // The arguments are the corner ellipse's full width and height while Qt wants radii, so 10
  // becomes 5.
  path.addRoundedRect(QRectF(left, top, right - left, bottom - top), ellipseWidth / 2.0, ellipseHeight / 2.0);
  DeleteObject();
  m_hObject = reinterpret_cast<HGDIOBJ>(ui::AddRegion(path));
  return TRUE;
}

BOOL CRgn::CreateEllipticRgn(int left, int top, int right, int bottom) {
  QPainterPath path;
  path.addEllipse(QRectF(left, top, right - left, bottom - top));
  DeleteObject();
  m_hObject = reinterpret_cast<HGDIOBJ>(ui::AddRegion(path));
  return TRUE;
}

// The fill mode is ignored, and fewer than three points are refused with the present region left
// as it was.
BOOL CRgn::CreatePolygonRgn(const POINT *points, int count, int) {
  if (!points || count < 3) return FALSE;
  QPolygon polygon;
  for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
  QPainterPath path;
  path.addPolygon(polygon);
  // addPolygon leaves the outline open; this joins the last point to the first, which matters when
  // FrameRgn strokes it.
  path.closeSubpath();
  DeleteObject();
  m_hObject = reinterpret_cast<HGDIOBJ>(ui::AddRegion(path));
  return TRUE;
}

// A missing or deleted source gives ERROR and leaves this region untouched. Modes other than
// RGN_AND and RGN_DIFF form the union.
int CRgn::CombineRgn(const CRgn *a, const CRgn *b, int mode) {
  const QPainterPath *first = a ? ui::RegionOf(a->m_hObject) : nullptr;
  const QPainterPath *second = b ? ui::RegionOf(b->m_hObject) : nullptr;
  if (!first || !second) return ERROR;
  // Worked out into a separate path before anything is stored, so this region may itself be a or
  // b.
  QPainterPath combined = mode == RGN_AND    ? first->intersected(*second)
                          : mode == RGN_DIFF ? first->subtracted(*second)
                                             : first->united(*second);
  // A live region is overwritten in place and keeps its handle, so other holders of that handle
  // see the new shape.
  if (m_hObject && ui::RegionOf(m_hObject)) {
    ui::Regions()[reinterpret_cast<uintptr_t>(m_hObject)] = combined;
  } else {
    m_hObject = reinterpret_cast<HGDIOBJ>(ui::AddRegion(combined));
  }
  return combined.isEmpty() ? NULLREGION : COMPLEXREGION;
}

BOOL CRgn::PtInRegion(POINT point) const {
  const QPainterPath *path = ui::RegionOf(m_hObject);
  // Tests the pixel's centre, so right and bottom edges are exclusive: in a rectangle from 0 to
  // 10, pixel 9 is tested at 9.5 and lies inside, pixel 10 at 10.5 and lies outside.
  return path && path->contains(QPointF(point.x + 0.5, point.y + 0.5));
}

int CRgn::GetRgnBox(LPRECT rect) const {
  const QPainterPath *path = ui::RegionOf(m_hObject);
  // The box is rounded outwards to whole pixels, so it covers curved outlines completely.
  if (!path || !rect) return ERROR;
  *rect = ui::FromQRect(path->boundingRect().toAlignedRect());
  return path->isEmpty() ? NULLREGION : COMPLEXREGION;
}

// ---- CDC ----

CDC *CDC::FromHandle(HDC dc) {
  if (!dc) return nullptr;
  // Repeated calls for one handle return the same object until ForgetDc removes it.
  auto &slot = ui::TemporaryDcs()[dc];
  if (!slot) {
    slot = std::make_unique<CDC>();
    slot->m_hDC = dc;
    slot->temporary_ = true;
  }
  return slot.get();
}

// Refuses to replace a handle already held; Detach has to come first.
BOOL CDC::Attach(HDC dc) {
  if (m_hDC || !dc) return FALSE;
  m_hDC = dc;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = nullptr;
  return dc;
}

COLORREF CDC::SetTextColor(COLORREF color) {
  return std::exchange(ui::StateOf(m_hDC).textColor, color);
}

COLORREF CDC::GetTextColor() const {
  return ui::StateOf(m_hDC).textColor;
}

COLORREF CDC::SetBkColor(COLORREF color) {
  return std::exchange(ui::StateOf(m_hDC).bkColor, color);
}

COLORREF CDC::GetBkColor() const {
  return ui::StateOf(m_hDC).bkColor;
}

int CDC::SetBkMode(int mode) {
  return std::exchange(ui::StateOf(m_hDC).bkMode, mode);
}

int CDC::GetBkMode() const {
  return ui::StateOf(m_hDC).bkMode;
}

CFont *CDC::SelectObject(CFont *font) {
  HGDIOBJ old = SelectObject(font ? font->m_hObject : nullptr);
  return CFont::FromHandle(reinterpret_cast<HFONT>(old));
}

CBrush *CDC::SelectObject(CBrush *brush) {
  HGDIOBJ old = SelectObject(brush ? brush->m_hObject : nullptr);
  return old ? CBrush::FromHandle(reinterpret_cast<HBRUSH>(old)) : nullptr;
}

CPen *CDC::SelectObject(CPen *pen) {
  HGDIOBJ old = SelectObject(pen ? pen->m_hObject : nullptr);
  // Wrappers for earlier pens are cached by handle and owned by this map, not by the caller.
  static std::map<HGDIOBJ, std::unique_ptr<CPen>> temporary;
  if (!old) return nullptr;
  auto &slot = temporary[old];
  if (!slot) {
    slot = std::make_unique<CPen>();
    slot->m_hObject = old;
  }
  return slot.get();
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object) {
  // The :: is needed because the member overloads hide the handle function of the same name.
  return ::SelectObject(m_hDC, object);
}

int CDC::SaveDC() {
  ui::DcState &state = ui::StateOf(m_hDC);
  ui::DcState copy = state;
  // Without this each level would hold a copy of all levels below it, and the stack would double
  // with every save.
  copy.saved.clear();
  state.saved.push_back(copy);
  // The painter's stack grows in step with ours; RestoreDC pops both together.
  if (QPainter *painter = ui::PainterOf(m_hDC)) painter->save();
  return static_cast<int>(state.saved.size());
}

BOOL CDC::RestoreDC(int saved) {
  ui::DcState &state = ui::StateOf(m_hDC);
  // Negative values count back from the newest level: with three saved, -1 means level 3 and -2
  // means level 2. Positive values are the numbers SaveDC returned.
  int depth = saved < 0 ? static_cast<int>(state.saved.size()) + saved + 1 : saved;
  if (depth < 1 || depth > static_cast<int>(state.saved.size())) return FALSE;
  QPainter *painter = ui::PainterOf(m_hDC);
  // Levels above the wanted one are discarded, each with its own painter restore, to keep the two
  // stacks equally deep.
  while (static_cast<int>(state.saved.size()) > depth) {
    state.saved.pop_back();
    if (painter) painter->restore();
  }
  ui::DcState restored = state.saved.back();
  state.saved.pop_back();
  if (painter) painter->restore();
  // The remaining older levels are moved into the restored state, since the assignment below
  // replaces the whole state, stack included.
  restored.saved = std::move(state.saved);
  state = std::move(restored);
  return TRUE;
}

int CDC::DrawText(const CString &text, LPRECT rect, UINT format) {
  return DrawText(text.GetString(), text.GetLength(), rect, format);
}

int CDC::DrawText(LPCWSTR text, int count, LPRECT rect, UINT format) {
  return DrawTextW(m_hDC, text, count, rect, format);
}

BOOL CDC::TextOut(int x, int y, const CString &text) {
  CSize size = GetTextExtent(text);
  CRect rect(x, y, x + size.cx, y + size.cy);
  // DT_NOPREFIX shows '&' literally, in agreement with GetTextExtent, which measures the text
  // unstripped.
  DrawText(text, &rect, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  return TRUE;
}

CSize CDC::GetTextExtent(const CString &text) const {
  return GetTextExtent(text.GetString(), text.GetLength());
}

CSize CDC::GetTextExtent(LPCWSTR text, int count) const {
  ui::FontSpec font = ui::FontOf(ui::StateOf(m_hDC).font);
  const ui::TextMetrics &metrics = ui::CurrentTextMetrics();
  // Null text measures as zero wide but still one line high.
  std::u16string_view view(text ? text : u"", text ? static_cast<size_t>(count) : 0);
  return CSize(metrics.TextWidth(font, view), metrics.LineHeight(font));
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  QPainter *painter = ui::PainterOf(m_hDC);
  if (painter && rect) painter->fillRect(ui::ToQRect(*rect), ui::QtColor(color));
  // The colour also becomes the DC's background colour, as in GDI, so later opaque text is drawn
  // on it. This happens even without a painter.
  ui::StateOf(m_hDC).bkColor = color;
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  CRect rect(x, y, x + cx, y + cy);
  FillSolidRect(&rect, color);
}

void CDC::FillRect(LPCRECT rect, CBrush *brush) {
  ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr);
}

void CDC::FrameRect(LPCRECT rect, CBrush *brush) {
  QPainter *painter = ui::PainterOf(m_hDC);
  if (!painter || !rect || !brush) return;
  QRect area = ui::ToQRect(*rect);
  QBrush fill = ui::QtBrush(*brush);
  // Four strips one pixel thick. QRect's bottom() and right() name the last row and column inside
  // the area, so the frame doesn't reach beyond it.
  painter->fillRect(QRect(area.left(), area.top(), area.width(), 1), fill);
  painter->fillRect(QRect(area.left(), area.bottom(), area.width(), 1), fill);
  painter->fillRect(QRect(area.left(), area.top(), 1, area.height()), fill);
  painter->fillRect(QRect(area.right(), area.top(), 1, area.height()), fill);
}

namespace {

// Shapes: outlined with the selected pen and filled with the brush, inside
// the rectangle as GDI draws them.
template <typename Draw>
BOOL DrawShape(HDC dc, Draw draw) {
  // Pen, brush and smoothing are set between save and restore, so they don't leak into later
  // drawing. With no brush selected the shape is filled white; a null brush leaves it unfilled.
  QPainter *painter = ui::PainterOf(dc);
  if (!painter) return FALSE;
  ui::DcState &state = ui::StateOf(dc);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(ui::QtPen(state.pen));
  painter->setBrush(state.brush ? ui::QtBrush(reinterpret_cast<HBRUSH>(state.brush)) : QBrush(Qt::white));
  draw(*painter);
  painter->restore();
  return TRUE;
}

QRectF ShapeRect(int left, int top, int right, int bottom) {
  // Puts the outline on pixel centres: 0 to 10 becomes 0.5 to 9.5, so a pen one pixel wide covers
  // exactly pixels 0 and 9 and stays inside the rectangle.
  return QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
}

}  // namespace

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
  return DrawShape(m_hDC, [&](QPainter &painter) { painter.drawRect(ShapeRect(left, top, right, bottom)); });
}

BOOL CDC::Rectangle(LPCRECT rect) {
  return rect && Rectangle(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CDC::RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  return DrawShape(m_hDC, [&](QPainter &painter) {
    painter.drawRoundedRect(ShapeRect(left, top, right, bottom), ellipseWidth / 2.0, ellipseHeight / 2.0);
  });
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom) {
  return DrawShape(m_hDC,
                   [&](QPainter &painter) { painter.drawEllipse(ShapeRect(left, top, right, bottom)); });
}

BOOL CDC::Ellipse(LPCRECT rect) {
  return rect && Ellipse(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CDC::Polygon(const POINT *points, int count) {
  if (!points || count < 2) return FALSE;
  QPolygon polygon;
  for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
  return DrawShape(m_hDC, [&](QPainter &painter) { painter.drawPolygon(polygon); });
}

// The position belongs to the DC's state, so it is shared by every CDC on the handle and is
// brought back by RestoreDC.
CPoint CDC::MoveTo(int x, int y) {
  ui::DcState &state = ui::StateOf(m_hDC);
  CPoint previous = state.position;
  state.position = CPoint(x, y);
  return previous;
}

BOOL CDC::LineTo(int x, int y) {
  QPainter *painter = ui::PainterOf(m_hDC);
  ui::DcState &state = ui::StateOf(m_hDC);
  if (painter) {
    painter->save();
    painter->setPen(ui::QtPen(state.pen));
    painter->drawLine(QPoint(state.position.x, state.position.y), QPoint(x, y));
    painter->restore();
  }
  // Moves even when nothing could be drawn, so a chain of LineTo calls keeps its track.
  state.position = CPoint(x, y);
  return painter != nullptr;
}

BOOL CDC::FillRgn(CRgn *region, CBrush *brush) {
  QPainter *painter = ui::PainterOf(m_hDC);
  const QPainterPath *path = region ? ui::RegionOf(region->m_hObject) : nullptr;
  if (!painter || !path || !brush) return FALSE;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->fillPath(*path, ui::QtBrush(*brush));
  painter->restore();
  return TRUE;
}

BOOL CDC::FrameRgn(CRgn *region, CBrush *brush, int width, int) {
  QPainter *painter = ui::PainterOf(m_hDC);
  const QPainterPath *path = region ? ui::RegionOf(region->m_hObject) : nullptr;
  if (!painter || !path || !brush) return FALSE;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setClipPath(*path, Qt::IntersectClip);
  // A stroke is centred on the outline, so it is made twice as wide and the clip removes the outer
  // half: width 3 strokes 6, of which 3 remain inside. The height argument is ignored.
  painter->strokePath(*path, QPen(ui::QtBrush(*brush), 2.0 * std::max(width, 1)));
  painter->restore();
  return TRUE;
}

int CDC::SelectClipRgn(CRgn *region) {
  QPainter *painter = ui::PainterOf(m_hDC);
  if (!painter) return ERROR;
  const QPainterPath *path = region ? ui::RegionOf(region->m_hObject) : nullptr;
  if (path) {
    // Replaces the current clip rather than narrowing it. A null or deleted region takes the other
    // branch and switches clipping off.
    painter->setClipPath(*path);
  } else {
    painter->setClipping(false);
  }
  return path ? COMPLEXREGION : NULLREGION;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
  return DrawIconEx(x, y, icon, 32, 32);
}

BOOL CDC::DrawIconEx(int x, int y, HICON icon, int cx, int cy) {
  QPainter *painter = ui::PainterOf(m_hDC);
  QIcon qtIcon = ui::QtIcon(icon);
  if (!painter || qtIcon.isNull()) return FALSE;
  // Stretched to cx x cy from its largest form, as the platform draws icons
  // (QIcon::paint never scales a picture up).
  QList<QSize> sizes = qtIcon.availableSizes();
  // An icon that reports no sizes is asked for the target size directly.
  QSize largest = sizes.isEmpty()
                      ? QSize(cx, cy)
                      : *std::max_element(sizes.begin(), sizes.end(), [](const QSize &a, const QSize &b) {
                          return a.width() < b.width();
                        });
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter->drawPixmap(QRect(x, y, cx, cy), qtIcon.pixmap(largest));
  painter->restore();
  return TRUE;
}

CPaintDC::CPaintDC(CWnd *window) : hwnd_(window ? window->m_hWnd : nullptr) {
  m_hDC = BeginPaint(hwnd_, &m_ps);
  // Clears whatever an earlier paint left under the same handle value. It must come before the
  // font is set, or it would erase that too.
  ui::ForgetDc(m_hDC);
  if (window) ui::StateOf(m_hDC).font = window->GetFont() ? static_cast<HFONT>(*window->GetFont()) : nullptr;
}

CPaintDC::~CPaintDC() {
  EndPaint(hwnd_, &m_ps);
  ui::ForgetDc(m_hDC);
}

namespace {

// The surface of measuring DCs.
QImage &MeasuringSurface() {
  // One pixel is enough, since text is measured through the text metrics and what is painted here
  // is not shown.
  static QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
  return image;
}

}  // namespace

CClientDC::CClientDC(CWnd *window) {
  // The painter made here belongs to this object and is deleted in the destructor.
  m_hDC = ui::HdcOf(new QPainter(&MeasuringSurface()));
  if (window && window->GetFont()) ui::StateOf(m_hDC).font = static_cast<HFONT>(*window->GetFont());
}

CClientDC::~CClientDC() {
  QPainter *painter = ui::PainterOf(m_hDC);
  ui::ForgetDc(m_hDC);
  delete painter;
}

// ---- Handle forms ----

int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  if (!rect) return 0;
  // A negative count reads up to the terminating null; null text counts as empty.
  std::u16string_view view =
      text ? (count < 0 ? std::u16string_view(text) : std::u16string_view(text, static_cast<size_t>(count)))
           : std::u16string_view();
  return ui::DrawTextOn(dc, view, rect, format);
}

BOOL FillRect(HDC dc, LPCRECT rect, HBRUSH brush) {
  QPainter *painter = ui::PainterOf(dc);
  if (!painter || !rect) return FALSE;
  painter->fillRect(ui::ToQRect(*rect), ui::QtBrush(brush));
  return TRUE;
}

// The handle's kind picks the slot, and the previous object of that slot is returned so the caller
// can put it back. Regions become the clip at once and return null.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  ui::DcState &state = ui::StateOf(dc);
  auto kind = reinterpret_cast<uintptr_t>(object) & ui::kKindMask;
  if (kind == ui::kBrushKind) return std::exchange(state.brush, object);
  if (kind == ui::kPenKind) return std::exchange(state.pen, object);
  if (kind == ui::kRegionKind) {
    CRgn region;
    region.m_hObject = object;
    CDC::FromHandle(dc)->SelectClipRgn(&region);
    // The handle was only borrowed: clearing it keeps the local wrapper from giving up the
    // caller's region when it goes out of scope.
    region.m_hObject = nullptr;
    return nullptr;
  }
  // Null carries no kind bits and is treated as a font, which clears the font slot.
  if (!object || ui::IsFont(object)) {
    return reinterpret_cast<HGDIOBJ>(std::exchange(state.font, reinterpret_cast<HFONT>(object)));
  }
  // A handle of no known kind changes nothing.
  return nullptr;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  return std::exchange(ui::StateOf(dc).textColor, color);
}

int SetBkMode(HDC dc, int mode) {
  return std::exchange(ui::StateOf(dc).bkMode, mode);
}
