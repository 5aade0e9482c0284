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
  MDNSMessage msg;
  uint8_t *ptr;
};

void CheckReadsBack(Rewrite *out, const uint8_t *start, const MDNSRecord &expected, uint16_t rrclass) {
  static MDNSLargeRecord again;
  const uint8_t *end = GetLargeResourceRecord(&out->msg, start, out->ptr, nullptr, &again);
  if (end != out->ptr) abort();
  const MDNSRecord &rr = again.r;
  bool unique = (rrclass & kRRClassCacheFlush) != 0;
  if (!MDNSSameName(&rr.name, &expected.name) || rr.rrtype != expected.rrtype ||
      rr.rrclass != (rrclass & kRRClassMask) || (rr.kind == kRecordKindVerified) != unique ||
      rr.ttl != expected.ttl || !MDNSSameRData(&rr, &expected)) {
    abort();
  }
}

void Exercise(const MDNSRecord &rr, Rewrite *out) {
  char text[kMaxNameText];
  MDNSNameToText(&rr.name, text, kNameEscape);
  char line[512];
  char typeName[kMDNSTypeNameSize];
  mDNSCore_FormatText(line, sizeof line, "%##s %s %u", &rr.name, MDNSTypeName(rr.rrtype, typeName), rr.rdlength);
  if (!MDNSSameRData(&rr, &rr)) abort();

  uint16_t rrclass = rr.rrclass | (rr.kind == kRecordKindVerified ? kRRClassCacheFlush : 0);
  uint8_t *start = out->ptr;
  uint8_t *end = PutResourceRecordTTL(&out->msg, out->ptr, &out->msg.h.answerCount, &rr, rrclass, rr.ttl,
                                      out->msg.data + kMDNSMessageBufferSize);
  if (end == nullptr) return;
  out->ptr = end;
  CheckReadsBack(out, start, rr, rrclass);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  if (length < kMDNSHeaderSize || length > sizeof(MDNSMessage)) return 0;
  std::unique_ptr<uint8_t[]> block(new uint8_t[length]);
  memcpy(block.get(), bytes, length);
  MDNSMessage *msg = reinterpret_cast<MDNSMessage *>(block.get());
  MDNSMessage_CountsToHost(&msg->h);
  const uint8_t *end = block.get() + length;

  static Rewrite out;
  MDNSMessage_Init(&out.msg.h, 0, 0, 0);
  out.ptr = out.msg.data;
  const uint8_t *ptr = msg->data;
  for (uint16_t i = 0; i < msg->h.questionCount && ptr != nullptr; ++i) {
    MDNSQuestionFields question;
    ptr = MDNSGetQuestion(msg, ptr, end, &question);
  }
  static MDNSLargeRecord record;
  uint32_t records = uint32_t{msg->h.answerCount} + msg->h.authorityCount + msg->h.additionalCount;
  for (uint32_t i = 0; i < records && ptr != nullptr; ++i) {
    ptr = GetLargeResourceRecord(msg, ptr, end, nullptr, &record);
    if (ptr != nullptr) Exercise(record.r, &out);
  }
  return 0;
}
