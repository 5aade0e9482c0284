/*
 * Creates, reads, compares and hashes the scalar objects. A number is widened to 64 bits when it
 * is made and cut again when it is read, with NumberTypeWidth choosing the width in both
 * directions. The creators with an out-pointer report an error code, and the public ones wrap them
 * and turn a failure into null. The equality and hash functions cast without a check, so their
 * caller must already know the class of both objects.
 */
#include <cstring>

#include "core/kv/kv_internal.h"

namespace {

// Constant-initialised, so both booleans can be used from the initialisers of other static
// objects.
constinit KVBoolean KVLBooleanTrue = {{kKVObjectMarker, kKVBooleanTypeID, kKVStaticCount}};
constinit KVBoolean KVLBooleanFalse = {{kKVObjectMarker, kKVBooleanTypeID, kKVStaticCount}};

// Width in bytes of a number type code; 0 when the code is not supported.
int NumberTypeWidth(int32_t type) {
  // The floating-point codes end in the default branch, which makes creating and reading refuse
  // them alike.
  switch (type) {
    case kKVNumberSInt8Type:
    case kKVNumberCharType: return 1;
    case kKVNumberSInt16Type:
    case kKVNumberShortType: return 2;
    case kKVNumberSInt32Type:
    case kKVNumberIntType:
    case kKVNumberLongType:
    case kKVNumberIndexType: return 4;
    case kKVNumberSInt64Type:
    case kKVNumberLongLongType: return 8;
    default: return 0;
  }
}

// The caller's value may be unaligned.
template <class T>
int64_t ReadAs(const void *value) {
  // Widening from T carries the sign: the byte 0xFF read as int8_t gives -1, not 255.
  T v;
  memcpy(&v, value, sizeof v);
  return v;
}

template <class T>
void WriteAs(int64_t wide, void *value) {
  // Keeps the low bits and reports no loss: 300 written as int8_t becomes 44, and KVNumberGetValue
  // still returns true.
  T v = static_cast<T>(wide);
  memcpy(value, &v, sizeof v);
}

}  // namespace

KVBooleanRef const kKVBooleanTrue = &KVLBooleanTrue;
KVBooleanRef const kKVBooleanFalse = &KVLBooleanFalse;

KVTypeID KVBooleanGetTypeID() {
  return kKVBooleanTypeID;
}

bool KVBooleanGetValue(KVTypeRef boolean) {
  // Compares addresses and never reads the object, so null and objects of other classes are valid
  // input.
  return boolean == kKVBooleanTrue;
}

KVTypeID KVNumberGetTypeID() {
  return kKVNumberTypeID;
}

int32_t KVLNumberCreate(KVAllocatorRef allocator, int64_t value, KVNumberRef *outNumber) {
  // Only the null allocator is accepted. On each failure *outNumber is left as it was.
  if (allocator != nullptr || outNumber == nullptr) return kParamErr;
  auto *number = static_cast<KVNumber *>(KVLAllocateObject(kKVNumberTypeID, sizeof(KVNumber)));
  if (number == nullptr) return kNoMemoryErr;
  number->value = value;
  *outNumber = number;
  return kNoErr;
}

KVNumberRef KVNumberCreate(KVAllocatorRef allocator, int32_t type, const void *value) {
  if (value == nullptr) return nullptr;
  int64_t wide;
  switch (NumberTypeWidth(type)) {
    case 1: wide = ReadAs<int8_t>(value); break;
    case 2: wide = ReadAs<int16_t>(value); break;
    case 4: wide = ReadAs<int32_t>(value); break;
    case 8: wide = ReadAs<int64_t>(value); break;
    // Leaves before wide is used, since no branch has set it.
    default: return nullptr;
  }
  KVNumberRef number = nullptr;
  return KVLNumberCreate(allocator, wide, &number) == kNoErr ? number : nullptr;
}

bool KVNumberGetValue(KVTypeRef object, int32_t type, void *value) {
  auto *number = KVLCast<KVNumber>(object, kKVNumberTypeID);
  // On every false return the caller's value is left unwritten.
  if (number == nullptr || value == nullptr) return false;
  switch (NumberTypeWidth(type)) {
    case 1: WriteAs<int8_t>(number->value, value); return true;
    case 2: WriteAs<int16_t>(number->value, value); return true;
    case 4: WriteAs<int32_t>(number->value, value); return true;
    case 8: WriteAs<int64_t>(number->value, value); return true;
    default: return false;
  }
}

bool KVLNumberEqual(KVTypeRef number1, KVTypeRef number2) {
  // The width a number was made with is not stored, so a 5 made from one byte equals a 5 made from
  // eight.
  return static_cast<KVNumber *>(number1)->value == static_cast<KVNumber *>(number2)->value;
}

uint32_t KVLNumberHash(KVTypeRef number) {
  // Hashes exactly what KVLNumberEqual compares, so equal numbers get equal hashes; the cast keeps
  // the bits of negative values.
  return KVLHashInteger64(static_cast<uint64_t>(static_cast<KVNumber *>(number)->value));
}

KVTypeID KVDateGetTypeID() {
  return kKVDateTypeID;
}

int32_t KVLDateCreate(KVAllocatorRef allocator, int32_t year, int32_t month, int32_t day, int32_t hour,
                      int32_t minute, int32_t second, KVDateRef *outDate) {
  if (allocator != nullptr || outDate == nullptr) return kParamErr;
  auto *date = static_cast<KVDate *>(KVLAllocateObject(kKVDateTypeID, sizeof(KVDate)));
  if (date == nullptr) return kNoMemoryErr;
  date->year = year;
  date->month = month;
  date->day = day;
  date->hour = hour;
  date->minute = minute;
  date->second = second;
  *outDate = date;
  return kNoErr;
}

KVDateRef KVDateCreate(KVAllocatorRef allocator, int32_t year, int32_t month, int32_t day, int32_t hour,
                       int32_t minute, int32_t second) {
  KVDateRef date = nullptr;
  return KVLDateCreate(allocator, year, month, day, hour, minute, second, &date) == kNoErr ? date : nullptr;
}

bool KVDateGetComponents(KVTypeRef object, int32_t *year, int32_t *month, int32_t *day, int32_t *hour,
                         int32_t *minute, int32_t *second) {
  auto *date = KVLCast<KVDate>(object, kKVDateTypeID);
  if (date == nullptr) return false;
  // Each field is optional, so a caller can ask for the year alone.
  if (year != nullptr) *year = date->year;
  if (month != nullptr) *month = date->month;
  if (day != nullptr) *day = date->day;
  if (hour != nullptr) *hour = date->hour;
  if (minute != nullptr) *minute = date->minute;
  if (second != nullptr) *second = date->second;
  return true;
}

bool KVLDateEqual(KVTypeRef date1, KVTypeRef date2) {
  auto *a = static_cast<KVDate *>(date1);
  auto *b = static_cast<KVDate *>(date2);
  // Compares the fields, not the moment they denote: hour 24 of one day differs from hour 0 of the
  // next.
  return a->year == b->year && a->month == b->month && a->day == b->day && a->hour == b->hour &&
         a->minute == b->minute && a->second == b->second;
}

uint32_t KVLDateHash(KVTypeRef object) {
  auto *date = static_cast<KVDate *>(object);
  // Added as unsigned so that negative or huge fields wrap instead of overflowing. Equal dates
  // give equal sums, but the order of the fields is lost: 2024-01-02 and 2024-02-01 at the same
  // time of day collide, so a match of hashes still needs KVLDateEqual.
  return static_cast<uint32_t>(date->year) + static_cast<uint32_t>(date->month) +
         static_cast<uint32_t>(date->day) + static_cast<uint32_t>(date->hour) +
         static_cast<uint32_t>(date->minute) + static_cast<uint32_t>(date->second);
}
