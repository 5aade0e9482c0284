// Scalar classes of the object runtime: boolean, number and date.
#pragma once

#include "core/kv/kv_object.h"

struct KVBoolean;
typedef KVBoolean *KVBooleanRef;
struct KVNumber;
typedef KVNumber *KVNumberRef;
struct KVDate;
typedef KVDate *KVDateRef;

// The only two booleans; static, no creator exists.
extern KVBooleanRef const kKVBooleanTrue;
extern KVBooleanRef const kKVBooleanFalse;

KVTypeID KVBooleanGetTypeID();
// True only for kKVBooleanTrue itself; every other pointer reads false.
bool KVBooleanGetValue(KVTypeRef boolean);

// Number type codes: the width a value is read or written with. Numbers hold a
// signed 64-bit integer; floating-point codes are not supported.
enum KVNumberType : int32_t {
  kKVNumberSInt8Type = 1,
  kKVNumberSInt16Type = 2,
  kKVNumberSInt32Type = 3,
  kKVNumberSInt64Type = 4,
  kKVNumberFloat32Type = 5,
  kKVNumberFloat64Type = 6,
  kKVNumberCharType = 7,
  kKVNumberShortType = 8,
  kKVNumberIntType = 9,
  kKVNumberLongType = 10,  // 32-bit, whatever the width of long here
  kKVNumberLongLongType = 11,
  kKVNumberFloatType = 12,
  kKVNumberDoubleType = 13,
  kKVNumberIndexType = 14,  // 32-bit
};

KVTypeID KVNumberGetTypeID();
// Reads *value with the type's width, sign-extended; null for an unsupported type.
KVNumberRef KVNumberCreate(KVAllocatorRef allocator, int32_t type, const void *value);
int32_t KVLNumberCreate(KVAllocatorRef allocator, int64_t value, KVNumberRef *outNumber);
// Stores the value cut to the type's width; false for an unsupported type or
// a non-number.
bool KVNumberGetValue(KVTypeRef number, int32_t type, void *value);

// Six fields in UTC, stored as given: never validated or normalised.
KVTypeID KVDateGetTypeID();
KVDateRef KVDateCreate(KVAllocatorRef allocator, int32_t year, int32_t month, int32_t day, int32_t hour,
                       int32_t minute, int32_t second);
int32_t KVLDateCreate(KVAllocatorRef allocator, int32_t year, int32_t month, int32_t day, int32_t hour,
                      int32_t minute, int32_t second, KVDateRef *outDate);
// Null out-pointers are skipped; false when the object is not a date.
bool KVDateGetComponents(KVTypeRef date, int32_t *year, int32_t *month, int32_t *day, int32_t *hour,
                         int32_t *minute, int32_t *second);
