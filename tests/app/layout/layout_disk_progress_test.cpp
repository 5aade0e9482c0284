// The disk task progress area: the bar, the Cancel button and the status
// text for what a station reports during an erase, archive or migration,
// including numbers no honest station sends.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "app/layout/layout_compound_ids.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_string.h"
#include "tests/app/layout/layout_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// Gives ShowDiskTaskProgress made-up status dictionaries and checks the bar, the Cancel button and
// the text it leaves on the page. The operation selects the wording, the status word selects the
// state, and the byte and pass counts set the bar. The first status that has something to show
// builds the area, and later ones update the same controls. Completion words and malformed
// statuses must leave everything as it was. Shown folds the bar's two modes into one number, its
// position or kMarquee, so a case can state either.
constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();
constexpr int kMarquee = -1;  // the bar runs as a marquee

// Describes one status in short form: {"erasing", 50, 100, 1, 7} means 50 of 100 bytes with one of
// seven passes done. A count that is left out puts no key in the dictionary, which is not the same
// as a count of zero, and a null word leaves out "status". The word is only pointed to, so it must
// outlive the report; the tests use literals.
struct Report {
  Report(const char *word = nullptr, std::optional<int64_t> done = {}, std::optional<int64_t> total = {},
         std::optional<int64_t> passesDone = {}, std::optional<int64_t> passesTotal = {})
      : status(word), bytesDone(done), bytesTotal(total), passDone(passesDone), passTotal(passesTotal) {}
  const char *status;
  std::optional<int64_t> bytesDone, bytesTotal, passDone, passTotal;
};

// Takes over the value: the caller passes one it has just created and must not release it. Both
// the value and the key are let go on return, which leaves them to the dictionary.
void Put(KVTypeRef dictionary, const char *key, KVTypeRef value) {
  KVOwned owned(value);
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  KVDictionarySetValue(dictionary, name.get(), value);
}

// A new status dictionary; the caller releases it.
KVTypeRef NewDictionary(const Report &report) {
  KVOwned status(KVDictionaryCreateStandard());
  if (report.status) Put(status.get(), "status", KVStringCreateWithCString(nullptr, report.status, 0));
  auto number = [&](const char *key, const std::optional<int64_t> &value) {
    // The number is created from the address of its value, hence the address of the optional's
    // content.
    if (value) Put(status.get(), key, KVNumberCreate(nullptr, kKVNumberSInt64Type, &*value));
  };
  number("bytesDone", report.bytesDone);
  number("bytesTotal", report.bytesTotal);
  number("passDone", report.passDone);
  number("passTotal", report.passTotal);
  // Gives up ownership without releasing, so the dictionary outlives the local holder.
  return status.release();
}

}  // namespace

class LayoutDiskProgressTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    // The page is 400 wide; the centred position of the bar is worked out from that.
    MakePage(400, 200, 40, 20);
  }
  CProgressCtrl *Bar() { return dynamic_cast<CProgressCtrl *>(page_->GetDlgItem(kDiskTaskProgressId)); }
  CWnd *Cancel() { return page_->GetDlgItem(kDiskTaskCancelId); }
  std::string StatusText() {
    CWnd *text = manager_->FindTextBlock("TaskStatusString", false);
    // Keeps a missing text block apart from one that is there but empty.
    return text ? TextOf(text) : "<none>";
  }
  // The style is asked first because a position means nothing while the bar runs as a marquee. The
  // bar must exist already.
  int Shown() { return (Bar()->GetStyle() & PBS_MARQUEE) ? kMarquee : Bar()->GetPos(); }
  // The status dictionary of a report, kept until the test ends.
  KVTypeRef Dictionary(const Report &report) {
    made_.push_back(std::make_unique<KVOwned>(NewDictionary(report)));
    return made_.back()->get();
  }

  std::vector<std::unique_ptr<KVOwned>> made_;
};

TEST_F(LayoutDiskProgressTest, BeforeAnyStatusTheAreaWaits) {
  // A null status is allowed and means that the station has not reported yet.
  manager_->ShowDiskTaskProgress(nullptr, kDiskEraseOperation);
  ASSERT_NE(Bar(), nullptr);
  ASSERT_NE(Cancel(), nullptr);
  int lower = -1, upper = -1;
  Bar()->GetRange(lower, upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 100);
  EXPECT_EQ(Shown(), kMarquee);
  EXPECT_FALSE(Cancel()->IsWindowEnabled());
  EXPECT_EQ(StatusText(), "Waiting for the disk status...");
  CRect bar = RectOf(Bar()), cancel = RectOf(Cancel());
  EXPECT_EQ(bar.Width(), 200);
  // The bar starts at (400 - 200) / 2 = 100 and ends at 300, which puts Cancel at 308.
  EXPECT_EQ(bar.left, (400 - 200) / 2);
  EXPECT_EQ(cancel.left, bar.right + 8);
  EXPECT_EQ(cancel.top, bar.top - 2);
  EXPECT_EQ(TextOf(Cancel()), "Cancel");
}

// While erasing, finished passes count in full and the current one by its bytes: one of seven done
// and 50 of 100 bytes give 1.5 / 7, shown as 21. The text counts the current pass, so one done
// reads "Pass 2 of 7", and both numbers stop at 2147483647. For an archive, 512 of 2048 bytes give
// 25. An archive at zero shows position 0, whereas an erase at zero runs as a marquee.
TEST_F(LayoutDiskProgressTest, EachStateShowsItsTextBarAndCancel) {
  struct Case {
    uint32_t operation;
    Report report;
    // Null leaves the text unchecked; the archive with kHuge counts is there for the bar, which
    // must reach 100 without the arithmetic overflowing.
    const char *text;
    int shown;
    // Cancel is enabled only while bytes are being erased, archived or moved. A word belongs to
    // its own operation: "archiving" during a migration shows the starting text, with Cancel
    // disabled.
    bool cancel;
  } cases[] = {
      {kDiskEraseOperation, {"erasing", 50, 100, 1, 7}, "Erasing: Pass 2 of 7", 21, true},
      {kDiskEraseOperation, {"erasing", 100, 100, 6, 7}, "Erasing: Pass 7 of 7", 100, true},
      // Below 1 percent, and past 100, the bar runs as a marquee.
      {kDiskEraseOperation, {"erasing", 0, 100, 0, 7}, "Erasing: Pass 1 of 7", kMarquee, true},
      {kDiskEraseOperation, {"erasing", 900, 100, 0, 1}, "Erasing: Pass 1 of 1", kMarquee, true},
      {kDiskEraseOperation, {"erasing", 50, 0, 0, 0}, "Erasing: ", kMarquee, true},
      {kDiskEraseOperation, {"erasing", kHuge, kHuge, 0xFFFFFFFF, 0xFFFFFFFF}, "Erasing: Pass 2147483647 of 2147483647",
       100, true},
      {kDiskEraseOperation, {"starting"}, "Erasing: Starting to erase the disk...", kMarquee, false},
      {kDiskEraseOperation, {"sleeping"}, "Erasing: Starting to erase the disk...", kMarquee, false},
      {kDiskEraseOperation, {"eraseComplete"}, "Erasing: Finishing...", kMarquee, false},
      {kDiskEraseOperation, {"preparing"}, "Erasing: Finishing...", kMarquee, false},
      {kDiskArchiveOperation, {"starting"}, "Archiving: Starting to archive the disk...", kMarquee, false},
      {kDiskArchiveOperation, {"archiving", 512, 2048}, "Archiving: 512 bytes of 2.0 KB copied", 25, true},
      {kDiskArchiveOperation, {"archiving", 0, 2048}, "Archiving: 0 bytes of 2.0 KB copied", 0, true},
      {kDiskArchiveOperation, {"archiving", 4096, 2048}, "Archiving: 4.0 KB of 2.0 KB copied", kMarquee, true},
      {kDiskArchiveOperation, {"archiving", kHuge, kHuge}, nullptr, 100, true},
      {kDiskArchiveOperation, {"archiving", 5, 0}, "Archiving: 5 bytes of 0 bytes copied", kMarquee, true},
      {kDiskMigrateOperation, {"preparing"}, "Starting to move the disk...", kMarquee, false},
      {kDiskMigrateOperation, {"disconnecting"}, "Disconnecting file sharing users...", kMarquee, false},
      {kDiskMigrateOperation, {"migrating", 1024, 4096}, "Moving the disk: 1.0 KB of 4.0 KB copied", 25, true},
      {kDiskMigrateOperation, {"archiving", 1024, 4096}, "Starting to move the disk...", kMarquee, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.report.status) + " " + std::to_string(c.report.bytesDone.value_or(-1)) + "/" +
                 std::to_string(c.report.bytesTotal.value_or(-1)));
    // From a bar position, so that a marquee is the case's doing.
    manager_->ShowDiskTaskProgress(Dictionary({"archiving", 1, 2}), kDiskArchiveOperation);
    // One of two bytes is 50 percent. Unless the bar stands there, a marquee left over from the
    // case before could pass for this one's result.
    ASSERT_EQ(Shown(), 50);
    manager_->ShowDiskTaskProgress(Dictionary(c.report), c.operation);
    if (c.text) {
      EXPECT_EQ(StatusText(), c.text);
    }
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Cancel()->IsWindowEnabled() != FALSE, c.cancel);
  }
  EXPECT_EQ(manager_->Registry().size(), 4u) << "the page, the bar, Cancel and the text, made once";
}

TEST_F(LayoutDiskProgressTest, CompletionWordsAndBadFieldsChangeNothing) {
  // These statuses carry a finished word, no word at all, or an operation code of no disk task.
  // None of them may touch an area that is already showing progress.
  struct Case {
    uint32_t operation;
    Report report;
  } cases[] = {
      {kDiskArchiveOperation, {"archiveComplete", 10, 10}},
      {kDiskEraseOperation, {"prepareComplete"}},
      {kDiskMigrateOperation, {"migrateComplete"}},
      {kDiskEraseOperation, {nullptr}},  // no status word
      {0x41424344, {"erasing", 1, 2}},  // an operation of no disk task
  };
  manager_->ShowDiskTaskProgress(Dictionary({"erasing", 50, 100, 1, 7}), kDiskEraseOperation);
  // The dump covers the whole page, so a change in any control shows, not only in the bar or the
  // text.
  const std::string before = ui::test::Dump(page_.get());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.report.status ? c.report.status : "(none)");
    manager_->ShowDiskTaskProgress(Dictionary(c.report), c.operation);
    EXPECT_EQ(ui::test::Dump(page_.get()), before);
  }
  // Values of the wrong type.
  KVOwned wordIsNumber(NewDictionary({}));
  Put(wordIsNumber.get(), "status", KVNumberCreate(nullptr, kKVNumberSInt64Type, &kHuge));
  // The byte count is left out here because the next line fills that key with text instead of a
  // number.
  KVOwned countIsText(NewDictionary({"erasing", std::nullopt, 100, 0, 1}));
  Put(countIsText.get(), "bytesDone", KVStringCreateWithCString(nullptr, "lots", 0));
  // A bare string in place of the dictionary, although its text would be a valid status word.
  KVOwned notADictionary(KVStringCreateWithCString(nullptr, "erasing", 0));
  for (KVTypeRef status : {wordIsNumber.get(), countIsText.get(), notADictionary.get()}) {
    manager_->ShowDiskTaskProgress(status, kDiskEraseOperation);
    EXPECT_EQ(ui::test::Dump(page_.get()), before);
  }
}

TEST_F(LayoutDiskProgressTest, NothingIsBuiltForACompletionBeforeTheArea) {
  manager_->ShowDiskTaskProgress(Dictionary({"archiveComplete"}), kDiskArchiveOperation);
  EXPECT_EQ(Bar(), nullptr);
  // Only the page is registered: a task that is already over must not put up a bar that nothing
  // would update.
  EXPECT_EQ(manager_->Registry().size(), 1u);
}

TEST_F(LayoutDiskProgressTest, AnErasingAreaAsItShows) {
  // The picture is taken with the real text measures instead of the ones set for the tests.
  ui::SetTextMetrics(nullptr);
  manager_->AddTextBlock("Erase Disk", false, true, false);
  manager_->ShowDiskTaskProgress(Dictionary({"erasing", 50, 100, 1, 7}), kDiskEraseOperation);
  EXPECT_TRUE(ui::test::Screenshot(page_.get(), ScreenshotFile("layout_disk_progress.png")));
}
