// The Wireless Zero Configuration backend of this platform: Linux has no
// such library and no provisioning service; the computer's wireless networks
// are reached through the WLAN functions (NetworkManager) instead.
#include "platform/wlan/wzc_backend.h"

namespace {

class MissingWzcLibrary final : public WzcBackend {
 public:
  bool Load(const std::u16string &) override { return false; }
  void Unload() override {}
  bool HasEntryPoint(const std::string &) override { return false; }
  bool FileVersion(DWORD *, DWORD *) override { return false; }
  DWORD EnumInterfaces(std::vector<std::u16string> *) override { return ERROR_BAD_ENVIRONMENT; }
  DWORD QueryInterface(DWORD, std::vector<BYTE> *, DWORD *) override { return ERROR_BAD_ENVIRONMENT; }
  DWORD SetInterface(DWORD, std::vector<BYTE> *, DWORD *) override { return ERROR_BAD_ENVIRONMENT; }
  DWORD RefreshInterface(DWORD, std::vector<BYTE> *, DWORD *) override { return ERROR_BAD_ENVIRONMENT; }
  void DeleteIntfObj(BYTE *, DWORD) override {}
  HRESULT CreateProfile(const std::u16string &, const GUID &) override { return E_NOINTERFACE; }
};

}  // namespace

WzcBackend &SystemWzcBackend() {
  static MissingWzcLibrary backend;
  return backend;
}
