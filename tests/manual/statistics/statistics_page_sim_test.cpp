// The Logs and Statistics page on a session read from the simulated
// station: its tabs by capability, the client and lease lists, the log by
// poll and by monitor event, and the log's export.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/kv/kv_array.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/statistics/statistics_page.h"
#include "platform/ui/ui_file_dialog.h"
#include "station/settings/log_lines.h"
#include "tests/manual/real_sheet_fixture.h"
#include "tests/support/session_test_peer.h"
#include "tests/support/temp_folder.h"

namespace {

using four_char_codes::C;

// The number in angle brackets is a syslog priority, and the log shows its severity, the remainder
// after division by 8: 13 gives 5 and 11 gives 3. The exported and listed rows below expect those
// digits, so a change of either priority changes them too.
constexpr char kFirstLine[] = "<13>Dec 15 07:00:01 office syslogd: started";
constexpr char kSecondLine[] = "<11>Dec 15 07:00:02 office dhcpd: lease renewed";

// Each test says what the station can do and holds, lets Show read it into a new sheet, and then
// works on page_ and its sub-pages. Log lines come in by two ways: DeliverBatch stands in for the
// poller, DeliverEvent for the monitor.
class StatisticsPageSimTest : public RealSheetTest {
 protected:
  // The station is read in here, so any station object a test needs has to be set before this
  // call. A failed ASSERT in this helper ends only the helper; the test body would go on.
  void Show(std::initializer_list<uint32_t> features) {
    SetFeatures(features);
    ReadAndShow();
    // The page is looked up anew for each sheet. The cast is unchecked: the assertion after it
    // catches a missing page, not one of another type.
    page_ = static_cast<StatisticsPage *>(sheet_->GetPageByCode(kPageLogs));
    ASSERT_NE(page_, nullptr);
  }
  // The arguments fill the placeholders of the format in order. The result of SetProperty is
  // checked with EXPECT and not ASSERT, so a refusal still reaches the release of the value made
  // here.
  template <typename... Args>
  void SetStationObject(uint32_t code, const char *format, Args... args) {
    KVTypeRef value = nullptr;
    ASSERT_EQ(KVCreateFormatted(nullptr, &value, format, args...), 0) << format;
    EXPECT_EQ(station_.SetProperty(code, value), 0);
    KVRelease(value);
  }
  // Hands the log page a batch of lines as the poller does.
  void DeliverBatch(std::initializer_list<const char *> lines) {
    // This array isn't released here: its pointer travels in the LPARAM of the message at the end.
    KVArrayRef batch = KVArrayCreateStandard();
    for (const char *line : lines) {
      KVOwned parsed(Settings_ParseLogLine(line));
      KVOwned key(KVStringCreateWithCString(nullptr, line, kKVStringEncodingUTF8));
      // The raw line is the key under which the session remembers the parsed entry. This comes
      // before the message is sent, so that the session already knows the line when the page gets
      // the batch.
      ASSERT_TRUE(session_->RecordSeenLogLine(key.get(), parsed.get()));
      KVArrayAppendValue(batch, parsed.get());
    }
    // SendMessage returns only after the page has handled the batch, so a test can count rows
    // straight away without pumping messages.
    page_->logPage.SendMessage(WM_WD_LOGS_READY, 0, reinterpret_cast<LPARAM>(batch));
  }
  // An event is a dictionary with the raw line as a string under "logm". It goes to the page by a
  // direct call, so its effect is complete on return.
  void DeliverEvent(const char *line) {
    KVOwned event(KVDictionaryCreateStandard());
    KVOwned key(KVStringCreateWithCString(nullptr, "logm", kKVStringEncodingUTF8));
    KVOwned text(KVStringCreateWithCString(nullptr, line, kKVStringEncodingUTF8));
    KVDictionarySetValue(event.get(), key.get(), text.get());
    page_->OnPropertyFetched(event.get());
  }
  // Gives null both for an id the page doesn't have and for a control that isn't a list, so
  // callers assert on the result before they use it.
  CListCtrl *List(ConfigPage *page, UINT id) { return dynamic_cast<CListCtrl *>(page->GetDlgItem(id)); }
  std::vector<std::string> Row(CListCtrl *list, int item, int columns) {
    std::vector<std::string> texts;
    for (int i = 0; i < columns; ++i) texts.push_back(list->GetItemText(item, i).ToUtf8());
    return texts;
  }
  // Binary mode keeps the carriage returns, which the export tests compare. A file that can't be
  // opened gives the same empty text as an empty file; where that matters, a test has to check for
  // the file itself.
  static std::string FileText(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  static constexpr int32_t kKeepSubPageCode = -1;
  // Not owned: it belongs to the sheet Show made last, and holds good only until that sheet is
  // deleted.
  StatisticsPage *page_ = nullptr;
};

TEST_F(StatisticsPageSimTest, TheTabsFollowTheCapabilities) {
  struct Case {
    std::initializer_list<uint32_t> features;
    std::vector<int32_t> tabs;
  };
  // The log tab is 96, the two client tabs are 97 and 98. With both capabilities the order stays
  // 96, 97, 98, and a capability that concerns neither leaves the page with no tabs.
  const Case cases[] = {
      {{C("SysL")}, {96}},
      {{C("bpli")}, {97, 98}},
      {{C("SysL"), C("bpli")}, {96, 97, 98}},
      {{C("RsIN")}, {}},
  };
  for (const Case &c : cases) {
    Show(c.features);
    EXPECT_EQ(TabCodes(page_), c.tabs);
    // Help topics run parallel to the tab codes: 96 gives 2065, 97 gives 2066 and 98 gives 2067.
    for (int32_t code : c.tabs) EXPECT_EQ(page_->GetSubPage(code)->GetHelpTopicId(), 2065 + code - 96);
    // Every case shows a sheet of its own, so the old one and its host window go first. The
    // pointer is cleared because the sheet it named is deleted.
    sheet_->DestroyWindow();
    delete sheet_;
    sheet_ = nullptr;
    host_.DestroyWindow();
  }
}

TEST_F(StatisticsPageSimTest, ClientsAndLeasesFillTheirColumns) {
  // The numbers go in by order of the placeholders: -60, -90 and 130 belong to the first client,
  // -71 is the signal of the second, which has no noise, rate or mode. The mode constant of the
  // first is expected as "Wireless Extender".
  SetStationObject(C("raSL"),
                   "{radio0=[{macAddress=00:11:22:33:44:55;rssi=%inoise=%itxrate=%iopmode=kWCPRadioSTAListOpmodeDWDS;}"
                   "{macAddress=00:11:22:33:44:66;rssi=%i}]}",
                   -60, -90, 130, -71);
  // Three leases for three fallbacks: an empty host name, a lease without an end, and one with
  // nothing but its address.
  SetStationObject(C("dhSL"),
                   "{leases=[{ipAddress=10.0.1.3;macAddress=aa:bb:cc:00:00:01;hostname=;clientIdentifier=id-1;"
                   "leaseEnds=2026-12-16;}{ipAddress=10.0.1.4;macAddress=aa:bb:cc:00:00:02;hostname=laptop;"
                   "clientIdentifier=id-2;}{ipAddress=10.0.1.5;}]}");
  Show({C("bpli")});
  CListCtrl *clients = List(&page_->wirelessClientsPage, IDC_WIRELESS_CLIENT_LIST);
  ASSERT_NE(clients, nullptr);
  ASSERT_EQ(clients->GetItemCount(), 2);
  EXPECT_EQ(Row(clients, 0, 5), (std::vector<std::string>{"00:11:22:33:44:55", "-60", "-90", "130",
                                                          "Wireless Extender"}));
  EXPECT_EQ(Row(clients, 1, 5), (std::vector<std::string>{"00:11:22:33:44:66", "-71", "", "", ""}))
      << "a column only after the one before it";

  CListCtrl *leases = List(&page_->dhcpClientsPage, IDC_DHCP_CLIENT_LIST);
  ASSERT_NE(leases, nullptr);
  // Address, MAC address, lease time, client: told apart by their widths;
  // the client takes the rest of the header.
  std::vector<int> widths;
  for (int i = 0; i < leases->GetHeaderCtrl()->GetItemCount(); ++i) widths.push_back(leases->GetColumnWidth(i));
  CRect leasesClient;
  leases->GetClientRect(&leasesClient);
  // The fixed columns take 100 + 120 + 160 = 380 pixels, and the last one gets what is left of the
  // client width.
  EXPECT_EQ(widths, (std::vector<int>{100, 120, 160, leasesClient.Width() - 380}));
  ASSERT_EQ(leases->GetItemCount(), 3);
  EXPECT_EQ(Row(leases, 0, 4), (std::vector<std::string>{"10.0.1.3", "aa:bb:cc:00:00:01", "2026-12-16", "id-1"}))
      << "an empty host name gives the client identifier";
  EXPECT_EQ(Row(leases, 1, 4), (std::vector<std::string>{"10.0.1.4", "aa:bb:cc:00:00:02", "", "laptop"}));
  EXPECT_EQ(Row(leases, 2, 4), (std::vector<std::string>{"10.0.1.5", "", "", ""}));

  for (int32_t code : {kSubPageWirelessClients, kSubPageDHCPClients}) {
    ASSERT_NE(sheet_->SelectPage(kPageLogs, code), nullptr);
    ui::test::Pump();
    EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile("manual-statistics-" + std::to_string(code))));
  }
  // A population rebuilds the lists.
  page_->PopulateControls(false);
  // The counts of 2 and 3 must hold after the second fill. Rows appended to the old ones would
  // give 4 and 6.
  EXPECT_EQ(clients->GetItemCount(), 2);
  EXPECT_EQ(leases->GetItemCount(), 3);
}

TEST_F(StatisticsPageSimTest, TheLogsColumnsReachTheListsRightEdge) {
  Show({C("SysL")});
  CListCtrl *log = List(&page_->logPage, IDC_LOG_LIST);
  ASSERT_NE(log, nullptr);
  int columns = 0;
  for (int i = 0; i < log->GetHeaderCtrl()->GetItemCount(); ++i) columns += log->GetColumnWidth(i);
  CRect client;
  log->GetClientRect(&client);
  // A smaller sum would leave a bare strip at the right, and a larger one would bring up a
  // horizontal scroll bar.
  EXPECT_EQ(columns, client.Width()) << "the message column takes the rest of the header";
}

// So do the columns of the wireless clients and of the DHCP leases.
TEST_F(StatisticsPageSimTest, TheClientListsColumnsReachTheListsRightEdge) {
  Show({C("bpli")});
  for (CListCtrl *list : {List(&page_->wirelessClientsPage, IDC_WIRELESS_CLIENT_LIST),
                          List(&page_->dhcpClientsPage, IDC_DHCP_CLIENT_LIST)}) {
    ASSERT_NE(list, nullptr);
    int columns = 0;
    for (int i = 0; i < list->GetHeaderCtrl()->GetItemCount(); ++i) columns += list->GetColumnWidth(i);
    CRect client;
    list->GetClientRect(&client);
    // The control id in the message tells which of the two lists failed.
    EXPECT_EQ(columns, client.Width()) << list->GetDlgCtrlID();
  }
}

TEST_F(StatisticsPageSimTest, ALineByPollAndByEventShowsOnce) {
  // The second capability is what makes monitorAvailable true; with the log capability alone it is
  // false, as the polling test asserts.
  Show({C("SysL"), C("AMon")});
  CListCtrl *log = List(&page_->logPage, IDC_LOG_LIST);
  ASSERT_NE(log, nullptr);
  ASSERT_TRUE(page_->logPage.monitorAvailable);
  // This early event must leave no trace, because the same line comes again in the batch below and
  // has to be accepted and shown there.
  DeliverEvent(kFirstLine);
  EXPECT_EQ(log->GetItemCount(), 0) << "events count only after the first batch";
  DeliverBatch({kFirstLine});
  EXPECT_EQ(page_->logPage.logReceived, 1);
  // Of these four events only one adds a row: the first repeats the batch, the second is new, the
  // third repeats the second, and the last can't be parsed. That makes 1 + 1 = 2 rows.
  DeliverEvent(kFirstLine);
  DeliverEvent(kSecondLine);
  DeliverEvent(kSecondLine);
  DeliverEvent("not a log line");
  ASSERT_EQ(log->GetItemCount(), 2);
  EXPECT_EQ(Row(log, 1, 3), (std::vector<std::string>{"Dec 15 07:00:02", "3", "lease renewed"}));
  // A null batch adds nothing.
  EXPECT_EQ(page_->logPage.SendMessage(WM_WD_LOGS_READY, 0, 0), kParamErr);
  EXPECT_EQ(log->GetItemCount(), 2);
}

TEST_F(StatisticsPageSimTest, ExportWritesTheSelectedRowsElseAll) {
  Show({C("SysL")});
  // Priority 14 gives severity 6, so the three rows carry three different severities.
  DeliverBatch({kFirstLine, kSecondLine, "<14>Dec 15 07:00:03 office ntpd: synchronized to 10.0.1.1"});
  CListCtrl *log = List(&page_->logPage, IDC_LOG_LIST);
  ASSERT_EQ(log->GetItemCount(), 3);
  ASSERT_NE(sheet_->SelectPage(kPageLogs, kPageLogs), nullptr);
  ui::test::Pump();
  EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile("manual-statistics-96")));
  TempFolder folder;
  std::string path = folder.File("Office Log.txt");
  ASSERT_TRUE(page_->logPage.SaveLog(path));
  std::string all = FileText(path);
  // With no row selected the whole log is written: time, severity and message parted by tabs, each
  // row closed by a carriage return and line feed.
  EXPECT_EQ(all, "Dec 15 07:00:01\t5\tstarted\r\nDec 15 07:00:02\t3\tlease renewed\r\n"
                 "Dec 15 07:00:03\t6\tsynchronized to 10.0.1.1\r\n");
  // The middle row is left out to show that the selection may have gaps. The path is the same as
  // before, so the expected two lines also prove that the second export replaces the file.
  log->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  log->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  ASSERT_TRUE(page_->logPage.SaveLog(path));
  EXPECT_EQ(FileText(path), "Dec 15 07:00:01\t5\tstarted\r\nDec 15 07:00:03\t6\tsynchronized to 10.0.1.1\r\n");

  // A failed write alerts and leaves no file.
  int alerts = 0;
  // Queued before the call that fails, because the alert is modal and SaveLog can't return until
  // something closes it.
  ui::test::OnNextModal([&](CDialog *alert) {
    ++alerts;
    alert->EndDialog(IDOK);
  });
  // The folder "gone" is never made, so the file can't be opened for writing.
  std::string missing = folder.File("gone/Office Log.txt");
  EXPECT_FALSE(page_->logPage.SaveLog(missing));
  EXPECT_EQ(alerts, 1);
}

}  // namespace

namespace {

TEST_F(StatisticsPageSimTest, TheLogIsPolledOnlyWhileShown) {
  Show({C("SysL")});
  ASSERT_FALSE(page_->logPage.monitorAvailable);
  // Counts the log's code in the session's poll list instead of just looking for it, so a poll
  // added twice shows up as 2.
  auto polled = [&] {
    std::vector<uint32_t> codes = SessionTestPeer::PollCodes(*session_);
    return std::count(codes.begin(), codes.end(), C("logm"));
  };
  ASSERT_NE(sheet_->SelectPage(kPageLogs, kPageLogs), nullptr);
  EXPECT_EQ(polled(), 1);
  // Another page of the sheet comes to the front, which hides the log page and must take its code
  // off the poll list.
  sheet_->SelectPage(kPageInternet, kKeepSubPageCode);
  ASSERT_EQ(sheet_->GetActivePage(), sheet_->GetPageByCode(kPageInternet));
  EXPECT_EQ(polled(), 0) << "hidden, the poll is dropped";
  ASSERT_NE(sheet_->SelectPage(kPageLogs, kPageLogs), nullptr);
  EXPECT_EQ(polled(), 1);
  // A batch that arrives while the page is hidden ends the poll too.
  page_->logPage.ShowWindow(SW_HIDE);
  DeliverBatch({kFirstLine});
  // The window was hidden directly, without a change of page, so here it is the arrival of the
  // batch that has to notice it and not ask for another.
  EXPECT_EQ(polled(), 0);
}

TEST_F(StatisticsPageSimTest, AConfigurationFileSessionPollsNothing) {
  SetFeatures({C("SysL")});
  BaseStationConfigWin file;
  // A fatal failure inside a helper ends only the helper. The wrapper ends the test as well, so it
  // doesn't go on with a half-read file.
  ASSERT_NO_FATAL_FAILURE(ReadIntoConfigurationFile(&file));
  // Shows that the log page is there for this session too, so that the empty poll list below comes
  // from the session being a file and not from a missing tab.
  ASSERT_TRUE(file.HasCapability(C("SysL")));
  ASSERT_NO_FATAL_FAILURE(ShowSession(&file));
  ASSERT_NE(sheet_->SelectPage(kPageLogs, kPageLogs), nullptr);
  ui::test::Pump();
  EXPECT_TRUE(SessionTestPeer::PollCodes(file).empty());
  EXPECT_FALSE(SessionTestPeer::PollRequested(file));
  // The sheet shows a session that is local to this test and dies with it, so the sheet has to be
  // gone before the test body ends.
  sheet_->DestroyWindow();
  delete sheet_;
  sheet_ = nullptr;
}

}  // namespace

namespace {

// Export Log through its button and the file dialog, on the log the page
// polled from the station: one line per row, and an empty file for an
// empty log.
TEST_F(StatisticsPageSimTest, ExportLogWritesOneLinePerStationRowAndAnEmptyFileForAnEmptyLog) {
  struct Case {
    const char *name;
    std::vector<std::string> stationLines;
    std::string file;
  } cases[] = {
      {"empty", {}, ""},
      {"rows",
       {kFirstLine, kSecondLine, "<14>Dec 15 07:00:03 office ntpd: synchronized to 10.0.1.1"},
       "Dec 15 07:00:01\t5\tstarted\r\nDec 15 07:00:02\t3\tlease renewed\r\n"
       "Dec 15 07:00:03\t6\tsynchronized to 10.0.1.1\r\n"},
  };
  TempFolder folder;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string buffer;
    // The station holds the log as one block of lines parted by null characters. The last
    // separator is taken off again: three lines leave two of them. An empty log skips that step,
    // as pop_back must not be called on an empty string.
    for (const std::string &line : c.stationLines) buffer += line + '\0';
    if (!buffer.empty()) buffer.pop_back();
    // The size is passed along because the block has null characters inside it.
    KVOwned data(KVDataCreate(nullptr, buffer.data(), static_cast<int32_t>(buffer.size())));
    ASSERT_EQ(station_.SetProperty(C("logm"), data.get()), 0);
    Show({C("SysL")});
    ASSERT_NE(sheet_->SelectPage(kPageLogs, kPageLogs), nullptr);
    // The first batch counts as received even when it has no lines, so this wait ends for the
    // empty log too.
    ASSERT_TRUE(PumpUntil([&] { return page_->logPage.logReceived == 1; }));
    CListCtrl *log = List(&page_->logPage, IDC_LOG_LIST);
    ASSERT_EQ(log->GetItemCount(), static_cast<int>(c.stationLines.size()));

    // Each case writes to a name of its own, so a file left by an earlier case can't pass for this
    // one's.
    const std::string path = folder.File(std::string(c.name) + " Log.txt");
    // An alert would open with no handler queued: a failure of its own.
    ui::test::OnNextModal(
        [&](CDialog *shown) { ui::test::AcceptFileName(shown, CString(path.c_str()).GetString()); });
    ASSERT_TRUE(ui::test::Click(page_->logPage.GetDlgItem(IDC_EXPORT_LOG)));
    std::ifstream written(path, std::ios::binary);
    // Needed besides the comparison: a missing file also reads as empty text, which is just what
    // the empty case expects.
    EXPECT_TRUE(written.good()) << "no file";
    EXPECT_EQ(FileText(path), c.file);
    sheet_->DestroyWindow();
    delete sheet_;
    sheet_ = nullptr;
    host_.DestroyWindow();
  }
}

}  // namespace
