#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/format/format.h"
#include "core/kv/kv_errors.h"

namespace {

// "a" followed by e-acute (two bytes) and "b".
const char kAcute[] = "a\xC3\xA9";

TEST(FormatToBuffer, FitsExactly) {
  char buffer[4];
  EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, "%s", "abc"), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, "%sb", kAcute), 4);
  EXPECT_STREQ(buffer, kAcute);
}

TEST(FormatToBuffer, CutsOnlyBetweenCharacters) {
  struct Case {
    size_t size;
    const char *want;
  };
  // "a", a three-byte euro sign, "b": every size that ends inside the euro
  // sign keeps only the "a".
  const char *text = "a\xE2\x82\xAC" "b";
  const Case cases[] = {{1, ""}, {2, "a"}, {3, "a"}, {4, "a"}, {5, "a\xE2\x82\xAC"}, {6, "a\xE2\x82\xAC" "b"}};
  for (const Case &c : cases) {
    char buffer[8];
    memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(FormatToBuffer(buffer, c.size, "%s", text), 5) << c.size;
    EXPECT_STREQ(buffer, c.want) << c.size;
  }
}

TEST(FormatToBuffer, OneByteShortInsideACharacter) {
  char buffer[3];
  EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, "%sb", kAcute), 4);
  EXPECT_STREQ(buffer, "a");
}

TEST(FormatToBuffer, TakesNothingAfterACut) {
  // The e-acute does not fit; the "b" after it would, but must not follow
  // the "a" with the character between them missing.
  char buffer[3];
  EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, "a%sb", "\xC3\xA9"), 4);
  EXPECT_STREQ(buffer, "a");
  // The same for a piece cut between two ASCII characters.
  EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, "%s%s", "abc", "d"), 4);
  EXPECT_STREQ(buffer, "ab");
}

TEST(FormatToBuffer, SizesZeroAndOne) {
  EXPECT_EQ(FormatToBuffer(nullptr, 0, "%d", 12345), 5);
  char buffer[1] = {'X'};
  EXPECT_EQ(FormatToBuffer(buffer, 0, "abc"), 3);
  EXPECT_EQ(buffer[0], 'X');
  EXPECT_EQ(FormatToBuffer(buffer, 1, "abc"), 3);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(FormatToBuffer(nullptr, 4, "abc"), kParamErr);
}

// Writes each format through FormatV into one growing context and records
// the capacity after it.
class GrowingBuffer : public ::testing::Test {
 protected:
  ~GrowingBuffer() override { free(context_.buffer); }

  size_t Append(const char *format, ...) {
    va_list args;
    va_start(args, format);
    EXPECT_GE(FormatV(&context_, format, args), 0);
    va_end(args);
    return context_.capacity;
  }

  FormatContext context_ = {FormatWriteToGrowingBuffer, nullptr, 0, 0, nullptr, nullptr};
};

TEST_F(GrowingBuffer, GrowsBy256ThenMultiplesOf1024) {
  EXPECT_EQ(Append("%10s", ""), 256u);
  EXPECT_EQ(Append("%245s", ""), 256u);  // 255 bytes and the NUL: exactly full
  EXPECT_EQ(Append("x"), 1024u);
  EXPECT_EQ(Append("%767s", ""), 1024u);  // 1023 bytes
  EXPECT_EQ(Append("y"), 2048u);
  EXPECT_EQ(Append("%3000s", ""), 4096u);  // 4024 bytes
  EXPECT_EQ(context_.used, 4024u);
  EXPECT_EQ(context_.buffer[255], 'x');
  EXPECT_EQ(context_.buffer[1023], 'y');
}

TEST(FormatAlloc, WholeOutput) {
  char *text = nullptr;
  EXPECT_EQ(FormatAlloc(&text, "%5000s|%d", "", 7), 5002);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), std::string(5000, ' ') + "|7");
  free(text);

  text = nullptr;
  EXPECT_EQ(FormatAlloc(&text, ""), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  free(text);
}

TEST(FormatAlloc, NothingOnError) {
  char *text = nullptr;
  EXPECT_EQ(FormatAlloc(&text, "abc%lhd", 1), -1);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(FormatAlloc(nullptr, "abc"), kParamErr);
  EXPECT_EQ(FormatAlloc(&text, nullptr), kParamErr);
  EXPECT_EQ(text, nullptr);
}

// What the recording writer returns for the piece it fails.
constexpr int32_t kWriterFailure = -5;

struct Recorder {
  std::vector<std::string> pieces;
  size_t failAt = SIZE_MAX;  // index of the piece that fails with kWriterFailure
};

int32_t Record(const char *text, size_t length, void *context) {
  auto *recorder = static_cast<Recorder *>(context);
  if (recorder->pieces.size() == recorder->failAt) {
    recorder->pieces.emplace_back("<failed>");
    return kWriterFailure;
  }
  recorder->pieces.emplace_back(text, length);
  return static_cast<int32_t>(length);
}

TEST(FormatToCallback, PiecesInOrderThenAnEmptyFlush) {
  Recorder recorder;
  EXPECT_EQ(FormatToCallback(Record, &recorder, "a%sb%dc", "X", 5), 5);
  EXPECT_EQ(recorder.pieces, (std::vector<std::string>{"a", "X", "b", "5", "c", ""}));
}

TEST(FormatToCallback, WriterErrorEndsTheCall) {
  Recorder recorder;
  recorder.failAt = 1;
  EXPECT_EQ(FormatToCallback(Record, &recorder, "a%sb%dc", "X", 5), kWriterFailure);
  // The flush still comes (and here succeeds).
  recorder.failAt = SIZE_MAX;
  EXPECT_EQ(recorder.pieces, (std::vector<std::string>{"a", "<failed>", ""}));
  EXPECT_EQ(FormatToCallback(nullptr, &recorder, "a"), kParamErr);
}

TEST(FormatToCallback, FlushErrorIsReported) {
  Recorder recorder;
  recorder.failAt = 1;  // the flush after one piece
  EXPECT_EQ(FormatToCallback(Record, &recorder, "abc"), kWriterFailure);
}

int32_t Discard(const char *, size_t length, void *) {
  return static_cast<int32_t>(length > INT32_MAX ? INT32_MAX : length);
}

TEST(FormatToCallback, TotalPastInt32Fails) {
  EXPECT_EQ(FormatToCallback(Discard, nullptr, "%*s%*s", INT_MAX / 2 + 1, "", INT_MAX / 2 + 1, ""), kOverflowErr);
}

TEST(FormatV, NeedsAContextAndAFormat) {
  FormatContext context = {nullptr, nullptr, 0, 0, nullptr, nullptr};
  EXPECT_EQ(FormatToContext(&context, "a"), kParamErr);
  EXPECT_EQ(FormatToContext(nullptr, "a"), kParamErr);
  context.write = FormatWriteToBuffer;
  EXPECT_EQ(FormatToContext(&context, nullptr), kParamErr);
}

}  // namespace
