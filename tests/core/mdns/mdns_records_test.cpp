/*
 * Pins down how a record's name and rdata are hashed, measured, validated and compared, and how
 * its type is shown as text. Records come from builder helpers that fill in the lengths and
 * hashes, and the tests read those fields or pass the records to the functions under test. Hashing
 * and comparison have to agree: names inside rdata ignore case in both, while TXT bytes count
 * exactly in both.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/mdns/mdns_records.h"
#include "tests/core/mdns/mdns_test_records.h"

namespace {

TEST(MDNSRecords, NameHashFoldsCaseAndTakesTwoBytesAtATime) {
  // "\x01" "a": 0x0161 added, rotated left by 3.
  MDNSName a = NameFromWire("\x01" "a");
  EXPECT_EQ(MDNSNameHash(&a), 0x0161u << 3);
  // "\x02" "ab": 0x0261 rotated, then the odd 'b' adds 0x62 * 256.
  MDNSName ab = NameFromWire("\x02" "ab");
  // 0x0261 << 3 is 0x1308, and adding 0x6200 gives 0x7508. The odd last byte goes in as the high
  // half of a pair, with no rotation after it.
  EXPECT_EQ(MDNSNameHash(&ab), (0x0261u << 3) + 0x6200u);
  MDNSName upper = NameFromWire("\x02" "AB");
  EXPECT_EQ(MDNSNameHash(&upper), MDNSNameHash(&ab));
  // The odd byte now adds 0x6300, so the sum is 0x7608 instead of 0x7508.
  MDNSName other = NameFromWire("\x02" "ac");
  EXPECT_NE(MDNSNameHash(&other), MDNSNameHash(&ab));
  // The rotation carries the top bits round.
  MDNSName wide = NameFromText("a-fairly-long-label-to-rotate-the-sum.and-another-one.local.");
  EXPECT_NE(MDNSNameHash(&wide), 0u);
}

TEST(MDNSRecords, RDataHashUsesTargetNamesForNameTypes) {
  TestRecord ptr = NameRecord("_ipp._tcp.local.", kRRTypePTR, "My Printer._ipp._tcp.local.");
  MDNSName target = NameFromText("my printer._IPP._tcp.local.");
  EXPECT_EQ(ptr->r.rdataHash, MDNSNameHash(&target));
  EXPECT_EQ(ptr->r.nameHash, MDNSNameHash(&ptr->r.name));
  TestRecord srv = SRVRecord("x._ipp._tcp.local.", 0, 0, 631, "host.local.");
  MDNSName host = NameFromText("HOST.local.");
  // Priority, weight and port 631 stay out of the hash, which is the target's alone. SRV records
  // that differ just in port therefore share a hash, and a full rdata comparison has to tell them
  // apart.
  EXPECT_EQ(srv->r.rdataHash, MDNSNameHash(&host));
  TestRecord txt = RawRecord("x.local.", kRRTypeTXT, "\x02" "ab");
  TestRecord upperTxt = RawRecord("x.local.", kRRTypeTXT, "\x02" "AB");
  EXPECT_NE(txt->r.rdataHash, upperTxt->r.rdataHash);
}

TEST(MDNSRecords, LengthsOfStructuredRData) {
  // "b.local." takes 1+1 bytes for "b", 1+5 for "local" and 1 for the root: 9. An SRV puts 6 bytes
  // of priority, weight and port before its 12-byte target.
  EXPECT_EQ(NameRecord("a.", kRRTypePTR, "b.local.")->r.rdlength, 9);
  EXPECT_EQ(SRVRecord("a.", 1, 2, 3, "host.local.")->r.rdlength, 6 + 12);
  EXPECT_EQ(AddressRecord("a.", {1, 2, 3, 4})->r.rdlength, 4);
  // An empty TXT is stored as one zero byte, an empty string with its length, whereas an empty
  // NULL record keeps length 0.
  TestRecord empty = RawRecord("a.", kRRTypeTXT, "");
  EXPECT_EQ(empty->r.rdlength, 1);
  EXPECT_EQ(empty->storage.u.data[0], 0);
  EXPECT_EQ(RawRecord("a.", kRRTypeNULL, "")->r.rdlength, 0);
}

TEST(MDNSRecords, ValidRData) {
  const struct {
    uint16_t rrtype;
    std::string bytes;
    bool valid;
  } cases[] = {
      {kRRTypeA, "\x01\x02\x03\x04", true},
      {kRRTypeA, "\x01\x02\x03", false},
      {kRRTypeAAAA, std::string(16, '\x01'), true},
      {kRRTypeAAAA, std::string(4, '\x01'), false},
      {kRRTypeMB, std::string("\x01" "a\x00", 3), true},
      {kRRTypeMB, std::string("\x01" "a\x00\x00", 4), false},  // name shorter than the rdata
      {kRRTypeMX, std::string("\x00\x0a\x01" "a\x00", 5), true},
      {kRRTypeMX, std::string("\x00\x0a", 2), false},
      {kRRTypeTXT, "\x02" "ab\x00", true},
      {kRRTypeTXT, "\x03" "ab", false},
      {kRRTypeHINFO, "\x01" "a\x01" "b", true},
      {kRRTypeMINFO, "\x05" "a", false},
      {kRRTypeNULL, "", true},
      {99, "anything", true},
  };
  for (const auto &c : cases) {
    TestRecord record = NewRecord("a.", c.rrtype);
    // The bytes overlay the rdata union unchanged, so the length passed decides the outcome: 01 61
    // 00 is a whole name for MB at length 3, but leaves a stray byte at length 4.
    memcpy(record->storage.u.data, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(MDNSValidRData(c.rrtype, static_cast<uint16_t>(c.bytes.size()), &record->storage), c.valid)
        << c.rrtype << " " << c.bytes.size();
  }
  TestRecord txt = NewRecord("a.", kRRTypeTXT);
  // Even a TXT with nothing to say needs its one length byte.
  EXPECT_FALSE(MDNSValidRData(kRRTypeTXT, 0, &txt->storage));

  TestRecord ptr = NameRecord("a.", kRRTypePTR, "b.local.");
  EXPECT_TRUE(MDNSValidRData(kRRTypePTR, 9, ptr->r.rdata));
  EXPECT_FALSE(MDNSValidRData(kRRTypePTR, 10, ptr->r.rdata));
  // "h." takes 3 bytes, so with the 6 fixed ones 9 is valid and 8 would cut off the root label.
  TestRecord srv = SRVRecord("a.", 0, 0, 80, "h.");
  EXPECT_TRUE(MDNSValidRData(kRRTypeSRV, 9, srv->r.rdata));
  EXPECT_FALSE(MDNSValidRData(kRRTypeSRV, 8, srv->r.rdata));
}

TEST(MDNSRecords, MDNSSameRData) {
  // The owners "a." and "b." differ, yet the result is true: owner names play no part. The records
  // are temporaries that live until the full expression ends, so these pointers hold for the call
  // but must not be kept.
  EXPECT_TRUE(MDNSSameRData(&NameRecord("a.", kRRTypePTR, "X.local.")->r, &NameRecord("b.", kRRTypePTR, "x.LOCAL.")->r));
  EXPECT_FALSE(MDNSSameRData(&NameRecord("a.", kRRTypePTR, "x.local.")->r, &NameRecord("a.", kRRTypePTR, "y.local.")->r));
  // The same target under another type is not the same rdata.
  EXPECT_FALSE(
      MDNSSameRData(&NameRecord("a.", kRRTypePTR, "x.local.")->r, &NameRecord("a.", kRRTypeCNAME, "x.local.")->r));
  EXPECT_TRUE(MDNSSameRData(&SRVRecord("a.", 1, 2, 3, "H.local.")->r, &SRVRecord("a.", 1, 2, 3, "h.local.")->r));
  EXPECT_FALSE(MDNSSameRData(&SRVRecord("a.", 1, 2, 3, "h.local.")->r, &SRVRecord("a.", 1, 2, 4, "h.local.")->r));
  EXPECT_FALSE(MDNSSameRData(&SRVRecord("a.", 1, 2, 3, "h.local.")->r, &SRVRecord("a.", 0, 2, 3, "h.local.")->r));
  EXPECT_TRUE(MDNSSameRData(&RawRecord("a.", kRRTypeTXT, "\x01" "a")->r, &RawRecord("a.", kRRTypeTXT, "\x01" "a")->r));
  EXPECT_FALSE(MDNSSameRData(&RawRecord("a.", kRRTypeTXT, "\x01" "a")->r, &RawRecord("a.", kRRTypeTXT, "\x01" "A")->r));
  EXPECT_FALSE(
      MDNSSameRData(&RawRecord("a.", kRRTypeTXT, "\x01" "a")->r, &RawRecord("a.", kRRTypeTXT, "\x02" "ab")->r));
  // Equal because the empty TXT already became a single zero byte when it was built.
  EXPECT_TRUE(MDNSSameRData(&RawRecord("a.", kRRTypeTXT, "")->r, &RawRecord("a.", kRRTypeTXT, std::string(1, '\0'))->r));
}

TestRecord SOARecord(const char *mname, const char *rname, uint32_t serial) {
  TestRecord soa = NewRecord("example.com.", kRRTypeSOA);
  soa->storage.u.soa = {NameFromText(mname), NameFromText(rname), serial, 7200, 900, 1209600, 300};
  // Length 0 leaves the size to be worked out from the names just stored, so the rdata must be
  // filled in before this call.
  MDNSSetRData(&soa->r, &soa->storage, 0);
  return soa;
}

// Found by fuzzing: an SOA read back from a message whose compression
// matched a name in other case compared unequal.
TEST(MDNSRecords, SOANamesCompareWithoutCase) {
  TestRecord a = SOARecord("ns1.example.com.", "admin.example.com.", 2024);
  // 17 bytes for "ns1.example.com.", 19 for "admin.example.com." and five 4-byte numbers make 56.
  EXPECT_EQ(a->r.rdlength, 17 + 19 + 20);
  EXPECT_TRUE(MDNSSameRData(&a->r, &SOARecord("NS1.Example.COM.", "admin.EXAMPLE.com.", 2024)->r));
  EXPECT_FALSE(MDNSSameRData(&a->r, &SOARecord("ns2.example.com.", "admin.example.com.", 2024)->r));
  EXPECT_FALSE(MDNSSameRData(&a->r, &SOARecord("ns1.example.com.", "admin.example.com.", 2025)->r));
}

TEST(MDNSRecords, TypeNames) {
  const struct {
    uint16_t rrtype;
    const char *name;
  } cases[] = {{1, "Addr"},  {2, "NS"},   {5, "CNAME"}, {6, "SOA"},  {10, "NULL"}, {12, "PTR"},
               {13, "HINFO"}, {16, "TXT"}, {28, "AAAA"}, {33, "SRV"}, {255, "ANY"}, {47, "(47)"},
               {65535, "(65535)"}};
  for (const auto &c : cases) {
    // The longest fallback text, "(65535)", needs 8 bytes with its terminator. The returned
    // pointer is what gets compared, not the buffer.
    char text[kMDNSTypeNameSize];
    EXPECT_STREQ(MDNSTypeName(c.rrtype, text), c.name);
  }
}

}  // namespace
