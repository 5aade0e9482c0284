// Labels and names in wire form and in text form. Every function stays within
// kMaxDomainName bytes and kMaxDomainLabel-byte labels and reports failure with
// a null result or false, leaving the caller's name as it was. Pure functions
// over caller-owned buffers; any thread.
#pragma once

#include <cstdint>

#include "core/mdns/mdns_types.h"

// A label as a length byte and its bytes; equal when the lengths agree and
// the bytes agree with ASCII letters compared without case.
bool SameDomainLabel(const uint8_t *a, const uint8_t *b);
// Label by label as SameDomainLabel; false when either name is invalid.
bool SameDomainName(const domainname *a, const domainname *b);

// Bytes of the wire form, length bytes and the final zero included;
// kInvalidDomainNameLength for a label length over kMaxDomainLabel or a name
// over kMaxDomainName bytes.
uint16_t DomainNameLength(const domainname *name);
// Bytes the name takes when written after its parent in one message: a name
// ending in the whole parent (other than the root) ends in a 2-byte pointer.
uint16_t CompressedDomainNameLength(const domainname *name, const domainname *parent);

// The appending functions return the position of the name's final zero, or
// null when the result would be invalid.
uint8_t *AppendDomainLabel(domainname *name, const domainlabel *label);
uint8_t *AppendDomainName(domainname *name, const domainname *append);
// The text as one label, cut at kMaxDomainLabel bytes; an empty text fails.
uint8_t *AppendLiteralLabelString(domainname *name, const char *text);
// Text form: labels split at '.', a final '.' optional, "." or "" the root.
// '\' and three decimal digits up to 255 give that byte; '\' and any other
// character give that character. An empty label and a label of more than
// kMaxDomainLabel bytes fail.
uint8_t *AppendDNSNameString(domainname *name, const char *text);

// The label from a text cut at kMaxDomainLabel bytes.
void MakeDomainLabelFromLiteralString(domainlabel *label, const char *text);
// The name from its text form (AppendDNSNameString onto the root).
uint8_t *MakeDomainNameFromDNSNameString(domainname *name, const char *text);

// Text form with escape (0 for none): '.' and the escape character are
// preceded by the escape, bytes of 32 or below become the escape and three
// decimal digits. A label needs kMaxEscapedDomainLabel bytes, a name
// kMaxEscapedDomainName. Both return the position of the final NUL, or null
// (text "") for an invalid label or name.
char *ConvertDomainLabelToCString_withescape(const domainlabel *label, char *text, char escape);
char *ConvertDomainNameToCString_withescape(const domainname *name, char *text, char escape);

// The number of labels, the root counting none (an invalid name counts those
// before the fault).
int CountLabels(const domainname *name);
// The name that remains after skipping `skip` labels (the root when there are
// fewer). Points into `name`.
const domainname *SkipLeadingLabels(const domainname *name, int skip);
