// The connection type of the setup assistant's Internet page of reconfigure
// mode changed: the type stored, the hosted detail page replaced and its
// controls built under the popup. The iterations alternate between PPPoE
// (five fields and the password pair) and Ethernet (the IPv4 popup and
// three addresses).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/main_window/wendock_utility_window.h"
#include "app/prefs/program_preferences.h"
#include "assistant/pages/internet_reconfigure_page.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_scalars.h"
#include "core/stores/prefs.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui_test.h"
#include "station/handle/prepare_upload.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/settings_roundtrip.h"
#include "tests/support/temp_user_folders.h"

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
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("AVAHI_COMPAT_NOWARN", "1", 1);
  UsePrivateRuntimeFolder();
  TempUserFolders folders;
  ui::test::Prepare();
  Prefs_SetAppValue(kPrefConfirmedAutoupdates, kKVBooleanTrue, kProgramPrefsDomain);
  Prefs_SetAppValue(kPrefDontAutocheckForUpdates, kKVBooleanTrue, kProgramPrefsDomain);
  auto *window = new WendockUtilityWindow();
  if (!window->Create(IDD_MAIN_WINDOW, nullptr)) {
    state.SkipWithError("window");
    return;
  }
  window->ShowWindow(SW_SHOW);
  std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
  KVOwned exported;
  if (!station || station->SetStringProperty(C("raMA"), "02:00:00:AB:CD:EF", kModeDevice) != 0 ||
      station->ExportConfiguration(exported.out(), kModeCurrent, false, UploadTime_At(1700000000, 0)) != 0 ||
      window->session.OpenWithSettings(exported.get()) != 0 || window->session.SetInt(C("bsIC"), kEthernet) != 0) {
    state.SkipWithError("session");
    window->DestroyWindow();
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
    window->DestroyWindow();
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
  window->DestroyWindow();
  ui::test::Pump();
}

BENCHMARK(BM_ChangeTheConnectionType)->Unit(benchmark::kMicrosecond);

}  // namespace
