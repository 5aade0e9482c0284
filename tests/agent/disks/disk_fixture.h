// Disk records as the disk browser makes them, for the suites of disk
// settings, shares and passwords, and a fixture of private user folders, the
// agent's session dictionaries and the fake share backend.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <memory>
#include <string>
#include <vector>

#include "agent/disks/disk_passwords.h"
#include "agent/disks/disk_records.h"
#include "agent/disks/disk_settings.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "platform/wnet/wnet.h"
#include "tests/support/fake_wnet.h"
#include "tests/support/temp_user_folders.h"

struct DiskVolume {
  std::string name;  // adVN; none when empty
  int32_t flags;     // adVF
  bool uuid;         // with an adVU
};

// Linux's own socket address of an IPv4 or IPv6 text, as the browser keeps it.
inline std::vector<uint8_t> SockAddrBytes(const char *text) {
  if (strchr(text, ':')) {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    EXPECT_EQ(inet_pton(AF_INET6, text, &address.sin6_addr), 1);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&address);
    return std::vector<uint8_t>(bytes, bytes + sizeof address);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  EXPECT_EQ(inet_pton(AF_INET, text, &address.sin_addr), 1);
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&address);
  return std::vector<uint8_t>(bytes, bytes + sizeof address);
}

// A disk record: waMA 00:11:22:33:44:<macByte>, named "Office", dnsName,
// SMBw (none when empty), the volumes and the addresses.
inline KVTypeRef NewDiskRecord(uint8_t macByte, const char *dnsName, const std::vector<DiskVolume> &volumes,
                               const std::vector<const char *> &addresses, const char *workgroup = "") {
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, macByte};
  const uint8_t uuid[16] = {0x0e, 0x3c, 0x5a, 0x1f, 0x2b, 0x4d, 0x4c, 0x6e, 0x8f, 0x90, 0xa1, 0xb2, 0xc3, 0xd4, 0xe5, macByte};
  KVTypeRef disk = nullptr;
  KVArrayRef volumeArray = nullptr;
  KVArrayRef sockaddrs = nullptr;
  EXPECT_EQ(KVCreateFormatted(nullptr, &disk,
                              "{waMA=%Dname=Office;type=_wdisk._tcp.;domain=local.;dnsName=%sport=%ivolumes=[%@]"
                              "sockaddrs=[%@]interfaces=[%i]}",
                              mac, sizeof mac, dnsName, 445, &volumeArray, &sockaddrs, 1),
            kNoErr);
  if (*workgroup) KVAppendFormatted(nullptr, disk, "SMBw=%s", workgroup);
  int device = 0;
  for (const DiskVolume &volume : volumes) {
    KVTypeRef entry = nullptr;
    std::string deviceName = "dk" + std::to_string(device++);
    KVAppendFormatted(nullptr, volumeArray, "{deviceName=%sadVF=%i%@}", deviceName.c_str(), volume.flags, &entry);
    if (!volume.name.empty()) KVAppendFormatted(nullptr, entry, "adVN=%s", volume.name.c_str());
    if (volume.uuid) KVAppendFormatted(nullptr, entry, "adVU=%D", uuid, sizeof uuid);
  }
  for (const char *address : addresses) {
    std::vector<uint8_t> bytes = SockAddrBytes(address);
    KVAppendFormatted(nullptr, sockaddrs, "%D", bytes.data(), bytes.size());
  }
  return disk;
}

class DiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folders_ = std::make_unique<TempUserFolders>();
    ASSERT_EQ(DiskSessions_Create(), kNoErr);
    WNet_SetBackend(&wnet_);
  }
  void TearDown() override {
    WNet_SetBackend(nullptr);
    DiskSessions_Release();
    folders_.reset();
  }

  // Decides on the disk: the error, then " ask" for mustAsk and " host"
  // for hostChanged.
  static std::string Apply(KVTypeRef disk) {
    ConnectContext context;
    context.disk = disk;
    int32_t error = ApplyDiskSettings(&context);
    ConnectContext_Clear(&context);
    return std::to_string(error) + (context.mustAsk ? " ask" : "") + (context.hostChanged ? " host" : "");
  }

  static void StorePassword(KVTypeRef disk, const char *user, const char *password) {
    ConnectContext context;
    context.disk = disk;
    context.userName = KVStringCreateWithCString(nullptr, user, kKVStringEncodingUTF8);
    context.password = KVStringCreateWithCString(nullptr, password, kKVStringEncodingUTF8);
    ASSERT_EQ(StoreDiskPassword(&context), kNoErr);
    ConnectContext_Clear(&context);
  }

  FakeWNet wnet_;
  std::unique_ptr<TempUserFolders> folders_;
};
