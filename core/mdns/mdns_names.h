// Labels and names in wire form and in text form. Every function stays within
// kMaxNameLength bytes and kMaxLabelLength-byte labels and reports failure with
// a null result or false, leaving the caller's name as it was. Pure functions
// over caller-owned buffers; any thread.
#pragma once

#include <cstdint>

#include "core/mdns/mdns_types.h"

// A label as a length byte and its bytes; equal when the lengths agree and
// the bytes agree with ASCII letters compared without case.
bool MDNSSameLabel(const uint8_t *a, const uint8_t *b);
// Label by label as MDNSSameLabel; false when either name is invalid.
bool MDNSSameName(const MDNSName *a, const MDNSName *b);

// Bytes of the wire form, length bytes and the final zero included;
// kInvalidNameLength for a label length over kMaxLabelLength or a name
// over kMaxNameLength bytes.
uint16_t MDNSNameLength(const MDNSName *name);
// Bytes the name takes when written after its parent in one message: a name
// ending in the whole parent (other than the root) ends in a 2-byte pointer.
uint16_t MDNSCompressedNameLength(const MDNSName *name, const MDNSName *parent);

// The appending functions return the position of the name's final zero, or
// null when the result would be invalid.
uint8_t *MDNSAppendLabel(MDNSName *name, const MDNSLabel *label);
uint8_t *MDNSAppendName(MDNSName *name, const MDNSName *append);
// The text as one label, cut at kMaxLabelLength bytes; an empty text fails.
uint8_t *MDNSAppendTextAsLabel(MDNSName *name, const char *text);
// Text form: labels split at '.', a final '.' optional, "." or "" the root.
// '\' and three decimal digits up to 255 give that byte; '\' and any other
// character give that character. An empty label and a label of more than
// kMaxLabelLength bytes fail.
uint8_t *AppendDNSNameString(MDNSName *name, const char *text);

// The label from a text cut at kMaxLabelLength bytes.
void MDNSLabelFromText(MDNSLabel *label, const char *text);
// The name from its text form (AppendDNSNameString onto the root).
uint8_t *MDNSNameFromText(MDNSName *name, const char *text);

// Text form with escape (0 for none): '.' and the escape character are
// preceded by the escape, bytes of 32 or below become the escape and three
// decimal digits. A label needs kMaxLabelText bytes, a name
// kMaxNameText. Both return the position of the final NUL, or null
// (text "") for an invalid label or name.
char *MDNSLabelToText(const MDNSLabel *label, char *text, char escape);
char *MDNSNameToText(const MDNSName *name, char *text, char escape);

// The number of labels, the root counting none (an invalid name counts those
// before the fault).
int MDNSCountLabels(const MDNSName *name);
// The name that remains after skipping `skip` labels (the root when there are
// fewer). Points into `name`.
const MDNSName *MDNSSkipLabels(const MDNSName *name, int skip);
