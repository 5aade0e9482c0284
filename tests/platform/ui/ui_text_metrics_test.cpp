// Qt's text metrics as the layer measures: the widths it keeps for texts it
// measured before are those of the font and text asked for.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <string>

#include "platform/ui/ui_host.h"
#include "platform/ui/ui_text_metrics.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

int32_t FreshWidth(const ui::FontSpec &font, std::u16string_view text) {
  return QFontMetrics(ui::QtFont(font)).horizontalAdvance(ui::ToQString(text));
}

class QtTextMetricsTest : public UiTest {};

TEST_F(QtTextMetricsTest, EachFontAndTextIsMeasuredAsQtMeasuresItAfresh) {
  const ui::TextMetrics &metrics = ui::QtTextMetrics();
  const std::u16string line = u"Wireless Network Name  WWW";
  ui::FontSpec normal;
  ui::FontSpec bold = normal;
  bold.weight = 700;
  ui::FontSpec italic = normal;
  italic.italic = true;
  ui::FontSpec larger = normal;
  larger.pixelSize = 17;
  ui::FontSpec mono = normal;
  mono.family = u"DejaVu Sans Mono";
  // Twice each: the second answer comes from what the first kept.
  for (int round = 0; round < 2; ++round) {
    for (const ui::FontSpec *font : {&normal, &bold, &italic, &larger, &mono}) {
      for (size_t length : {line.size(), size_t{8}, size_t{1}, size_t{0}}) {
        const std::u16string_view text = std::u16string_view(line).substr(0, length);
        EXPECT_EQ(metrics.TextWidth(*font, text), FreshWidth(*font, text))
            << "round " << round << ", weight " << font->weight << ", size " << font->pixelSize << ", length "
            << length;
      }
    }
  }
  EXPECT_NE(metrics.TextWidth(bold, line), metrics.TextWidth(normal, line));
  EXPECT_NE(metrics.TextWidth(larger, line), metrics.TextWidth(normal, line));
}

}  // namespace
