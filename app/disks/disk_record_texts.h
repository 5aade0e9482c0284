// Texts of the disk and partition records a station lists under MaSt. The
// records come from the station: a value of the wrong type or size gives no
// text, never a crash. GUI thread only (localized strings).
#pragma once

#include "core/kv/kv_object.h"
#include "platform/ui/ui_string.h"

// The megabyte count under key as a byte-size text (64-bit bytes); counts
// too large to show, and negative ones, leave *text as it was. False when
// the value is missing or not a number.
bool DiskMegabytesText(KVTypeRef record, const char *key, CString *text);
// The text under key; empty when it is missing or not a string.
CString DiskRecordText(KVTypeRef record, const char *key);
// True only for a boolean true under key.
bool DiskRecordFlag(KVTypeRef record, const char *key);
// Vendor, product and revision in the forms of strings 354 and 372 (a
// product equal to the vendor counted once), else the info text.
CString DiskHardwareLabel(KVTypeRef disk);
// The tree label of a disk other than the internal one: with info, the
// capacity and " - " and the hardware label when there is one; else the
// disk's name.
CString DiskTreeLabel(KVTypeRef disk);
