// The preference rule of an alert with a "don't ask again" check box: while
// the boolean preference (program domain) is set, the alert answers OK
// without showing itself, unless the user holds Ctrl to see it again; its
// check box starts in the preference's state, and only OK writes the box's
// state back. Any thread.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

// The stored boolean; false when missing, not a boolean, or key is null.
bool DontAskAgainIsSet(KVStringRef key);
// True when the alert answers OK at once.
bool DontAskAgainAnswersAtOnce(KVStringRef key, bool ctrlHeld);
// After the alert closed with `button`: on OK (1) stores `checked`; other
// buttons, or a null key, write nothing. The store's error.
int32_t StoreDontAskAgainChoice(KVStringRef key, int32_t button, bool checked);
