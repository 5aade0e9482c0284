// The fake Wireless Zero Configuration library installed for a WZCClient
// suite, and the networks and settings the suites use.
#pragma once

#include <string>
#include <vector>

#include "assistant/wireless/wzc_client.h"
#include "tests/support/fake_wzc.h"

// The fake library, installed, with one interface, wlan0, with zero configuration enabled.
class WZCFakeLibrary {
 protected:
  WZCFakeLibrary() { fake.interfaces = {wdtest::FakeWzc::Enabled(u"wlan0")}; }

  // The library of version 5.1.build.revision, writing records in its layout and form.
  void UseVersion(DWORD build, DWORD revision) {
    fake.versionLS = build << 16 | revision;
    fake.layoutKind = WZCLayoutKindFromVersion(fake.versionMS, fake.versionLS);
    fake.longRecords = WZCUsesLongRecords(fake.versionMS, fake.versionLS);
  }

  wdtest::FakeWzc::Interface &Wlan() { return fake.interfaces[0]; }

  wdtest::FakeWzc fake;
  wdtest::ScopedWzc scoped{&fake};
};

inline std::vector<std::string> Names(const std::vector<wdtest::FakeWzc::Network> &networks) {
  std::vector<std::string> names;
  for (const wdtest::FakeWzc::Network &network : networks) names.push_back(network.ssid);
  return names;
}

// A visible network whose BSSID ends in the SSID's length.
inline wdtest::FakeWzc::Network Visible(const std::string &ssid, DWORD frequency, DWORD privacy, DWORD mode) {
  wdtest::FakeWzc::Network network = wdtest::FakeWzc::Named(ssid);
  network.frequency = frequency;
  network.privacy = privacy;
  network.authenticationMode = mode;
  network.rssi = static_cast<DWORD>(-60);
  network.mac[5] = static_cast<BYTE>(ssid.size());
  return network;
}

inline WZCNetworkSettings WPA2Settings() {
  WZCNetworkSettings settings{};
  settings.length = kWZCNetworkSettingsSize;
  settings.controlFlags = 3;
  settings.privacy = 6;
  settings.authenticationMode = 7;
  settings.infrastructureMode = kWZCInfrastructure;
  settings.keyLength = 32;
  for (BYTE i = 0; i < 32; ++i) settings.keyMaterial[i] = i;
  settings.macAddress[0] = 0x02;
  return settings;
}
