// Problems found in a station's settings: the {property code, problem code}
// record, problem lists kept as arrays of {"code": code} dictionaries, and
// the text key that names a problem's localized text. Same thread rules as
// the objects touched.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

struct ProblemRecord {
  uint32_t propertyCode;
  uint32_t problemCode;
};

// Index of the first entry whose "code" is the code, or -1 (also for a null
// list). The walk stops at the first entry without a readable code.
int32_t Settings_FindProblem(KVTypeRef problems, uint32_t code);
// Appends {"code": code} unless present: the code as text, or as a number
// when it is no printable four-character code. kBadArgumentErr for a null
// list or code 0.
int32_t Settings_AddProblem(KVTypeRef problems, uint32_t code);
// Removes the code's entry when present. kBadArgumentErr for a null list or code 0.
int32_t Settings_RemoveProblem(KVTypeRef problems, uint32_t code);

// A new mutable string: the property code, '.', and the problem code, or for
// the generic problems gErA to gErH only their last letter ("raNm.C"); null
// when the string cannot be made.
KVTypeRef Catalog_ProblemTextKey(const ProblemRecord &problem);
