// Object trees as the body of their XML property list without tabs and line
// feeds ("<dict><key>a</key><integer>1</integer></dict>"): short to compare
// and to write in a table of cases.
#pragma once

#include <string>

#include "core/kv/kv_object.h"

// "<unwritable>" for a tree the XML writer refuses.
std::string CompactXML(KVTypeRef object);
// A new tree (owned by the caller) from its compact form; a text that does
// not read fails the test and gives null.
KVTypeRef ParseCompactXML(const std::string &compact);
