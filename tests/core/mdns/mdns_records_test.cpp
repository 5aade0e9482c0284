#include <gtest/gtest.h>

#include <string>

#include "core/mdns/mdns_records.h"
#include "tests/core/mdns/mdns_test_records.h"

namespace {

TEST(MDNSRecords, NameHashFoldsCaseAndTakesTwoBytesAtATime) {
  // "\x01" "a": 0x0161 added, rotated left by 3.
  domainname a = NameFromWire("\x01" "a");
  EXPECT_EQ(DomainNameHashValue(&a), 0x0161u << 3);
  // "\x02" "ab": 0x0261 rotated, then the odd 'b' adds 0x62 * 256.
  domainname ab = NameFromWire("\x02" "ab");
  EXPECT_EQ(DomainNameHashValue(&ab), (0x0261u << 3) + 0x6200u);
  domainname upper = NameFromWire("\x02" "AB");
  EXPECT_EQ(DomainNameHashValue(&upper), DomainNameHashValue(&ab));
  domainname other = NameFromWire("\x02" "ac");
  EXPECT_NE(DomainNameHashValue(&other), DomainNameHashValue(&ab));
  // The rotation carries the top bits round.
  domainname wide = NameFromText("a-fairly-long-label-to-rotate-the-sum.and-another-one.local.");
  EXPECT_NE(DomainNameHashValue(&wide), 0u);
}

TEST(MDNSRecords, RDataHashUsesTargetNamesForNameTypes) {
  TestRecord ptr = NameRecord("_ipp._tcp.local.", kDNSType_PTR, "My Printer._ipp._tcp.local.");
  domainname target = NameFromText("my printer._IPP._tcp.local.");
  EXPECT_EQ(ptr->r.rdatahash, DomainNameHashValue(&target));
  EXPECT_EQ(ptr->r.namehash, DomainNameHashValue(&ptr->r.name));
  TestRecord srv = SRVRecord("x._ipp._tcp.local.", 0, 0, 631, "host.local.");
  domainname host = NameFromText("HOST.local.");
  EXPECT_EQ(srv->r.rdatahash, DomainNameHashValue(&host));
  TestRecord txt = RawRecord("x.local.", kDNSType_TXT, "\x02" "ab");
  TestRecord upperTxt = RawRecord("x.local.", kDNSType_TXT, "\x02" "AB");
  EXPECT_NE(txt->r.rdatahash, upperTxt->r.rdatahash);
}

TEST(MDNSRecords, LengthsOfStructuredRData) {
  EXPECT_EQ(NameRecord("a.", kDNSType_PTR, "b.local.")->r.rdlength, 9);
  EXPECT_EQ(SRVRecord("a.", 1, 2, 3, "host.local.")->r.rdlength, 6 + 12);
  EXPECT_EQ(AddressRecord("a.", {1, 2, 3, 4})->r.rdlength, 4);
  TestRecord empty = RawRecord("a.", kDNSType_TXT, "");
  EXPECT_EQ(empty->r.rdlength, 1);
  EXPECT_EQ(empty->rdatastorage.u.data[0], 0);
  EXPECT_EQ(RawRecord("a.", kDNSType_NULL, "")->r.rdlength, 0);
}

TEST(MDNSRecords, ValidRData) {
  const struct {
    uint16_t rrtype;
    std::string bytes;
    bool valid;
  } cases[] = {
      {kDNSType_A, "\x01\x02\x03\x04", true},
      {kDNSType_A, "\x01\x02\x03", false},
      {kDNSType_AAAA, std::string(16, '\x01'), true},
      {kDNSType_AAAA, std::string(4, '\x01'), false},
      {kDNSType_MB, std::string("\x01" "a\x00", 3), true},
      {kDNSType_MB, std::string("\x01" "a\x00\x00", 4), false},  // name shorter than the rdata
      {kDNSType_MX, std::string("\x00\x0a\x01" "a\x00", 5), true},
      {kDNSType_MX, std::string("\x00\x0a", 2), false},
      {kDNSType_TXT, "\x02" "ab\x00", true},
      {kDNSType_TXT, "\x03" "ab", false},
      {kDNSType_HINFO, "\x01" "a\x01" "b", true},
      {kDNSType_MINFO, "\x05" "a", false},
      {kDNSType_NULL, "", true},
      {99, "anything", true},
  };
  for (const auto &c : cases) {
    TestRecord record = NewRecord("a.", c.rrtype);
    memcpy(record->rdatastorage.u.data, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(ValidateRData(c.rrtype, static_cast<uint16_t>(c.bytes.size()), &record->rdatastorage), c.valid)
        << c.rrtype << " " << c.bytes.size();
  }
  TestRecord txt = NewRecord("a.", kDNSType_TXT);
  EXPECT_FALSE(ValidateRData(kDNSType_TXT, 0, &txt->rdatastorage));

  TestRecord ptr = NameRecord("a.", kDNSType_PTR, "b.local.");
  EXPECT_TRUE(ValidateRData(kDNSType_PTR, 9, ptr->r.rdata));
  EXPECT_FALSE(ValidateRData(kDNSType_PTR, 10, ptr->r.rdata));
  TestRecord srv = SRVRecord("a.", 0, 0, 80, "h.");
  EXPECT_TRUE(ValidateRData(kDNSType_SRV, 9, srv->r.rdata));
  EXPECT_FALSE(ValidateRData(kDNSType_SRV, 8, srv->r.rdata));
}

TEST(MDNSRecords, SameRData) {
  EXPECT_TRUE(SameRData(&NameRecord("a.", kDNSType_PTR, "X.local.")->r, &NameRecord("b.", kDNSType_PTR, "x.LOCAL.")->r));
  EXPECT_FALSE(SameRData(&NameRecord("a.", kDNSType_PTR, "x.local.")->r, &NameRecord("a.", kDNSType_PTR, "y.local.")->r));
  EXPECT_FALSE(
      SameRData(&NameRecord("a.", kDNSType_PTR, "x.local.")->r, &NameRecord("a.", kDNSType_CNAME, "x.local.")->r));
  EXPECT_TRUE(SameRData(&SRVRecord("a.", 1, 2, 3, "H.local.")->r, &SRVRecord("a.", 1, 2, 3, "h.local.")->r));
  EXPECT_FALSE(SameRData(&SRVRecord("a.", 1, 2, 3, "h.local.")->r, &SRVRecord("a.", 1, 2, 4, "h.local.")->r));
  EXPECT_FALSE(SameRData(&SRVRecord("a.", 1, 2, 3, "h.local.")->r, &SRVRecord("a.", 0, 2, 3, "h.local.")->r));
  EXPECT_TRUE(SameRData(&RawRecord("a.", kDNSType_TXT, "\x01" "a")->r, &RawRecord("a.", kDNSType_TXT, "\x01" "a")->r));
  EXPECT_FALSE(SameRData(&RawRecord("a.", kDNSType_TXT, "\x01" "a")->r, &RawRecord("a.", kDNSType_TXT, "\x01" "A")->r));
  EXPECT_FALSE(
      SameRData(&RawRecord("a.", kDNSType_TXT, "\x01" "a")->r, &RawRecord("a.", kDNSType_TXT, "\x02" "ab")->r));
  EXPECT_TRUE(SameRData(&RawRecord("a.", kDNSType_TXT, "")->r, &RawRecord("a.", kDNSType_TXT, std::string(1, '\0'))->r));
}

TestRecord SOARecord(const char *mname, const char *rname, uint32_t serial) {
  TestRecord soa = NewRecord("example.com.", kDNSType_SOA);
  soa->rdatastorage.u.soa = {NameFromText(mname), NameFromText(rname), serial, 7200, 900, 1209600, 300};
  SetNewRData(&soa->r, &soa->rdatastorage, 0);
  return soa;
}

// Found by fuzzing: an SOA read back from a message whose compression
// matched a name in other case compared unequal.
TEST(MDNSRecords, SOANamesCompareWithoutCase) {
  TestRecord a = SOARecord("ns1.example.com.", "admin.example.com.", 2024);
  EXPECT_EQ(a->r.rdlength, 17 + 19 + 20);
  EXPECT_TRUE(SameRData(&a->r, &SOARecord("NS1.Example.COM.", "admin.EXAMPLE.com.", 2024)->r));
  EXPECT_FALSE(SameRData(&a->r, &SOARecord("ns2.example.com.", "admin.example.com.", 2024)->r));
  EXPECT_FALSE(SameRData(&a->r, &SOARecord("ns1.example.com.", "admin.example.com.", 2025)->r));
}

TEST(MDNSRecords, TypeNames) {
  const struct {
    uint16_t rrtype;
    const char *name;
  } cases[] = {{1, "Addr"},  {2, "NS"},   {5, "CNAME"}, {6, "SOA"},  {10, "NULL"}, {12, "PTR"},
               {13, "HINFO"}, {16, "TXT"}, {28, "AAAA"}, {33, "SRV"}, {255, "ANY"}, {47, "(47)"},
               {65535, "(65535)"}};
  for (const auto &c : cases) {
    char text[kDNSTypeNameSize];
    EXPECT_STREQ(DNSTypeName(c.rrtype, text), c.name);
  }
}

}  // namespace
