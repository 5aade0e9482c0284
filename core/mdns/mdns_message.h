// DNS messages: building them (names compressed against the names already in
// the message, questions, records, OPT options) and reading them (names with
// compression pointers, questions, records).
//
// A message being built keeps its four counts in host order; mDNSSendDNSMessage
// puts them in network order only for the send. A received message is read
// with its counts in host order too (MDNSMessage_CountsToHost).
//
// Received messages come from any host on the link. Every read is bounded by
// the given end: a name that loops, points forward or to itself, runs past
// 255 bytes or past the end, an rdata length past the end or an rdata that
// does not fit its type gives null, and the caller stops reading that
// message. Nothing is read at or after end.
//
// Writers take a limit and give the position after what they wrote, or null
// (with nothing of the item counted) when it does not fit. Pure functions over
// caller-owned buffers; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/mdns/mdns_records.h"
#include "core/mdns/mdns_types.h"

// Header flags, first byte.
constexpr uint8_t kMDNSFlagsResponse = 0x80;
constexpr uint8_t kMDNSFlagsOpcodeMask = 0x78;
constexpr uint8_t kMDNSFlagsAuthoritative = 0x04;
constexpr uint8_t kMDNSFlagsTruncated = 0x02;

constexpr size_t kMDNSHeaderSize = 12;
// Room of the outgoing buffer; a message is kept within kMDNSNormalMessageData
// unless its first record does not fit there.
constexpr size_t kMDNSMessageBufferSize = 8952;
constexpr size_t kMDNSNormalMessageData = 1440;
constexpr size_t kMDNSFirstRecordMaxData = 8940;
// Compression pointers: the top two bits of a length byte, and the largest
// offset one can hold.
constexpr uint8_t kCompressionPointerBits = 0xC0;
constexpr size_t kMaxCompressionOffset = 0x3FFF;
// TTLs and leases read are capped to this many ticks (1000 a second).
constexpr uint32_t kMaxTTLTicks = 0x70000000;
constexpr uint32_t kTicksPerSecond = 1000;
constexpr uint32_t kTTLInfinite = 0xFFFFFFFF;

struct MDNSMessageHeader {
  uint8_t id[2];
  uint8_t flags[2];
  uint16_t questionCount;
  uint16_t answerCount;
  uint16_t authorityCount;
  uint16_t additionalCount;
};
static_assert(sizeof(MDNSMessageHeader) == kMDNSHeaderSize);

struct MDNSMessage {
  MDNSMessageHeader h;
  uint8_t data[kMDNSMessageBufferSize];
};

// A question as read from a message.
struct MDNSQuestionFields {
  MDNSName qname;
  uint16_t qtype;
  uint16_t qclass;
};

// Clears the counts and sets id and flags.
void MDNSMessage_Init(MDNSMessageHeader *h, uint16_t id, uint8_t flags0, uint8_t flags1);
// The counts from network to host order (received) and back (sending).
void MDNSMessage_CountsToHost(MDNSMessageHeader *h);
void MDNSMessage_CountsToNetwork(MDNSMessageHeader *h);

// ---- Writing ----

// The name, ending in a compression pointer to an earlier occurrence of its
// remaining labels in msg (ASCII case ignored, offsets up to
// kMaxCompressionOffset). Without msg the name is written whole.
uint8_t *MDNSPutName(const MDNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const MDNSName *name);
// The rdata in wire form: names (PTR, CNAME, NS, the SRV target, SOA names)
// compressed against msg before ptr when given, OPT by option, others raw.
// Within a record, PutResourceRecordTTL compresses them only against what
// precedes the record's rdata length field, which it fills in last.
uint8_t *MDNSPutRData(const MDNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const MDNSRecord *rr);
// Options up to the record's rdlength; an unknown option ends the writing.
uint8_t *putOptRData(uint8_t *ptr, const uint8_t *limit, const MDNSRecord *rr);
// Name, type, class; counts one question.
uint8_t *MDNSPutQuestion(MDNSMessage *msg, uint8_t *ptr, const uint8_t *limit, const MDNSName *name, uint16_t rrtype,
                     uint16_t rrclass);
// Name, type, class (the caller adds kRRClassCacheFlush for unique
// records), ttl, rdata length and rdata. *count (one of msg's counts) is
// incremented only when the whole record fits.
uint8_t *PutResourceRecordTTL(MDNSMessage *msg, uint8_t *ptr, uint16_t *count, const MDNSRecord *rr, uint16_t rrclass,
                              uint32_t ttl, const uint8_t *limit);

// ---- Reading ----

// The name at ptr, following compression pointers; gives the position after
// the name where it starts.
const uint8_t *MDNSGetName(const MDNSMessage *msg, const uint8_t *ptr, const uint8_t *end, MDNSName *name);
const uint8_t *MDNSSkipName(const MDNSMessage *msg, const uint8_t *ptr, const uint8_t *end);
const uint8_t *MDNSGetQuestion(const MDNSMessage *msg, const uint8_t *ptr, const uint8_t *end, MDNSQuestionFields *question);
// Options of rdlength bytes into rr's rdata; an unknown option ends the
// reading (rr->rdlength then covers the options read). Leases are capped.
const uint8_t *getOptRdata(const uint8_t *ptr, const uint8_t *end, MDNSRecord *rr, uint16_t rdlength);
// One record into large (rdata up to kMaxRDataSize). The cache-flush bit
// of the class gives the kind kRecordKindVerified (kRecordKindShared
// without it) and is removed; a TTL is capped at kMaxTTLTicks in seconds
// unless it is kTTLInfinite. Gives the position after the record.
const uint8_t *GetLargeResourceRecord(const MDNSMessage *msg, const uint8_t *ptr, const uint8_t *end,
                                      MDNSInterfaceID interfaceID, MDNSLargeRecord *large);
const uint8_t *MDNSSkipRecord(const MDNSMessage *msg, const uint8_t *ptr, const uint8_t *end);

// A received TTL or lease in seconds as the stack keeps it.
uint32_t MDNSCapReceivedTTL(uint32_t seconds);
