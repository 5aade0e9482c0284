// Choosing a popup's item by its data, as the user picks it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/ui/ui.h"
#include "platform/ui/ui_test.h"

// Picks the item whose data is value and lets its notification run; a
// failure names what (the popup's setting, say) had no such item.
inline void ChooseItemWithData(CWnd *control, int32_t value, const std::string &what) {
  auto *popup = dynamic_cast<CComboBox *>(control);
  ASSERT_NE(popup, nullptr) << what;
  for (int i = 0; i < popup->GetCount(); ++i) {
    if (static_cast<int32_t>(popup->GetItemData(i)) == value) {
      ui::test::ChooseComboItem(popup, i);
      ui::test::Pump();
      return;
    }
  }
  FAIL() << what << " has no item " << value;
}
