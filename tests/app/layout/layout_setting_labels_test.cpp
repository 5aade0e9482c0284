// The layout's setting labels: a hover style gives a hover label that carries
// its setting's code, so that a click asks the page to focus that setting.
#include "app/statics/hover_static.h"
#include "core/base/four_char_code.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/app/layout/layout_fixture.h"

using four_char_codes::C;

TEST_F(LayoutTest, HoverStylesMakeSettingHoverLabelsAndStyleZeroAPlainOne) {
  struct Case {
    const char *name;
    int32_t hoverStyle;
    bool hover;
  };
  const Case cases[] = {
      {"Plain", 0, false}, {"Hover", kHoverStylePlain, true}, {"Alert", kHoverStyleAlert, true}};
  MakePage(400, 300, 150, 20);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CStatic *label =
        manager_->AddSettingLabel(c.name, CString(c.name), CRect(10, 20, 140, 36), C("raNm"), c.hoverStyle);
    ASSERT_NE(label, nullptr);
    auto *hover = dynamic_cast<SettingHoverStatic *>(label);
    ASSERT_EQ(hover != nullptr, c.hover);
    if (hover) {
      EXPECT_EQ(hover->GetPropertyCode(), C("raNm"));
      EXPECT_EQ(hover->GetHoverStyle(), c.hoverStyle);
    }
  }
}
