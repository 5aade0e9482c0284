// More Info: in list mode Manual Setup; otherwise the explanation the
// assistant's active page names, or the page's own handling.
#include "utility/main_window/wendock_utility_window.h"

void WendockUtilityWindow::OnMoreInfo() {
  if (!summaryMode && !manualMode) {
    OnManualSetup();
    return;
  }
  assistant.ShowMoreInfo();
}
