// CFile: a file opened for reading or writing, as configuration files are
// handed around. Failures give FALSE from Open; errors of Read and Write are
// reported by their results.
#pragma once

#include <cstdint>

#include "platform/ui/ui_string.h"

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareDenyWrite = 0x0020,
    shareDenyNone = 0x0040,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile() = default;
  ~CFile();
  CFile(const CFile &) = delete;
  CFile &operator=(const CFile &) = delete;

  // error (optional) gets the Windows error number of a failure.
  BOOL Open(LPCWSTR path, UINT flags, DWORD *error = nullptr);
  void Close();
  BOOL IsOpen() const { return fd_ >= 0; }
  // Bytes read (0 at the end), or -1 on a read error.
  int64_t Read(void *buffer, uint64_t count);
  BOOL Write(const void *buffer, uint64_t count);
  uint64_t GetLength() const;
  int64_t Seek(int64_t offset, SeekPosition from);
  CString GetFilePath() const { return path_; }
  CString GetFileName() const;

 private:
  int fd_ = -1;
  CString path_;
};
