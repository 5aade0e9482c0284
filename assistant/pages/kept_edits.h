// KeptEdits: the session's edits as they were when it was made, put back by
// Restore, so that a page whose Continue is refused after storing records
// nothing. Edits are kept per setting code (the radios' as one change of
// the radio list), each copied whole.
//
// GUI thread only; the session is borrowed and outlives the object.
#pragma once

#include "core/kv/kv_owned.h"

class BaseStationConfigWin;

class KeptEdits {
 public:
  explicit KeptEdits(BaseStationConfigWin *session);

  // Every code edited since, or edited then, takes its earlier edit again
  // (none: the station's value). False, for the refusal's return.
  bool Restore();

 private:
  BaseStationConfigWin *session_;
  KVOwned kept_;
};
