/*
 * Grows the serialisers' byte buffer and hands the finished block to a data object. Reserve runs
 * only when the spare room is used up; the error it keeps is what CreateData reports, so a writer
 * can append without testing each call.
 */
#include "core/kv/kv_output.h"

#include <climits>
#include <cstdlib>

#include "core/kv/kv_internal.h"

namespace {

constexpr size_t kFirstCapacity = 4096;
constexpr size_t kMaxOutput = INT32_MAX;

}  // namespace

KVLOutput::~KVLOutput() {
  free(data_);
}

bool KVLOutput::Reserve(size_t more) {
  if (error_ != kNoErr) return false;
  // Written as a subtraction so that it cannot wrap: length_ stays within kMaxOutput.
  if (more > kMaxOutput - length_) {
    error_ = kOverflowErr;
    return false;
  }
  size_t needed = length_ + more;
  // A need of 10000 bytes goes 4096, 8192, 16384; above half the limit the next step is the limit
  // itself.
  size_t capacity = capacity_ < kFirstCapacity ? kFirstCapacity : capacity_;
  while (capacity < needed) capacity = capacity > kMaxOutput / 2 ? kMaxOutput : capacity * 2;
  // Kept apart from data_, because a failed realloc leaves the old block allocated and the
  // destructor must still free it.
  auto *data = static_cast<uint8_t *>(realloc(data_, capacity));
  if (data == nullptr) {
    error_ = kNoMemoryErr;
    return false;
  }
  data_ = data;
  capacity_ = capacity;
  return true;
}

int32_t KVLOutput::CreateData(KVDataRef *outData) {
  if (error_ != kNoErr) return error_;
  int32_t err = KVLDataCreateAdopting(data_, capacity_, static_cast<int32_t>(length_), outData);
  if (err != kNoErr) return err;
  // The data object owns the block now; on the error return above it stays here for the
  // destructor.
  data_ = nullptr;
  length_ = 0;
  capacity_ = 0;
  return kNoErr;
}
