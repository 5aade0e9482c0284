// The name a disk is shown under: its record's `name` when that is text.
#pragma once

#include "core/kv/kv.h"
#include "platform/ui/ui_string.h"

bool DiskNameText(KVTypeRef disk, CString *name);
