#include "platform/ui/ui_text_metrics.h"

#include <QFontMetrics>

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

bool IsBreak(char16_t c) {
  return c == u' ' || c == u'\t';
}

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
  int32_t widest = 0;
  int32_t lines = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    std::u16string_view paragraph = text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    if (!paragraph.empty() && paragraph.back() == u'\r') paragraph.remove_suffix(1);
    // Greedy breaking at blanks.
    size_t lineStart = 0;
    do {
      size_t lineEnd = paragraph.size();
      if (width >= 0) {
        // The last blank before which the line fits; else the first blank, so
        // that a word longer than the width stands on its own line.
        size_t lastBreak = std::u16string_view::npos;
        for (size_t i = lineStart; i < paragraph.size(); ++i) {
          if (!IsBreak(paragraph[i])) continue;
          bool fits = metrics.TextWidth(font, paragraph.substr(lineStart, i - lineStart)) <= width;
          if (fits || lastBreak == std::u16string_view::npos) lastBreak = i;
          if (!fits) break;
        }
        if (metrics.TextWidth(font, paragraph.substr(lineStart)) > width && lastBreak != std::u16string_view::npos) {
          lineEnd = lastBreak;
        }
      }
      widest = std::max(widest, metrics.TextWidth(font, paragraph.substr(lineStart, lineEnd - lineStart)));
      ++lines;
      lineStart = lineEnd;
      while (lineStart < paragraph.size() && IsBreak(paragraph[lineStart])) ++lineStart;
    } while (lineStart < paragraph.size());
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return CSize(widest, lines * metrics.LineHeight(font));
}

}  // namespace ui
