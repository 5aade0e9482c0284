// Measuring text: the layer and the program's windows measure through this
// interface, so that tests can swap Qt's real font metrics for a table of
// fixed widths and check pixel rules exactly.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/ui/ui_types.h"

namespace ui {

struct FontSpec {
  std::u16string family = u"DejaVu Sans";
  int32_t pixelSize = 11;
  int32_t weight = 400;  // FW_NORMAL; 700 bold
  bool italic = false;
  bool underline = false;
  bool operator==(const FontSpec &) const = default;
};

class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  // Advance width of one line of text (no line breaks inside).
  virtual int32_t TextWidth(const FontSpec &font, std::u16string_view text) const = 0;
  // Distance between two lines' tops.
  virtual int32_t LineHeight(const FontSpec &font) const = 0;
  virtual int32_t Ascent(const FontSpec &font) const = 0;
  virtual int32_t AverageCharWidth(const FontSpec &font) const = 0;
};

// Fixed widths for tests: a width per character (defaultWidth for the
// rest), bold adding boldExtra to every character, one line height.
class FakeTextMetrics : public TextMetrics {
 public:
  FakeTextMetrics(int32_t defaultWidth, int32_t lineHeight, int32_t boldExtra = 0)
      : defaultWidth_(defaultWidth), lineHeight_(lineHeight), boldExtra_(boldExtra) {}
  void SetWidth(char16_t c, int32_t width) { widths_[c] = width; }

  int32_t TextWidth(const FontSpec &font, std::u16string_view text) const override;
  int32_t LineHeight(const FontSpec &) const override { return lineHeight_; }
  int32_t Ascent(const FontSpec &) const override { return lineHeight_ * 4 / 5; }
  int32_t AverageCharWidth(const FontSpec &) const override { return defaultWidth_; }

 private:
  int32_t defaultWidth_;
  int32_t lineHeight_;
  int32_t boldExtra_;
  std::map<char16_t, int32_t> widths_;
};

// The metrics in use: Qt's (QFontMetrics of the DejaVu fonts) unless a test
// installed others. Install only on the GUI thread, with no window measuring.
const TextMetrics &CurrentTextMetrics();
void SetTextMetrics(const TextMetrics *metrics);  // null: Qt's again
const TextMetrics &QtTextMetrics();

// Lines of text broken at spaces (and at '\n') so that each fits width, as
// word-wrapped text is drawn; a word longer than width stands on its own line.
// width < 0: no wrapping.
CSize MeasureText(const FontSpec &font, std::u16string_view text, int32_t width);

// The description behind a font handle; the default GUI font for null or an
// unknown handle.
FontSpec FontOf(HFONT font);

}  // namespace ui
