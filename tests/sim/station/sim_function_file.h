// The remote functions a station file scripts, beside its properties: under
// kSimFunctionsKey a dictionary of function names to
//   {status = number (0 when absent); events = [event dictionary, ...]}
// where the events follow an accepted call (SimFunctionKnobs::events), for
// example a disk erase reporting deSt progress and then its completion.
#pragma once

#include <string>

#include "core/kv/kv_object.h"
#include "tests/sim/station/sim_script.h"

constexpr char kSimFunctionsKey[] = "functions";

// Sets the knobs of every function the root dictionary of a station file
// scripts; nothing when it scripts none. kTypeErr when an entry is not of
// the form above, *failedName (may be null) naming its function; no knob is
// set then.
int32_t SimFunctions_Load(KVTypeRef root, SimScript *script, std::string *failedName);
