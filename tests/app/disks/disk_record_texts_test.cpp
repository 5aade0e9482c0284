// Texts of the disk records a station lists: the hardware label in each
// combination of vendor, product and revision, and sizes the page cannot
// trust.
#include "app/disks/disk_record_texts.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"

namespace {

// Builds small KV records from format strings and compares the labels and size texts made from
// them, as UTF-8. Record turns a format into a new reference and reports the format when that
// fails; the tests hand the reference straight to a KVOwned and pass only get() to the function
// under test. The size argument goes along with each format, also with those that have no
// placeholder for it.
KVTypeRef Record(const char *format, int64_t size = 0) {
  KVTypeRef made = nullptr;
  EXPECT_EQ(KVCreateFormatted(nullptr, &made, format, size), 0) << format;
  return made;
}

TEST(DiskRecordTextsTest, HardwareLabels) {
  struct Case {
    const char *record;
    const char *label;
  };
  // A product equal to the vendor is shown once: WD, WD and 1.0 give "WD 1.0". An empty revision
  // leaves no blank at the end, and info counts only when the other three are absent, so the first
  // case ignores it.
  const Case cases[] = {
      {"{vendor=WD;product=Passport;revision=1.0;info=i;}", "WD Passport 1.0"},
      {"{vendor=WD;product=WD;revision=1.0;}", "WD 1.0"},
      {"{vendor=WD;revision=1.0;}", "WD 1.0"},
      {"{vendor=WD;product=Passport;revision=;}", "WD Passport"},
      {"{vendor=WD;product=WD;}", "WD"},
      {"{product=Passport;revision=1.0;}", "Passport 1.0"},
      {"{product=Passport;}", "Passport"},
      {"{revision=1.0;}", "1.0"},
      {"{info=Flash Storage;}", "Flash Storage"},
      {"{}", ""},
  };
  for (const Case &c : cases) {
    KVOwned record(Record(c.record));
    EXPECT_EQ(DiskHardwareLabel(record.get()).ToUtf8(), c.label) << c.record;
  }
  // Values of another type count as missing.
  KVOwned numbers(Record("{vendor=%iproduct=Passport;}", 7));
  EXPECT_EQ(DiskHardwareLabel(numbers.get()).ToUtf8(), "Passport");
}

TEST(DiskRecordTextsTest, SizesAreCountedIn64Bits) {
  struct Case {
    int64_t megabytes;
    // Expected return value: it tells that the field held a number, not that a text was written.
    // The sizes out of range return true and still leave the text alone.
    bool number;
    const char *text;
  };
  // 2^30 megabytes are 2^50 bytes, or 1024 TB, the first size without a text. One megabyte less is
  // still shown, and rounds up to "1024.0 TB". 2^50 megabytes would be 2^70 bytes, which wraps to
  // 0 in 64 bits, so the range has to be checked before multiplying.
  const Case cases[] = {
      {1, true, "1.0 MB"},
      {4096, true, "4.0 GB"},
      {(int64_t{1} << 30) - 1, true, "1024.0 TB"},
      {int64_t{1} << 30, true, "unchanged"},
      {int64_t{1} << 50, true, "unchanged"},
      {INT64_MAX, true, "unchanged"},
      {-1, true, "unchanged"},
  };
  for (const Case &c : cases) {
    KVOwned record(Record("{size=%lli}", c.megabytes));
    CString text(u"unchanged");
    EXPECT_EQ(DiskMegabytesText(record.get(), "size", &text), c.number) << c.megabytes;
    EXPECT_EQ(text.ToUtf8(), c.text) << c.megabytes;
  }
  KVOwned textSize(Record("{size=12;}"));
  CString text(u"unchanged");
  EXPECT_FALSE(DiskMegabytesText(textSize.get(), "size", &text));
  // A missing key fails just like the text value above, and neither call touches the out text.
  EXPECT_FALSE(DiskMegabytesText(textSize.get(), "sizeFree", &text));
  EXPECT_EQ(text.ToUtf8(), "unchanged");
}

TEST(DiskRecordTextsTest, TreeLabels) {
  KVOwned named(Record("{name=usb1;size=%i}", 1024));
  EXPECT_EQ(DiskTreeLabel(named.get()).ToUtf8(), "usb1") << "without info the name";
  KVOwned bare(Record("{name=usb1;info=Bare;size=%i}", 1024));
  EXPECT_EQ(DiskTreeLabel(bare.get()).ToUtf8(), "1.0 GB - Bare");
  // An empty info differs from a missing one: the size is still shown, but without the " - " that
  // would join it to a label.
  KVOwned noLabel(Record("{name=usb1;info=;size=%i}", 1024));
  EXPECT_EQ(DiskTreeLabel(noLabel.get()).ToUtf8(), "1.0 GB");
  KVOwned notADictionary(Record("[usb1]"));
  EXPECT_EQ(DiskTreeLabel(notADictionary.get()).ToUtf8(), "");
}

}  // namespace
