// The files the configuration sheet saves, chosen with real keys through
// the X server: Save Configuration File and Export Log write where their
// dialog says when it is answered with Enter (the proposed name, a name or a
// full path typed over it), write nothing when it is answered with Escape,
// and say so when the typed path leads into a missing folder. The proposed
// name is one file's name in the folder shown, whatever the station's name
// holds. Each file is read back.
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
  bool alert = false;   // the command says it could not write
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
  // says once it has the keyboard; an alert follows only where the case
  // says so.
  void Answer(const Case &c, const std::function<void()> &command) {
    OnNextModalWithKeyboard(input_, [this, &c](CDialog *shown) {
      ui::test::ShowFolder(shown, Utf8ToUtf16(folder_.path()));
      if (!c.typed.empty()) {
        ASSERT_TRUE(input_.Type(c.typed));
      }
      input_.Key(c.key);
    });
    bool alerted = false;
    if (c.alert) {
      ui::test::OnNextModal([&alerted](CDialog *shown) {
        alerted = true;
        shown->EndDialog(IDOK);
      });
    }
    command();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << (c.alert ? "no alert said the file was not written" : "");
    EXPECT_EQ(alerted, c.alert);
  }
  // The station named anew, its sheet read again.
  void Rename(const char *name) {
    CloseSheet();
    KVOwned text(KVStringCreateWithCString(nullptr, name, kKVStringEncodingUTF8));
    ASSERT_EQ(station_.SetProperty(C("syNm"), text.get()), 0);
    ReadAndShow();
  }
  StatisticsPage *ShowLogs() {
    EXPECT_NE(sheet_->SelectPage(kPageLogs, kPageLogs), nullptr);
    auto *page = static_cast<StatisticsPage *>(sheet_->GetPageByCode(kPageLogs));
    EXPECT_TRUE(PumpUntil([&] { return page->logPage.logReceived == 1; }));
    return page;
  }
  std::vector<Case> Cases(const std::string &proposed, const std::string &extension) {
    return {
        {"the proposed name, Enter", u"", XK_Return, proposed},
        {"a typed full path, Enter", Utf8ToUtf16(folder_.File("typed." + extension)), XK_Return, "typed." + extension},
        {"a typed name, Enter", u"named", XK_Return, "named." + extension},
        {"a typed name, Escape", u"escaped", XK_Escape, ""},
        {"a path into a missing folder, Enter", Utf8ToUtf16(folder_.File("missing/typed." + extension)), XK_Return,
         "", true},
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
      EXPECT_EQ(FilesIn(folder_.path()), 0u) << "a file was written";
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
  StatisticsPage *page = ShowLogs();
  for (const Case &c : Cases("Office Log.txt", "txt")) {
    SCOPED_TRACE(c.name);
    Answer(c, [page] { ui::test::Click(page->logPage.GetDlgItem(IDC_EXPORT_LOG)); });
    if (c.written.empty()) {
      EXPECT_EQ(FilesIn(folder_.path()), 0u) << "a file was written";
      continue;
    }
    EXPECT_EQ(Bytes(folder_.File(c.written)), "Dec 15 07:00:01\t5\tstarted\r\n");
    std::filesystem::remove(folder_.File(c.written));
  }
}

// '/' and ':' in the station's name would make the proposed name a path
// into folders that are not there: Enter on it writes into the folder shown.
TEST_F(SaveDialogsKeysX11Test, TheProposedNameOfAStationNamedWithSlashesIsOneFileInTheFolder) {
  Rename("Barn/Loft: East");
  const Case enter{"the proposed name, Enter", u"", XK_Return, ""};
  Answer(enter, [this] { sheet_->OnSaveConfigurationFile(); });
  EXPECT_FALSE(Bytes(folder_.File("BarnLoft East.baseconfig")).empty()) << "no configuration file";
  StatisticsPage *page = ShowLogs();
  Answer(enter, [page] { ui::test::Click(page->logPage.GetDlgItem(IDC_EXPORT_LOG)); });
  EXPECT_EQ(Bytes(folder_.File("BarnLoft East Log.txt")), "Dec 15 07:00:01\t5\tstarted\r\n") << "no log file";
  EXPECT_EQ(FilesIn(folder_.path()), 2u);
}

}  // namespace
