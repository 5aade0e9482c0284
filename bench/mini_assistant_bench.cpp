// The port-mapping mini assistant from Run to its service page shown and
// painted: the 15 built-in services in the popup and an edited mapping
// checked against a firewall table of 50 mappings. On the virtual clock, so
// that any timer the page sets as it shows runs at once. Each page is set
// against its floor: a plain Qt dialog with the same kinds and counts of
// controls, made, shown, painted once and closed.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/controls/window_sizing.h"
#include "assistant/mini/mini_assistant.h"
#include "assistant/mini/port_mapping_pages.h"
#include "assistant/mini/timed_access_page.h"
#include "assistant/mini/wireless_options_page.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "platform/sync/sync_clock.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_test.h"
#include "station/handle/prepare_upload.h"
#include "station/session/base_station_config_win.h"
#include "tests/support/settings_roundtrip.h"

using four_char_codes::C;

namespace {

constexpr int kEntries = 50;
constexpr int32_t kEditedEntry = 10;

// A table of mappings of public TCP 1000, 1001, ...
KVTypeRef FirewallTable() {
  KVOwned entries(KVArrayCreateStandard());
  for (int i = 0; i < kEntries; ++i) {
    const std::string port = std::to_string(1000 + i);
    KVAppendFormatted(nullptr, entries.get(),
                      "{description=%stcpPublicPorts=%stcpPrivatePorts=%sudpPublicPorts=%sudpPrivatePorts=%s"
                      "entryEnabled=%bhosts=[%s]}",
                      ("Mapping " + port).c_str(), port.c_str(), port.c_str(), "", "", 1, "10.0.1.50");
  }
  KVTypeRef firewall = nullptr;
  KVCreateFormatted(nullptr, &firewall, "{firewallEnabled=%bentries=%O}", 1, entries.get());
  return firewall;
}

// Paints the sheet and its page at once, as its first expose would.
void Paint(CWnd &sheet) { ui::FrameWidgetOf(sheet.GetSafeHwnd())->repaint(); }

std::unique_ptr<BaseStationConfigWin> OpenSession() {
  std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
  station->SetStringProperty(C("raMA"), "02:00:00:AB:CD:EF", kModeDevice);
  station->AddCapability(C("FrWl"));
  station->SetStringProperty(C("dhBg"), "10.0.1.2", kModeDevice);
  station->SetStringProperty(C("dhEn"), "10.0.1.200", kModeDevice);
  station->SetIntProperty(C("snAF"), 0, kModeDevice);
  KVOwned firewall(FirewallTable());
  station->SetProperty(C("fire"), firewall.get(), kModeDevice);
  KVTypeRef exported = nullptr;
  station->ExportConfiguration(&exported, kModeCurrent, false, UploadTime_At(1700000000, 0));
  KVOwned owned(exported);
  auto session = std::make_unique<BaseStationConfigWin>();
  session->OpenWithSettings(exported);
  return session;
}

void BM_PortMappingPageShown(benchmark::State &state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::test::Prepare();
  SyncClock_InstallVirtual();
  {
    std::unique_ptr<BaseStationConfigWin> session = OpenSession();
    WendockAssistant assistant;
    KVTypeRef entries = KVDictionaryGetValue(session->GetValue(C("fire")), KVSTR("entries"));
    KVOwned row(KVCreateDeepCopy(nullptr, KVArrayGetValueAtIndex(entries, kEditedEntry)));
    int32_t edited = kEditedEntry;
    KVOwned index(KVNumberCreate(nullptr, kKVNumberSInt32Type, &edited));
    int64_t shown = 0;
    for (auto _ : state) {
      MiniAssistant sheet(session.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
      sheet.SetWizardMode();
      ui::test::OnNextModal([&](CDialog *) {
        // Timers run no sooner than 10 ms.
        ui::test::AdvanceClock(10);
        auto *page = dynamic_cast<FirewallMiniAssistantServicePage *>(sheet.GetActivePage());
        if (page && page->result) ++shown;
        Paint(sheet);
        sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      });
      benchmark::DoNotOptimize(sheet.Run(C("fire"), row.get(), index.get()));
    }
    state.counters["shown"] = static_cast<double>(shown);
  }
  SyncClock_RemoveVirtual();
}
BENCHMARK(BM_PortMappingPageShown)->Unit(benchmark::kMillisecond);

// A modal dialog that closes once it has been painted.
class FloorDialog : public QDialog {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent *event) override {
    QDialog::paintEvent(event);
    if (paints++ == 0) QTimer::singleShot(0, this, &QDialog::reject);
  }
};

constexpr int kFloorWidth = 560;
constexpr int kFloorLabelWidth = 240;
constexpr int kFloorFieldWidth = 250;
constexpr int kFloorRow = 28;

void AddFloorField(QWidget *page, int y, const QString &label, const QString &text) {
  (new QLabel(label, page))->setGeometry(0, y + 3, kFloorLabelWidth, 16);
  (new QLineEdit(text, page))->setGeometry(kFloorLabelWidth + 10, y, kFloorFieldWidth, 20);
}

// The wizard's frame below a page: a separator line and its buttons, some
// of them hidden.
void AddFloorFrame(QDialog *dialog, int y, const QStringList &shown, const QStringList &hidden) {
  auto *line = new QFrame(dialog);
  line->setFrameShape(QFrame::HLine);
  line->setGeometry(0, y, kFloorWidth, 2);
  int x = kFloorWidth - 8;
  for (const QString &text : shown) {
    x -= 80;
    (new QPushButton(text, dialog))->setGeometry(x, y + 12, 75, 24);
  }
  for (const QString &text : hidden) (new QPushButton(text, dialog))->hide();
}

// The floor's page under the dialog's title, its introduction at the top.
QWidget *AddFloorPage(QDialog *dialog, const char *title, int height, const char *intro, int introHeight) {
  dialog->setWindowTitle(title);
  dialog->resize(kFloorWidth, height);
  auto *page = new QWidget(dialog);
  page->setGeometry(0, 12, kFloorWidth, height - 70);
  auto *text = new QLabel(intro, page);
  text->setWordWrap(true);
  text->setGeometry(0, 0, kFloorWidth - 20, introHeight);
  return page;
}

// The port-mapping service page's controls: its text, the popup of 18
// items and five labelled fields, in the wizard's frame.
void BM_PortMappingPageFloor(benchmark::State &state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::test::Prepare();
  int64_t painted = 0;
  for (auto _ : state) {
    FloorDialog dialog;
    QWidget *page = AddFloorPage(&dialog, "Port Mapping Setup Assistant", 330,
                                 "Enter the public ports of the service and the private IP address and ports of "
                                 "the computer that provides it.",
                                 40);
    (new QLabel("Service:", page))->setGeometry(0, 48, kFloorLabelWidth, 16);
    auto *popup = new QComboBox(page);
    popup->setGeometry(kFloorLabelWidth + 10, 45, kFloorFieldWidth, 22);
    popup->addItem("Choose a Service");
    popup->insertSeparator(1);
    for (int i = 0; i < 15; ++i) popup->addItem(QString("Service %1").arg(i + 1));
    popup->addItem("Other");
    const char *labels[] = {"Public UDP Port(s):", "Public TCP Port(s):", "Private IP Address:",
                            "Private UDP Port(s):", "Private TCP Port(s):"};
    const char *texts[] = {"", "1010", "10.0.1.50", "", "1010"};
    for (int i = 0; i < 5; ++i) AddFloorField(page, 80 + i * kFloorRow, labels[i], texts[i]);
    AddFloorFrame(&dialog, 280, {"Cancel", "Continue", "Go Back"}, {"Done", "Help"});
    dialog.exec();
    painted += dialog.paints > 0;
  }
  state.counters["shown"] = static_cast<double>(painted);
}
BENCHMARK(BM_PortMappingPageFloor)->Unit(benchmark::kMillisecond);

constexpr int kTimedAccessRules = 100;

// An entry of the timed access list with 100 rules: 10:00-11:00,
// 10:01-11:01, ... on weekdays.
KVTypeRef TimedAccessEntry() {
  KVOwned rules(KVArrayCreateStandard());
  for (int i = 0; i < kTimedAccessRules; ++i) {
    const std::string minute = (i % 60 < 10 ? ":0" : ":") + std::to_string(i % 60);
    const std::string rule =
        "days=mtwtf--;t=" + std::to_string(10 + i / 60) + minute + "-" + std::to_string(11 + i / 60) + minute;
    KVAppendFormatted(nullptr, rules.get(), "%s", rule.c_str());
  }
  KVTypeRef entry = nullptr;
  KVCreateFormatted(nullptr, &entry, "{macAddress=%sdescription=%swirelessAccessTimes=%OexpiryTime=%i}",
                    "00:11:22:33:44:55", "Laptop", rules.get(), -1);
  return entry;
}

void BM_TimedAccessPageShown(benchmark::State &state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::test::Prepare();
  SyncClock_InstallVirtual();
  {
    std::unique_ptr<BaseStationConfigWin> session = OpenSession();
    WendockAssistant assistant;
    KVOwned row(TimedAccessEntry());
    int64_t rows = 0;
    for (auto _ : state) {
      MiniAssistant sheet(session.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
      sheet.SetWizardMode();
      ui::test::OnNextModal([&](CDialog *) {
        ui::test::AdvanceClock(10);
        auto *page = dynamic_cast<TimedAccessControlMiniAssistantPage *>(sheet.GetActivePage());
        if (page) rows += page->ruleList.GetItemCount();
        Paint(sheet);
        sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      });
      benchmark::DoNotOptimize(sheet.Run(C("tACL"), row.get(), nullptr));
    }
    state.counters["rows"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
  }
  SyncClock_RemoveVirtual();
}
BENCHMARK(BM_TimedAccessPageShown)->Unit(benchmark::kMillisecond);

// The timed access page's controls: its texts, the MAC address and
// description fields, a one-column list of the entry's 100 rules and its
// buttons, in the single-page wizard's frame.
void BM_TimedAccessPageFloor(benchmark::State &state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::test::Prepare();
  int64_t rows = 0;
  for (auto _ : state) {
    FloorDialog dialog;
    QWidget *page =
        AddFloorPage(&dialog, "Timed Access Control Setup Assistant", 420,
                     "Enter the client's wireless MAC address or Wendock ID and description.", 32);
    AddFloorField(page, 40, "MAC Address:", "00:11:22:33:44:55");
    (new QPushButton("This Computer", page))
        ->setGeometry(kFloorLabelWidth + 10 + kFloorFieldWidth + 6, 38, 100, 24);
    AddFloorField(page, 40 + kFloorRow, "Description:", "Laptop");
    (new QLabel("Click Add (+) to set this client's network time limits.", page))
        ->setGeometry(0, 40 + 2 * kFloorRow, kFloorWidth - 20, 16);
    (new QLabel("Allow Access:", page))->setGeometry(0, 130, kFloorLabelWidth, 16);
    auto *list = new QListWidget(page);
    list->setGeometry(kFloorLabelWidth + 10, 130, kFloorFieldWidth, 160);
    list->setUniformItemSizes(true);
    QStringList rules;
    for (int i = 0; i < kTimedAccessRules; ++i) {
      const QString minute = QString("%1").arg(i % 60, 2, 10, QChar('0'));
      rules << QString("Weekdays between %1:%2 and %3:%2").arg(10 + i / 60).arg(minute).arg(11 + i / 60);
    }
    list->addItems(rules);
    const char *buttons[] = {"+", "-", "Edit"};
    for (int i = 0; i < 3; ++i)
      (new QPushButton(buttons[i], page))->setGeometry(kFloorLabelWidth + 10 + i * 40, 296, 36, 22);
    AddFloorFrame(&dialog, 366, {"OK", "Cancel"}, {"Go Back", "Continue", "Help"});
    dialog.exec();
    if (dialog.paints > 0) rows += list->count();
  }
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TimedAccessPageFloor)->Unit(benchmark::kMillisecond);

// What the manual wireless page does on every build: ask whether there are
// wireless options, then run the assistant to its page shown. A page that
// fits the sheet to itself once shown does so animated: a helper moves the
// clock on whenever the GUI thread waits on it.
void BM_WirelessOptionsShown(benchmark::State &state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::test::Prepare();
  SyncClock_InstallVirtual();
  std::atomic<bool> ended{false};
  const size_t others = SyncClock_WaiterCount();
  std::thread stepper([&ended, others] {
    while (!ended) {
      if (SyncClock_WaitForWaiters(others + 1, 50)) SyncClock_Advance(kAnimationStepMs);
    }
  });
  {
    std::unique_ptr<BaseStationConfigWin> session = OpenSession();
    WendockAssistant assistant;
    int64_t shown = 0;
    for (auto _ : state) {
      MiniAssistant sheet(session.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
      if (!sheet.HasOptionsFor(C("woMA"))) continue;
      sheet.SetWizardMode();
      ui::test::OnNextModal([&](CDialog *) {
        ui::test::AdvanceClock(10);
        if (dynamic_cast<WirelessOptionsMiniAssistantPage *>(sheet.GetActivePage())) ++shown;
        Paint(sheet);
        sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      });
      benchmark::DoNotOptimize(sheet.Run(C("woMA"), nullptr, nullptr));
    }
    state.counters["shown"] = static_cast<double>(shown);
  }
  ended = true;
  stepper.join();
  SyncClock_RemoveVirtual();
}
BENCHMARK(BM_WirelessOptionsShown)->Unit(benchmark::kMillisecond);

}  // namespace
