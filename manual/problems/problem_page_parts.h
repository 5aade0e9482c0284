// What both sub-pages of the problems section build: problem texts from the
// problem tables and the centred remedy button. GUI thread only.
#pragma once

#include <cstdint>

#include "app/layout/layout_manager.h"

// The text of a problem code's key (its four characters and the suffix) in
// the problems table, else the guest-network table; empty when neither has it.
CString ProblemTableText(uint32_t code, const char *suffix = "");
// A push button sized to its text at the cursor, centred in the page, with
// that window id; null when it cannot be made.
CButton *AddRemedyButton(WDLayoutManager *layout, const CString &text, uint32_t id);
