// A wireless network's name, as the air or a station gave it, is shown as it
// is in the prompts of joining it: an '&' in it is a character, not the mark
// of a mnemonic that the drawing would drop.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/progress/progress_dialog.h"
#include "assistant/pages/network_password_dialog.h"
#include "platform/ui/ui_test_drawn_texts.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

// '&' before a blank and before a letter.
constexpr char16_t kNetwork[] = u"Tom & J\u00e9r\u00f4me's R&D";

class NetworkNamePromptsTest : public UiTest {};

TEST_F(NetworkNamePromptsTest, TheNameIsShownAsItIs) {
  struct Case {
    const char *place;
    std::function<std::unique_ptr<CDialog>()> make;
  } cases[] = {
      {"the progress of joining the network",
       [] { return std::make_unique<ProgressDialog>(CString(kNetwork), kProgressJoiningNetwork, nullptr, nullptr,
                                                    nullptr); }},
      {"the network's password prompt",
       [] { return std::make_unique<CNetworkPasswordDlg>(CString(kNetwork), 4, nullptr); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.place);
    std::unique_ptr<CDialog> dialog = c.make();
    std::vector<std::u16string> drawn;
    ui::test::OnNextModal([&](CDialog *shown) {
      drawn = ui::test::DrawnTexts(shown);
      shown->EndDialog(IDCANCEL);
    });
    dialog->DoModal();
    EXPECT_TRUE(ui::test::DrawnTextsHold(drawn, kNetwork)) << "the name as it is";
    EXPECT_FALSE(ui::test::DrawnTextsHold(drawn, u"Tom  J")) << "no '&' dropped";
  }
}

}  // namespace
