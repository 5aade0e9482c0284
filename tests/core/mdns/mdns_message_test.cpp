/*
 * Tests the writing and reading of DNS messages down to single bytes. The writing cases fill one
 * message from a moving position, which each successful write hands back for the next, and then
 * check the raw hex or a dump made by reading the bytes back. The reading cases start from
 * handwritten hex. Direct calls to the reader need the header's counts turned to host order first.
 * Dumps spell names out in full and sort the records of a section, so expected lines need not
 * follow the order of writing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/mdns/mdns_message.h"
#include "tests/core/mdns/mdns_test_dump.h"
#include "tests/core/mdns/mdns_test_records.h"
#include "tests/support/hex.h"

namespace {

// Holds a message under construction: the bytes from msg_->data up to ptr_ are written, and ptr_
// is null until SetUp has made an empty response.
class MDNSMessageWriting : public ::testing::Test {
 protected:
  void SetUp() override {
    MDNSMessage_Init(&msg_->h, 0, kMDNSFlagsResponse | kMDNSFlagsAuthoritative, 0);
    ptr_ = msg_->data;
  }

  // The end of an ordinary message's data; the buffer goes on beyond it, which the test of large
  // records uses.
  const uint8_t *Limit() const { return msg_->data + kMDNSNormalMessageData; }
  // Writes with the record's own TTL and moves ptr_ only on success, so a null result does not
  // lose the position. The count must belong to the section being written, and sections must be
  // filled in wire order.
  void Put(const TestRecord &record, uint16_t *count, uint16_t rrclass = kRRClassIN) {
    uint8_t *end = PutResourceRecordTTL(msg_.get(), ptr_, count, &record->r, rrclass, record->r.ttl, Limit());
    ASSERT_NE(end, nullptr);
    ptr_ = end;
  }
  std::string Hex() const { return BytesToHex(msg_->data, static_cast<size_t>(ptr_ - msg_->data)); }
  static std::string Packed(std::string hex) {
    std::erase(hex, ' ');
    return hex;
  }
  std::string Dump() const { return DumpWire(WireBytes(msg_.get(), ptr_)); }

  std::unique_ptr<MDNSMessage> msg_ = std::make_unique<MDNSMessage>();
  uint8_t *ptr_ = nullptr;
};

// A compression pointer is c000 plus an offset from the start of the message, whose header takes
// 12 bytes, so c00c means offset 12. The answer begins at 12 + 17 + 4 = 33 and its rdata 12 bytes
// later, at 45 or 0x2d. Names match without regard to case, as the answer's owner shows.
TEST_F(MDNSMessageWriting, NamesCompressAgainstEarlierNames) {
  MDNSName type = NameFromText("_ipp._tcp.local.");
  ptr_ = MDNSPutQuestion(msg_.get(), ptr_, Limit(), &type, kRRTypePTR, kRRClassIN);
  ASSERT_NE(ptr_, nullptr);
  Put(NameRecord("_IPP._TCP.LOCAL.", kRRTypePTR, "Ab._ipp._tcp.local."), &msg_->h.answerCount);
  Put(AddressRecord("host.local.", {192, 0, 2, 9}), &msg_->h.additionalCount);
  Put(SRVRecord("Ab._ipp._tcp.local.", 0, 0, 631, "host.local."), &msg_->h.additionalCount,
      kRRClassIN | kRRClassCacheFlush);
  EXPECT_EQ(Hex(), Packed(
            // question at offset 12: _ipp._tcp.local. PTR IN
            "045f697070045f746370056c6f63616c00 000c 0001"
            // answer: pointer to the question's name; rdata Ab + pointer
            "c00c 000c 0001 00000078 0005 024162c00c"
            // host.local.: only "local" is shared, at offset 12 + 10
            "04686f7374c016 0001 0001 00000078 0004 c0000209"
            // SRV: the name is the PTR's target (offset 45), the target host.local. (offset 50)
            "c02d 0021 8001 00000078 0008 00000000 0277 c032"));
  EXPECT_EQ(msg_->h.questionCount, 1);
  EXPECT_EQ(msg_->h.answerCount, 1);
  EXPECT_EQ(msg_->h.additionalCount, 2);
}

TEST_F(MDNSMessageWriting, RecordsReadBackAsWritten) {
  Put(NameRecord("_ipp._tcp.local.", kRRTypePTR, "My Printer._ipp._tcp.local."), &msg_->h.answerCount);
  Put(NameRecord("alias.local.", kRRTypeCNAME, "host.local."), &msg_->h.authorityCount);
  TestRecord soa = NewRecord("local.", kRRTypeSOA);
  soa->storage.u.soa = {NameFromText("ns.local."), NameFromText("admin.host.local."), 1, 2, 3, 4, 5};
  MDNSSetRData(&soa->r, &soa->storage, 0);
  Put(soa, &msg_->h.authorityCount);
  // The literal is split because \x03c would be read as one hex escape.
  Put(RawRecord("host.local.", kRRTypeHINFO, "\x03" "cpu\x02os"), &msg_->h.authorityCount);
  Put(SRVRecord("My Printer._ipp._tcp.local.", 1, 2, 631, "host.local."), &msg_->h.additionalCount,
      kRRClassIN | kRRClassCacheFlush);
  Put(RawRecord("My Printer._ipp._tcp.local.", kRRTypeTXT, "\x09txtvers=1"), &msg_->h.additionalCount);
  Put(AddressRecord("host.local.", {192, 0, 2, 9}), &msg_->h.additionalCount);
  Put(AddressRecord("host.local.", {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), &msg_->h.additionalCount);
  const std::string myPrinter = "0a4d79205072696e746572045f697070045f746370056c6f63616c00";
  const std::string host = "04686f7374056c6f63616c00";
  // In sorted order host (04) comes before alias (05 61) and local (05 6c), though alias was
  // written first.
  EXPECT_EQ(Dump(),
            "H 0000 8400\n"
            "AN 045f697070045f746370056c6f63616c00 12 1 120 " + myPrinter + "\n"
            "AU " + host + " 13 1 120 03637075026f73\n"
            "AU 05616c696173056c6f63616c00 5 1 120 " + host + "\n"
            "AU 056c6f63616c00 6 1 120 026e73056c6f63616c00 0561646d696e04686f7374056c6f63616c00 1 2 3 4 5\n"
            "AD " + host + " 1 1 120 192.0.2.9\n"
            "AD " + host + " 28 1 120 fe800000000000000000000000000001\n"
            "AD " + myPrinter + " 16 1 120 09747874766572733d31\n"
            "AD " + myPrinter + " 33 32769 120 1 2 631 " + host + "\n");
}

TEST_F(MDNSMessageWriting, RecordThatDoesNotFitWritesNothing) {
  Put(AddressRecord("host.local.", {192, 0, 2, 9}), &msg_->h.answerCount);
  uint8_t *before = ptr_;
  TestRecord txt = RawRecord("big.local.", kRRTypeTXT, "\x20" + std::string(32, 't'));
  // "big" and a pointer to "local", the fixed fields, 33 bytes of rdata.
  const size_t needed = 6 + 10 + 33;
  // The name needs 4 + 2 bytes, type, class, TTL and length 2 + 2 + 4 + 2, and the text 1 + 32, in
  // all 49. Every smaller room must fail and leave the count alone.
  for (size_t room = 0; room < needed; ++room) {
    EXPECT_EQ(PutResourceRecordTTL(msg_.get(), ptr_, &msg_->h.answerCount, &txt->r, kRRClassIN, 120, ptr_ + room),
              nullptr)
        << room;
    EXPECT_EQ(msg_->h.answerCount, 1);
  }
  // Goes to the same position as the failed attempts, so nothing they left there may show.
  Put(AddressRecord("other.local.", {192, 0, 2, 10}), &msg_->h.answerCount);
  EXPECT_EQ(msg_->h.answerCount, 2);
  // Exactly 49 bytes are enough: the end of the record may equal the limit.
  uint8_t *end = PutResourceRecordTTL(msg_.get(), ptr_, &msg_->h.answerCount, &txt->r, kRRClassIN, 120, ptr_ + needed);
  ASSERT_EQ(end, ptr_ + needed);
  ptr_ = end;
  EXPECT_EQ(BytesToHex(before, 6), "056f74686572");  // "other" right after the first record
  EXPECT_EQ(Dump(),
            "H 0000 8400\n"
            "AN 03626967056c6f63616c00 16 1 120 " + BytesToHex(txt->storage.u.data, 33) + "\n"
            "AN 04686f7374056c6f63616c00 1 1 120 192.0.2.9\n"
            "AN 056f74686572056c6f63616c00 1 1 120 192.0.2.10\n");
}

// Found by fuzzing: the rdata length is written after the rdata, so a name in
// the rdata must not be compressed against the bytes a reused buffer still
// holds there.
TEST_F(MDNSMessageWriting, RDataNamesDoNotPointIntoTheirOwnLengthField) {
  // The low length byte still holds 02 when the target is written, and the zero priority and
  // weight follow it. Together they read 02 00 00 00, the same as the target, but a pointer to
  // them would break once the real length is filled in.
  memset(msg_->data, 0x02, sizeof msg_->data);
  Put(SRVRecord("x.", 0, 0, 0x0278, "\\000\\000."), &msg_->h.answerCount);
  EXPECT_EQ(Dump(), "H 0000 8400\nAN 017800 33 1 120 0 0 632 02000000\n");
}

TEST_F(MDNSMessageWriting, FirstRecordMayUseTheLargeLimit) {
  TestRecord big = RawRecord("big.local.", kRRTypeNULL, std::string(4000, 'n'));
  EXPECT_EQ(PutResourceRecordTTL(msg_.get(), ptr_, &msg_->h.answerCount, &big->r, kRRClassIN, 120, Limit()), nullptr);
  uint8_t *end = PutResourceRecordTTL(msg_.get(), ptr_, &msg_->h.answerCount, &big->r, kRRClassIN, 120,
                                      msg_->data + kMDNSFirstRecordMaxData);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end - msg_->data, 11 + 10 + 4000);
  // A limit past the buffer is held to the buffer.
  TestRecord huge = RawRecord("huge.local.", kRRTypeNULL, std::string(8000, 'n'));
  // The record needs 7 + 10 + 8000 = 8017 bytes, less than the 9000 this limit offers, so only the
  // buffer's end can refuse it.
  EXPECT_EQ(PutResourceRecordTTL(msg_.get(), end, &msg_->h.answerCount, &huge->r, kRRClassIN, 120, end + 9000),
            nullptr);
  EXPECT_EQ(msg_->h.answerCount, 1);
}

TEST_F(MDNSMessageWriting, OptionsRoundTrip) {
  TestRecord opt = NewRecord(".", kRRTypeOPT);
  RDataOption *options = opt->storage.u.options;
  options[0].code = kOptionLongLivedQuery;
  options[0].length = kOptionLongLivedQueryLength;
  options[0].u.llq = {1, 2, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 3600};
  options[1].code = kOptionUpdateLease;
  options[1].length = kOptionUpdateLeaseLength;
  options[1].u.updateLease = 3000000;  // above the cap: kept as written, capped when read
  // The length includes each option's header of 4 bytes: 4 + 18 and 4 + 4 make 30, the 001e on the
  // wire.
  MDNSSetRData(&opt->r, &opt->storage, 22 + 8);
  Put(opt, &msg_->h.additionalCount);
  EXPECT_EQ(Hex(), Packed("00 0029 0001 00000078 001e 0001 0012 0001 0002 0000 0102030405060708 00000e10 0002 0004 002dc6c0"));

  std::string wire = WireBytes(msg_.get(), ptr_);
  MDNSMessage *received = reinterpret_cast<MDNSMessage *>(wire.data());
  MDNSMessage_CountsToHost(&received->h);
  auto large = std::make_unique<MDNSLargeRecord>();
  const uint8_t *end = reinterpret_cast<const uint8_t *>(wire.data()) + wire.size();
  ASSERT_EQ(GetLargeResourceRecord(received, received->data, end, nullptr, large.get()), end);
  EXPECT_EQ(large->r.rdlength, 30);
  const RDataOption *read = large->storage.u.options;
  EXPECT_EQ(read[0].u.llq.opcode, 2);
  EXPECT_EQ(read[0].u.llq.id[7], 8);
  EXPECT_EQ(read[0].u.llq.lease, 3600u);
  EXPECT_EQ(read[1].u.updateLease, 1879048u);
  EXPECT_TRUE(MDNSSameRData(&large->r, &large->r));
}

// The 24 bytes of rdata hold three options of 8 bytes: a lease of 120, the unknown code 9 and
// another lease. Reading keeps the first and drops the rest, even the known third one, yet returns
// the end of the record.
TEST(MDNSMessageReading, UnknownOptionEndsTheOptions) {
  std::string wire = WireFromHex("0000 8400 0000 0000 0000 0001"
                                      "00 0029 0001 00000000 0018 0002 0004 00000078 0009 0004 00000000 0002 0004 00000001");
  MDNSMessage *msg = reinterpret_cast<MDNSMessage *>(wire.data());
  MDNSMessage_CountsToHost(&msg->h);
  auto large = std::make_unique<MDNSLargeRecord>();
  const uint8_t *end = reinterpret_cast<const uint8_t *>(wire.data()) + wire.size();
  EXPECT_EQ(GetLargeResourceRecord(msg, msg->data, end, nullptr, large.get()), end);
  EXPECT_EQ(large->r.rdlength, 8);
  EXPECT_EQ(large->storage.u.options[0].u.updateLease, 120u);
}

TEST(MDNSMessageReading, TTLsAreCapped) {
  // ffffffff passes uncapped, while one less is cut to 1879048 like the other values above it.
  const struct {
    const char *ttl;
    uint32_t stored;
  } cases[] = {
      {"002dc6c0", 1879048},  // 3000000 s
      {"001cac08", 1879048},  // exactly the cap
      {"001cac09", 1879048},
      {"001cac07", 1879047},
      {"ffffffff", 0xFFFFFFFF},
      {"fffffffe", 1879048},
      {"00000000", 0},
  };
  for (const auto &c : cases) {
    std::string dump = DumpWire(
        WireFromHex(std::string("0000 8400 0000 0001 0000 0000 01 61 00 0001 8001") + c.ttl + "0004 01020304"));
    EXPECT_EQ(dump, "H 0000 8400\nAN 016100 1 32769 " + std::to_string(c.stored) + " 1.2.3.4\n") << c.ttl;
  }
}

struct MalformedCase {
  const char *what;
  const char *data;  // after a header with one answer
};

// Every case ends the reading of that message without reading past its end.
TEST(MDNSMessageReading, MalformedMessagesAreRefused) {
  // Well-formed fields to follow a name, so that the fault of a case lies in its name.
  const std::string tail = "0001 0001 00000078 0004 01020304";
  // Each name starts at offset 12, so c00c points to itself, c00e to the label after it, and 0161
  // c00c would go round without end. 40, 80 and bf have top bits 01 or 10, which mark neither a
  // label nor a pointer.
  const MalformedCase cases[] = {
      {"pointer to itself", "c00c"},
      {"pointer forward", "c00e 0161 00"},
      {"pointer back into its own labels", "0161 c00c"},
      {"pointer into the header", "c002"},
      {"label length 64", "40"},
      {"label length 0x80", "80 61 00"},
      {"label length 191", "bf 61 00"},
      {"label past the end", "0561"},
      {"pointer cut by the end", "c0"},
      {"name without its end", "016101620163"},
  };
  for (const MalformedCase &c : cases) {
    std::string dump = DumpWire(WireFromHex(std::string("0000 8400 0000 0001 0000 0000") + c.data + tail));
    EXPECT_EQ(dump, "H 0000 8400\nERROR record\n") << c.what;
  }
  const MalformedCase records[] = {
      {"rdata length past the end", "01 61 00 0001 0001 00000078 0005 01020304"},
      {"address of five bytes", "01 61 00 0001 0001 00000078 0005 0102030405"},
      {"fixed fields cut", "01 61 00 0001 0001 000000"},
      {"target shorter than the rdata", "01 61 00 000c 0001 00000078 0004 016200 00"},
      {"target longer than the rdata", "01 61 00 000c 0001 00000078 0002 016200"},
      {"service of five bytes", "01 61 00 0021 0001 00000078 0005 0000000000"},
      {"one record where the count says two", "01 61 00 0001 0001 00000078 0004 01020304"},
  };
  // The header announces two answers, and the loop adds only the name b. and a type for the
  // second. In the last case the first record is well formed, so the dump is searched for the
  // error and not compared as a whole.
  for (const MalformedCase &c : records) {
    std::string dump = DumpWire(WireFromHex(std::string("0000 8400 0000 0002 0000 0000") + c.data + "01 62 00" +
                                                 tail.substr(0, 4)));
    EXPECT_NE(dump.find("ERROR record"), std::string::npos) << c.what << "\n" << dump;
  }
}

// In the short messages the first question takes 3 + 4 bytes from offset 12, so the second starts
// at 19, or 0x13. There c013 meets the pointer c00c in one message and the label b in the other.
TEST(MDNSMessageReading, PointerChainsAreBounded) {
  // A question names four labels of 63 bytes (253 bytes); a record name of one
  // more label pointing to it would pass 255 bytes.
  std::string longName;
  // Three labels of 1 + 63 bytes, one of 1 + 61 and the final 0 make 255 bytes, the longest name
  // DNS allows; a label "a" in front makes it 257.
  for (int i = 0; i < 3; ++i) longName += "3f" + std::string(126, '6');
  longName += "3d" + std::string(122, '6') + "00";
  std::string question = longName + "0001 0001";
  std::string header = "0000 8400 0001 0001 0000 0000";
  EXPECT_NE(DumpWire(WireFromHex(header + question + "01 61 c00c 0001 0001 00000078 0004 01020304")).find("ERROR record"),
            std::string::npos);
  // The same pointer without a label in front stays at 255 bytes and is read.
  EXPECT_EQ(DumpWire(WireFromHex(header + question + "c00c 0001 0001 00000078 0004 01020304")).find("ERROR"),
            std::string::npos);
  // A pointer to a pointer is refused, as every pointer must reach a label.
  EXPECT_NE(DumpWire(WireFromHex("0000 8400 0002 0001 0000 0000 0161 00 0001 0001 c00c 0001 0001"
                                      "c013 0001 0001 00000078 0004 01020304"))
                .find("ERROR record"),
            std::string::npos);
  // Pointers through earlier names that each point further back are followed.
  EXPECT_EQ(DumpWire(WireFromHex("0000 8400 0002 0001 0000 0000 0161 00 0001 0001 0162 c00c 0001 0001"
                                      "0163 c013 0001 0001 00000078 0004 01020304")),
            "H 0000 8400\nQ 016100 1 1\nQ 0162016100 1 1\nAN 01630162016100 1 1 120 1.2.3.4\n");
}

}  // namespace
