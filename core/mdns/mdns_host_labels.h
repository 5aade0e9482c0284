// Host labels and instance labels: a host label made from a UTF-8 label,
// UTF-8 text cut without splitting a character, and the conflict suffixes
// " (N)" of instance names and "-N" of host labels. Pure functions over
// caller-owned labels, except that the suffix step draws from mDNSCore_Random.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/mdns/mdns_types.h"

// A host label from a label of UTF-8 text: ASCII letters and digits copied,
// apostrophes and U+2019 dropped, a hyphen that is not the last byte copied,
// every other byte a hyphen unless the output is empty or already ends with
// one; trailing hyphens removed. At most kMaxLabelLength bytes.
void MDNSHostLabelFromUTF8(const MDNSLabel *source, MDNSLabel *hostLabel);

// The length of text cut to at most maximum bytes: the cut moves back so that
// it splits neither a UTF-8 sequence nor a pair of encoded surrogate halves,
// then trailing bytes of 32 or below are removed.
size_t MDNSCutUTF8(const uint8_t *text, size_t length, size_t maximum);

// Renames after a conflict: an existing suffix (" (N)" for rich text, "-N"
// otherwise) is removed and the next number appended, the label cut so that
// both fit: none or 0 gives 2, 1 to 9 one more, 10 and above a random
// increase of 1 to 100.
void MDNSIncrementSuffix(MDNSLabel *label, bool richText);
