// The texts of the radios' channels, as the summary and the wireless
// sub-page show them: "149 (Automatic), 6 (Automatic)".
#pragma once

#include <cstdint>

#include "platform/ui/ui.h"

class BaseStationConfigWin;

// The channels of the station's 5 GHz radio and then its 2.4 GHz radio
// (one text for a station with one radio) into *out, which is emptied
// first. A radio whose channel cannot be read is left out.
void FormatChannelsText(BaseStationConfigWin *session, CString *out, bool withChannelNumber, bool withBandLabels);
// The channel of one radio appended to *out (after a separator when *out
// already has text); nothing when raCh or raCA cannot be read. The entry's
// own blanks are no-break spaces, so a wrapped text never splits an entry.
void FormatRadioChannelText(BaseStationConfigWin *session, int32_t radioIndex, bool withChannelNumber,
                            bool withBandLabels, bool is5GHz, CString *out);
