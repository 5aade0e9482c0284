// The station's own validator of a setting, run on the session's value
// (stored edits included), for a page whose Continue stores before it can
// tell whether the station takes what was typed.
//
// GUI thread only.
#pragma once

#include <cstdint>

class WDLayoutManager;

// True when the validator of code accepts the value of the layout's session,
// or finds only a problem with a description of its own (an open network, no
// DNS server), which the user may keep; otherwise the validator's text is
// shown in an alert without Cancel, and false.
bool CheckStoredSetting(const WDLayoutManager &layout, uint32_t code);
