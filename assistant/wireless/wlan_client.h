// The computer's wireless networks for the setup assistant and the main
// window, through the WLAN functions (platform/wlan): the chosen interface,
// the networks in range as dictionaries of base-station properties (raNm,
// raMA, raWM ...), stored profiles, and joining a network, whose outcome is
// posted to a window as WM_WD_WLAN_CONNECTED or WM_WD_WLAN_CONNECT_FAILED
// (wlan_messages.h).
//
// Threads: every operation is called on the GUI thread. The notification
// callback runs on the WLAN notification thread and the rescan timer on the
// thread pool; they read the join's state under the client's lock and reach
// the GUI only by posting. Close (and the destructor) returns once neither
// runs any more.
//
// Errors: 0, a WLAN error (a Windows error number) or the core codes named
// below.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "core/kv/kv_object.h"
#include "platform/msg/msg_types.h"
#include "platform/wlan/wlan.h"

// Scans of one join: the first and at most five rescans, kWLANRescanDelayMs apart.
constexpr uint32_t kWLANMaxScans = 6;
constexpr DWORD kWLANRescanDelayMs = 5000;

// Keys of the visible-network and profile dictionaries that are no property codes.
inline constexpr char kWLANProfileNameKey[] = "PROFILE_NAME";
inline constexpr char kWLANDWDSRoleKey[] = "DWDS_ROLE";
inline constexpr char kWLANDWDSCapabilitiesKey[] = "DWDS_CAPABILTIES";
inline constexpr char kWLANInfoElementsKey[] = "INFO_ELEMENT_DATA";

class WLANClient {
 public:
  // Becomes the program-wide client (gWLANClient) until destroyed.
  WLANClient();
  ~WLANClient();
  WLANClient(const WLANClient &) = delete;
  WLANClient &operator=(const WLANClient &) = delete;

  // 0 when ready (at once when it was already); kUnsupportedErr (-6735) when
  // no wireless service answers.
  int32_t Initialize();
  // Opens the service and chooses the first interface it manages; true once
  // the service is open, even without such an interface.
  bool Load();
  void Close();

  // kSizeErr (-6743) for an answer of the wrong size. Not connected: false
  // and both texts emptied.
  int32_t GetCurrentConnection(bool *connected, std::string *ssid, std::string *bssidText);
  // Empties the array and appends one dictionary per network name (the first
  // BSS of a name wins). kParamErr without an array.
  int32_t GetVisibleNetworks(KVTypeRef array);
  // kParamErr for an empty name. With `answer`, the stored profile read back
  // as a new dictionary (raWM, and raEA for WPA): kNameErr when its root is
  // not WLANProfile, kMalformedErr when it has no children or cannot be
  // parsed, kNotFoundErr for an empty document.
  int32_t FindProfile(const std::string &name, KVTypeRef *answer);
  // 0 when the stored profile matches every visible network of that name
  // (or none is visible), kMismatchErr (-6748) when one differs.
  int32_t CheckProfileAgainstNetworks(const std::string &name);
  // Stores a profile for the settings (raNm, raWM, raWE, raCl), keeping the
  // flags of a profile of that name; moveFirst makes it the first one tried.
  int32_t InstallProfile(KVTypeRef settings, bool moveFirst);
  // 0 also when no such profile exists.
  int32_t DeleteProfile(const std::string &name);
  // Starts joining the network of settings.raNm (1 to 32 bytes, else
  // kParamErr, before anything else happens). In range: the connection
  // starts now; else, with scanAllowed, up to kWLANMaxScans scans look for
  // it; else nothing happens. The outcome is posted to `window` (may be
  // null); a join that never finds the network ends without a message.
  int32_t Connect(HWND window, KVTypeRef settings, bool scanAllowed);

  // The profile document for settings, one line.
  int32_t BuildProfileXML(KVTypeRef settings, std::u16string *xml);

  bool IsReady() const { return ready_; }
  bool HasInterface() const { return interfaceFound_; }
  const GUID &InterfaceGuid() const { return interface_; }
  const std::u16string &InterfaceText() const { return interfaceText_; }
  DOT11_CIPHER_ALGORITHM BestCipher() const { return bestCipher_; }
  // Whether a join still waits for its outcome or for a scan.
  bool IsJoining() const;

 private:
  static void OnNotification(WLAN_NOTIFICATION_DATA *data, void *context);
  static void OnRescanTimer(void *context, BOOLEAN fired);
  void Notified(const WLAN_NOTIFICATION_DATA &data);
  void Rescan();
  // The joined name when a network of that name is in range and connectable.
  bool IsAvailable(const std::string &name);
  int32_t ConnectNow(const std::string &name);
  void EndJoin();
  std::string JoinName();
  void ChooseInterface();
  DOT11_CIPHER_ALGORITHM ReadBestCipher();

  HANDLE handle_ = nullptr;
  DWORD negotiatedVersion_ = 0;
  bool ready_ = false;
  bool interfaceFound_ = false;
  GUID interface_{};
  std::u16string interfaceText_;
  DOT11_CIPHER_ALGORITHM bestCipher_ = DOT11_CIPHER_ALGO_NONE;

  // The join, shared with the notification and timer threads.
  mutable std::mutex lock_;
  HWND window_ = nullptr;
  KVTypeRef settings_ = nullptr;  // deep copy, owned
  uint32_t scanCount_ = 0;
  bool rescan_ = false;
  bool registered_ = false;
  HANDLE rescanTimer_ = nullptr;  // the last one armed; deleted by the next arm or by Close
  bool rescanPending_ = false;
};

// The client of the program; null when none exists.
extern WLANClient *gWLANClient;
