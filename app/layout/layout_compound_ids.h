// The fixed window ids and item data of the layout manager's compound
// builders, by which pages read their controls back.
#pragma once

#include <cstdint>

#include "core/base/four_char_code.h"
#include "platform/msg/msg_types.h"

constexpr UINT kInternetSpeedPopupId = 28793;
// Item data of the speed popup.
constexpr int32_t kSpeedPresetFast = 1;
constexpr int32_t kSpeedPresetMedium = 2;
constexpr int32_t kSpeedPresetBasic = 3;
constexpr int32_t kSpeedPresetCustom = 10;
// Item data of a rate's unit popup: bits per second of one unit, so that a
// typed rate times (data / kKilobit) is in kbit/s.
constexpr uint32_t kKilobit = 1024;
constexpr uint32_t kMegabit = 1048576;

// The network popup, third-octet and host fields of the DHCP range start
// (dhBg) and of the guest network's range (bsGD).
constexpr UINT kDHCPNetworkPopupId = 28785;
constexpr UINT kDHCPThirdOctetId = 28786;
constexpr UINT kDHCPHostId = 28787;
constexpr UINT kGuestNetworkPopupId = 28790;
constexpr UINT kGuestThirdOctetId = 28791;

// The disk task progress area.
constexpr UINT kDiskTaskProgressId = 28995;
constexpr UINT kDiskTaskCancelId = 28996;
// The name of its status text block.
constexpr char kDiskTaskStatusTextName[] = "TaskStatusString";
// The operations ShowDiskTaskProgress knows.
constexpr uint32_t kDiskEraseOperation = four_char_codes::C("EraI");
constexpr uint32_t kDiskArchiveOperation = four_char_codes::C("ArcI");
constexpr uint32_t kDiskMigrateOperation = four_char_codes::C("MigI");
