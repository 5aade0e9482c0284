// Records for the stack's tests: each owns room for the largest rdata.
#pragma once

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/mdns/mdns_records.h"
#include "tests/core/mdns/mdns_test_names.h"

using TestRecord = std::unique_ptr<LargeResourceRecord>;

inline TestRecord NewRecord(const char *name, uint16_t rrtype, uint32_t ttl = 120) {
  TestRecord record = std::make_unique<LargeResourceRecord>();
  memset(record.get(), 0, sizeof *record);
  record->r.name = NameFromText(name);
  record->r.rrtype = rrtype;
  record->r.rrclass = kDNSClass_IN;
  record->r.rroriginalttl = ttl;
  record->r.RecordType = kDNSRecordTypeShared;
  record->rdatastorage.MaxRDLength = kMaximumRDSize;
  record->r.rdata = &record->rdatastorage;
  return record;
}

inline TestRecord NameRecord(const char *name, uint16_t rrtype, const char *target) {
  TestRecord record = NewRecord(name, rrtype);
  record->rdatastorage.u.name = NameFromText(target);
  SetNewRData(&record->r, &record->rdatastorage, 0);
  return record;
}

inline TestRecord SRVRecord(const char *name, uint16_t priority, uint16_t weight, uint16_t port, const char *target) {
  TestRecord record = NewRecord(name, kDNSType_SRV);
  rdataSRV &srv = record->rdatastorage.u.srv;
  srv.priority = priority;
  srv.weight = weight;
  srv.port = port;
  srv.target = NameFromText(target);
  SetNewRData(&record->r, &record->rdatastorage, 0);
  return record;
}

inline TestRecord RawRecord(const char *name, uint16_t rrtype, const std::string &bytes) {
  TestRecord record = NewRecord(name, rrtype);
  memcpy(record->rdatastorage.u.data, bytes.data(), bytes.size());
  SetNewRData(&record->r, &record->rdatastorage, static_cast<uint16_t>(bytes.size()));
  return record;
}

inline TestRecord AddressRecord(const char *name, std::initializer_list<uint8_t> bytes) {
  TestRecord record = NewRecord(name, bytes.size() == 4 ? kDNSType_A : kDNSType_AAAA);
  std::copy(bytes.begin(), bytes.end(), record->rdatastorage.u.data);
  SetNewRData(&record->r, &record->rdatastorage, static_cast<uint16_t>(bytes.size()));
  return record;
}
