// The page after the wireless pages once the station's region is settled:
// the summary for a station roaming on the wired network, else the
// bridge-mode question, the guest network or the internet pages. And the
// page after a network choice that keeps the radios' security.
#pragma once

#include <cstdint>

class BaseStationConfigWin;
class WendockAssistant;

uint32_t NextPageAfterRegion(WendockAssistant &assistant, BaseStationConfigWin *session);

// Whether the guest page is shown: the station has a guest network and keeps
// a radio list, which alone carries the guest settings to it.
bool OffersGuestNetworkPage(BaseStationConfigWin *session);

// CnfC when the radios are open or hold a password, else WSec (which asks
// for one); false, *nextPageId untouched, when bsSM or bsSK cannot be read.
bool NextPageForHeldPassword(BaseStationConfigWin *session, uint32_t *nextPageId);
