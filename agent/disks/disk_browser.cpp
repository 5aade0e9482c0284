#include "agent/disks/disk_browser.h"

#include <deque>
#include <new>

#include "core/kv/kv_errors.h"

struct DiskBrowser {
  DiskBrowserCallbackFunction callback;
  void *context;
};

namespace {

std::deque<int32_t> &QueuedStartResults() {
  static std::deque<int32_t> results;
  return results;
}

int g_startCount = 0;

}  // namespace

int32_t DiskBrowser_Create(DiskBrowser **browser, DiskBrowserCallbackFunction callback, void *context) {
  if (!browser || !callback) return kParamErr;
  *browser = new (std::nothrow) DiskBrowser{callback, context};
  return *browser ? kNoErr : kNoMemoryErr;
}

int32_t DiskBrowser_Delete(DiskBrowser *browser) {
  if (!browser) return kBadReferenceErr;
  delete browser;
  return kNoErr;
}

int32_t DiskBrowser_Start(DiskBrowser *browser, const char *, uint32_t, const char *) {
  if (!browser) return kBadReferenceErr;
  g_startCount++;
  if (QueuedStartResults().empty()) return kNoErr;
  int32_t result = QueuedStartResults().front();
  QueuedStartResults().pop_front();
  return result;
}

void DiskBrowserStandIn_QueueStartResults(const std::vector<int32_t> &results) {
  QueuedStartResults().assign(results.begin(), results.end());
  g_startCount = 0;
}

int DiskBrowserStandIn_StartCount() {
  return g_startCount;
}
