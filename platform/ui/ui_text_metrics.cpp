/*
 * Measures text through whichever TextMetrics is installed, falling back to Qt's fonts when none
 * is. MeasureText breaks the text into lines and sizes them with CurrentTextMetrics(). The width
 * cache belongs to QtMetrics, so widths from installed test metrics never mix with Qt's. A mutex
 * guards that cache, while g_metrics is a plain pointer with no lock.
 */
#include "platform/ui/ui_text_metrics.h"

#include <QFontMetrics>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ui/ui_dc.h"
#include "platform/ui/ui_host.h"

namespace ui {
namespace {

// Shaping a line is costly, and a window's labels are measured again as they
// are laid out, fitted and painted: the widths are kept per font and text.
class QtMetrics : public TextMetrics {
 public:
  int32_t TextWidth(const FontSpec &font, std::u16string_view text) const override {
    std::lock_guard lock(mutex_);
    Widths &widths = WidthsOf(font);
    if (auto found = widths.find(text); found != widths.end()) return found->second;
    const int32_t width = QFontMetrics(QtFont(font)).horizontalAdvance(ToQString(text));
    // The whole map is emptied before the new width goes in, so it never holds more than 4096
    // entries. clear() leaves the reference widths valid.
    if (widths.size() >= kKeptWidthsPerFont) widths.clear();
    widths.emplace(text, width);
    return width;
  }
  int32_t LineHeight(const FontSpec &font) const override { return QFontMetrics(QtFont(font)).height(); }
  int32_t Ascent(const FontSpec &font) const override { return QFontMetrics(QtFont(font)).ascent(); }
  int32_t AverageCharWidth(const FontSpec &font) const override {
    return QFontMetrics(QtFont(font)).averageCharWidth();
  }

 private:
  // is_transparent lets find() take the string_view as it is, so a cache hit builds no u16string.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
  };
  using Widths = std::unordered_map<std::u16string, int32_t, TextHash, std::equal_to<>>;
  // Enough for the texts of the largest window; the oldest go all at once.
  static constexpr size_t kKeptWidthsPerFont = 4096;

  // Call with mutex_ held. The reference lasts only until another new font is added, since
  // emplace_back may move the pairs.
  Widths &WidthsOf(const FontSpec &font) const {
    for (auto &[spec, widths] : fonts_) {
      if (spec == font) return widths;
    }
    return fonts_.emplace_back(font, Widths()).second;
  }

  mutable std::mutex mutex_;
  mutable std::vector<std::pair<FontSpec, Widths>> fonts_;
};

const TextMetrics *g_metrics = nullptr;

}  // namespace

// With a default width of 6, 'a' set to 4 and a bold extra of 1, "ab" at weight 700 measures (4 +
// 1) + (6 + 1) = 12.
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

// The pointer is not owned: the metrics must outlive their use, or be replaced by null first.
void SetTextMetrics(const TextMetrics *metrics) {
  g_metrics = metrics;
}

// Three lines of widths 40, 55 and 30 with a line height of 13 give 55 by 39.
CSize MeasureText(const FontSpec &font, std::u16string_view text, int32_t width) {
  const TextMetrics &metrics = CurrentTextMetrics();
  std::vector<std::u16string_view> lines = BreakTextLines(font, text, width);
  int32_t widest = 0;
  for (std::u16string_view line : lines) widest = std::max(widest, metrics.TextWidth(font, line));
  return CSize(widest, static_cast<int32_t>(lines.size()) * metrics.LineHeight(font));
}

}  // namespace ui
