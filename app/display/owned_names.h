// A thing named as the user's own ("alice's Network"), within a byte limit.
#pragma once

#include <cstddef>

#include "platform/ui/ui_string.h"

// The owned name for the login user. Empty when the login name is unknown.
void MakeUserOwnedName(const CString &thing, CString *text, size_t byteLimit);

// The owned name of `thing` for `user` by the possessive format of the page
// titles table. With a byte limit (0: none) the UTF-8 result must fit: the
// user name is shortened by the excess (at a character boundary); the text
// is empty when the thing alone is over the limit or the name cannot be
// shortened enough.
void MakeOwnedName(const CString &user, const CString &thing, CString *text, size_t byteLimit);
