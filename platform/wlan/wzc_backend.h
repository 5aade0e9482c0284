// The library behind the Wireless Zero Configuration functions (wzc.h). The
// functions hand out the module and the entry points and check their
// arguments; a backend only answers.
//
// Records travel as bytes: the caller's record goes in, and the service's
// record, in the layout of the library's build, comes back in its place.
// Blocks a backend puts into a record come from WzcMemory_Alloc.
//
// Methods may be called from any thread and may throw; the caller of the
// entry points guards against that.
#pragma once

#include <string>
#include <vector>

#include "platform/wlan/wzc.h"

class WzcBackend {
 public:
  virtual ~WzcBackend() = default;
  // True when the library of that file name loads; each successful Load is
  // matched by one Unload.
  virtual bool Load(const std::u16string &fileName) = 0;
  virtual void Unload() = 0;
  virtual bool HasEntryPoint(const std::string &name) = 0;
  virtual bool FileVersion(DWORD *versionMS, DWORD *versionLS) = 0;

  // The interface identifiers' texts.
  virtual DWORD EnumInterfaces(std::vector<std::u16string> *interfaces) = 0;
  virtual DWORD QueryInterface(DWORD inFlags, std::vector<BYTE> *record, DWORD *outFlags) = 0;
  virtual DWORD SetInterface(DWORD inFlags, std::vector<BYTE> *record, DWORD *outFlags) = 0;
  virtual DWORD RefreshInterface(DWORD inFlags, std::vector<BYTE> *record, DWORD *outFlags) = 0;
  // Frees the blocks the service put into a record of its layout.
  virtual void DeleteIntfObj(BYTE *record, DWORD recordSize) = 0;

  virtual HRESULT CreateProfile(const std::u16string &profileXml, const GUID &interfaceId) = 0;
};

// The backend of this platform: no such library, no provisioning service.
WzcBackend &SystemWzcBackend();
// null: back to the system's backend. Only while no module is loaded.
void Wzc_SetBackend(WzcBackend *backend);
