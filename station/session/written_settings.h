// The settings a write asks the station to change, noted before the write,
// so that the read after it can tell which of them the station did not keep:
// the value read back is still the one it held before the write, not the
// one written.
//
// Thread rules: one thread at a time (the write's worker notes, the window
// that ordered the read asks afterwards).
#pragma once

#include <cstdint>
#include <vector>

#include "core/kv/kv_object.h"

class BaseStation;

class WrittenSettings {
 public:
  WrittenSettings() = default;
  ~WrittenSettings();
  WrittenSettings(const WrittenSettings &) = delete;
  WrittenSettings &operator=(const WrittenSettings &) = delete;

  // Replaces what was noted by the user's changes of station: each value
  // written and the station's own before it. 0, or kNoMemoryErr with
  // nothing noted.
  int32_t Note(const BaseStation &station);
  void Clear();
  bool IsEmpty() const { return settings_.empty(); }

  // The settings, in the order noted, whose value reread holds is the one
  // held before the write while the one written differed; the member of a
  // list or dictionary by the code of the innermost key that is a code
  // (raNm of a radio in WiFi). A value read back that is missing counts as
  // kept: the station may not report what it keeps.
  std::vector<uint32_t> NotKept(BaseStation &reread) const;

 private:
  struct Setting {
    uint32_t code;
    KVTypeRef before;   // owned; null when the station held none
    KVTypeRef written;  // owned
  };
  std::vector<Setting> settings_;
};
