// The program's last active top-level window: the main window or a
// configuration window, recorded when activated or created.
#pragma once

class CWnd;

void SetLastActiveWindow(CWnd *window);
// Null when none was recorded or it was cleared.
CWnd *GetLastActiveWindow();
