/*
 * Turns the radios' channel settings into one line of display text. FormatChannelsText empties the
 * output and finds the radios, then calls FormatRadioChannelText for the 5 GHz one before the 2.4
 * GHz one. That function appends to the same string, so the order of the calls is the order of the
 * text, and the separator depends on what is already there.
 */
#include "manual/wendock/channel_texts.h"

#include <string>

#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_table_ids.h"
#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

// Wrapped beside a popup, the text breaks only between the radios' entries.
constexpr WCHAR kNoBreakSpace = u'\u00A0';

}  // namespace

void FormatRadioChannelText(BaseStationConfigWin *session, int32_t radioIndex, bool withChannelNumber,
                            bool withBandLabels, bool is5GHz, CString *out) {
  CString band;
  if (withBandLabels) {
    // The label brings its own leading blank, so the formats below need none when band is empty.
    band = FormatLocalized(u" %s", LocalizedText(kLabelsTable, is5GHz ? "bsRC.5GHz.label" : "bsRC.2_4GHz.label")
                                       .GetString());
  }
  std::string channelPath;
  std::string automaticPath;
  MakeRadioKeyPath(&channelPath, radioIndex, C("raCh"));
  MakeRadioKeyPath(&automaticPath, radioIndex, C("raCA"));
  int32_t channel = 0;
  bool automatic = false;
  // Both reads come before *out is touched, so a failure leaves no stray separator.
  if (session->GetIntAtPath(channelPath.c_str(), &channel) != 0 ||
      session->GetBoolAtPath(automaticPath.c_str(), automatic) != 0) {
    return;
  }
  CString text;
  if (automatic) {
    CString automaticText = LocalizedText(kLabelsTable, "bsRC.1000");
    // Channel 6 chosen automatically gives "6 (Automatic)" with the number and "Automatic" without
    // it. A fixed channel 6 gives "6" either way.
    text = withChannelNumber ? FormatLocalized(u"%u (%s)%s", static_cast<unsigned>(channel),
                                               automaticText.GetString(), band.GetString())
                             : FormatLocalized(u"%s%s", automaticText.GetString(), band.GetString());
  } else {
    text = FormatLocalized(u"%u%s", static_cast<unsigned>(channel), band.GetString());
  }
  // Done before the separator is added, whose own blanks must stay breakable.
  text.Replace(u' ', kNoBreakSpace);
  if (out->IsEmpty()) {
    *out = text;
  } else {
    *out += FormatLocalized(GeneralText("MultipleItemsSeparatorAppendFormat").GetString(), text.GetString());
  }
}

void FormatChannelsText(BaseStationConfigWin *session, CString *out, bool withChannelNumber, bool withBandLabels) {
  out->Empty();
  BaseStationHandle *handle = session ? session->GetHandle() : nullptr;
  if (!handle) return;
  int32_t count = BaseStationHandle_GetRadioCount(handle);
  int32_t index2GHz = BaseStationHandle_Get2GHzRadioIndex(handle);
  int32_t index5GHz = BaseStationHandle_Get5GHzRadioIndex(handle);
  int32_t radio2GHz = -1;
  int32_t radio5GHz = -1;
  for (int32_t i = 0; i < count; ++i) {
    // If both indexes name the same radio, say 0, it is taken as the 2.4 GHz one and listed once.
    // An index of -1 matches no radio.
    if (radio2GHz < 0 && i == index2GHz) {
      radio2GHz = i;
    } else if (radio5GHz < 0 && i == index5GHz) {
      radio5GHz = i;
    }
  }
  if (radio5GHz >= 0) FormatRadioChannelText(session, radio5GHz, withChannelNumber, withBandLabels, true, out);
  if (radio2GHz >= 0) FormatRadioChannelText(session, radio2GHz, withChannelNumber, withBandLabels, false, out);
}
