// The files of the registry hives and the locks of their writers.
#pragma once

#include <string>

#include "platform/registry/registry_tree.h"

enum class RegistryHive { kClassesRoot, kCurrentUser, kLocalMachine };

// The hive's file; empty when no folder can be found (no HOME).
std::string RegistryHiveFile(RegistryHive hive);

// Reads the hive's file; a missing file is an empty hive. ERROR_BADDB for a
// file that cannot be parsed.
DWORD RegistryLoad(RegistryHive hive, RegistryNode *root);

// As RegistryLoad, for a change: a file that cannot be parsed is first kept
// aside as "<file>.damaged-<n>" and the hive starts empty. The caller holds
// the hive's lock.
DWORD RegistryLoadForChange(RegistryHive hive, RegistryNode *root);

// Replaces the hive's file at once (temporary file, then rename), creating
// its folder when missing. The caller holds the hive's lock.
DWORD RegistrySave(RegistryHive hive, const RegistryNode &root);

// The hive's lock: a lock file held with flock against other processes and a
// recursive mutex against the other threads of this one. Reentrant on one
// thread. Unlocking from a thread that does not hold it: ERROR_NOT_OWNER.
DWORD RegistryLockHive(RegistryHive hive);
DWORD RegistryUnlockHive(RegistryHive hive);

// A batch of changes: the hive's lock, taken by the begin, and while it is
// held RegistrySave keeps the hive in memory, where this thread's loads
// find it; the end writes it once and gives the lock back, and its result is
// that write's. A lock given back early writes the batch too. Not nested:
// a begin while a batch is open gives ERROR_INVALID_PARAMETER.
DWORD RegistryBeginBatch(RegistryHive hive);
DWORD RegistryEndBatch(RegistryHive hive);
