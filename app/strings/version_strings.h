// The program's product version and legal notice, from its version record.
#pragma once

#include <cstdint>

#include "platform/ui/ui_string.h"

// kParamErr without productVersion; kNotFoundErr when the record lacks a
// text asked for (legalNotice may be null). Outs are set only on success.
int32_t GetVersionStrings(CString *productVersion, CString *legalNotice);
int32_t GetProductVersionString(CString *productVersion);
