// Drawing through CDC: DrawText measured with the fake metrics exactly,
// alignment and end ellipsis seen in the pixels of the text's background,
// fills, shapes and regions.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

// Checks text measuring, line breaking, kept fonts and drawing against sizes worked out by hand or
// against a slow reference breaker. The fixture installs fake metrics for the whole layer, so
// measured sizes are exact whatever fonts the machine has. Tests that need other metrics install
// their own in place of them. Drawing goes to a canvas whose pixels are read back, or, in the last
// tests, to real windows.
constexpr int kCharWidth = 6;
constexpr int kLineHeight = 13;
constexpr int kWideW = 10;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class DcTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    metrics.SetWidth(u'W', kWideW);
    // The layer is given a pointer, not a copy, so widths that a test changes in metrics later
    // take effect at once.
    ui::SetTextMetrics(&metrics);
  }
  void TearDown() override {
    // Taken back while metrics still exists, since the member is destroyed after TearDown.
    ui::SetTextMetrics(nullptr);
    UiTest::TearDown();
  }
  ui::FakeTextMetrics metrics{kCharWidth, kLineHeight};
};

TEST_F(DcTest, DrawTextCalcRectMeasuresWithTheFakeMetrics) {
  struct Case {
    const char *name;
    std::u16string text;
    int width;
    UINT format;
    int right;
    int height;
  };
  // "Wow" is 10 + 6 + 6 = 22. "A&&B" shows a single ampersand, so it is three characters. At width
  // 50 "one two" (42) fits and "three" moves down; "aa bb" is exactly 30 and still fits in 30. A
  // word wider than the rectangle is not split: it widens the rectangle to 60.
  std::vector<Case> cases = {
      {"single line", u"Hello", 200, DT_SINGLELINE, 30, kLineHeight},
      {"a wide letter", u"Wow", 200, DT_SINGLELINE, 2 * kCharWidth + kWideW, kLineHeight},
      {"prefix removed", u"&File", 200, DT_SINGLELINE, 24, kLineHeight},
      {"prefix kept", u"&File", 200, DT_SINGLELINE | DT_NOPREFIX, 30, kLineHeight},
      {"doubled ampersand", u"A&&B", 200, DT_SINGLELINE, 18, kLineHeight},
      {"word break", u"one two three", 50, DT_WORDBREAK, 42, 2 * kLineHeight},
      {"breaks at every fitting blank", u"aa bb cc dd", 30, DT_WORDBREAK, 30, 2 * kLineHeight},
      {"a word wider than the width", u"abcdefghij xy", 30, DT_WORDBREAK, 60, 2 * kLineHeight},
      {"line breaks without word break", u"a\r\nbb\nccc", 5, 0, 18, 3 * kLineHeight},
      {"no break when it fits", u"one two", 200, DT_WORDBREAK | DT_INTERNAL, 42, kLineHeight},
      {"ellipsis keeps the width", u"abcdefghij", 40, DT_SINGLELINE | DT_END_ELLIPSIS, 40, kLineHeight},
  };
  ui::test::Canvas canvas(10, 10);
  CDC *dc = CDC::FromHandle(canvas.Dc());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starts away from the origin and with no height, to show that DT_CALCRECT moves only the
    // right and bottom edges.
    CRect rect(5, 7, 5 + c.width, 7);
    EXPECT_EQ(dc->DrawText(CString(c.text.c_str()), &rect, c.format | DT_CALCRECT), c.height);
    EXPECT_EQ(rect, CRect(5, 7, 5 + c.right, 7 + c.height));
  }
}

// Layouts sized with MeasureText hold the drawn text only if both ways of measuring break and
// count lines alike. The widths run from 20, where three characters fit, to 400, where each line
// fits whole.
TEST_F(DcTest, DrawTextAgreesWithTheLayersTextMeasuring) {
  ui::FontSpec font;
  ui::test::Canvas canvas(10, 10);
  CDC *dc = CDC::FromHandle(canvas.Dc());
  for (const std::u16string text : {u"Join the network now", u"a b", u"x\nlonger line here"}) {
    for (int width : {20, 60, 400}) {
      CRect rect(0, 0, width, 0);
      dc->DrawText(CString(text.c_str()), &rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      EXPECT_EQ(rect.Size(), ui::MeasureText(font, text, width)) << Utf16ToUtf8(text) << " at " << width;
    }
  }
}

// Counts the widths asked of the fake metrics.
class CountingMetrics : public ui::FakeTextMetrics {
 public:
  using FakeTextMetrics::FakeTextMetrics;
  // Counts the call and leaves the width to the base class, so the breaks are the same as with the
  // plain fake metrics.
  int32_t TextWidth(const ui::FontSpec &font, std::u16string_view text) const override {
    ++asked;
    return FakeTextMetrics::TextWidth(font, text);
  }
  // Mutable because TextWidth is const, as the base class declares it.
  mutable int asked = 0;
};

// Long paragraphs break where a word-by-word fill would, with uneven words
// and wide letters, and a line costs a few measures rather than one per
// word: help texts run to dozens of words and each measure shapes the line.
TEST_F(DcTest, LongParagraphsBreakAtTheLastFittingBlankWithFewMeasures) {
  CountingMetrics counting(kCharWidth, kLineHeight);
  counting.SetWidth(u'W', kWideW);
  ui::SetTextMetrics(&counting);
  const std::vector<std::u16string> words = {u"a", u"WWWW", u"network", u"is", u"the", u"WAN", u"bb",
                                             u"configuration", u"of", u"x", u"Wendock", u"ports"};
  std::u16string text;
  for (int i = 0; i < 120; ++i) {
    // A double blank before every 17th word makes sure that a run of blanks at a break is dropped
    // as a whole.
    if (!text.empty()) text += (i % 17 == 0) ? u"  " : u" ";
    // 7 and 12 have no common factor, so the steps of 7 visit all twelve words before one comes
    // again.
    text += words[(i * 7) % words.size()];
  }
  const ui::FontSpec font;
  // At 60 "configuration", 13 * 6 = 78 px, is wider than the line and has to stand alone; at the
  // larger widths it fits.
  for (int width : {60, 97, 150, 333}) {
    SCOPED_TRACE(width);
    // Word by word: the longest run of words that fits, blanks included.
    std::vector<std::u16string> expected;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.size();
      if (counting.TextWidth(font, text.substr(start)) > width) {
        end = std::u16string::npos;
        for (size_t i = start; i < text.size(); ++i) {
          if (text[i] != u' ') continue;
          // Longer runs only get wider, so the search can stop at the first blank whose text does
          // not fit; end keeps the last one that did.
          if (counting.TextWidth(font, text.substr(start, i - start)) > width) break;
          end = i;
        }
        // Not even the first word fits, so it is taken whole. If it is also the last word, find
        // returns npos and the loop ends below.
        if (end == std::u16string::npos) end = text.find(u' ', start);
      }
      expected.push_back(text.substr(start, end - start));
      start = text.find_first_not_of(u' ', end);
      if (start == std::u16string::npos) break;
    }
    // The reference above measured with the same object, so its calls are taken off before the
    // real ones are counted.
    counting.asked = 0;
    const std::vector<std::u16string_view> lines = ui::BreakTextLines(font, text, width);
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(std::u16string(lines[i]), expected[i]) << "line " << i;
    // Four measures a line on average, however many words a line holds.
    EXPECT_LE(counting.asked, static_cast<int>(4 * lines.size()));
  }
  // Puts the fixture's metrics back before counting goes out of scope.
  ui::SetTextMetrics(&metrics);
}

// Word by word, as each line was once found: the whole rest when it fits,
// else up to the last blank before which the line fits, else the first word.
std::vector<std::u16string> BreakWordByWord(const ui::TextMetrics &measure, const ui::FontSpec &font,
                                            std::u16string_view text, int32_t width) {
  // Only a blank or a tab allows a break, so no-break and zero-width spaces keep their neighbours
  // on one line.
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (true) {
    const size_t newline = text.find(u'\n', start);
    std::u16string_view paragraph =
        text.substr(start, newline == std::u16string_view::npos ? newline : newline - start);
    // A carriage return at the end of a paragraph belongs to the line break: "a\r\nb" gives "a"
    // and "b". One in the middle stays in the text.
    if (!paragraph.empty() && paragraph.back() == u'\r') paragraph.remove_suffix(1);
    size_t from = 0;
    // Runs at least once, so an empty paragraph still gives an empty line: an empty text is one
    // line and "\n" is two.
    do {
      size_t end = paragraph.size();
      // A negative width means no limit, so a paragraph then breaks only at its newlines.
      if (width >= 0 && measure.TextWidth(font, paragraph.substr(from)) > width) {
        end = std::u16string_view::npos;
        for (size_t i = from; i < paragraph.size(); ++i) {
          if (!blank(paragraph[i])) continue;
          if (measure.TextWidth(font, paragraph.substr(from, i - from)) > width) break;
          end = i;
        }
        if (end == std::u16string_view::npos) {
          end = from;
          while (end < paragraph.size() && !blank(paragraph[end])) ++end;
        }
      }
      lines.emplace_back(paragraph.substr(from, end - from));
      // The blanks at a break belong to neither line. Skipping them also moves from forward when
      // the line itself was empty, as before a leading blank, so the loop comes to an end.
      from = end;
      while (from < paragraph.size() && blank(paragraph[from])) ++from;
    } while (from < paragraph.size());
    if (newline == std::u16string_view::npos) break;
    // After a final newline this equals the length of the text, and the next round adds the empty
    // last line.
    start = newline + 1;
  }
  return lines;
}

// Odd texts break as word by word would, with the fake widths and with Qt's
// for plain, bold, italic and CJK fonts, at every width from none to wide.
TEST_F(DcTest, OddTextsBreakAsWordByWordWithFakeAndRealWidths) {
  // Kerned pairs, ligatures and combining marks make a run's width differ from the sum of its
  // characters, so a breaker that added up parts would give itself away here. Others are only
  // blanks, mix line endings or hold characters outside the basic plane.
  std::vector<std::u16string> texts = {
      u"",
      u" ",
      u"   ",
      u"\t",
      u"nospacesatallinthisratherlongword",
      u"  leading blanks then words",
      u"trailing blanks   ",
      u"several    blanks     in a     row",
      u"tabs\tbetween\t\twords and\tblanks",
      u"line one\nline two is longer\n\nafter an empty line",
      u"crlf ends\r\nthe lines\r\n",
      u"\n",
      u"\r\n\r\n",
      u"a lone\rcarriage return",
      u"averyveryverylongwordthatneverfits then short words a b c",
      u"short then averyveryverylongwordthatneverfits x",
      u"AV To Ty WA Yo LT P. F, Te Va AVAVAVAV",
      u"fi fl ffi ffl office affluent difficult",
      u"caf\u00e9 na\u00efve r\u00e9sum\u00e9 \u00fcber Stra\u00dfe",
      u"e\u0301 a\u0300 o\u0308 combining \u0301 marks",
      u"\u65e0\u7ebf\u57fa\u7ad9\u7684\u8bbe\u7f6e \u7f51\u7edc \u540d\u79f0\u548c\u5bc6\u7801",
      u"\u65e0\u7ebf\u57fa\u7ad9\u7684\u8bbe\u7f6e\u7f51\u7edc\u540d\u79f0\u548c\u5bc6\u7801",
      u"mixed \u65e0\u7ebf and Latin \u57fa\u7ad9 words",
      u"\u0645\u0631\u062d\u0628\u0627 \u0628\u0643 \u0641\u064a \u0627\u0644\u0634\u0628\u0643\u0629",
      u"zero\u200bwidth\u200bspaces and \u00a0no-break\u00a0spaces",
      u"emoji \U0001F600 and \U0001F4F6 signal",
      u"&Ampersands && stay & as given",
  };
  // Help-like paragraphs of uneven words and blanks.
  const std::vector<std::u16string> words = {
      u"a",    u"WWWW",          u"network", u"is", u"the", u"WAN",   u"bb",
      u"iiii", u"configuration", u"of",      u"x",  u"mmm", u"ports", u"\u65e0\u7ebf"};
  for (int seed = 1; seed <= 6; ++seed) {
    std::u16string text;
    for (int i = 0; i < 60; ++i) {
      // The seed moves the places of double blanks and tabs: with seed 1 a double blank comes
      // before word 11 and a tab before word 13.
      if (!text.empty()) text += (i * seed) % 11 == 0 ? u"  " : (i * seed) % 13 == 0 ? u"\t" : u" ";
      text += words[(i * (seed + 4) + seed) % words.size()];
    }
    texts.push_back(text);
  }
  ui::FontSpec bold;
  bold.weight = FW_BOLD;
  ui::FontSpec italic;
  italic.italic = true;
  italic.pixelSize = 13;
  ui::FontSpec cjk;
  cjk.family = u"WenQuanYi Zen Hei";
  ui::FontSpec serif;
  serif.family = u"DejaVu Serif";
  serif.pixelSize = 17;
  struct Measure {
    const char *name;
    const ui::TextMetrics *metrics;
    std::vector<ui::FontSpec> fonts;
  };
  const std::vector<Measure> measures = {{"fake", &metrics, {ui::FontSpec()}},
                                         {"qt", &ui::QtTextMetrics(), {ui::FontSpec(), bold, italic, cjk, serif}}};
  for (const Measure &measure : measures) {
    // BreakTextLines uses the installed metrics while the reference is handed its own, so both
    // must be the same object for a fair comparison.
    ui::SetTextMetrics(measure.metrics);
    for (const ui::FontSpec &font : measure.fonts) {
      for (const std::u16string &text : texts) {
        // Goes from no limit (-1) through every width up to 40, where single characters decide,
        // and then in steps of 7 up to 418.
        for (int width = -1; width <= 420; width += width < 40 ? 1 : 7) {
          const std::vector<std::u16string> expected = BreakWordByWord(*measure.metrics, font, text, width);
          const std::vector<std::u16string_view> lines = ui::BreakTextLines(font, text, width);
          // The lines are views into text; they are copied so they can be compared with the
          // reference's strings.
          const std::vector<std::u16string> got(lines.begin(), lines.end());
          ASSERT_EQ(got, expected) << measure.name << " " << Utf16ToUtf8(font.family) << " " << font.pixelSize
                                   << " at " << width << ": " << Utf16ToUtf8(text);
        }
      }
    }
  }
  ui::SetTextMetrics(&metrics);
}

// A font asked for again is the one made before, with its resolved engine,
// not a new font per control or per measure; a different one is its own.
TEST_F(DcTest, TheSameFontSpecGivesTheFontMadeBefore) {
  ui::FontSpec bold;
  bold.weight = FW_BOLD;
  const QFont first = ui::QtFont(ui::FontSpec());
  // isCopyOf asks whether two fonts share their data, which equal fonts made separately would not.
  EXPECT_TRUE(ui::QtFont(ui::FontSpec()).isCopyOf(first));
  EXPECT_FALSE(ui::QtFont(bold).isCopyOf(first));
  EXPECT_TRUE(ui::QtFont(bold).bold());
  EXPECT_FALSE(first.bold());
}

// A caller's change to its font leaves the kept one alone; more fonts than
// are kept, and fonts made on another thread, each match their own spec.
TEST_F(DcTest, KeptFontsStayAsMadeWhateverTheCallersDoWithThem) {
  QFont changed = ui::QtFont(ui::FontSpec());
  // A QFont shares its data until it is changed; the setter gives this copy data of its own, and
  // the kept font stays as it was.
  changed.setBold(true);
  changed.setPixelSize(40);
  EXPECT_FALSE(ui::QtFont(ui::FontSpec()).bold());
  EXPECT_EQ(ui::QtFont(ui::FontSpec()).pixelSize(), ui::FontSpec().pixelSize);
  const auto specOf = [](int i) {
    ui::FontSpec spec;
    // Sizes run from 8 to 32. Numbers 25 apart have the same size but differ in weight, so the
    // first 50 specs all differ.
    spec.pixelSize = 8 + i % 25;
    spec.weight = i % 2 ? FW_BOLD : FW_NORMAL;
    spec.italic = i % 3 == 0;
    spec.underline = i % 5 == 0;
    return spec;
  };
  const auto matches = [](const QFont &font, const ui::FontSpec &spec) {
    return font.pixelSize() == spec.pixelSize && font.bold() == (spec.weight >= FW_BOLD) &&
           font.italic() == spec.italic && font.underline() == spec.underline &&
           font.family() == QString::fromStdU16String(spec.family);
  };
  // Later rounds ask for each font again after many others have been asked for, so one that was
  // dropped or mixed up in between would show.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 70; ++i) EXPECT_TRUE(matches(ui::QtFont(specOf(i)), specOf(i))) << round << " " << i;
  }
  // Widths measured on this thread, to be compared with those of the same specs on the worker
  // thread.
  std::vector<int32_t> here;
  for (int i = 0; i < 70; ++i) {
    here.push_back(QFontMetrics(ui::QtFont(specOf(i))).horizontalAdvance(QStringLiteral("Wendock ports")));
  }
  std::vector<int32_t> there;
  bool allMatch = true;
  std::thread worker([&] {
    for (int i = 0; i < 70; ++i) {
      const QFont font = ui::QtFont(specOf(i));
      allMatch = allMatch && matches(font, specOf(i));
      there.push_back(QFontMetrics(font).horizontalAdvance(QStringLiteral("Wendock ports")));
    }
  });
  // The worker writes allMatch and there without a lock, so they may be read only after the join.
  worker.join();
  EXPECT_TRUE(allMatch);
  EXPECT_EQ(there, here);
}

// The opaque background of drawn text shows where the text went.
TEST_F(DcTest, AlignmentAndEllipsisPlaceTheTextAsMeasured) {
  struct Case {
    const char *name;
    std::u16string text;
    UINT format;
    int left;  // of the background, in a 100 x 40 rectangle at (0, 0)
    int width;
    int top;
  };
  // Four characters are 24 px: centred they start at (100 - 24) / 2 = 38 and, rounded down, at (40
  // - 13) / 2 = 13; at the right and bottom they start at 76 and 27. The alphabet would need 156
  // px, so it is cut until text and ellipsis take 16 characters, 96 px, the most that fit in 100.
  std::vector<Case> cases = {
      {"left top", u"abcd", DT_SINGLELINE, 0, 24, 0},
      {"centred", u"abcd", DT_SINGLELINE | DT_CENTER | DT_VCENTER, 38, 24, 13},
      {"right bottom", u"abcd", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 76, 24, 27},
      {"ellipsis", u"abcdefghijklmnopqrstuvwxyz", DT_SINGLELINE | DT_END_ELLIPSIS, 0, 96, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ui::test::Canvas canvas(120, 50);
    CDC *dc = CDC::FromHandle(canvas.Dc());
    dc->SetBkMode(OPAQUE);
    dc->SetBkColor(kRed);
    dc->SetTextColor(kWhite);  // glyphs are wider than the fake metrics: white on white
    CRect rect(0, 0, 100, 40);
    EXPECT_EQ(dc->DrawText(CString(c.text.c_str()), &rect, c.format), kLineHeight);
    EXPECT_EQ(canvas.Pixel(c.left, c.top + 1), kRed);
    // The last column and row still inside the background; the column after it must already be
    // white.
    EXPECT_EQ(canvas.Pixel(c.left + c.width - 1, c.top + kLineHeight - 1), kRed);
    EXPECT_EQ(canvas.Pixel(c.left + c.width, c.top + 1), kWhite) << "ends where measured";
    // Text that starts at 0 has no pixel to its left to look at.
    if (c.left > 0) {
      EXPECT_EQ(canvas.Pixel(c.left - 1, c.top + 1), kWhite);
    }
  }
}

TEST_F(DcTest, ShapesAndRegionsFillWithTheSelectedBrushInsideTheirOutline) {
  ui::test::Canvas canvas(100, 100);
  CDC *dc = CDC::FromHandle(canvas.Dc());
  CBrush blue(kBlue);
  // A null pen draws no outline, so the pixels show the brush alone.
  CPen none(PS_NULL, 0, 0);
  dc->SelectObject(&blue);
  dc->SelectObject(&none);
  dc->Ellipse(0, 0, 40, 40);
  // The slanted side runs along x + y = 90, so (55, 5) lies inside and (85, 35) outside.
  POINT triangle[] = {{50, 0}, {90, 0}, {50, 40}};
  dc->Polygon(triangle, 3);
  CRgn round;
  ASSERT_TRUE(round.CreateRoundRectRgn(0, 50, 40, 90, 20, 20));
  CBrush red(kRed);
  // FillRgn paints with the brush it is given; the blue one stays selected.
  dc->FillRgn(&round, &red);
  dc->FillSolidRect(CRect(60, 60, 70, 70), kRed);

  EXPECT_EQ(canvas.Pixel(20, 20), kBlue);
  EXPECT_EQ(canvas.Pixel(1, 1), kWhite) << "outside the ellipse";
  EXPECT_EQ(canvas.Pixel(55, 5), kBlue);
  EXPECT_EQ(canvas.Pixel(85, 35), kWhite) << "outside the triangle";
  EXPECT_EQ(canvas.Pixel(20, 70), kRed);
  EXPECT_EQ(canvas.Pixel(0, 50), kWhite) << "the round corner";
  EXPECT_EQ(canvas.Pixel(65, 65), kRed);
  EXPECT_EQ(canvas.Pixel(70, 65), kWhite) << "right edge exclusive";

  EXPECT_TRUE(round.PtInRegion(CPoint(20, 70)));
  EXPECT_FALSE(round.PtInRegion(CPoint(0, 50)));
  CRgn square;
  square.CreateRectRgn(0, 50, 20, 90);
  CRgn rest;
  // The order counts: this is the round region less the square, so the half left of x = 20 goes
  // and the box that remains starts there.
  EXPECT_NE(rest.CombineRgn(&round, &square, RGN_DIFF), ERROR);
  EXPECT_FALSE(rest.PtInRegion(CPoint(10, 70)));
  EXPECT_TRUE(rest.PtInRegion(CPoint(30, 70)));
  CRect box;
  rest.GetRgnBox(&box);
  EXPECT_EQ(box, CRect(20, 50, 40, 90));
}

TEST_F(DcTest, TheStateOfADcIsSharedByItsObjectsAndRestored) {
  ui::test::Canvas canvas(10, 10);
  CDC *dc = CDC::FromHandle(canvas.Dc());
  CDC other;
  // A second object on the same device context; a colour set through one is read through the
  // other, because the state belongs to the context.
  other.Attach(canvas.Dc());
  dc->SetTextColor(kBlue);
  EXPECT_EQ(other.GetTextColor(), kBlue);
  int saved = dc->SaveDC();
  dc->SetTextColor(kRed);
  CFont bold;
  LOGFONTW font{};
  font.lfHeight = -20;
  font.lfWeight = FW_BOLD;
  bold.CreateFontIndirect(&font);
  dc->SelectObject(&bold);
  // Changed after the font was selected and still counted: two characters of 2 px give 4.
  metrics.SetWidth(u'i', 2);
  EXPECT_EQ(dc->GetTextExtent(CString(u"ii")), CSize(4, kLineHeight));
  // Brings back the earlier font together with the colour, so bold is no longer selected when it
  // is destroyed.
  EXPECT_TRUE(dc->RestoreDC(saved));
  EXPECT_EQ(dc->GetTextColor(), kBlue);
  // The canvas still owns the context; without this the destructor of other would delete it.
  other.Detach();
}

TEST_F(DcTest, ClientDcsMeasureWithTheWindowsFont) {
  ui::FakeTextMetrics bolder(kCharWidth, kLineHeight, /*boldExtra=*/2);
  ui::SetTextMetrics(&bolder);
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, u"w", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  CFont bold;
  LOGFONTW font{};
  font.lfHeight = -11;
  font.lfWeight = FW_BOLD;
  bold.CreateFontIndirect(&font);
  window.SetFont(&bold);
  {
    // The block ends the context's life before its window is destroyed.
    CClientDC dc(&window);
    // No font is selected here: 3 * (6 + 2) = 24 comes out only if the context took the window's
    // bold font by itself.
    EXPECT_EQ(dc.GetTextExtent(CString(u"abc")).cx, 3 * (kCharWidth + 2));
  }
  window.DestroyWindow();
}

// A window that paints itself through CPaintDC in WM_PAINT.
class PaintedWindow : public CWnd {
 protected:
  void OnPaint() {
    // Must be created in the handler: it begins the painting and, when destroyed, ends it, which
    // marks the window as up to date.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kBlue);
    // The right half: in a client area of 40 by 20 it runs from x = 20 to 40 and is painted over
    // the blue.
    CRect inner(client.Width() / 2, 0, client.Width(), client.Height());
    CBrush red(kRed);
    dc.FillRect(&inner, &red);
  }
  DECLARE_MESSAGE_MAP()
};

// OnPaint is not virtual here; this map is what leads WM_PAINT to it.
BEGIN_MESSAGE_MAP(PaintedWindow, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(DcTest, APaintDcDrawsOnTheWindowDuringWmPaint) {
  PaintedWindow window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, u"paint", WS_POPUP, CRect(0, 0, 40, 20), nullptr, 0));
  window.ShowWindow(SW_SHOW);
  // x = 5 lies in the left half and x = 35 in the right one, so the two colours also show that the
  // second fill came after the first.
  EXPECT_EQ(ui::test::PixelAt(&window, CPoint(5, 10)), kBlue);
  EXPECT_EQ(ui::test::PixelAt(&window, CPoint(35, 10)), kRed);
  window.DestroyWindow();
}

}  // namespace
