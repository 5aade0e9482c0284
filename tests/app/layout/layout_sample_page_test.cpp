// A page made with every factory: its window tree against a golden dump, and
// a screenshot to look at.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/kv/kv_array.h"
#include "tests/app/layout/layout_fixture.h"
#include "tests/support/temp_folder.h"

using four_char_codes::C;

namespace {

// A file that can't be opened yields an empty string, so a missing golden file shows up as a text
// mismatch and a missing screenshot as size 0. Binary mode keeps PNG bytes and line ends as they
// are on disk.
std::string ReadWhole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Falls back to the current directory: with WD_SOURCE_DIR unset, "a/b.txt" becomes "./a/b.txt".
std::string SourcePath(const char *relative) {
  return std::string(getenv("WD_SOURCE_DIR") ? getenv("WD_SOURCE_DIR") : ".") + "/" + relative;
}

}  // namespace

class SamplePageTest : public LayoutTest {
 protected:
  // The manager holds a raw pointer to the session from SetConfigWin, so it is destroyed first,
  // and the base class cleans up last.
  void TearDown() override {
    manager_.reset();
    session_.reset();
    LayoutTest::TearDown();
  }

  // The page of a wireless setting as the program's pages build theirs.
  void BuildSamplePage() {
    MakePage(480, 790, 180, 16);
    session_ = OpenSessionWithPorts(2);
    ASSERT_NE(session_, nullptr);
    manager_->SetConfigWin(session_.get());
    WDLayoutManager &m = *manager_;
    m.SetColumnWidth(220);
    m.AddTextBlockWithText("intro", u"Choose how this base station joins or makes a wireless network.", false,
                           true, false);
    m.AddPortStatusImage(m.CursorY(), true);
    m.AddSeparator("top");
    m.AddLabeledPopup("raMd", u"Wireless Mode", true, nullptr, static_cast<int32_t>(C("raMd")), false);
    // The cast relies on AddLabeledPopup having just made a combo box under this name, so the
    // lookup must stay after that call.
    CComboBox *mode = static_cast<CComboBox *>(m.FindControl("raMd"));
    mode->AddString(u"Create a wireless network");
    mode->SetCurSel(0);
    m.AddLabeledPopup("raNm", u"Wireless Network Name", false, nullptr, static_cast<int32_t>(C("raNm")),
                      false);
    m.FindControl("raNm")->SetWindowText(u"Walnut Grove");
    m.AddErrorArrowForCode(C("raMd"), true, 0, 3, -1);
    m.AddButtonBesideProperty(C("raNm"), -1, u"Scan", 0, 0);
    m.AddCheckbox("raWE", u"Allow this network to be extended by other base stations", nullptr, -1, false);
    m.AddSettingLabelAt("raCh.Label", u"Radio Channel Selection", 0, -1, 0);
    m.AddRadioGroup(u"", {u"Automatic", u"Manual"}, {-1, -1}, 0);
    // The creator's reference to each choice is released once the choice is appended, before the
    // variable is reused; otherwise the second CreateRadioChoiceInfo would overwrite the only
    // pointer to the first. The array itself is released only after AddRadioChoices has read it.
    KVTypeRef choices = KVArrayCreateStandard();
    KVTypeRef choice = nullptr;
    CreateRadioChoiceInfo(&choice, "Share everything", -1, "Every user of the network sees every disk.", -1);
    KVArrayAppendValue(choices, choice);
    KVRelease(choice);
    CreateRadioChoiceInfo(&choice, "Share with accounts", -1,
                          "Each user signs in with a name and a password.", -1);
    KVArrayAppendValue(choices, choice);
    KVRelease(choice);
    m.AddRadioChoices(u"Disk Access", choices, 4, 0);
    KVRelease(choices);
    m.AddNumberFieldRow("pin", nullptr, 4, -1);
    m.AddVerticalSpace(22);
    m.AddText("status", u"Checking for a firmware update:", false);
    m.AddProgressBar("Update", 300, -1);
    CListCtrl *remotes = m.AddListControl("wdLs", u"Remotes", static_cast<int32_t>(C("wdLs")));
    remotes->InsertColumn(0, u"MAC Address", LVCFMT_LEFT, 120);
    remotes->InsertColumn(1, u"Description", LVCFMT_LEFT, 150);
    // Columns come before rows, and the row before its second cell: InsertItem fills column 0 of
    // row 0, and SetItemText then fills column 1 of that row.
    remotes->InsertItem(0, u"02:00:00:AB:CD:EF");
    remotes->SetItemText(0, 1, u"Kitchen");
    m.AddTableButtons("wdLs", 28673, 28674, 28675);
    // The rectangle is taken from the cursor before the label is added, so the picker keeps this
    // position whatever the label does to the cursor. With CursorY() at 500 it spans 500 to 520.
    CRect clock(m.ColumnX(), m.CursorY(), m.ColumnX() + 160, m.CursorY() + 20);
    m.AddSettingLabelAt("time.Label", u"Date and Time", 3, -1, 0);
    // The style lacks WS_VISIBLE, hence the explicit ShowWindow.
    m.AddDateTimePicker("time", WS_CHILD | WS_TABSTOP, clock, -1)->ShowWindow(SW_SHOW);
    m.AddCheckboxLabel("bsNP", u"Set time automatically", 0, true, 28976);
    m.AddPopup("bsNP", false, nullptr, -1, false);
    m.AddVerticalSpace(34);
    m.AddPushButton("update", u"Check for Updates", nullptr, -1);
    m.AddBottomTextBlock("note", u"Changes take effect when the base station restarts.", false, false);
  }

  std::unique_ptr<BaseStationConfigWin> session_;
};

TEST_F(SamplePageTest, TheWindowTreeMatchesTheGoldenDump) {
  BuildSamplePage();
  std::string dump = ui::test::Dump(page_.get());
  std::string golden = SourcePath("tests/app/layout/golden/sample_page.txt");
  // Any value of WD_UPDATE_GOLDEN, even an empty one, rewrites the golden file. The temporary
  // stream closes at the end of this statement, so the comparison below reads back the new dump.
  if (getenv("WD_UPDATE_GOLDEN")) std::ofstream(golden) << dump;
  EXPECT_EQ(dump, ReadWhole(golden));
}

TEST_F(SamplePageTest, AScreenshotWithTheRealFonts) {
  // Must come before BuildSamplePage, so that the page is built under these metrics and not the
  // ones the fixture set up.
  ui::SetTextMetrics(nullptr);
  BuildSamplePage();
  std::string path = ScreenshotFile("layout_sample_page.png");
  ASSERT_TRUE(ui::test::Screenshot(page_.get(), path));
  std::string png = ReadWhole(path);
  // Stops on an empty or cut-off file before its bytes are looked at. A PNG starts with one
  // non-text byte followed by the letters PNG, hence the three characters from index 1.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}
