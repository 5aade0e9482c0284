// Keeping the secrets a program holds in memory (station passwords, keys)
// out of core files. Called first thing in each program's main.
#pragma once

// Makes the process non-dumpable (no core file, and other processes of the
// user may not read its memory through /proc or ptrace) and sets its core
// file size limit to 0, which also covers systems that dump non-dumpable
// processes for root. The limit is inherited by programs it starts; the
// non-dumpable state is not. False when either step failed, errno set.
bool KeepProcessOutOfCoreFiles();
