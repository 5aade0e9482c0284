// A received multicast DNS datagram through the wire layer: every question
// and record is read without a crash or a read past the datagram (it sits in
// a block of exactly its size). Each record read is written again into a
// second message with compression, and that message must read back the same.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/mdns/mdns_format.h"
#include "core/mdns/mdns_message.h"
#include "core/mdns/mdns_names.h"

namespace {

// The rewritten message: records written so far and where they end.
struct Rewrite {
  DNSMessage msg;
  uint8_t *ptr;
};

void CheckReadsBack(Rewrite *out, const uint8_t *start, const ResourceRecord &expected, uint16_t rrclass) {
  static LargeResourceRecord again;
  const uint8_t *end = GetLargeResourceRecord(&out->msg, start, out->ptr, nullptr, &again);
  if (end != out->ptr) abort();
  const ResourceRecord &rr = again.r;
  bool unique = (rrclass & kDNSClass_UniqueRRSet) != 0;
  if (!SameDomainName(&rr.name, &expected.name) || rr.rrtype != expected.rrtype ||
      rr.rrclass != (rrclass & kDNSClass_Mask) || (rr.RecordType == kDNSRecordTypeVerified) != unique ||
      rr.rroriginalttl != expected.rroriginalttl || !SameRData(&rr, &expected)) {
    abort();
  }
}

void Exercise(const ResourceRecord &rr, Rewrite *out) {
  char text[kMaxEscapedDomainName];
  ConvertDomainNameToCString_withescape(&rr.name, text, kDNSNameEscape);
  char line[512];
  char typeName[kDNSTypeNameSize];
  mDNSCore_FormatText(line, sizeof line, "%##s %s %u", &rr.name, DNSTypeName(rr.rrtype, typeName), rr.rdlength);
  if (!SameRData(&rr, &rr)) abort();

  uint16_t rrclass = rr.rrclass | (rr.RecordType == kDNSRecordTypeVerified ? kDNSClass_UniqueRRSet : 0);
  uint8_t *start = out->ptr;
  uint8_t *end = PutResourceRecordTTL(&out->msg, out->ptr, &out->msg.h.numAnswers, &rr, rrclass, rr.rroriginalttl,
                                      out->msg.data + kAbsoluteMaxDNSMessageData);
  if (end == nullptr) return;
  out->ptr = end;
  CheckReadsBack(out, start, rr, rrclass);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  if (length < kDNSMessageHeaderSize || length > sizeof(DNSMessage)) return 0;
  std::unique_ptr<uint8_t[]> block(new uint8_t[length]);
  memcpy(block.get(), bytes, length);
  DNSMessage *msg = reinterpret_cast<DNSMessage *>(block.get());
  DNSMessage_CountsToHost(&msg->h);
  const uint8_t *end = block.get() + length;

  static Rewrite out;
  InitializeDNSMessage(&out.msg.h, 0, 0, 0);
  out.ptr = out.msg.data;
  const uint8_t *ptr = msg->data;
  for (uint16_t i = 0; i < msg->h.numQuestions && ptr != nullptr; ++i) {
    DNSQuestionFields question;
    ptr = getQuestion(msg, ptr, end, &question);
  }
  static LargeResourceRecord record;
  uint32_t records = uint32_t{msg->h.numAnswers} + msg->h.numAuthorities + msg->h.numAdditionals;
  for (uint32_t i = 0; i < records && ptr != nullptr; ++i) {
    ptr = GetLargeResourceRecord(msg, ptr, end, nullptr, &record);
    if (ptr != nullptr) Exercise(record.r, &out);
  }
  return 0;
}
