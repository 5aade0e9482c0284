// The check every writable text setting gets, secrets included: a control
// character (C0 or DEL; line breaks and tabs only where the descriptor
// allows them) is refused wherever the setting's value stands, so that none
// reaches the station, a WLAN profile or a profile the station keeps.
// Same thread rules as the validators (validation.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "station/validation/problem_lists.h"

class BaseStation;

// Adds gErE for code when a text of it holds a refused character at any
// place it stands:
// - the top level, or for a radio code each radio (a handle gives a station
//   that keeps its radio settings flat a list of one), read as the
//   validators read them;
// - each virtual access point of each radio; the guest network's members
//   that a guest setting presents (its name, its password) count for that
//   setting;
// - the profiles a write sends as they stand: all but the active one, which
//   the settings replace before a write, and the restore profile unless the
//   station has it rebuilt from the settings too. A profile holds codes flat
//   or in a WiFi of its own, with radios and access points like the above.
// Values of an imported or opened file stand in the same places once read.
// Where no setting shows a text (access points other than the guest network,
// the guest network's other members, profiles), the user could not correct
// it: there a text the station keeps as read (anywhere, for this code) is
// no refusal, since the write only gives it back; a new one is.
// 0, or Catalog_AddProblemRecord's error.
int32_t Catalog_CheckTextCharacters(BaseStation &station, uint32_t code, size_t *count, ProblemRecord **array);
