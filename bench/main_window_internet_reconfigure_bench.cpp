// The connection type of the setup assistant's Internet page of reconfigure
// mode changed: the type stored, the hosted detail page replaced and its
// controls built under the popup. The iterations alternate between PPPoE
// (five fields and the password pair) and Ethernet (the IPv4 popup and
// three addresses).
#include <benchmark/benchmark.h>

#include "assistant/pages/internet_reconfigure_page.h"
#include "bench/main_window_fixture_session.h"
#include "core/base/four_char_code.h"
#include "platform/ui/ui_test.h"

using four_char_codes::C;

namespace {

constexpr int32_t kEthernet = 1;
constexpr int32_t kPPPoE = 2;

int IndexOf(CComboBox *popup, int32_t value) {
  for (int i = 0; i < popup->GetCount(); ++i) {
    if (static_cast<int32_t>(popup->GetItemData(i)) == value) return i;
  }
  return -1;
}

void BM_ChangeTheConnectionType(benchmark::State &state) {
  BenchWindowOnFixture bench;
  WendockUtilityWindow *window = bench.window;
  if (!window || window->session.SetInt(C("bsIC"), kEthernet) != 0) {
    state.SkipWithError(window ? "session" : bench.failure);
    return;
  }
  WendockAssistant &assistant = window->assistant;
  assistant.session = &window->session;
  assistant.reconfigureMode = true;
  auto *page = dynamic_cast<AssistantInternetReconfigurePage *>(assistant.CreatePage(C("RCIn")));
  ui::test::Pump();
  CWnd *change = page ? page->GetDlgItem(IDC_RECONFIGURE_CHANGE) : nullptr;
  auto *popup = page ? dynamic_cast<CComboBox *>(page->GetDlgItem(C("bsIC"))) : nullptr;
  if (!change || !popup || IndexOf(popup, kPPPoE) < 0 || IndexOf(popup, kEthernet) < 0) {
    state.SkipWithError("the Internet page");
    return;
  }
  ui::test::Click(change);
  ui::test::Pump();
  int32_t type = kEthernet;
  for (auto _ : state) {
    type = type == kEthernet ? kPPPoE : kEthernet;
    ui::test::ChooseComboItem(popup, IndexOf(popup, type));
    const uint32_t expected = type == kPPPoE ? C("peUN") : C("waCV");
    if (!page->GetDlgItem(expected)) {
      state.SkipWithError("the detail was not rebuilt");
      break;
    }
  }
}

BENCHMARK(BM_ChangeTheConnectionType)->Unit(benchmark::kMicrosecond);

}  // namespace
