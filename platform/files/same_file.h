// Whether two paths name one file, as the file system decides it (so that
// letter case counts where the file system counts it). Any thread.
#pragma once

#include <string>

// The same device and inode when both paths exist (links and other
// spellings of one path included); else the same path text.
bool IsSameFile(const std::string &first, const std::string &second);
