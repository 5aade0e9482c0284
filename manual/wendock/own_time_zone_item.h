// The time-zone popup's item for a zone the station holds that the loaded
// table does not name: "<zone> (Current)". Chosen, it keeps the station's
// zone; the others write theirs. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/ui/ui.h"

class BaseStationConfigWin;

// The item data of the station's own zone (-1 as the popup's value).
constexpr DWORD_PTR kOwnTimeZoneItem = 0xFFFFFFFFu;

// Adds the item when the station's zone is outside the table, selected
// when select is true and no other zone is pending; whether it was added.
bool AddOwnTimeZoneItem(BaseStationConfigWin *session, CComboBox *popup, bool select);
// Whether the popup shows the station's own zone.
bool ShowsOwnTimeZone(CComboBox *popup);
// The pending zone taken back, so that the station keeps its own.
void KeepOwnTimeZone(BaseStationConfigWin *session);
