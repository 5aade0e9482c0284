// The browser of shared disks ("_wdisk._tcp"), on the agent's DNS-SD engine
// (agent/dnssd/service_browser.h). It groups the announcements of one disk
// (the same waMA in the TXT item "sys"; an announcement without one is left
// out) and reports a disk record on every event of a group:
//   kDiskAdded    a member resolved, or its SRV, TXT or address changed;
//   kDiskRemoved  a member withdrawn, with the record of the group before it
//                 left, for every member (the group goes with its last one);
//   kDiskBrowseFailed  the browse stopped on its own (the daemon went away),
//                 with no record, after kDiskRemoved for every member.
// The record (volumes, SMBw, waMA, name, type, domain, dnsName, port of the
// first member; sockaddrs of all members, and interfaces and dnsNames, the
// host name of each member, one per member) is made for each
// event and released after the callback: the callback retains what it
// keeps. When the browse resolves addresses, no kDiskAdded is reported
// while the first member has none; a removal is reported with or without
// addresses. Run-loop thread (GUI thread); the callback must not
// start or delete the browser.
#pragma once

#include <cstdint>

#include "agent/dnssd/service_browser.h"
#include "core/kv/kv.h"

struct DiskBrowser;
using DiskBrowserCallbackFunction = int (*)(int event, KVTypeRef disk, void *context);

constexpr int kDiskAdded = 0;
constexpr int kDiskRemoved = 1;
constexpr int kDiskBrowseFailed = 2;

// kParamErr without callback or pointer, kNoMemoryErr.
int32_t DiskBrowser_Create(DiskBrowser **browser, DiskBrowserCallbackFunction callback, void *context);
// kBadReferenceErr for null.
int32_t DiskBrowser_Delete(DiskBrowser *browser);
// Forgets every disk and browses the type in the domain (null: every browse
// domain) with the engine's flags (kBrowseResolveIPv4 | kBrowseReadTXT for
// the agent). kBadReferenceErr for null; the engine's errors.
int32_t DiskBrowser_Start(DiskBrowser *browser, const char *serviceType, uint32_t flags, const char *domain);

// Whether an announcement of the disk's service (its name, type and domain,
// on any interface) is still resolving; false for null.
bool DiskBrowser_IsResolving(const DiskBrowser *browser, KVTypeRef disk);

// The engine's callback, also for tests: kNotFoundErr an instance without a
// MAC or not in any group, kDuplicateErr a member resolved again.
int32_t DiskBrowser_OnEvent(DiskBrowser *browser, const ServiceBrowserEvent *event);
