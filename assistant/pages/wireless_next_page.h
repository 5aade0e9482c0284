// The page after the wireless pages once the station's region is settled:
// the summary for a station roaming on the wired network, else the
// bridge-mode question, the guest network or the internet pages.
#pragma once

#include <cstdint>

class BaseStationConfigWin;
class WendockAssistant;

uint32_t NextPageAfterRegion(WendockAssistant &assistant, BaseStationConfigWin *session);
