// Texts of the assistant's pages (table 537), the alerts they share, the
// radio choices with a description beneath each and the catalogue's limits
// of the names they propose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/ui.h"

class BaseStationConfigWin;
class WDLayoutManager;

// The key's page text with the session's short product name put in.
CString PageTextWithProduct(BaseStationConfigWin *session, const char16_t *key);

// Tells that the station's name is required ("An Base name ...", or the
// alternate article the product's model asks for).
void AlertMissingStationName(BaseStationConfigWin *session);

// The catalogue's longest value of the code in bytes; 0 (no limit) when it
// gives none.
size_t CatalogByteLimit(uint32_t code);

// One radio of AddDescribedRadios: its id, title and the text beneath it
// (with its own id unless -1).
struct DescribedRadio {
  UINT id;
  CString title;
  CString description;
  int32_t descriptionId = -1;
};

// Space between a page's header and its described radios: down to 100
// pixels from the page's top, at most 40.
void AddSpaceBeforeChoices(WDLayoutManager &layout);
// The space between described radios.
constexpr int32_t kDescribedRadioSpacing = 12;

// The radios as one group at the layout's cursor; false when a choice
// cannot be made.
bool AddDescribedRadios(WDLayoutManager &layout, const std::vector<DescribedRadio> &radios, int32_t spacing);
