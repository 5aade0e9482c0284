// ConsequentEdits: what a choice of the user's writes beyond itself (a
// connection type, a DHCP network), told apart from the edits the user made
// before it, so that the choice taken back to the station's own takes back
// only what the choices wrote. GUI thread only.
#pragma once

#include <map>
#include <string>

#include "core/kv/kv_owned.h"

class BaseStationConfigWin;

class ConsequentEdits {
 public:
  // Before a choice writes: the session's edits as they stand. A choice
  // away from the station's own (fromStationsOwn) starts anew and keeps
  // them as the user's; one from elsewhere is followed only when a choice
  // away from the station's own came before it.
  void BeforeChoice(BaseStationConfigWin *session, bool fromStationsOwn);
  // After the choice's writes (and the refill they bring): each edit that
  // differs from the edits before the choice is the choice's.
  void AfterChoice(BaseStationConfigWin *session);
  // Back on the station's own: each edit the choices made, unchanged since,
  // returns to what it was before the first choice; then all is forgotten.
  void TakeBack(BaseStationConfigWin *session);
  // All is forgotten: the pages were filled anew (a read, a Revert, an
  // import, another station), and what the choices wrote may be gone.
  void Forget();
  // The choices are followed from the station's own on.
  bool Active() const { return active_; }

 private:
  bool active_ = false;
  KVOwned userEdits_;  // the edits before the first choice
  KVOwned step_;       // the edits before the choice being made
  // Code -> what the choices left (null: they dropped the edit).
  std::map<std::string, KVOwned> made_;
};
