// The layer's fonts: DejaVu first, and characters DejaVu lacks drawn from
// another installed font instead of as boxes.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include "platform/ui/ui.h"
#include "platform/ui/ui_host.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

using FontFallbackTest = UiTest;

// The glyphs text is drawn with in font: "family:glyph" for each, glyph 0
// being the box of a missing character.
std::vector<std::pair<QString, quint32>> GlyphsOf(const QString &text, const QFont &font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  std::vector<std::pair<QString, quint32>> glyphs;
  for (const QGlyphRun &run : layout.glyphRuns()) {
    for (quint32 index : run.glyphIndexes()) glyphs.emplace_back(run.rawFont().familyName(), index);
  }
  return glyphs;
}

TEST_F(FontFallbackTest, TheFontsMayFallBackToOtherFonts) {
  CFont title;
  ASSERT_TRUE(title.CreatePointFont(140, u"DejaVu Sans"));
  for (HFONT font : {DefaultGuiFont(), static_cast<HFONT>(title)}) {
    EXPECT_FALSE(ui::QtFont(font).styleStrategy() & QFont::NoFontMerging);
  }
}

TEST_F(FontFallbackTest, CharactersDejaVuLacksAreDrawnFromAnotherFont) {
  if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty()) {
    GTEST_SKIP() << "no font with Japanese characters is installed (scripts/setup installs one)";
  }
  const QFont font = ui::QtFont(DefaultGuiFont());
  auto mixed = GlyphsOf(QString::fromUtf8("B\u00fcro \u00c4rger \u2013 \u6771\u4eac caf\u00e9"), font);
  ASSERT_FALSE(mixed.empty());
  for (const auto &[family, index] : mixed) EXPECT_NE(index, 0u) << "a box drawn from " << family.toStdString();
  // Characters DejaVu has stay DejaVu's.
  for (const auto &[family, index] : GlyphsOf(QString::fromUtf8("B\u00fcro \u00c4rger \u2013 caf\u00e9"), font)) {
    EXPECT_TRUE(family.startsWith("DejaVu")) << family.toStdString();
  }
}

}  // namespace
