/*
 * Checks the text each conversion produces by comparing whole outputs with expected strings. Most
 * cases go through F, which formats into an allocated buffer and returns it as a std::string, and
 * are gathered in Row tables that Check walks, so a mismatch is reported by its label and later
 * rows are still compared. A failed format comes back from F as ordinary text, so it too shows up
 * as a mismatch. Malformed modifiers go through FormatToBuffer instead, where the text written
 * before the failure can be inspected. The tests share only constant byte arrays, so their order
 * does not matter.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "core/format/format.h"
#include "core/wireless/maker_ouis.h"
#include "core/text/text_length.h"

namespace {

using namespace std::string_literals;

// The whole output of the format; the count returned must match it.
std::string F(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *text = nullptr;
  int32_t count = FormatAllocV(&text, format, args);
  // Ends the list before the error return below, so both ways out of the function have closed it.
  va_end(args);
  // A negative count must not reach the size_t cast below, where -1 would become a huge length. As
  // "<failed -1>" it mismatches the expected text and shows the code.
  if (count < 0) return "<failed " + std::to_string(count) + ">";
  // The length comes from the count and not from the terminating NUL, so a count that is too small
  // cuts the result and the comparison fails.
  std::string result(text, static_cast<size_t>(count));
  // The allocated text belongs to the caller. The string above already holds a copy.
  free(text);
  return result;
}

// Builds the padding of column layouts. In the line dumps the hex column is 35 characters wide
// (four groups of eight digits and three spaces), so a line of 3 bytes uses 6 and needs
// Spaces(29), and one of 4 bytes uses 8 and needs Spaces(27).
std::string Spaces(size_t count) {
  return std::string(count, ' ');
}

// One expected output. The got member is filled while the table is being built, so all the
// formatting of a table has run before its first comparison.
struct Row {
  const char *what;
  std::string got;
  std::string want;
};

// Uses EXPECT, not ASSERT, so one wrong row does not hide the others. A failure is located in this
// loop, not at the row, which is why each row needs a label that can be told apart.
void Check(const std::initializer_list<Row> &rows) {
  for (const Row &row : rows) EXPECT_EQ(row.got, row.want) << row.what;
}

// Each byte equals its own index, so the printed digits show directly where a byte was taken from:
// "03020100-0504-0706" reveals the reversed fields of the GUID layout.
const uint8_t kUUIDBytes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const uint8_t kIPv4[4] = {192, 168, 1, 2};
const uint8_t kMAC[6] = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
const uint8_t kFibre[8] = {0x10, 0, 0, 0x05, 0x1E, 0x0A, 0x0B, 0xFF};
const uint8_t kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
// Holds two zero runs of equal length, groups 3-4 and 6-7. Only the first may become "::", which
// gives 2001:db8::1:0:0:1.
const uint8_t kDocumentation6[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};

// Several rows depend on how the argument is narrowed: 0x12345 under h keeps 0x2345, which is
// 9029, and 255 under hh is read as signed -1. Width includes the prefix, so %#010x leaves eight
// digits after "0x". The precision cap of 299 turns %.400d of 1 into 298 zeros and the digit.
TEST(Format, IntegerConversions) {
  Check({
      {"decimal", F("%d", 42), "42"},
      {"negative", F("%d", -42), "-42"},
      {"i", F("%i", 7), "7"},
      {"plus sign", F("%+d", 5), "+5"},
      {"space sign", F("% d", 5), " 5"},
      {"plus wins over space", F("% +d", 5), "+5"},
      {"grouping", F("%'d", 1234567), "1,234,567"},
      {"grouping negative", F("%'d", -1234567), "-1,234,567"},
      {"grouping short", F("%'d", 123), "123"},
      {"grouping in hex", F("%'x", 0x1234567), "1,234,567"},
      {"grouping of precision zeros", F("%'.7d", 1), "0,000,001"},
      {"hex alternate", F("%#x", 255), "0xff"},
      {"upper hex alternate", F("%#X", 255), "0XFF"},
      {"octal", F("%o", 8), "10"},
      {"octal alternate", F("%#o", 8), "010"},
      {"binary", F("%b", 5), "101"},
      {"binary alternate", F("%#b", 5), "0b101"},
      {"precision wins over zero padding", F("%08.3d", 5), "     005"},
      {"left justified", F("%-5d|", 42), "42   |"},
      {"zero padding after the sign", F("%05d", -42), "-0042"},
      {"zero padding after the prefix", F("%#010x", 255), "0x000000ff"},
      {"left justify cancels zero padding", F("%-05d|", 7), "7    |"},
      {"precision 0 of 0", F("[%.0d]", 0), "[]"},
      {"width from argument", F("%*d", 5, 42), "   42"},
      {"negative width left-justifies", F("%*d|", -5, 42), "42   |"},
      {"precision from argument", F("%.*d", 3, 7), "007"},
      {"negative precision counts as none", F("%.*d", -3, 7), "7"},
      {"precision capped at 299", F("%.400d", 1), std::string(298, '0') + "1"},
      {"unsigned 32-bit", F("%u", -1), "4294967295"},
      {"h keeps 16 bits", F("%hd", 0x12345), "9029"},
      {"hh keeps 8 bits, signed", F("%hhd", 255), "-1"},
      {"hh unsigned", F("%hhu", 0x1FF), "255"},
      {"l is 64-bit", F("%lx", 0x123456789L), "123456789"},
      {"ll is 64-bit", F("%lld", LLONG_MIN), "-9223372036854775808"},
      {"j is 64-bit", F("%jd", static_cast<intmax_t>(-4)), "-4"},
      {"z is size_t", F("%zu", SIZE_MAX), "18446744073709551615"},
      {"t is ptrdiff_t", F("%td", static_cast<ptrdiff_t>(-3)), "-3"},
      {"32-bit argument without modifier", F("%x", 0xFFFFFFFFu), "ffffffff"},
  });
}

// Pointers print all 16 digits in upper case after a lower-case "0x". Under the quote flag a
// character that cannot be printed appears as '^'.
TEST(Format, OtherStandardConversions) {
  Check({
      {"pointer, whole width", F("%p", reinterpret_cast<void *>(0x1234)), "0x0000000000001234"},
      {"pointer, 64 bits", F("%p", reinterpret_cast<void *>(0xFEDCBA9876543210)), "0xFEDCBA9876543210"},
      {"character", F("%c", 'A'), "A"},
      {"character padded", F("%3c", 'x'), "  x"},
      {"character quoted", F("%'c", 'A'), "'A'"},
      {"non-printable character quoted", F("%'c", 7), "'^'"},
      {"double", F("%f", 1.5), "1.500000"},
      {"double with precision", F("%.2f", 3.14159), "3.14"},
      {"double with width", F("%8.2f", 3.14159), "    3.14"},
      {"double left-justified", F("%-6.1f|", 2.0), "2.0   |"},
      {"percent", F("100%%"), "100%"},
      {"text runs", F("a%sb%sc", "-", "+"), "a-b+c"},
  });
  // 1e300 has 301 digits before the decimal point, and precision 0 adds neither a point nor
  // decimals. Only the length is compared, because the double is not exactly a power of ten and
  // its later digits are not zeros.
  EXPECT_EQ(F("%.0f", 1e300).size(), 301u);
}

// Literals such as "\x03" "abcdef" are split because a hex escape takes in every hex digit that
// follows it. The last row puts %d after the failing conversion: the error text replaces the
// string, but its argument is still consumed, so %d gets 3 and not the pointer.
TEST(Format, TextConversions) {
  Check({
      {"text", F("%s", "abc"), "abc"},
      {"padded", F("%5s|", "abc"), "  abc|"},
      {"left-justified", F("%-5s|", "abc"), "abc  |"},
      {"precision in bytes keeps a whole character", F("%.3s", "a\xC3\xA9"), "a\xC3\xA9"},
      {"precision never ends inside a character", F("%.2s", "a\xC3\xA9"), "a"},
      {"precision inside a 3-byte character", F("%.3s", "a\xE2\x82\xAC"), "a"},
      {"precision past the text", F("%.10s", "ab"), "ab"},
      {"null", F("%s", static_cast<char *>(nullptr)), "<<NULL>>"},
      {"null with precision 0", F("[%.0s]", static_cast<char *>(nullptr)), "[]"},
      {"single quotes", F("%'s", "x"), "'x'"},
      {"double quotes", F("%''s", "x"), "\"x\""},
      {"quotes count toward the width", F("%'5s", "x"), "  'x'"},
      {"Pascal string", F("%#s", "\x03" "abcdef"), "abc"},
      {"DNS name", F("%##s", "\x01" "a\x02" "bc"), "a.bc."},
      {"DNS root", F("%##s", ""), "."},
      {"DNS label too long", F("%##s", "\x01" "a\x40"), "a.<<INVALID DNS LABEL LENGTH 64>>"},
      {"function name with ::", F("%###s", "int Foo::Bar(int)"), "Foo::Bar"},
      {"function name with return type ::", F("%###s", "static void ns::Foo::Bar(int) const"), "ns::Foo::Bar"},
      {"function name without ::", F("%###s", "int main(int, char **)"), "main"},
      {"operator() with ::", F("%###s", "void Foo::operator()(int)"), "Foo::operator()"},
      {"operator() without ::", F("%###s", "void operator()(int)"), "operator()"},
      {"too many #", F("%####s", "x"), "<< ERROR: %s with too many #'s (4) >>"},
      {"too many # takes its argument", F("%#####s%d", "x", 3), "<< ERROR: %s with too many #'s (5) >>3"},
  });
}

TEST(Format, DNSNameStopsAt254Characters) {
  std::string wire;
  // 0x3F is 63, the longest label a DNS name allows, so each round adds 64 bytes. The NUL that
  // c_str() supplies serves as the closing root label.
  for (int i = 0; i < 5; ++i) wire += '\x3F' + std::string(63, 'a' + i);
  std::string text = F("%##s", wire.c_str());
  std::string labels;
  // Three labels with their dots make 192 characters. A fourth would bring the name to 256, past
  // the limit of 254, so the message takes its place and the fifth label is not printed either.
  for (int i = 0; i < 3; ++i) labels += std::string(63, 'a' + i) + ".";
  EXPECT_EQ(text, labels + "<<DNS NAME TOO LONG>>");
}

// A NumVersion is read from the top: 0x07426003 is major 07, nibbles 4 and 2, stage 0x60 (b) and
// build 3, giving 7.4.2b3. A zero third part is dropped, and so is a final stage with build 0. Bit
// lists with ## count from the lowest bit and with ### from the highest, within the width set by
// the modifier or precision: 0x3 in 4 bits gives 2 and 3.
TEST(Format, CodesVersionsDurationsBitsAndUUIDs) {
  Check({
      {"code", F("%C", 0x61624344), "abCD"},
      {"code of non-printables", F("%C", 1), "^^^^"},
      {"code quoted", F("%'C", 0x61624344), "'abCD'"},
      {"code padded", F("%6C|", 0x61624344), "  abCD|"},
      {"NumVersion beta", F("%v", 0x07426003), "7.4.2b3"},
      {"NumVersion final without build", F("%v", 0x07408000), "7.4"},
      {"NumVersion final with build", F("%v", 0x07408001), "7.4f1"},
      {"NumVersion development", F("%v", 0x07412005), "7.4.1d5"},
      {"NumVersion alpha", F("%v", 0x01004001), "1.0a1"},
      {"NumVersion bad stage", F("%v", 0x07401003), "7.4<< ERROR: invalid NumVersion stage: 0x10 >>"},
      {"duration", F("%{dur}", 61), "1m 1s"},
      {"duration of an hour", F("%{dur}", 3600), "1h"},
      {"duration of nothing", F("%{dur}", 0), "0s"},
      {"duration of every part", F("%{dur}", 90061), "1d 1h 1m 1s"},
      {"duration, 64-bit", F("%ll{dur}", 8640000000000ULL), "100000000d"},
      {"extension names ignore case", F("%{DuR}", 5), "5s"},
      {"extension name must match in length", F("%{du}", 5), "<<UNKNOWN PRINTF EXTENSION 'du'>>"},
      {"unknown extension", F("%{foo}", 5), "<<UNKNOWN PRINTF EXTENSION 'foo'>>"},
      {"unterminated extension", F("%{dur"), "<<UNKNOWN PRINTF EXTENSION 'dur'>>"},
      {"unknown conversion", F("%y"), "<<UNKNOWN FORMAT CONVERSION CODE %y>>"},
      {"bit list", F("%##b", 0x8005), "15 2 0"},
      {"bit list from the top", F("%###b", 0x80000001), "0 31"},
      {"bit list, 16 bits", F("%##hb", 0x18001), "15 0"},
      {"bit list, 8 bits from the top", F("%###hhb", 0x81), "0 7"},
      {"bit list by precision", F("%###.4b", 0x3), "2 3"},
      {"bit list, 64 bits", F("%##llb", 1ULL << 63 | 2), "63 1"},
      {"bit list precision too large", F("%##.65b", 1), "ERROR: << precision must be 0-64 >>"},
      {"UUID in GUID layout", F("%U", kUUIDBytes), "03020100-0504-0706-0809-0a0b0c0d0e0f"},
      {"UUID in byte order", F("%#U", kUUIDBytes), "00010203-0405-0607-0809-0a0b0c0d0e0f"},
      {"UUID null", F("%U", static_cast<void *>(nullptr)), "<<NULL>>"},
  });
}

TEST(Format, Addresses) {
  sockaddr_in ipv4 = {};
  ipv4.sin_family = AF_INET;
  // Socket addresses keep port and address in network byte order, so the values are swapped here
  // for the output to read 5009 and 10.0.1.1.
  ipv4.sin_port = htons(5009);
  ipv4.sin_addr.s_addr = htonl(0x0A000101);
  // A copy that differs only in its zero port, which shows that the ":port" suffix depends on the
  // port alone.
  sockaddr_in ipv4NoPort = ipv4;
  ipv4NoPort.sin_port = 0;
  sockaddr_in6 ipv6 = {};
  ipv6.sin6_family = AF_INET6;
  ipv6.sin6_port = htons(5009);
  // A nonzero scope must appear as "%4" inside the brackets, before the port.
  ipv6.sin6_scope_id = 4;
  const uint8_t linkLocal[16] = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  memcpy(ipv6.sin6_addr.s6_addr, linkLocal, 16);
  // Zero-initialised, so its family is 0, which is AF_UNSPEC. It has its own message, apart from
  // the one for unknown families.
  sockaddr unspecified = {};
  sockaddr local = {};
  // A real family that the conversion does not print. The expected text contains its numeric
  // value, 1.
  local.sa_family = AF_UNIX;
  uint32_t hostOrder = 0xC0A80102;
  Check({
      {"IPv4", F("%.4a", kIPv4), "192.168.1.2"},
      {"IPv4 padded", F("%-13.4a|", kIPv4), "192.168.1.2  |"},
      {"Ethernet", F("%.6a", kMAC), "00:11:22:AA:BB:CC"},
      {"Fibre Channel", F("%.8a", kFibre), "10:00:00:05:1E:0A:0B:FF"},
      {"IPv6 loopback", F("%.16a", kLoopback6), "::1"},
      {"IPv6 first longest zero run", F("%.16a", kDocumentation6), "2001:db8::1:0:0:1"},
      {"size missing", F("%a", kIPv4),
       "<< ERROR: Must specify address size (i.e. %.4a=IPv4, %.6a=Enet, %.8a=Fibre, %.16a=IPv6) >>"},
      {"host-order integer", F("%#.4a", &hostOrder), "192.168.1.2"},
      {"host-order, other size", F("%#.6a", kMAC), "<< ERROR: %#a used without mDNS support >>"},
      {"socket address IPv4", F("%##a", &ipv4), "10.0.1.1:5009"},
      {"socket address IPv4 without port", F("%##a", &ipv4NoPort), "10.0.1.1"},
      {"socket address IPv6", F("%##a", &ipv6), "[fe80::1%4]:5009"},
      {"socket address unspecified", F("%##a", &unspecified), "<< AF_UNSPEC >>"},
      {"socket address of another family", F("%##a", &local), "<< ERROR: %##a used with unknown family: 1 >>"},
      {"null", F("%.4a", static_cast<void *>(nullptr)), "<<NULL>>"},
  });
}

TEST(Format, IPv4AddressToText) {
  char text[22];
  // Port 0 leaves out the colon and the number, and so does the -1 below.
  EXPECT_STREQ(IPv4AddressToText(0x0A000101, 0, text), "10.0.1.1");
  EXPECT_STREQ(IPv4AddressToText(0xFFFFFFFF, 65535, text), "255.255.255.255:65535");
  EXPECT_STREQ(IPv4AddressToText(0x7F000001, -1, text), "127.0.0.1");
  // A port past 16 bits still fits the 22 bytes: the text is cut.
  EXPECT_STREQ(IPv4AddressToText(0xFFFFFFFF, 2000000000, text), "255.255.255.255:20000");
}

TEST(Format, CompareTextNoCase) {
  EXPECT_EQ(CompareTextNoCase("dur", "DUR", 3), 0);
  // The length belongs to the second text, while the first runs to its NUL. Here "dur" is compared
  // with the two characters "du" and must differ, although the first two characters agree. This is
  // the same rule by which %{du} fails to match the extension dur.
  EXPECT_NE(CompareTextNoCase("dur", "du", 2), 0);
  EXPECT_NE(CompareTextNoCase("du", "dur", 3), 0);
  EXPECT_NE(CompareTextNoCase("dux", "dur", 3), 0);
  // With length 0 the "x" is not part of the comparison, so two empty texts are equal.
  EXPECT_EQ(CompareTextNoCase("", "x", 0), 0);
}

// %H takes a pointer, a size and a maximum. The last two are read as size_t, so literals are
// written size_t{3}: a plain int passed through the ellipsis would have the wrong type. Precision
// picks the layout: 0 or none gives spaced bytes, 3 gives plain digits, and 4 is rejected. A null
// pointer is reported only when its size is not zero.
TEST(Format, HexDumpOnOneLine) {
  const uint8_t bytes[] = {0x01, 0x02, 0xAB};
  // The escape ends before 'z', which is not a hex digit, so the text is four bytes. With
  // kSizeCString the size is found from the NUL, giving 6162017a.
  const char text[] = "ab\x01z";
  Check({
      {"bytes", F("%H", bytes, sizeof bytes, sizeof bytes), "01 02 ab"},
      {"precision 0", F("%.0H", bytes, sizeof bytes, sizeof bytes), "01 02 ab"},
      {"with characters", F("%#H", text, size_t{3}, size_t{3}), "61 62 01 |ab^|"},
      {"characters only", F("%##H", text, size_t{3}, size_t{3}), "ab^"},
      {"plain digits", F("%.3H", bytes, sizeof bytes, sizeof bytes), "0102ab"},
      {"at most the maximum", F("%H", bytes, sizeof bytes, size_t{2}), "01 02"},
      {"plain digits at most the maximum", F("%.3H", bytes, sizeof bytes, size_t{1}), "01"},
      {"NUL-terminated size", F("%.3H", text, kSizeCString, size_t{100}), "6162017a"},
      {"padded", F("%10H|", bytes, sizeof bytes, sizeof bytes), "  01 02 ab|"},
      {"empty", F("[%H]", bytes, size_t{0}, size_t{0}), "[]"},
      {"null with a size", F("%H", static_cast<void *>(nullptr), size_t{4}, size_t{8}), "<<NULL 4/8>>"},
      {"null without a size", F("[%H]", static_cast<void *>(nullptr), size_t{0}, size_t{8}), "[]"},
      {"bad precision", F("%.4H", bytes, sizeof bytes, sizeof bytes), "<< BAD %H PRECISION >>"},
  });
}

TEST(Format, HexDumpOnLines) {
  // One printable byte and two that are not, 0x00 and 0x7F, so the character column reads "A^^".
  const uint8_t three[] = {0x41, 0x00, 0x7F};
  // Three equal lines, another line, and four bytes.
  std::string folding = std::string(48, 'A') + std::string(16, 'B') + "CCCC";
  // Two lines that differ only in their last byte.
  std::string nearlyEqual = std::string(15, 'x') + "y" + std::string(15, 'x') + "z" + "01234567";
  // One full line of 16 bytes and 4 more. With a maximum of 16 the rest is reported as "... 4 more
  // bytes ...", while the size in brackets remains the full 20.
  std::string twenty(20, 'q');
  std::string equalLine = "41414141 41414141 41414141 41414141 |AAAAAAAAAAAAAAAA|";
  // The folded run is printed once and then counted with that first line included: 3 lines, 48
  // bytes. The next offset is therefore 0x30. Offsets appear only when more than one line is
  // dumped, and the total size stands only on the first. Width is an indentation level of four
  // spaces. Precision 2 drops the indentation for a single line and puts a line feed before a
  // longer dump.
  Check({
      {"one line", F("%.1H", three, sizeof three, sizeof three),
       "41007f" + Spaces(29) + " |A^^| (3 bytes)\n"},
      {"one line, indented", F("%2.1H", three, sizeof three, sizeof three),
       Spaces(8) + "41007f" + Spaces(29) + " |A^^| (3 bytes)\n"},
      {"equal lines folded", F("%.1H", folding.data(), folding.size(), folding.size()),
       "+0000: " + equalLine + " (68 bytes)\n"
       "* (3 duplicate lines, 48 duplicate bytes)\n"
       "+0030: 42424242 42424242 42424242 42424242 |BBBBBBBBBBBBBBBB|\n"
       "+0040: 43434343" + Spaces(27) + " |CCCC|\n"},
      {"folded lines at the end", F("%.1H", folding.data(), size_t{48}, size_t{48}),
       "+0000: " + equalLine + " (48 bytes)\n"
       "* (3 duplicate lines, 48 duplicate bytes)\n"},
      {"lines differing in their last byte are kept",
       F("%1.1H", nearlyEqual.data(), nearlyEqual.size(), nearlyEqual.size()),
       "    +0000: 78787878 78787878 78787878 78787879 |xxxxxxxxxxxxxxxy| (40 bytes)\n"
       "    +0010: 78787878 78787878 78787878 7878787a |xxxxxxxxxxxxxxxz|\n"
       "    +0020: 30313233 34353637" + Spaces(18) + " |01234567|\n"},
      {"maximum", F("%.1H", twenty.data(), twenty.size(), size_t{16}),
       "71717171 71717171 71717171 71717171 |qqqqqqqqqqqqqqqq| (20 bytes)\n"
       "... 4 more bytes ...\n"},
      {"precision 2, empty", F("%1.2H", three, size_t{0}, size_t{0}), "(0 bytes)\n"},
      {"precision 2, short: no indentation", F("%1.2H", three, sizeof three, sizeof three),
       "41007f" + Spaces(29) + " |A^^| (3 bytes)\n"},
      {"precision 2, long: a line feed first, then indented", F("%1.2H", twenty.data(), twenty.size(), twenty.size()),
       "\n    +0000: 71717171 71717171 71717171 71717171 |qqqqqqqqqqqqqqqq| (20 bytes)\n"
       "    +0010: 71717171" + Spaces(27) + " |qqqq|\n"},
  });
}

// Forwards its own arguments through %V, which takes a format and a pointer to a va_list. The list
// must be started here and stay open until F returns.
std::string NestedHelper(const char *format, ...) {
  va_list args;
  va_start(args, format);
  // &args has type va_list * because args is a local variable. Where va_list is an array type, a
  // va_list parameter would decay to a pointer and its address would have another type.
  std::string text = F("<%V>", format, &args);
  va_end(args);
  return text;
}

TEST(Format, NestedFormat) {
  EXPECT_EQ(NestedHelper("%d-%s", 7, "x"), "<7-x>");
  EXPECT_EQ(F("%V", static_cast<char *>(nullptr), static_cast<va_list *>(nullptr)), "<<NULL>>");
}

TEST(Format, CountSoFar) {
  // Starts at -1, a value no count can have, so a store that did not happen would be noticed.
  int count = -1;
  short shortCount = -1;
  signed char charCount = -1;
  long long longCount = -1;
  size_t sizeCount = 0;
  // The counts are 2 after "ab", 4 after "cd" and 6 after "ef". The last three conversions follow
  // each other and all see 6, since %n itself puts out nothing. Each modifier must match the width
  // of its variable, or the store would run over its neighbours or leave part of it unset.
  EXPECT_EQ(F("ab%ncd%hnef%hhn%lln%zn", &count, &shortCount, &charCount, &longCount, &sizeCount), "abcdef");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(shortCount, 4);
  EXPECT_EQ(charCount, 6);
  EXPECT_EQ(longCount, 6);
  EXPECT_EQ(sizeCount, 6u);
  // A null pointer stores nothing, and the text after the conversion is still written.
  EXPECT_EQ(F("a%nb", static_cast<int *>(nullptr)), "ab");
}

TEST(Format, LocalTime) {
  // "2024-01-02 03:04:05 PM": digits where the pattern has '9'.
  const std::string pattern = "9999-99-99 99:99:99 ?M";
  // The clock supplies the value, so only the shape of the text can be checked.
  std::string text = F("%N");
  // Stops the test on a wrong length, because the loop below indexes text by the positions of the
  // pattern.
  ASSERT_EQ(text.size(), pattern.size()) << text;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '9') EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << text;
    else if (pattern[i] == '?') EXPECT_TRUE(text[i] == 'A' || text[i] == 'P') << text;
    else EXPECT_EQ(text[i], pattern[i]) << text;
  }
  // "2024-01-02 " takes 11 characters, so the hour is at 11 and 12. On a 12-hour clock midnight is
  // 12, so 0 is wrong as well as 13.
  int hour = std::stoi(text.substr(11, 2));
  EXPECT_TRUE(hour >= 1 && hour <= 12) << text;
}

TEST(Format, UTF16Text) {
  // Each unit is two bytes, low byte first. The written \0 at the end and the NUL of the literal
  // together form the two-byte terminator. The unit 0xE9 is outside ASCII and prints as '^'.
  const char little[] = "h\0i\0\xE9\0\0";
  // The leading FE FF marks big-endian order. It selects the order and is not printed.
  const char bigWithMark[] = "\xFE\xFF\0h\0i\0\0";
  const char littleWithMark[] = "\xFF\xFEh\0i\0\0";
  const char big[] = "\0h\0i\0\0";
  Check({
      {"little-endian by default", F("%S", little), "hi^"},
      {"T is the same", F("%T", little), "hi^"},
      {"big-endian by its mark", F("%S", bigWithMark), "hi"},
      {"little-endian by its mark", F("%S", littleWithMark), "hi"},
      {"# forces big-endian", F("%#S", big), "hi"},
      {"## forces little-endian", F("%##S", little), "hi^"},
      {"precision", F("%.1S", little), "h"},
      {"padded", F("%5S|", little), "  hi^|"},
      {"too many #", F("%###S", little), "<< ERROR: %S with too many #'s (3) >>"},
      {"null", F("%S", static_cast<void *>(nullptr)), "<<NULL>>"},
  });
  // Longer than the 300 characters that %S prints without a precision. An explicit precision
  // replaces that limit, so 350 yields more. The units are stored in the machine's byte order,
  // which has to be little-endian to agree with the default of %S.
  std::u16string longText(400, u'x');
  EXPECT_EQ(F("%S", longText.c_str()), std::string(300, 'x'));
  EXPECT_EQ(F("%.350S", longText.c_str()), std::string(350, 'x'));
}

TEST(Format, TXTRecords) {
  // A record is a run of strings, each after its length byte. The tests pass sizeof minus 1, since
  // the literal's own NUL would otherwise be read as one more, empty string.
  const char plain[] = "\x05" "a=1:2" "\x03" "b=2";
  // The second length byte claims 5 bytes where 2 remain. The string before it is still printed.
  const char tooLong[] = "\x02" "ab" "\x05" "ab";
  // All 15 bytes form one string starting with "waMA=", which is split at commas. The backslash
  // keeps the second comma inside its item, so the items are "waMA=00-11" and "x,y".
  const char items[] = "\x0F" "waMA=00-11,x\\,y";
  // An item list must fill the whole record. These are 10 bytes, so the first length byte should
  // be 9 but is 7, and nothing is printed except the error.
  const char itemsTwoStrings[] = "\x07" "waMA=ab" "\x01" "c";
  const char badEscape[] = "\x07" "waMA=a\\";
  Check({
      {"one string per line", F("%{txt}", plain, sizeof plain - 1), "a=1:2\nb=2\n"},
      {"indented", F("%1{txt}", plain, sizeof plain - 1), "    a=1:2\n    b=2\n"},
      {"length byte too big", F("%{txt}", tooLong, sizeof tooLong - 1),
       "ab\n### TXT record length byte too big (5, 2 max)\n"},
      {"empty record", F("%{txt}", plain, size_t{0}), "\n"},
      {"item list", F("%1{txt}", items, sizeof items - 1), "    waMA=00-11\n    x,y\n"},
      {"item list of two strings", F("%{txt}", itemsTwoStrings, sizeof itemsTwoStrings - 1),
       "### bad TXT record length byte (7, 9 expected)\n"},
      {"item list ending in a backslash", F("%{txt}", badEscape, sizeof badEscape - 1),
       "### bad TXT escape: waMA=a\\\n"},
  });
}

TEST(Format, InformationElements) {
  // Each element is an id, a length and a body. The fifth has length 10: three OUI bytes, type 04,
  // and a WPS entry with a two-byte id (0x1008, printed as 4104), a two-byte length and two bytes
  // of value, all high byte first.
  const char elements[] =
      "\x00\x03net"
      "\x01\x02\x82\x84"
      "\x03\x01\x06"
      "\x30\x01\xAA"
      "\xDD\x0A\x00\x50\xF2\x04\x10\x08\x00\x02\x00\x80"
      "\xDD\x05\x00\x00\x0C\x01\x09";
  // Element names are padded to 27 columns, so "WPS" needs 24 spaces. This line is written before
  // the entries are parsed, so it also precedes the WPS errors below.
  std::string wps = "221 WPS" + Spaces(24) + "\n";
  // An error ends the listing with a dump of what could not be parsed, starting at the header of
  // the failing element or entry. Elements before it keep their lines. In the last row the entry
  // claims 3 bytes but has 1, so its 5 remaining bytes are dumped.
  Check({
      {"elements", F("%{ie}", elements, sizeof elements - 1),
       "  0 SSID" + Spaces(23) + "'net'\n"
       "  1 Supported Rates" + Spaces(12) + "82 84\n"
       "  3 DS Parameter Set" + Spaces(11) + "06\n"
       " 48 <<UNKNOWN>>" + Spaces(16) + "aa\n" +
       wps + "    4104 ConfigMethods" + Spaces(14) + "00 80\n"
       "221 <<UNKNOWN VENDOR>" + Spaces(10) + "00 00 0c 01 09\n"},
      {"indented", F("%1{ie}", "\x03\x01\x06", size_t{3}), "      3 DS Parameter Set" + Spaces(11) + "06\n"},
      {"bad header", F("%{ie}", "\x03\x01\x06\x07", size_t{4}),
       "  3 DS Parameter Set" + Spaces(11) + "06\n"
       "### bad IE header:\n" + Spaces(8) + "07" + Spaces(33) + " |^| (1 bytes)\n"},
      {"bad length", F("%{ie}", "\x00\x05" "a", size_t{3}),
       "### bad IE length:\n" + Spaces(8) + "000561" + Spaces(29) + " |^^a| (3 bytes)\n"},
      {"bad vendor element", F("%{ie}", "\xDD\x02\x00\x50", size_t{4}),
       "### bad vendor IE:\n" + Spaces(8) + "dd020050" + Spaces(27) + " |^^^P| (4 bytes)\n"},
      {"WPS TLV without its header", F("%{ie}", "\xDD\x06\x00\x50\xF2\x04\x10\x08", size_t{8}),
       wps + "### WPS TLV too small for header:\n" + Spaces(8) + "1008" + Spaces(31) + " |^^| (2 bytes)\n"},
      {"WPS TLV too long", F("%{ie}", "\xDD\x09\x00\x50\xF2\x04\x10\x08\x00\x03\x00", size_t{11}),
       wps + "### WPS TLV bad length:\n" + Spaces(8) + "10080003 00" + Spaces(24) + " |^^^^^| (5 bytes)\n"},
  });
}

// A vendor element of one of the maker's OUIs with the body after the type.
std::string MakerElement(uint32_t oui, uint8_t type, const std::string &body) {
  // The length counts the three OUI bytes and the type besides the body, hence the 4. It is stored
  // in one byte, so a body may have at most 251 bytes.
  std::string element = {'\xDD', static_cast<char>(4 + body.size()), static_cast<char>(oui >> 16),
                         static_cast<char>(oui >> 8), static_cast<char>(oui), static_cast<char>(type)};
  return element + body;
}

TEST(Format, MakerInformationElements) {
  // 0x78 is product ID 120, and the two bytes after it are the flags, high byte first: 0x102. The
  // short variant below lacks the second flag byte.
  std::string general = MakerElement(kMakerFirstOUI, kMakerGeneralIEType, "\x78\x01\x02");
  std::string shortGeneral = MakerElement(kMakerFirstOUI, kMakerGeneralIEType, "\x78\x01");
  // The s suffix keeps the length of the literal. Converted from a plain pointer, this body would
  // end at its leading zero byte and be empty.
  std::string dwds = MakerElement(kMakerSecondOUI, kMakerDWDSIEType, "\x00\x01\x02"s);
  // Entries here have a one-byte type and a one-byte length, unlike the two-byte fields of WPS:
  // type 0 "ab", type 2 with 05, and the unknown type 9 with 07.
  std::string snapJoin = MakerElement(kMakerSecondOUI, 3, "\x00\x02" "ab" "\x02\x01\x05" "\x09\x01\x07"s);
  // After the complete entry "m" a single byte is left, too little for the two-byte header.
  std::string snapJoinShort = MakerElement(kMakerSecondOUI, 3, "\x01\x01" "m" "\x05"s);
  std::string snapJoinLong = MakerElement(kMakerSecondOUI, 3, "\x01\x03" "m"s);
  // The dump of the short general element's body: OUI, type, 78 01.
  char dumpHex[16];
  // Derives the dump from the OUI constant, so the expectation follows that constant if it
  // changes. The type is written out as 01. The text is 13 characters and a NUL, and its 13
  // columns leave the 22 spaces used below.
  snprintf(dumpHex, sizeof dumpHex, "%06x01 7801", kMakerFirstOUI);
  std::string dumpCharacters;
  // Goes through the OUI from its high byte down, the order MakerElement stores it in, and applies
  // the dump's rule that bytes outside 0x20 to 0x7E show as '^'.
  for (int shift : {16, 8, 0}) {
    char c = static_cast<char>(kMakerFirstOUI >> shift);
    dumpCharacters += c >= 0x20 && c <= 0x7E ? c : '^';
  }
  // The remaining three bytes are type 01, 0x78, which is 'x', and 01.
  dumpCharacters += "^x^";
  std::string snapJoinLine = "221 SnapJoin" + Spaces(19) + "\n";
  Check({
      {"general", F("%{ie}", general.data(), general.size()),
       "221 Corva General IE" + Spaces(11) + "product ID 120 flags 0x102\n"},
      {"general too short", F("%{ie}", shortGeneral.data(), shortGeneral.size()),
       "221 Corva General IE" + Spaces(11) + "### bad Corva General IE:\n" + Spaces(8) + dumpHex + Spaces(22) + " |" +
           dumpCharacters + "| (6 bytes)\n"},
      {"DWDS", F("%{ie}", dwds.data(), dwds.size()), "221 DWDS" + Spaces(23) + "00 01 02\n"},
      {"SnapJoin", F("%{ie}", snapJoin.data(), snapJoin.size()),
       snapJoinLine + "      0 Name" + Spaces(23) + "\"ab\"\n"
                      "      2 Flags" + Spaces(22) + "05\n"
                      "      9 <<UNKNOWN>>" + Spaces(16) + "07\n"},
      {"SnapJoin TLV without its header", F("%{ie}", snapJoinShort.data(), snapJoinShort.size()),
       snapJoinLine + "      1 Model" + Spaces(22) + "\"m\"\n"
                      "### SnapJoin IE too small for header:\n" + Spaces(8) + "05" + Spaces(33) + " |^| (1 bytes)\n"},
      {"SnapJoin TLV too long", F("%{ie}", snapJoinLong.data(), snapJoinLong.size()),
       snapJoinLine + "### SnapJoin IE bad length:\n" + Spaces(8) + "01036d" + Spaces(29) + " |^^m| (3 bytes)\n"},
  });
}

// Combinations other than hh and ll end the call with -1. An unknown conversion such as %y behaves
// differently: it prints a message and formatting goes on.
TEST(Format, MalformedLengthModifiersFail) {
  for (const char *format : {"%hld", "%lhd", "%hhhd", "%llld", "%ljd", "%zjd", "%hzd", "%tld"}) {
    char buffer[16];
    EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, format, 1), -1) << format;
  }
  char buffer[16];
  EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, "ab%hld", 1), -1);
  // Text written before the bad modifier stays in the buffer and is NUL-terminated.
  EXPECT_STREQ(buffer, "ab");
}

// A format that ends inside a conversion is not an error: the incomplete part prints nothing, and
// the count covers only "ab". An unterminated %{ is the exception and prints its unknown-extension
// message.
TEST(Format, FormatEndingInsideAConversion) {
  Check({
      {"after %", F("ab%"), "ab"},
      {"after flags", F("ab%'#-"), "ab"},
      {"after width and precision", F("ab%5.2"), "ab"},
      {"after a modifier", F("ab%ll"), "ab"},
  });
}

}  // namespace
