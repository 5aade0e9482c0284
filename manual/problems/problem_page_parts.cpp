/*
 * Finds problem texts in two tables and centres a remedy button across the width of the layout's
 * parent window.
 */
#include "manual/problems/problem_page_parts.h"

#include <string>

#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"
#include "station/model/key_paths.h"

namespace {

constexpr char kRemedyButtonName[] = "remedyButton";

}  // namespace

CString ProblemTableText(uint32_t code, const char *suffix) {
  std::string key = PropertyCodeToString(code) + suffix;
  CString text = LocalizedText(kProblemsTable, key.c_str());
  return text.IsEmpty() ? LocalizedText(kGuestNetworkTable, key.c_str()) : text;
}

CButton *AddRemedyButton(WDLayoutManager *layout, const CString &text, uint32_t id) {
  CButton *button = layout->AddPushButton(kRemedyButtonName, text, nullptr, static_cast<int32_t>(id));
  if (!button) return nullptr;
  CRect rect;
  button->GetWindowRect(&rect);
  // GetWindowRect gives screen coordinates, but MoveWindow expects those of the parent's client
  // area.
  layout->Parent()->ScreenToClient(&rect);
  CRect page;
  layout->Parent()->GetClientRect(&page);
  // A page 300 wide and a button 80 wide give left = 110; the top and the size stay as laid out.
  int32_t left = (page.Width() - rect.Width()) / 2;
  button->MoveWindow(left, rect.top, rect.Width(), rect.Height());
  return button;
}
