// Records for the stack's tests: each owns room for the largest rdata.
#pragma once

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/mdns/mdns_records.h"
#include "tests/core/mdns/mdns_test_names.h"

using TestRecord = std::unique_ptr<MDNSLargeRecord>;

// The rdata pointer leads into the same allocation. Moving the TestRecord keeps it valid, but
// copying the MDNSLargeRecord itself would leave the copy pointing at the original's storage.
inline TestRecord NewRecord(const char *name, uint16_t rrtype, uint32_t ttl = 120) {
  TestRecord record = std::make_unique<MDNSLargeRecord>();
  memset(record.get(), 0, sizeof *record);
  record->r.name = NameFromText(name);
  record->r.rrtype = rrtype;
  record->r.rrclass = kRRClassIN;
  record->r.ttl = ttl;
  record->r.kind = kRecordKindShared;
  record->storage.capacity = kMaxRDataSize;
  record->r.rdata = &record->storage;
  return record;
}

// Suits types whose rdata is a single name, such as PTR, CNAME and NS.
inline TestRecord NameRecord(const char *name, uint16_t rrtype, const char *target) {
  TestRecord record = NewRecord(name, rrtype);
  record->storage.u.name = NameFromText(target);
  MDNSSetRData(&record->r, &record->storage, 0);
  return record;
}

inline TestRecord SRVRecord(const char *name, uint16_t priority, uint16_t weight, uint16_t port, const char *target) {
  TestRecord record = NewRecord(name, kRRTypeSRV);
  RDataSRV &srv = record->storage.u.srv;
  srv.priority = priority;
  srv.weight = weight;
  srv.port = port;
  srv.target = NameFromText(target);
  MDNSSetRData(&record->r, &record->storage, 0);
  return record;
}

// Puts arbitrary bytes into the rdata, including ones that don't suit the type. The caller must
// keep them within kMaxRDataSize, since the copy is unchecked.
inline TestRecord RawRecord(const char *name, uint16_t rrtype, const std::string &bytes) {
  TestRecord record = NewRecord(name, rrtype);
  memcpy(record->storage.u.data, bytes.data(), bytes.size());
  MDNSSetRData(&record->r, &record->storage, static_cast<uint16_t>(bytes.size()));
  return record;
}

// The number of bytes picks the type: 4 give an A record, any other count AAAA, so an IPv6 address
// needs all 16. Bytes are in written order, {192, 0, 2, 1} for 192.0.2.1.
inline TestRecord AddressRecord(const char *name, std::initializer_list<uint8_t> bytes) {
  TestRecord record = NewRecord(name, bytes.size() == 4 ? kRRTypeA : kRRTypeAAAA);
  std::copy(bytes.begin(), bytes.end(), record->storage.u.data);
  MDNSSetRData(&record->r, &record->storage, static_cast<uint16_t>(bytes.size()));
  return record;
}
