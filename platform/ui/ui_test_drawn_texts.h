// ui::test: the texts a window draws, as the user reads them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_wnd.h"

namespace ui::test {

// The texts window and its shown children draw now (after the mnemonic
// pass where one applies): a top-level window's title first, then every
// text the layer paints, then the items of trees and the texts of edit
// fields, which Qt shows as they are.
std::vector<std::u16string> DrawnTexts(CWnd *window);
// Whether one of the texts drawn holds text.
bool DrawnTextsHold(const std::vector<std::u16string> &drawn, std::u16string_view text);

}  // namespace ui::test
