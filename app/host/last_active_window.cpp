/*
 * Holds one borrowed window pointer for the program; nothing here deletes it.
 */
#include "app/host/last_active_window.h"

namespace {
CWnd *gLastActive = nullptr;
}  // namespace

void SetLastActiveWindow(CWnd *window) { gLastActive = window; }

CWnd *GetLastActiveWindow() { return gLastActive; }
