// ui::test::RunLoopUntil: the application's own loop, watched from a timer.
#include <QCoreApplication>
#include <QTimer>

#include "platform/sync/sync_clock.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_test.h"

namespace ui::test {

namespace {

// Real time an idle look waits for other threads to settle.
constexpr DWORD kSettleRealMs = 100;

}  // namespace

bool RunLoopUntil(const std::function<bool()> &done, int realTimeoutMs, uint64_t virtualMsPerLook) {
  bool held = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (held) return;
    if (done()) {
      held = true;
      QCoreApplication::exit(0);
      return;
    }
    if (virtualMsPerLook && SyncClock_IsVirtual() && SyncClock_WaitForWaiters(0, kSettleRealMs)) {
      SyncClock_Advance(virtualMsPerLook);
    }
  });
  look.start(1);
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  limit.start(realTimeoutMs);
  QCoreApplication::exec();
  ResetQuit();
  return held;
}

}  // namespace ui::test
