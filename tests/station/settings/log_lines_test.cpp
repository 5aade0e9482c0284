/*
 * Checks how syslog lines are split into severity, date and message, and how repeated reads of a
 * log yield only the lines not yet reported. Settings_ParseLogLine gives a dictionary for a
 * well-formed line and null for anything else. CollectNewLogLines cuts a buffer at its NUL bytes,
 * parses the pieces and records the reported lines in a dictionary that the caller keeps between
 * calls. The results therefore depend on the order in which buffers are passed with the same
 * dictionary.
 */
#include "station/settings/log_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "tests/support/kv_compact_xml.h"

namespace {

// Joins the three columns as severity|date|message, or gives "null" for a rejected line. A parsed
// line must have all three, since a std::string cannot be built from a null pointer.
std::string Parsed(const char *line) {
  KVOwned parsed(Settings_ParseLogLine(line));
  if (parsed.get() == nullptr) return "null";
  auto text = [&](KVTypeRef key) {
    return std::string(KVStringGetCStringPtr(KVDictionaryGetValue(parsed.get(), key), kKVStringEncodingUTF8));
  };
  return text(KVSTR("LOGS_SEV_COL")) + "|" + text(KVSTR("LOGS_DATE_COL")) + "|" +
         text(KVSTR("LOGS_MESSAGE_COL"));
}

// The severity is the low three bits of the number in brackets: 13 is 8 + 5, so 5, and 191 gives
// 7. The message begins after the first ": " past the date, so later ones stay in it, as in "a:
// b". In "<13>Jan 12 10:20:30: x" the 15 characters of the date put the colon 16 after '>', one
// too early to count.
TEST(LogLines, Parse) {
  struct Case {
    const char *line;
    const char *parsed;
  } cases[] = {
      {"<13>Jan 12 10:20:30 host prog: Link up", "5|Jan 12 10:20:30|Link up"},
      {"<0>dec  1 00:00:00 h p: a: b", "0|dec  1 00:00:00|a: b"},
      {"<191>Sep 30 23:59:59 base wan: PPP: up", "7|Sep 30 23:59:59|PPP: up"},
      {"<1234>Jan 12 10:20:30 host prog: Link up", "null"},  // '>' 5 after '<'
      {"<13>Foo 12 10:20:30 host prog: Link up", "null"},
      {"<13>Jan 12 10:20:30 host prog: ", "null"},  // empty message
      {"<13>Jan 12 10:20:30 host prog Link up", "null"},
      {"<13>Jan 12 10:20:30: x", "null"},  // no ": " from 17 after '>'
      {"<13>Jan 12", "null"},
      {"<1x>Jan 12 10:20:30 host prog: Link up", "null"},
      {"<>Jan 12 10:20:30 host prog: Link up", "null"},
      {"13>Jan 12 10:20:30 host prog: Link up", "null"},
      {"<13", "null"},
      {"", "null"},
  };
  for (const Case &c : cases) EXPECT_EQ(Parsed(c.line), c.parsed) << c.line;
  EXPECT_EQ(Parsed(nullptr), "null");
}

// The limit counts bytes, not characters. In the second case the first byte of the pair would be
// the last one allowed, so both go and one byte less than the limit is kept. In the third the pair
// ends exactly at the limit and stays.
TEST(LogLines, MessageIsCutOnACharacterBoundary) {
  struct Case {
    std::string message;
    size_t kept;
  } cases[] = {
      {std::string(2000, 'x'), kLogMessageLimit},
      // A two-byte character across the limit is left out whole.
      {std::string(kLogMessageLimit - 1, 'x') + "\xC3\xA9tail", kLogMessageLimit - 1},
      {std::string(kLogMessageLimit - 2, 'x') + "\xC3\xA9tail", kLogMessageLimit},
  };
  for (const Case &c : cases) {
    std::string line = "<13>Jan 12 10:20:30 host prog: " + c.message;
    KVOwned parsed(Settings_ParseLogLine(line.c_str()));
    ASSERT_NE(parsed.get(), nullptr);
    const char *message = KVStringGetCStringPtr(KVDictionaryGetValue(parsed.get(), KVSTR("LOGS_MESSAGE_COL")),
                                                kKVStringEncodingUTF8);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(std::string(message), c.message.substr(0, c.kept));
  }
}

// The size is passed explicitly, so NUL bytes inside the buffer are kept as line separators.
KVTypeRef Buffer(const std::string &bytes) {
  return KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(bytes.data()),
                      static_cast<int32_t>(bytes.size()));
}

std::string Messages(KVTypeRef lines) {
  std::string text;
  for (int32_t i = 0; i < KVArrayGetCount(lines); ++i) {
    text += KVStringGetCStringPtr(
        KVDictionaryGetValue(KVArrayGetValueAtIndex(lines, i), KVSTR("LOGS_MESSAGE_COL")),
        kKVStringEncodingUTF8);
    text += ";";
  }
  return text;
}

// A successful call also adds to seen, so calling this twice with the same buffer gives different
// results. On an error, lines is not read.
std::string Collect(KVTypeRef buffer, KVTypeRef seen) {
  KVTypeRef lines = nullptr;
  int32_t err = CollectNewLogLines(buffer, seen, &lines);
  KVOwned owned(lines);
  return err != 0 ? "error " + std::to_string(err) : Messages(lines);
}

TEST(LogLines, OnlyNewLines) {
  using namespace std::string_literals;
  // The s suffix keeps the whole literal; converting it from a plain char pointer would stop at
  // the first NUL. The unparsable "junk" and the empty piece after it are skipped without failing
  // the call.
  KVOwned seen(KVDictionaryCreateStandard());
  KVOwned first(Buffer("<13>Jan 12 10:20:30 host prog: one\0junk\0\0<14>Jan 12 10:20:31 host prog: two\0"s));
  KVOwned second(
      Buffer("<13>Jan 12 10:20:30 host prog: one\0<14>Jan 12 10:20:31 host prog: two\0"
             "<14>Jan 12 10:20:32 host prog: three"s));
  EXPECT_EQ(Collect(first.get(), seen.get()), "one;two;");
  EXPECT_EQ(Collect(first.get(), seen.get()), "");
  // The last line of this buffer has no closing NUL and is still reported.
  EXPECT_EQ(Collect(second.get(), seen.get()), "three;");
  // One entry for each line reported so far; "junk" left none.
  EXPECT_EQ(KVDictionaryGetCount(seen.get()), 3);
  // A string is accepted as well as data; any other type, such as the boolean below, gives
  // kTypeErr.
  EXPECT_EQ(Collect(KVSTR("<13>Jan 12 10:20:33 host prog: four"), seen.get()), "four;");

  KVOwned empty(Buffer(""));
  EXPECT_EQ(Collect(empty.get(), seen.get()), "");
  KVTypeRef lines = nullptr;
  EXPECT_EQ(CollectNewLogLines(nullptr, seen.get(), &lines), kBadArgumentErr);
  EXPECT_EQ(CollectNewLogLines(first.get(), nullptr, &lines), kBadArgumentErr);
  EXPECT_EQ(CollectNewLogLines(kKVBooleanTrue, seen.get(), &lines), kTypeErr);
}

// Old entries must be forgotten to keep the dictionary bounded, but never those of lines still in
// the buffer, or these would be reported again. Running to three times the limit makes sure that
// forgetting takes place.
TEST(LogLines, SeenLinesStayBounded) {
  KVOwned seen(KVDictionaryCreateStandard());
  // Buffers of a ring log: each round drops the oldest line and adds one.
  constexpr int kWindow = 100;
  auto line = [](int n) { return "<13>Jan 12 10:20:30 host prog: line " + std::to_string(n); };
  for (int round = 0; round < 3 * kSeenLogLinesLimit; round += 50) {
    std::string bytes;
    for (int n = round; n < round + kWindow; ++n) bytes += line(n) + '\0';
    KVOwned buffer(Buffer(bytes));
    std::string added = Collect(buffer.get(), seen.get());
    // Only lines the previous round did not hold.
    std::string expected;
    for (int n = round == 0 ? 0 : round + kWindow - 50; n < round + kWindow; ++n) {
      expected += "line " + std::to_string(n) + ";";
    }
    ASSERT_EQ(added, expected) << round;
    // The count may pass the limit by up to one window.
    EXPECT_LE(KVDictionaryGetCount(seen.get()), kSeenLogLinesLimit + kWindow);
  }
}

}  // namespace
