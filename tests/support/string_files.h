// The string resources as files under resources/strings: the tables read with
// the XML property-list reader and the numbered strings, for tests of their
// content.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/kv/kv_object.h"

// resources/strings/<name> in the source tree.
std::string StringResourcePath(const std::string &name);

// The bytes of a file of the source tree, empty (with a test failure) when it
// cannot be read.
std::string ReadSourceFile(const std::string &path);

// resources/strings/<tableId>.plist: its root dictionary as key -> text; a
// value that is not a string, or a file that does not parse, fails the test.
std::map<std::string, std::string> ReadStringTable(uint32_t tableId);

// The numbered strings, one "<decimal id> <text>" a line; blank lines and
// lines starting with '#' are skipped; \n, \t and \\ are escapes. False with
// the line and the reason in *error for a malformed line, a bad escape or an id
// given twice.
bool ParseNumberedStrings(const std::string &text, std::map<uint32_t, std::string> *out, std::string *error);
