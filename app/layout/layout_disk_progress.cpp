// The progress area of a disk erase, archive or migration: a bar, a Cancel
// button and a centred status text, from the status dictionary a station
// reports. The numbers in it are the station's: they are read by type and
// the percentages computed without overflow, so that nothing it reports
// can crash the page or push the bar out of its range.
#include <cstdlib>
#include <limits>

#include "app/display/quantity_texts.h"
#include "app/layout/layout_compound_ids.h"
#include "app/layout/layout_manager.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_string.h"
#include "core/kv/kv_utilities.h"
#include "platform/res/res_table_ids.h"

namespace {

constexpr int32_t kBarWidth = 200;
// The bar's upper end and also the scale of Percent, so a percentage can be set as a position
// directly.
constexpr int32_t kPercentRange = 100;
constexpr UINT kMarqueeIntervalMs = 100;
constexpr int32_t kCancelGap = 8;
constexpr int32_t kCancelRise = 2;
constexpr int32_t kCancelWidth = 50;
constexpr int32_t kCancelHeight = 20;
constexpr int32_t kStatusTextGap = 12;
constexpr char kBarName[] = "MaintenanceProgress";
constexpr char kCancelKey[] = "title_Cancel";

// What a status reports; false when a field has the wrong type.
struct DiskTaskStatus {
  std::string word;
  uint64_t bytesDone = 0;
  uint64_t bytesTotal = 0;
  uint32_t passDone = 0;
  uint32_t passTotal = 0;
};

// A missing number counts as 0; a value of another type is refused.
bool ReadCount(KVTypeRef status, KVTypeRef key, int64_t *out) {
  KVTypeRef value = KVDictionaryGetValue(status, key);
  if (value == nullptr) {
    *out = 0;
    return true;
  }
  // A number that doesn't convert to 64 bits is refused like a value of another type.
  return KVIsNumber(value) && KVNumberGetValue(value, kKVNumberSInt64Type, out);
}

// Checks the dictionary field by field. The word is stored before the counts are read, so out may
// be partly filled when this returns false and must not be used then.
bool ReadStatus(KVTypeRef status, DiskTaskStatus *out) {
  if (!KVIsDictionary(status)) return false;
  KVTypeRef word = KVDictionaryGetValue(status, KVSTR("status"));
  const char *text = nullptr;
  char *toFree = nullptr;
  if (!KVIsString(word) || KVStringGetUTF8Text(word, &text, &toFree) != 0 || text == nullptr) return false;
  out->word = text;
  // The word has been copied into out by now, so the buffer behind it can go.
  free(toFree);
  int64_t bytesDone = 0, bytesTotal = 0, passDone = 0, passTotal = 0;
  if (!ReadCount(status, KVSTR("bytesDone"), &bytesDone) ||
      !ReadCount(status, KVSTR("bytesTotal"), &bytesTotal) ||
      !ReadCount(status, KVSTR("passDone"), &passDone) ||
      !ReadCount(status, KVSTR("passTotal"), &passTotal)) {
    return false;
  }
  // The casts don't check the range: a negative byte count becomes a huge one, and a pass count
  // keeps its low 32 bits. The wide arithmetic and the range tests before the bar is set have to
  // cope with such values.
  out->bytesDone = static_cast<uint64_t>(bytesDone);
  out->bytesTotal = static_cast<uint64_t>(bytesTotal);
  out->passDone = static_cast<uint32_t>(passDone);
  out->passTotal = static_cast<uint32_t>(passTotal);
  return true;
}

// The state of a status word; -1 for the completion words, which change
// nothing.
int32_t StateOf(uint32_t operation, const std::string &word) {
  // The state numbers mean something only together with the operation: the running copy is 2 for
  // an archive but 3 for a migration. Whoever adds a word must also look at the state tests in
  // ShowDiskTaskProgress.
  struct Word {
    uint32_t operation;
    const char *word;
    int32_t state;
  } static constexpr kWords[] = {
      {kDiskEraseOperation, "starting", 1},           {kDiskEraseOperation, "erasing", 2},
      {kDiskEraseOperation, "eraseComplete", 3},      {kDiskEraseOperation, "preparing", 4},
      {kDiskEraseOperation, "prepareComplete", -1},   {kDiskArchiveOperation, "starting", 1},
      {kDiskArchiveOperation, "archiving", 2},        {kDiskArchiveOperation, "archiveComplete", -1},
      {kDiskMigrateOperation, "preparing", 1},        {kDiskMigrateOperation, "starting", 1},
      {kDiskMigrateOperation, "disconnecting", 2},    {kDiskMigrateOperation, "migrating", 3},
      {kDiskMigrateOperation, "migrateComplete", -1},
  };
  for (const Word &entry : kWords) {
    if (entry.operation == operation && word == entry.word) return entry.state;
  }
  // A word not listed for this operation isn't an error; the display treats it as a task that is
  // still starting.
  return 0;
}

// The percentage in 128 bits, which no 64-bit count can overflow; above
// the bar's range when the total is 0.
unsigned __int128 Percent(unsigned __int128 done, unsigned __int128 total) {
  // The result 101 stands for no percentage: it fails the callers' range test, which then show the
  // marquee, and the division by zero is avoided.
  if (total == 0) return kPercentRange + 1;
  // Rounds down, so 999 of 1000 gives 99, and 100 appears only once done reaches total.
  return done * kPercentRange / total;
}

CString Filled(const char *formatKey, const CString &insert) {
  return FormatLocalized(GeneralText(formatKey).GetString(), insert.GetString());
}

// The format takes int arguments, so a larger count stays at 2147483647 instead of turning
// negative.
int ClampToInt(uint64_t value) {
  return value > static_cast<uint64_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                        : static_cast<int>(value);
}

CString CopiedText(const DiskTaskStatus &status) {
  CString done, total;
  ByteSizeToText(status.bytesDone, &done);
  ByteSizeToText(status.bytesTotal, &total);
  return FormatLocalized(GeneralText("ArchiveDiskProgress").GetString(), done.GetString(), total.GetString());
}

// The style has to be set first, because a progress bar runs the marquee only while it has
// PBS_MARQUEE.
void ShowMarquee(CProgressCtrl *bar) {
  bar->ModifyStyle(0, PBS_MARQUEE);
  bar->SetMarquee(TRUE, kMarqueeIntervalMs);
}

// Undoes ShowMarquee in reverse order before setting the position. Callers pass at most 100, so
// the narrowing to int loses nothing.
void ShowPosition(CProgressCtrl *bar, unsigned __int128 percent) {
  bar->SetMarquee(FALSE, 0);
  bar->ModifyStyle(PBS_MARQUEE, 0);
  bar->SetPos(static_cast<int>(percent));
}

}  // namespace

// Can be called again for each new status. A null status means that none has arrived yet and shows
// the waiting text. A malformed status, a completion word or an unknown operation returns before
// anything is touched, so the last display stays.
void WDLayoutManager::ShowDiskTaskProgress(KVTypeRef status, uint32_t operation) {
  DiskTaskStatus reported;
  int32_t state = 0;
  if (status != nullptr) {
    if (!ReadStatus(status, &reported)) return;
    state = StateOf(operation, reported.word);
    bool known = operation == kDiskEraseOperation || operation == kDiskArchiveOperation ||
                 operation == kDiskMigrateOperation;
    if (state < 0 || !known) return;
  }
  CProgressCtrl *bar = AddProgressBar(kBarName, kBarWidth, static_cast<int32_t>(kDiskTaskProgressId));
  if (bar == nullptr) return;
  bar->SetRange32(0, kPercentRange);
  // The button is looked up by its id, so a later call reuses the one made earlier.
  CWnd *cancel = parent_->GetDlgItem(kDiskTaskCancelId);
  if (cancel == nullptr) {
    CRect barRect = RectInParent(bar);
    // For a bar from 20 to 220 the button starts at 228, and it sits 2 higher than the bar.
    CRect place(barRect.right + kCancelGap, barRect.top - kCancelRise,
                barRect.right + kCancelGap + kCancelWidth, barRect.top - kCancelRise + kCancelHeight);
    CString title;
    GetLocalizedString(kPageTitlesTable, kCancelKey, &title);
    cancel = AddPushButton(kCancelKey, title, &place, static_cast<int32_t>(kDiskTaskCancelId));
  }

  CString text;
  // Cancel is enabled only while data is being erased or copied, not while the task waits, starts
  // or finishes.
  bool cancelEnabled = false;
  if (status == nullptr) {
    ShowMarquee(bar);
    text = GeneralText("progWaitingDiskStatus");
  } else if (operation == kDiskEraseOperation) {
    CString step;
    if (state == 2) {
      cancelEnabled = true;
      unsigned __int128 total = static_cast<unsigned __int128>(reported.passTotal) * reported.bytesTotal;
      // Progress runs over all passes: with 1 of 3 passes done and 500 of 1000 bytes in the
      // current one, 1500 of 3000 gives 50 percent. Widening before the multiplication keeps the
      // products from overflowing.
      unsigned __int128 done =
          static_cast<unsigned __int128>(reported.passDone) * reported.bytesTotal + reported.bytesDone;
      unsigned __int128 percent = Percent(done, total);
      // Below 1 percent an erase still shows the marquee, whereas the copying tasks below accept 0
      // as a position.
      if (percent >= 1 && percent <= kPercentRange)
        ShowPosition(bar, percent);
      else
        ShowMarquee(bar);
      if (reported.passTotal != 0) {
        // passDone counts finished passes, so the one under way is the next: 1 done of 3 is shown
        // as 2 of 3. The sum is made in 64 bits, so the largest 32-bit count doesn't wrap to 0.
        step = FormatLocalized(GeneralText("EraseDiskSecurePass").GetString(),
                               ClampToInt(uint64_t{reported.passDone} + 1), ClampToInt(reported.passTotal));
      }
    } else {
      ShowMarquee(bar);
      // States 3 and 4 come after the erasing itself; state 1 and unlisted words share the
      // starting text.
      step = GeneralText(state == 3 || state == 4 ? "EraseDiskFinishing" : "EraseDiskStarting");
    }
    text = Filled("EraseDiskProgress", step);
  } else {
    // The one state in which each operation reports bytes that are worth a percentage.
    int32_t copyingState = operation == kDiskArchiveOperation ? 2 : 3;
    if (state == copyingState) {
      cancelEnabled = true;
      unsigned __int128 percent = Percent(reported.bytesDone, reported.bytesTotal);
      // The percentage is unsigned, so one upper limit is enough; it also catches the 101 for a
      // total of 0.
      if (percent <= kPercentRange)
        ShowPosition(bar, percent);
      else
        ShowMarquee(bar);
    } else {
      ShowMarquee(bar);
    }
    if (operation == kDiskArchiveOperation) {
      text = Filled("ArchiveDiskStatus", state == 2 ? CopiedText(reported) : GeneralText("ArchiveDiskStarting"));
    } else if (state == 3) {
      // A migration joins its label and the copied amounts here, while an archive inserts the
      // amounts into a status text of its own.
      CString label = GeneralText("MigrateDiskStatus");
      AppendLabelColon(&label);
      text = FormatLocalized(u"%s %s", label.GetString(), CopiedText(reported).GetString());
    } else {
      text = GeneralText(state == 2 ? "DisconnectingFileSharingUsers" : "MigrateDiskStarting");
    }
  }
  // Set on each update that gets this far, so the button follows the state in both directions.
  if (cancel) cancel->EnableWindow(cancelEnabled);

  // An existing text is only replaced. The gap and the new block move the layout once, on the
  // first call, and not with every update.
  if (FindTextBlock(kDiskTaskStatusTextName, false) != nullptr) {
    SetTextBlockCentered(kDiskTaskStatusTextName, text);
  } else {
    cursorY_ += kStatusTextGap;
    AddCenteredTextBlock(kDiskTaskStatusTextName, text, false, false, true);
  }
}
