// ScopedLayoutRefill: while one lives, a layout manager's Reset keeps its
// controls as spares instead of destroying them, and its factories take them
// back, in the order they were made, for controls of the same kind (C++ class,
// style, extended style, fixed or automatic id; a list of a fixed id by its
// name instead, as its page may fix it another), renewed to how a new control
// starts: its text, place and enabled state, with no items, columns, check or
// highlight. A window taken back keeps its handle, and so the keyboard when it
// had it. The first control a manager makes anew ends the taking back for it,
// and its spares go at once, so the windows keep the order in which they were
// made (and with it the Tab order); spares not taken back go when the
// outermost scope ends. Scopes nest. GUI thread only.
#pragma once

class WDLayoutManager;

class ScopedLayoutRefill {
 public:
  ScopedLayoutRefill();
  ~ScopedLayoutRefill();
  ScopedLayoutRefill(const ScopedLayoutRefill &) = delete;
  ScopedLayoutRefill &operator=(const ScopedLayoutRefill &) = delete;

  static bool Active();
  // A manager holding spares, whose spares the outermost scope's end drops;
  // a manager that goes first withdraws.
  static void Enlist(WDLayoutManager *manager);
  static void Withdraw(WDLayoutManager *manager);
};
