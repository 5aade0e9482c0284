#include "platform/ui/ui_text_metrics.h"

#include <QFontMetrics>

#include "platform/ui/ui_dc.h"
#include "platform/ui/ui_host.h"

namespace ui {
namespace {

class QtMetrics : public TextMetrics {
 public:
  int32_t TextWidth(const FontSpec &font, std::u16string_view text) const override {
    return QFontMetrics(QtFont(font)).horizontalAdvance(ToQString(text));
  }
  int32_t LineHeight(const FontSpec &font) const override { return QFontMetrics(QtFont(font)).height(); }
  int32_t Ascent(const FontSpec &font) const override { return QFontMetrics(QtFont(font)).ascent(); }
  int32_t AverageCharWidth(const FontSpec &font) const override {
    return QFontMetrics(QtFont(font)).averageCharWidth();
  }
};

const TextMetrics *g_metrics = nullptr;

}  // namespace

int32_t FakeTextMetrics::TextWidth(const FontSpec &font, std::u16string_view text) const {
  int32_t width = 0;
  for (char16_t c : text) {
    auto found = widths_.find(c);
    width += (found == widths_.end() ? defaultWidth_ : found->second) + (font.weight >= 700 ? boldExtra_ : 0);
  }
  return width;
}

const TextMetrics &QtTextMetrics() {
  static QtMetrics metrics;
  return metrics;
}

const TextMetrics &CurrentTextMetrics() {
  return g_metrics ? *g_metrics : QtTextMetrics();
}

void SetTextMetrics(const TextMetrics *metrics) {
  g_metrics = metrics;
}

CSize MeasureText(const FontSpec &font, std::u16string_view text, int32_t width) {
  const TextMetrics &metrics = CurrentTextMetrics();
  std::vector<std::u16string_view> lines = BreakTextLines(font, text, width);
  int32_t widest = 0;
  for (std::u16string_view line : lines) widest = std::max(widest, metrics.TextWidth(font, line));
  return CSize(widest, static_cast<int32_t>(lines.size()) * metrics.LineHeight(font));
}

}  // namespace ui
