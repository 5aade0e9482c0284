// The browser of shared disks ("_wdisk._tcp"), which reports each disk
// record to its callback on the GUI thread: event 0 a disk added or
// changed, event 1 a disk gone. A stand-in for now: it browses nothing, and
// a start succeeds unless a test queued failing results.
#pragma once

#include <cstdint>
#include <vector>

#include "core/kv/kv.h"

struct DiskBrowser;
using DiskBrowserCallbackFunction = int (*)(int event, KVTypeRef disk, void *context);

constexpr int kDiskAdded = 0;
constexpr int kDiskRemoved = 1;

int32_t DiskBrowser_Create(DiskBrowser **browser, DiskBrowserCallbackFunction callback, void *context);
// kBadReferenceErr for null.
int32_t DiskBrowser_Delete(DiskBrowser *browser);
int32_t DiskBrowser_Start(DiskBrowser *browser, const char *serviceType, uint32_t flags, const char *domain);

// Tests: the results of the next starts, in order (then 0 again), and how
// many starts were tried since.
void DiskBrowserStandIn_QueueStartResults(const std::vector<int32_t> &results);
int DiskBrowserStandIn_StartCount();
