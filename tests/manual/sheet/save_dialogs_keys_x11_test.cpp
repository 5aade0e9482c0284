// The files the configuration sheet saves, chosen with real keys through
// the X server: Save Configuration File and Export Log write where their
// dialog says when it is answered with Enter (the proposed name, or a full
// path typed over it), and write nothing when it is answered with Escape.
// Each file is read back.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/kv/kv_data.h"
#include "core/kv/kv_string.h"
#include "manual/statistics/statistics_page.h"
#include "platform/ui/ui_file_dialog.h"
#include "tests/manual/real_sheet_fixture.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_test_dialogs.h"

namespace {

using four_char_codes::C;

constexpr char kLogLine[] = "<13>Dec 15 07:00:01 office syslogd: started";

std::string Bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t FilesIn(const std::string &folder) {
  return static_cast<size_t>(
      std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

struct Case {
  const char *name;
  std::u16string typed;  // over the proposed name; empty: none
  unsigned long key;
  std::string written;  // in the folder; empty: nothing
};

class SaveDialogsKeysX11Test : public RealSheetTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    RealSheetTest::SetUp();
    ASSERT_TRUE(input_.Ok()) << "no XTest extension";
    ASSERT_FALSE(folder_.path().empty());
    SetFeatures({C("SySt"), C("SysL")});
    KVOwned log(KVDataCreate(nullptr, kLogLine, static_cast<int32_t>(sizeof kLogLine - 1)));
    ASSERT_EQ(station_.SetProperty(C("logm"), log.get()), 0);
    KVOwned name(KVStringCreateWithCString(nullptr, "Office", kKVStringEncodingUTF8));
    ASSERT_EQ(station_.SetProperty(C("syNm"), name.get()), 0);
    KVOwned password(KVStringCreateWithCString(nullptr, kPassword, kKVStringEncodingUTF8));
    ASSERT_EQ(station_.SetProperty(C("syPW"), password.get()), 0);
    ReadAndShow();
  }
  // The command's file dialog, shown in the folder, answered as the case
  // says once it has the keyboard; no alert may follow.
  void Answer(const Case &c, const std::function<void()> &command) {
    OnNextModalWithKeyboard(input_, [this, &c](CDialog *shown) {
      ui::test::ShowFolder(shown, Utf8ToUtf16(folder_.path()));
      if (!c.typed.empty()) {
        ASSERT_TRUE(input_.Type(c.typed));
      }
      input_.Key(c.key);
    });
    command();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  }
  std::vector<Case> Cases(const std::string &proposed, const std::string &extension) {
    return {
        {"the proposed name, Enter", u"", XK_Return, proposed},
        {"a typed full path, Enter", Utf8ToUtf16(folder_.File("typed." + extension)), XK_Return, "typed." + extension},
        {"a typed name, Escape", u"escaped", XK_Escape, ""},
    };
  }

  XTestInput input_;
  TempFolder folder_;
};

TEST_F(SaveDialogsKeysX11Test, SaveConfigurationFileWritesWhereTheDialogSays) {
  for (const Case &c : Cases("Office.baseconfig", "baseconfig")) {
    SCOPED_TRACE(c.name);
    Answer(c, [this] { sheet_->OnSaveConfigurationFile(); });
    if (c.written.empty()) {
      EXPECT_EQ(FilesIn(folder_.path()), 0u) << "Escape wrote a file";
      continue;
    }
    const std::string bytes = Bytes(folder_.File(c.written));
    ASSERT_FALSE(bytes.empty()) << "no file";
    // Saved with the passwords encrypted, as the dialog proposes, under the
    // station's password.
    BaseStationConfigWin opened;
    KVOwned key(KVStringCreateWithCString(nullptr, kPassword, kKVStringEncodingUTF8));
    ASSERT_EQ(opened.OpenConfigurationData(bytes.data(), bytes.size(), key.get()), 0);
    std::string name;
    EXPECT_EQ(opened.GetString(C("syNm"), name), 0);
    EXPECT_EQ(name, "Office");
    std::filesystem::remove(folder_.File(c.written));
  }
}

TEST_F(SaveDialogsKeysX11Test, ExportLogWritesWhereTheDialogSays) {
  ASSERT_NE(sheet_->SelectPage(kPageLogs, kPageLogs), nullptr);
  auto *page = static_cast<StatisticsPage *>(sheet_->GetPageByCode(kPageLogs));
  ASSERT_TRUE(PumpUntil([&] { return page->logPage.logReceived == 1; }));
  for (const Case &c : Cases("Office Log.txt", "txt")) {
    SCOPED_TRACE(c.name);
    Answer(c, [page] { ui::test::Click(page->logPage.GetDlgItem(IDC_EXPORT_LOG)); });
    if (c.written.empty()) {
      EXPECT_EQ(FilesIn(folder_.path()), 0u) << "Escape wrote a file";
      continue;
    }
    EXPECT_EQ(Bytes(folder_.File(c.written)), "Dec 15 07:00:01\t5\tstarted\r\n");
    std::filesystem::remove(folder_.File(c.written));
  }
}

}  // namespace
