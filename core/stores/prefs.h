// Per-application preferences in the current user's registry: the domain of
// an application id is the key "Software\Corva Inc.\Preferences\<id>" of
// HKEY_CURRENT_USER, and each preference one value of it named by the
// preference key. Booleans are REG_BINARY of one byte, numbers REG_DWORD
// (their low 32 bits), strings REG_SZ (UTF-16 with its NUL); other objects
// are REG_BINARY holding their KVB0 document.
//
// Nothing is cached: each call opens the key and closes it again, so several
// programs share a domain. Any thread.
#pragma once

#include <cstdint>

#include "core/kv/kv.h"

// The application id "CurrentApplication".
extern KVStringRef const kKVPreferencesCurrentApplication;

// A new object (the caller releases it), or null when the domain, the value
// or its text is missing or unreadable, or the value is empty. REG_BINARY of
// one byte reads as a boolean (true when non-zero), REG_DWORD of four bytes
// as a number, REG_SZ as a string up to its first NUL; any other value as the
// object of its KVB0 document, else as data.
KVTypeRef Prefs_CopyAppValue(KVStringRef key, KVStringRef applicationID);

// Stores the value, creating the domain when missing. Windows error numbers
// for registry failures, the converter's numbers (12, 22) for texts, kUnsupportedErr
// for null or an object without a KVB0 form.
int32_t Prefs_SetAppValue(KVStringRef key, KVTypeRef value, KVStringRef applicationID);

// The stored boolean; `*valid` (may be null) is true only when a boolean is
// stored.
bool Prefs_GetAppBooleanValue(KVStringRef key, KVStringRef applicationID, bool *valid);

// The stored number cut to 32 bits; `*valid` (may be null) is true only when
// a number is stored (0 otherwise).
int32_t Prefs_GetAppIntegerValue(KVStringRef key, KVStringRef applicationID, bool *valid);

int32_t Prefs_SetAppIntegerValue(KVStringRef key, int32_t value, KVStringRef applicationID);

// Always true: every change is in the registry when its call returns.
bool Prefs_AppSynchronize(KVStringRef applicationID);
