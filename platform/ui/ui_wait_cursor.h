// The busy cursor over the program's windows while the GUI thread blocks:
// nested waits stack, the last end restores the normal cursor. GUI thread.
#pragma once

void BeginWaitCursor();
void EndWaitCursor();
// The number of waits begun and not ended.
int WaitCursorDepth();

// Shows the busy cursor for its lifetime.
class CWaitCursor {
 public:
  CWaitCursor() { BeginWaitCursor(); }
  ~CWaitCursor() { EndWaitCursor(); }
  CWaitCursor(const CWaitCursor &) = delete;
  CWaitCursor &operator=(const CWaitCursor &) = delete;
};
