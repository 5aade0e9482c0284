// From a disk record to both of its shares mounted: the saved guest choice
// applied, each share probed and mounted through GIO and GVfs, against
// Debian's smbd in a private network (as root; skipped elsewhere). Nothing
// to compare with: a time to watch.
#include <benchmark/benchmark.h>

#include "agent/disks/disk_settings.h"
#include "core/kv/kv_owned.h"
#include "platform/wnet/wnet.h"
#include "tests/agent/disks/disk_fixture.h"
#include "tests/support/gvfs_session.h"
#include "tests/support/private_network.h"
#include "tests/support/smb_server.h"

namespace {

void Unmount(const char16_t *share) {
  WNetCancelConnection2W(share, CONNECT_UPDATE_PROFILE, FALSE);
}

void BM_DiskRecordToBothSharesMounted(benchmark::State &state) {
  std::string reason;
  static SmbServer server;
  static bool ready = EnterPrivateNetwork(&reason) && RunIp("link set lo up") && StartGvfsSession(&reason) &&
                      server.Start({"Music", "Photos"}, &reason);
  if (!ready) {
    state.SkipWithError(("needs root: " + reason).c_str());
    return;
  }
  TempUserFolders folders;
  DiskSessions_Create();
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}, {"Photos", 0x6, true}}, {"127.0.0.1"}));
  SaveDiskSettings(disk.get(), kDiskActionGuest, nullptr);
  for (auto _ : state) {
    ConnectContext context;
    context.disk = disk.get();
    if (ApplyDiskSettings(&context) != 0 || context.mustAsk) state.SkipWithError("not mounted");
    state.PauseTiming();
    Unmount(u"\\\\127.0.0.1\\Music");
    Unmount(u"\\\\127.0.0.1\\Photos");
    state.ResumeTiming();
  }
  DiskSessions_Release();
}
BENCHMARK(BM_DiskRecordToBothSharesMounted)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
