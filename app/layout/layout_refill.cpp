/*
 * Counts the nested scopes and, when the outermost one ends, has the enlisted managers drop their
 * spares.
 */
#include "app/layout/layout_refill.h"

#include <algorithm>
#include <vector>

#include "app/layout/layout_manager.h"

namespace {

int g_depth = 0;
std::vector<WDLayoutManager *> g_enlisted;

}  // namespace

ScopedLayoutRefill::ScopedLayoutRefill() {
  ++g_depth;
}

ScopedLayoutRefill::~ScopedLayoutRefill() {
  // The loop below ends because DropSpares withdraws its manager, and it reads back() anew each
  // time since the list may shrink meanwhile.
  if (--g_depth > 0) return;
  // A window going may take a manager with it, which withdraws.
  while (!g_enlisted.empty()) g_enlisted.back()->DropSpares();
}

bool ScopedLayoutRefill::Active() {
  return g_depth > 0;
}

void ScopedLayoutRefill::Enlist(WDLayoutManager *manager) {
  if (std::find(g_enlisted.begin(), g_enlisted.end(), manager) == g_enlisted.end()) g_enlisted.push_back(manager);
}

void ScopedLayoutRefill::Withdraw(WDLayoutManager *manager) {
  std::erase(g_enlisted, manager);
}
