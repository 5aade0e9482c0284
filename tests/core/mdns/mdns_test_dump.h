// A text dump of a DNS message read by the stack's wire layer, one line per
// question and record, lines sorted within each section, so that two readers
// of the same bytes can be compared (tests/core/mdns/dnspython_messages.py
// writes the same form). Names are the hex of their uncompressed wire form.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/mdns/mdns_message.h"
#include "core/mdns/mdns_names.h"
#include "tests/support/hex.h"

inline std::string HexOf(const uint8_t *bytes, size_t length) {
  std::string text;
  char pair[3];
  for (size_t i = 0; i < length; ++i) {
    snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

inline std::string NameHex(const MDNSName &name) {
  return HexOf(name.bytes, MDNSNameLength(&name));
}

inline std::string RDataText(const MDNSRecord &rr) {
  const RDataForms &u = rr.rdata->u;
  char text[64];
  switch (rr.rrtype) {
    case kRRTypeA: snprintf(text, sizeof text, "%u.%u.%u.%u", u.ipv4[0], u.ipv4[1], u.ipv4[2], u.ipv4[3]); return text;
    case kRRTypeAAAA: return HexOf(u.ipv6, sizeof u.ipv6);
    case kRRTypeNS:
    case kRRTypeCNAME:
    case kRRTypePTR: return NameHex(u.name);
    case kRRTypeSRV:
      snprintf(text, sizeof text, "%u %u %u ", u.srv.priority, u.srv.weight, u.srv.port);
      return text + NameHex(u.srv.target);
    case kRRTypeSOA:
      snprintf(text, sizeof text, " %u %u %u %u %u", u.soa.serial, u.soa.refresh, u.soa.retry, u.soa.expire, u.soa.min);
      return NameHex(u.soa.mname) + " " + NameHex(u.soa.rname) + text;
    default: return HexOf(u.data, rr.rdlength);
  }
}

// The dump of a received message (counts in network order), or a line
// starting "ERROR" where reading stopped. The message is copied into a block
// of exactly its size, so that AddressSanitizer sees any read past its end.
inline std::string DumpMessage(const uint8_t *bytes, size_t length) {
  if (length < kMDNSHeaderSize || length > sizeof(MDNSMessage)) return "ERROR size\n";
  std::unique_ptr<uint8_t[]> block(new uint8_t[length]);
  memcpy(block.get(), bytes, length);
  MDNSMessage *msg = reinterpret_cast<MDNSMessage *>(block.get());
  MDNSMessage_CountsToHost(&msg->h);
  const uint8_t *end = block.get() + length;
  char line[64];
  snprintf(line, sizeof line, "H %02x%02x %02x%02x\n", msg->h.id[0], msg->h.id[1], msg->h.flags[0], msg->h.flags[1]);
  std::string dump = line;
  const uint8_t *ptr = msg->data;
  std::vector<std::string> lines;
  for (uint16_t i = 0; i < msg->h.questionCount; ++i) {
    MDNSQuestionFields q;
    ptr = MDNSGetQuestion(msg, ptr, end, &q);
    if (ptr == nullptr) return dump + "ERROR question\n";
    snprintf(line, sizeof line, " %u %u", q.qtype, q.qclass);
    lines.push_back("Q " + NameHex(q.qname) + line);
  }
  std::sort(lines.begin(), lines.end());
  for (const std::string &l : lines) dump += l + "\n";
  const uint16_t counts[] = {msg->h.answerCount, msg->h.authorityCount, msg->h.additionalCount};
  const char *sections[] = {"AN", "AU", "AD"};
  auto large = std::make_unique<MDNSLargeRecord>();
  for (int section = 0; section < 3; ++section) {
    lines.clear();
    for (uint16_t i = 0; i < counts[section]; ++i) {
      ptr = GetLargeResourceRecord(msg, ptr, end, nullptr, large.get());
      if (ptr == nullptr) return dump + "ERROR record\n";
      const MDNSRecord &rr = large->r;
      unsigned rrclass = rr.rrclass | (rr.kind == kRecordKindVerified ? kRRClassCacheFlush : 0u);
      snprintf(line, sizeof line, " %u %u %u ", rr.rrtype, rrclass, rr.ttl);
      lines.push_back(std::string(sections[section]) + " " + NameHex(rr.name) + line + RDataText(rr));
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string &l : lines) dump += l + "\n";
  }
  return dump;
}

// The bytes of a message built in msg up to end, counts in network order as
// they go out.
inline std::string WireBytes(const MDNSMessage *msg, const uint8_t *end) {
  MDNSMessageHeader header = msg->h;
  MDNSMessage_CountsToNetwork(&header);
  std::string bytes(reinterpret_cast<const char *>(&header), sizeof header);
  bytes.append(reinterpret_cast<const char *>(msg->data), static_cast<size_t>(end - msg->data));
  return bytes;
}

inline std::string DumpWire(const std::string &bytes) {
  return DumpMessage(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// Message bytes from hex text (spaces allowed).
inline std::string WireFromHex(std::string_view hex) {
  std::vector<uint8_t> bytes = HexToBytes(hex);
  return std::string(bytes.begin(), bytes.end());
}
