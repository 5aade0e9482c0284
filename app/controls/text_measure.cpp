/*
 * Measures text in the font a window uses at the time of the call, so a window's font must be set
 * before its text is measured.
 */
#include "app/controls/text_measure.h"

#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_text_metrics.h"

namespace {

// WM_GETFONT rather than GetFont: no temporary font object is made.
ui::FontSpec FontOfWindow(const CWnd *window) {
  // A null window leads to a null font handle, which FontOf receives too.
  return ui::FontOf(window ? reinterpret_cast<HFONT>(window->SendMessage(WM_GETFONT)) : nullptr);
}

}  // namespace

int32_t GetTextPixelWidth(const CWnd *window, const CString &text, UINT flags) {
  const ui::FontSpec font = FontOfWindow(window);
  if (flags & kTextSingleLine) {
    std::u16string line = text.Str();
    // Breaks are replaced one for one, so "\r\n" adds the width of two spaces.
    for (char16_t &c : line) {
      if (c == u'\n' || c == u'\r') c = u' ';
    }
    return ui::CurrentTextMetrics().TextWidth(font, line);
  }
  return ui::MeasureText(font, text.Str(), -1).cx;
}

int32_t MeasureTextHeight(const CWnd *window, const CString &text, int32_t width) {
  return ui::MeasureText(FontOfWindow(window), text.Str(), width).cy;
}
