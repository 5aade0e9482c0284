// The disk list's maintenance tasks against the simulated station: erase
// and archive through their dialogs, the archive destinations, the
// station's refusal, progress and completion events, cancelling, the
// result texts, a task found running on reopening, and disconnecting all
// users.
#include <gtest/gtest.h>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "app/layout/layout_compound_ids.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_utilities.h"
#include "manual/disks/disk_archive_dialog.h"
#include "manual/disks/disk_maintenance_dialogs.h"
#include "manual/disks/disk_task_results.h"
#include "manual/sheet/manual_config_sheet.h"
#include "manual/statistics/statistics_page.h"
#include "platform/ui/ui_file_dialog.h"
#include "tests/support/temp_folder.h"
#include "tests/manual/disks/disks_sim_fixture.h"
#include "tests/sim/station/sim_function_file.h"

namespace {

using four_char_codes::C;

// Texts copied out of an alert. The tests pump until message is no longer empty and take that as
// the sign that the alert was shown, so a fresh Alert is used for each expected one.
struct Alert {
  std::string title;
  std::string message;
};

// Common ground of the maintenance tests. A test sets the station's properties, opens the sheet,
// acts through real dialogs, then feeds status events and watches the page. Handlers for modal
// dialogs are queued in advance and run in the order they were queued, which is why the helpers
// register first and click afterwards.
class DiskMaintenanceSimTest : public DisksSimTest {
 protected:
  // The internal disk and a USB disk, each partition with its uuid.
  void SetDisks() {
    // The values fill the placeholders from left to right: the internal disk and its partition
    // share one size, then come free, used and 2 connected users. The USB partition adds up, 7000
    // free and 8259 used making 15259, and has no users.
    SetStation(C("MaSt"),
               "[{name=Hoardbox;builtin=%bsize=%ismartStatus=verified;uuid=disk-int;"
               "partitions=[{name=Data;uuid=part-int;size=%isizeFree=%isizeUsed=%iusers=%i}]}"
               "{name=usb1;info=Flash Storage;size=%iuuid=disk-usb;"
               "partitions=[{name=Photos;uuid=part-usb;size=%isizeFree=%isizeUsed=%iusers=%i}]}]",
               1, kInternalDiskMegabytes, kInternalDiskMegabytes, 900000, 53869, 2, 15259, 15259, 7000, 8259, 0);
  }
  // For tests content with the standard disks. A test that needs its own disk list sets it and
  // calls ShowWithMonitor directly, because this method would overwrite MaSt.
  void ShowMonitored() {
    SetDisks();
    ShowWithMonitor();
  }
  // The station's disks as set, with the event monitor running.
  void ShowWithMonitor() {
    // The codes decide what the station offers on the opened pages. AMon is the one that the test
    // of a task without the monitor leaves out.
    Show({C("MSto"), C("IntD"), C("ArcI"), C("EraI"), C("AMon")});
    ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks), nullptr);
    ui::test::Pump();
    sheet_->StartStatusMonitoring();
    // Events are pushed by the tests right after this, so the monitor has to be running before the
    // helper returns. A failed ASSERT here leaves only this helper; callers that must stop too
    // wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(station_.Script().WaitForMonitorStarts(1));
    // Messages posted while opening are dropped, so that a later Count of WM_WD_SECTIONS_DISABLE
    // or WM_WD_SECTIONS_ENABLE tells what the task itself caused.
    host_.posted.clear();
  }
  void TearDown() override {
    // The monitor is stopped while the sheet and the station still exist, before the base class
    // takes them down. A test that never opened the sheet has nothing to stop.
    if (sheet_) sheet_->StopStatusMonitoring();
    DisksSimTest::TearDown();
  }
  // Answers the next alert with OK and keeps its texts in *alert.
  static void CaptureAlert(Alert *alert) {
    // The handler keeps the pointer until an alert appears, so the Alert must live that long. It
    // has to be registered before the messages that raise the alert are pumped. The title is
    // stored before the message, so a test that sees the message can read both.
    ui::test::OnNextModal([alert](CDialog *dialog) {
      CString title, message;
      dialog->GetWindowText(title);
      GetControlText(dialog, IDC_ERROR_MESSAGE, &message);
      alert->title = title.ToUtf8();
      alert->message = message.ToUtf8();
      ui::test::Click(dialog->GetDlgItem(IDOK));
    });
  }
  // Clicks Erase and goes through both dialogs with name and method.
  void EraseThroughDialogs(const char16_t *name, int method) {
    // The proposed name is cleared first and the new one is typed, not set, so it passes through
    // the field's handling of typed characters. That lets a test type characters which the field
    // refuses.
    ui::test::OnNextModal([name, method](CDialog *dialog) {
      CWnd *field = dialog->GetDlgItem(IDC_ERASE_DISK_NAME);
      field->SetWindowText(u"");
      ui::test::Type(field, name);
      ui::test::ChooseComboItem(dialog->GetDlgItem(IDC_DISK_TASK_POPUP), method);
      ui::test::Click(dialog->GetDlgItem(IDOK));
    });
    // Second in the queue, this one answers the confirmation that follows the erase dialog.
    ui::test::OnNextModal([](CDialog *dialog) { ui::test::Click(dialog->GetDlgItem(IDOK)); });
    ASSERT_TRUE(ui::test::Click(Control("DiskEraseButton")));
    // The click is expected to come back with both dialogs answered. A handler still waiting here
    // would otherwise answer some later dialog. For the same reason a test registers CaptureAlert
    // after this helper, not before it.
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  }
  // The inputs of the station's last call of function, null without one.
  KVTypeRef LastInputs(const std::string &function) {
    // The loop runs on after a match, so the last call wins. The result belongs to inputs_ and
    // stays valid until a later matching call replaces it; callers read from it but do not release
    // it.
    for (const SimFunctionCall &call : station_.Script().Calls()) {
      if (call.function != function) continue;
      KVTypeRef inputs = nullptr;
      EXPECT_EQ(KVBinaryRead(nullptr, call.inputs.data(), call.inputs.size(), &inputs), 0);
      inputs_.reset(inputs);
    }
    return inputs_.get();
  }
  // The count covers the whole life of the station's script. A test that calls a function
  // repeatedly therefore compares with a count taken beforehand.
  size_t CallCount(const std::string &function) {
    size_t count = 0;
    for (const SimFunctionCall &call : station_.Script().Calls()) count += call.function == function;
    return count;
  }
  // A monitor event: the status dictionary under code.
  template <typename... Args>
  void PushStatus(uint32_t code, const char *format, Args... args) {
    // The arguments must match the placeholders in type, hence the LL suffixes at the callers for
    // %lli. With code deSt and a status of erasing, the event becomes {deSt={status=erasing;...}}.
    KVOwned status(Make(format, args...));
    KVOwned event(Make("{%kC=%O}", code, status.get()));
    station_.Script().PushEvent(SimEvent_Object(event.get()));
  }
  // Bar and Cancel look their control up on each call, since the progress area comes and goes with
  // the task. Without the area Bar is null, so conditions test Bar() before they ask for its
  // position.
  CProgressCtrl *Bar() { return dynamic_cast<CProgressCtrl *>(list_->GetDlgItem(kDiskTaskProgressId)); }
  CWnd *Cancel() { return list_->GetDlgItem(kDiskTaskCancelId); }
  ManualConfigSheet *Sheet() { return list_->FindManualConfigSheet(); }

  // Owns the inputs decoded last by LastInputs; the tests extract from it once LastInputs has
  // found their call.
  KVOwned inputs_;
};

TEST_F(DiskMaintenanceSimTest, AnEraseGoesThroughItsDialogsAndReportsThePrepareError) {
  ShowMonitored();
  // The name field takes nothing a disk name may not hold.
  EraseThroughDialogs(u".Fre/sh:", 2);
  // The request goes out after the dialogs have closed, so the test pumps until the station has
  // recorded it. The successful lookup also fills inputs_ for the extractions below.
  ASSERT_TRUE(PumpUntil([&] { return LastInputs("diskd.eraseDisk") != nullptr; }));
  // Starting at -1, which is no position in the popup, keeps a value that was never extracted from
  // passing as a method.
  int32_t method = -1;
  // The utf8 extractions hand out allocated strings, which the test frees once they are compared.
  char *volume = nullptr, *uuid = nullptr, *message = nullptr;
  ASSERT_EQ(KVExtractFormatted(inputs_.get(), &method, "method:int"), 0);
  ASSERT_EQ(KVExtractFormatted(inputs_.get(), &volume, "volumeName:utf8"), 0);
  ASSERT_EQ(KVExtractFormatted(inputs_.get(), &uuid, "uuid:utf8"), 0);
  ASSERT_EQ(KVExtractFormatted(inputs_.get(), &message, "message:utf8"), 0);
  EXPECT_EQ(method, 2);
  // Typed was \".Fre/sh:\". The leading dot, the slash and the colon are dropped and \"Fresh\" is
  // left.
  EXPECT_STREQ(volume, "Fresh");
  EXPECT_STREQ(uuid, "disk-int") << "the selected disk";
  EXPECT_STREQ(message,
               "The administrator of this %s is erasing this Wendock disk. All users will be disconnected from "
               "this disk.")
      << "the station fills the placeholder";
  free(volume);
  free(uuid);
  free(message);

  // Starting the task tells the host once to disable its sections. The matching enable is checked
  // after the task has ended, so the two stay paired.
  EXPECT_EQ(host_.Count(WM_WD_SECTIONS_DISABLE), 1u);
  EXPECT_EQ(ActiveTab(), kPageDisks);
  EXPECT_TRUE(Sheet()->maintenanceRunning());
  // Accepted: the new name becomes the pending edit, as the station took it
  // (no edit left of the user's).
  ASSERT_TRUE(PumpUntil([&] { return Text("IDNm") == "Fresh"; }));
  EXPECT_FALSE(session_->HasUnsavedChanges());

  // 50 of 100 bytes in the first of one pass puts the bar at 50. This report, not the request, is
  // what the bar's position comes from.
  PushStatus(C("deSt"), "{status=erasing;bytesDone=%llibytesTotal=%llipassDone=%ipassTotal=%i}", 50LL, 100LL, 0, 1);
  ASSERT_TRUE(PumpUntil([&] { return Bar() && Bar()->GetPos() == 50; }));
  EXPECT_EQ(list_->taskInProgress, 1);
  EXPECT_EQ(Control("DisconnectAllUsers"), nullptr) << "no unmount area during a task";
  EXPECT_FALSE(list_->OnKillActive()) << "the disk list cannot be left";
  // A new selection keeps the progress area.
  Select("Photos");
  EXPECT_NE(Bar(), nullptr);
  ui::test::Pump();
  EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile("manual-disks-erase-progress")));

  Alert alert;
  // Registered before the event is pushed, because pumping the completion event is what opens the
  // alert.
  CaptureAlert(&alert);
  // The erase itself reports 0 and only the preparation fails. The user still gets the text of a
  // failed erase, so a success needs more than eraseError being 0.
  PushStatus(C("deSt"), "{status=prepareComplete;eraseError=%iprepareError=%i}", 0, -6747);
  ASSERT_TRUE(PumpUntil([&] { return !alert.message.empty(); }));
  EXPECT_EQ(alert.title, "Hoardbox Disk");
  EXPECT_EQ(alert.message,
            "An error occurred while erasing this disk. Make sure you can copy files to the disk and try again.");
  // The end of a task undoes its whole state: the page's own flag, the sheet's flag, the host's
  // sections, the unmount area and the progress area. Each is checked on its own.
  EXPECT_EQ(list_->taskInProgress, 0);
  EXPECT_FALSE(Sheet()->maintenanceRunning());
  EXPECT_EQ(host_.Count(WM_WD_SECTIONS_ENABLE), 1u);
  EXPECT_NE(Control("DisconnectAllUsers"), nullptr) << "the unmount area is back";
  EXPECT_EQ(Bar(), nullptr);
}

// The log exported, then an erase accepted with the disk name it proposes:
// no field of the user's changed, so the pages hold no edit that leaving
// or Revert would ask about, though the name the station took is kept.
TEST_F(DiskMaintenanceSimTest, ALogExportAndAnAcceptedEraseLeaveNoEditToAskAbout) {
  SetDisks();
  // SysL is added to the codes for the log page that this test exports from.
  Show({C("MSto"), C("IntD"), C("ArcI"), C("EraI"), C("AMon"), C("SysL")});
  sheet_->StartStatusMonitoring();
  ASSERT_TRUE(station_.Script().WaitForMonitorStarts(1));
  ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks + 1), nullptr) << "file sharing, shown once";
  ui::test::Pump();
  auto *statistics = static_cast<StatisticsPage *>(sheet_->GetPageByCode(kPageLogs));
  ASSERT_NE(sheet_->SelectPage(kPageLogs, kPageLogs), nullptr);
  ui::test::Pump();
  TempFolder folder;
  const std::string path = folder.File("Log.txt");
  // The handler for the file dialog is queued before Export is clicked, since the dialog opens
  // during the click.
  ui::test::OnNextModal([&](CDialog *shown) { ui::test::AcceptFileName(shown, CString(path.c_str()).GetString()); });
  ASSERT_TRUE(ui::test::Click(statistics->logPage.GetDlgItem(IDC_EXPORT_LOG)));
  ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks), nullptr);
  ui::test::Pump();

  // Two plain OK clicks, one for the erase dialog with its proposed name untouched and one for the
  // confirmation. EraseThroughDialogs would not do here, since it retypes the name.
  ui::test::OnNextModal([](CDialog *dialog) { ui::test::Click(dialog->GetDlgItem(IDOK)); });
  ui::test::OnNextModal([](CDialog *dialog) { ui::test::Click(dialog->GetDlgItem(IDOK)); });
  ASSERT_TRUE(ui::test::Click(Control("DiskEraseButton")));
  ASSERT_TRUE(PumpUntil([&] { return LastInputs("diskd.eraseDisk") != nullptr; }));
  // Waiting for the value under kModeChanged shows that the accepted name has been stored as a
  // pending one. Checking for unsaved changes before that would prove nothing.
  ASSERT_TRUE(PumpUntil([&] { return session_->GetValue(C("IDNm"), kModeChanged) != nullptr; }));
  char *volume = nullptr;
  ASSERT_EQ(KVExtractFormatted(inputs_.get(), &volume, "volumeName:utf8"), 0);
  EXPECT_EQ(Text("IDNm"), volume) << "the name the station took";
  free(volume);
  // A pending value exists by now, yet neither the session nor the sheet may count it as an edit.
  // These two checks cover the questions asked on leaving and on Revert.
  EXPECT_FALSE(session_->HasUnsavedChanges());
  EXPECT_FALSE(sheet_->HoldsEdits());
}

// A name that only becomes one a disk may not bear by a deletion reaches
// the station as a disk name, however many dots the deletion left in front.
struct LeadingDotCase {
  // Serves as the suffix of the generated test's name, so it is limited to letters, digits and
  // underscores.
  const char *name;
  const char16_t *typed;  // its first character deleted afterwards
  // What the field shows after the deletion, before OK is clicked.
  const char *left;
  // What the station receives as volumeName, and what the page then shows as the disk's name.
  const char *sent;
};

// Takes the fixture's dialogs and station as they are and adds the case as parameter.
class ErasedNameTest : public DiskMaintenanceSimTest, public testing::WithParamInterface<LeadingDotCase> {};

TEST_P(ErasedNameTest, ANameLeftWithALeadingDotByADeletionIsNotSentAsItIs) {
  const LeadingDotCase &c = GetParam();
  ShowMonitored();
  ui::test::OnNextModal([&c](CDialog *dialog) {
    CWnd *field = dialog->GetDlgItem(IDC_ERASE_DISK_NAME);
    field->SetWindowText(u"");
    ui::test::Type(field, c.typed);
    // Home and Delete remove the first character without typing one. The dot behind it was
    // accepted because it did not lead the name when typed, so \"A.Store\" becomes \".Store\" in
    // the field.
    ui::test::PressKey(field, VK_HOME);
    ui::test::PressKey(field, VK_DELETE);
    CString shown;
    field->GetWindowText(shown);
    EXPECT_EQ(shown.ToUtf8(), c.left) << "the deletion is the user's";
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  ui::test::OnNextModal([](CDialog *dialog) { ui::test::Click(dialog->GetDlgItem(IDOK)); });
  ASSERT_TRUE(ui::test::Click(Control("DiskEraseButton")));
  ASSERT_TRUE(PumpUntil([&] { return LastInputs("diskd.eraseDisk") != nullptr; }));
  char *volume = nullptr;
  ASSERT_EQ(KVExtractFormatted(inputs_.get(), &volume, "volumeName:utf8"), 0);
  EXPECT_STREQ(volume, c.sent);
  free(volume);
  // The page has to take over the name that was sent, not the one left in the field.
  ASSERT_TRUE(PumpUntil([&] { return Text("IDNm") == c.sent; }));
}

// Both \".Store\" and \"..Store\" lose their leading dots and arrive as \"Store\". A lone \".\"
// would leave nothing, so \"Untitled\" is sent in its place.
INSTANTIATE_TEST_SUITE_P(Deletions, ErasedNameTest,
                         testing::Values(LeadingDotCase{"one_dot", u"A.Store", ".Store", "Store"},
                                         LeadingDotCase{"two_dots", u"A..Store", "..Store", "Store"},
                                         LeadingDotCase{"only_a_dot", u"A.", ".", "Untitled"}),
                         [](const testing::TestParamInfo<LeadingDotCase> &info) { return std::string(info.param.name); });

TEST_F(DiskMaintenanceSimTest, ARefusedEraseEndsAtOnceAndKeepsTheName) {
  ShowMonitored();
  SimFunctionKnobs refuse;
  // The call itself answers with this error, so no status event is needed to end the task.
  refuse.status = -6747;
  station_.Script().SetFunction("diskd.eraseDisk", refuse);
  EraseThroughDialogs(u"Fresh", 0);
  // The refusal is handled when messages are pumped, so there is still time to queue the alert's
  // handler after the erase dialogs are done.
  Alert alert;
  CaptureAlert(&alert);
  ASSERT_TRUE(PumpUntil([&] { return !alert.message.empty(); }));
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the text and leaves the advice after it open.
  EXPECT_EQ(alert.message.rfind("An error occurred while erasing this disk.", 0), 0u) << alert.message;
  EXPECT_EQ(host_.Count(WM_WD_SECTIONS_ENABLE), 1u);
  EXPECT_FALSE(Sheet()->maintenanceRunning());
  // The accepted erase shows \"Fresh\" here. With a refusal the name must not become a pending
  // value, so the field stays as empty as it was.
  EXPECT_EQ(Text("IDNm"), "") << "nothing was erased, so nothing was renamed";
  EXPECT_FALSE(session_->HasUnsavedChanges());
}

// While a task runs no other can be started, so none can be refused and
// end the running one's state with it.
TEST_F(DiskMaintenanceSimTest, NoSecondTaskStartsWhileOneRuns) {
  ShowMonitored();
  EraseThroughDialogs(u"Fresh", 2);
  // At this point the station has the request but has reported no progress. The buttons must be
  // disabled already in that gap.
  ASSERT_TRUE(PumpUntil([&] { return CallCount("diskd.eraseDisk") == 1; }));
  for (const char *button : {"DiskEraseButton", "DiskArchiveButton"}) {
    SCOPED_TRACE(button);
    ASSERT_NE(Control(button), nullptr);
    EXPECT_FALSE(Control(button)->IsWindowEnabled()) << "requested";
  }
  PushStatus(C("deSt"), "{status=erasing;bytesDone=%llibytesTotal=%llipassDone=%ipassTotal=%i}", 50LL, 100LL, 0, 1);
  ASSERT_TRUE(PumpUntil([&] { return Bar() && Bar()->GetPos() == 50; }));
  // The same check once a report has arrived and the progress area is shown, as the page must not
  // enable the buttons again with the report.
  for (const char *button : {"DiskEraseButton", "DiskArchiveButton"}) {
    SCOPED_TRACE(button);
    ASSERT_NE(Control(button), nullptr);
    EXPECT_FALSE(Control(button)->IsWindowEnabled()) << "running";
  }
  Alert alert;
  CaptureAlert(&alert);
  PushStatus(C("deSt"), "{status=prepareComplete;eraseError=%i}", 0);
  ASSERT_TRUE(PumpUntil([&] { return !alert.message.empty(); }));
  // After the alert is answered both buttons work again, which shows that the lock belongs to the
  // task and is not left behind by it.
  for (const char *button : {"DiskEraseButton", "DiskArchiveButton"}) {
    SCOPED_TRACE(button);
    ASSERT_NE(Control(button), nullptr);
    EXPECT_TRUE(Control(button)->IsWindowEnabled()) << "ended";
  }
}

// Here the reply and the events come from the station's function file instead of PushStatus. The
// sheet stays open across both cases, so the second also shows that a finished task lets another
// start.
TEST_F(DiskMaintenanceSimTest, AnEraseScriptedByTheStationFileStartsAndEndsWithItsResult) {
  struct Case {
    const char *name;
    // The format of the function file; its placeholders differ between the cases.
    const char *functions;
    const char *result;
  } cases[] = {
      {"accepted, with progress and completion",
       "{functions={diskd.eraseDisk={events=[{deSt={status=erasing;bytesDone=%llibytesTotal=%lli}}"
       "{deSt={status=prepareComplete;eraseError=%iprepareError=%i}}]}}}",
       "The disk was successfully erased."},
      {"refused", "{functions={diskd.eraseDisk={status=%i}}}",
       "An error occurred while erasing this disk. Make sure you can copy files to the disk and try again."},
  };
  ShowMonitored();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The fifth character of the expected text picks the arguments: \"The disk...\" has a d there,
    // \"An error...\" an r. The first format needs four values, two of 64 bits and two errors, the
    // second just the refusal's status. A new case must fit one of the two or bring its own
    // choice.
    KVOwned file(c.result[4] == 'd' ? Make(c.functions, 50LL, 100LL, 0, 0) : Make(c.functions, -6747));
    std::string failed;
    ASSERT_EQ(SimFunctions_Load(file.get(), &station_.Script(), &failed), 0) << failed;
    // Taken anew for each case, because the host's messages are not cleared between them and the
    // check below expects exactly one more.
    const size_t enabled = host_.Count(WM_WD_SECTIONS_ENABLE);
    EraseThroughDialogs(u"Fresh", 0);
    Alert alert;
    CaptureAlert(&alert);
    ASSERT_TRUE(PumpUntil([&] { return !alert.message.empty(); }));
    EXPECT_EQ(alert.message, c.result);
    EXPECT_FALSE(Sheet()->maintenanceRunning());
    EXPECT_EQ(host_.Count(WM_WD_SECTIONS_ENABLE), enabled + 1);
  }
}

TEST_F(DiskMaintenanceSimTest, CancellingTheSecurePhaseReportsARecoverableDisk) {
  ShowMonitored();
  EraseThroughDialogs(u"Fresh", 3);
  // Two of 35 passes are done, so the task is in the secure phase and Cancel can be used.
  PushStatus(C("deSt"), "{status=erasing;bytesDone=%llibytesTotal=%llipassDone=%ipassTotal=%i}", 10LL, 100LL, 2, 35);
  ASSERT_TRUE(PumpUntil([&] { return Cancel() && Cancel()->IsWindowEnabled(); }));
  // The first click disables Cancel until the station answers.
  SimFunctionKnobs slow;
  station_.Script().SetFunction("diskd.cancelEraseDisk", slow);
  ASSERT_TRUE(ui::test::Click(Cancel()));
  // Checked directly after the click, with no pumping in between, so the station's answer cannot
  // have enabled the button again yet.
  EXPECT_FALSE(Cancel()->IsWindowEnabled());
  ASSERT_TRUE(PumpUntil([&] { return Cancel()->IsWindowEnabled(); }));
  // The answer to the cancel call only gives the button back. The task goes on until its
  // completion event arrives, which is pushed below.
  EXPECT_EQ(CallCount("diskd.cancelEraseDisk"), 1u);

  Alert alert;
  CaptureAlert(&alert);
  // The code -6723 stands for a cancelled task. For an erase it gives a text of its own, since the
  // disk is erased by then and only the secure phase was cut short.
  PushStatus(C("deSt"), "{status=prepareComplete;eraseError=%i}", -6723);
  ASSERT_TRUE(PumpUntil([&] { return !alert.message.empty(); }));
  EXPECT_EQ(alert.message,
            "The Hoardbox disk has been erased. However, because the secure erase phase was canceled, data could "
            "be recovered from the hard disk.");
}

TEST_F(DiskMaintenanceSimTest, AnEmptyEraseStatusBesideAnArchiveStatusIsArchiveProgress) {
  ShowMonitored();
  // Both codes travel in one event: deSt with an empty dictionary and daSt with 30 of 100 bytes.
  // The page must not take the mere presence of deSt for an erase.
  KVOwned event(Make("{%kC={}%kC={status=archiving;bytesDone=%llibytesTotal=%lli}}", C("deSt"), C("daSt"), 30LL,
                     100LL));
  station_.Script().PushEvent(SimEvent_Object(event.get()));
  ASSERT_TRUE(PumpUntil([&] { return list_->taskStatus != nullptr; }));
  int32_t id = 0;
  // The status that the page keeps carries the code of its task under id. It is extracted as a
  // signed number and cast back, because C yields an unsigned one.
  ASSERT_EQ(KVExtractFormatted(list_->taskStatus, &id, "id:int"), 0);
  EXPECT_EQ(static_cast<uint32_t>(id), C("ArcI"));
  ASSERT_NE(Bar(), nullptr);
  EXPECT_EQ(Bar()->GetPos(), 30);

  Alert alert;
  CaptureAlert(&alert);
  // The completion is matched to the archive as well: -6763 gives the text about free space, which
  // an erase does not have.
  PushStatus(C("daSt"), "{status=archiveComplete;archiveError=%i}", -6763);
  ASSERT_TRUE(PumpUntil([&] { return !alert.message.empty(); }));
  EXPECT_EQ(alert.message,
            "An error occurred while archiving the Hoardbox disk. There is not enough free space on the "
            "destination disk.");
  EXPECT_EQ(list_->taskInProgress, 0);
}

TEST_F(DiskMaintenanceSimTest, ReopeningDuringATaskShowsItsProgress) {
  SetDisks();
  // The entry TaIP among the problems marks a task as running. What kind of task it is and how far
  // it has come follow from the separate status property set next.
  SetStation(C("sySt"), "{problems=[{code=TaIP;}]}");
  SetStation(C("deSt"), "{status=erasing;bytesDone=%llibytesTotal=%llipassDone=%ipassTotal=%i}", 25LL, 100LL, 0,
             1);
  // The monitor is not started here, so the bar at 25 can only come from the properties read while
  // opening.
  Show({C("MSto"), C("IntD"), C("EraI"), C("SySt")});
  EXPECT_EQ(list_->taskInProgress, 1);
  ASSERT_NE(Bar(), nullptr);
  EXPECT_EQ(Bar()->GetPos(), 25);
  EXPECT_EQ(Control("DisconnectAllUsers"), nullptr);
}

// The task found running is the one Cancel stops, before any report of it.
TEST_F(DiskMaintenanceSimTest, CancelStopsATaskFoundRunningOnReopening) {
  // One task of each kind with the cancel function that belongs to it. Sending the wrong one would
  // leave the count of the expected function at 0.
  struct Case {
    uint32_t code;
    const char *status;
    const char *cancel;
  } cases[] = {{C("deSt"), "erasing", "diskd.cancelEraseDisk"}, {C("daSt"), "archiving", "diskd.cancelArchiveDisk"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cancel);
    SetDisks();
    SetStation(C("sySt"), "{problems=[{code=TaIP;}]}");
    SetStation(c.code, "{status=%sbytesDone=%llibytesTotal=%lli}", c.status, 25LL, 100LL);
    // The second case needs a sheet opened from scratch, since the test is about what opening
    // finds. The station's properties are set before that, as the opening reads them.
    if (sheet_) CloseSheet();
    Show({C("MSto"), C("IntD"), C("EraI"), C("ArcI"), C("SySt")});
    ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks), nullptr);
    ui::test::Pump();
    ASSERT_NE(Cancel(), nullptr);
    ASSERT_TRUE(Cancel()->IsWindowEnabled());
    ASSERT_TRUE(ui::test::Click(Cancel()));
    ASSERT_TRUE(PumpUntil([&] { return CallCount(c.cancel) == 1; }));
    // Waiting for the answer keeps the reply from arriving after the next round has closed the
    // sheet.
    ASSERT_TRUE(PumpUntil([&] { return Cancel() && Cancel()->IsWindowEnabled(); })) << "the station took it";
    // Empties this case's status, so the next round finds the running status of its own task
    // alone.
    SetStation(c.code, "{}");
  }
}

// A task that ended leaves nothing behind: a task found running by a later
// read shows its own progress, and Cancel stops that one.
TEST_F(DiskMaintenanceSimTest, ATaskFoundAfterAnotherEndedIsTheOneShownAndCancelled) {
  SetDisks();
  Show({C("MSto"), C("IntD"), C("ArcI"), C("EraI"), C("AMon"), C("SySt")});
  ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks), nullptr);
  sheet_->StartStatusMonitoring();
  ASSERT_TRUE(station_.Script().WaitForMonitorStarts(1));
  EraseThroughDialogs(u"Fresh", 0);
  // The station's acceptance is handled before the read below: the page
  // stores the name it took, and the model is the read's alone while it runs.
  ASSERT_TRUE(PumpUntil([&] { return Text("IDNm") == "Fresh"; }));
  Alert alert;
  CaptureAlert(&alert);
  PushStatus(C("deSt"), "{status=prepareComplete;eraseError=%i}", 0);
  ASSERT_TRUE(PumpUntil([&] { return !alert.message.empty(); }));
  ASSERT_EQ(list_->taskInProgress, 0);

  // Someone else archives the disk; the configuration is read again.
  SetStation(C("sySt"), "{problems=[{code=TaIP;}]}");
  SetStation(C("daSt"), "{status=archiving;bytesDone=%llibytesTotal=%lli}", 70LL, 100LL);
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  // The sink counts finished reads. The counter is raised first, so the wait is for this read and
  // not for one completed earlier.
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
  // The read fills the session's model; the pages show the task it found only once they are
  // populated from it.
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  EXPECT_EQ(list_->taskInProgress, 1);
  ASSERT_NE(Bar(), nullptr);
  EXPECT_EQ(Bar()->GetPos(), 70);
  ASSERT_TRUE(ui::test::Click(Cancel()));
  // The erase that ended before must not be remembered as the task to cancel. The count of 0 for
  // its cancel function proves that, as a wrong call would show up there.
  ASSERT_TRUE(PumpUntil([&] { return CallCount("diskd.cancelArchiveDisk") == 1; }));
  EXPECT_EQ(CallCount("diskd.cancelEraseDisk"), 0u);
}

// Ctrl offers the erase of the internal disk on a station that lists no
// disk: the request names no disk.
TEST_F(DiskMaintenanceSimTest, TheForcedEraseOfferSendsARequestWithoutADisk) {
  SetStation(C("MaSt"), "[]");
  ShowWithMonitor();
  // The offer depends on Ctrl being down when the disk list is selected. The test therefore holds
  // the key, moves to another page and comes back. The key is released before the dialogs, so that
  // typing the name is not affected by it.
  ui::test::SetKeyState(VK_CONTROL, true);
  ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks + 1), nullptr);
  ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks), nullptr);
  ui::test::SetKeyState(VK_CONTROL, false);
  EraseThroughDialogs(u"Fresh", 1);
  ASSERT_TRUE(PumpUntil([&] { return LastInputs("diskd.eraseDisk") != nullptr; }));
  int32_t method = -1;
  char *volume = nullptr;
  ASSERT_EQ(KVExtractFormatted(inputs_.get(), &method, "method:int"), 0);
  ASSERT_EQ(KVExtractFormatted(inputs_.get(), &volume, "volumeName:utf8"), 0);
  EXPECT_EQ(method, 1);
  EXPECT_STREQ(volume, "Fresh");
  free(volume);
  // The key must be absent altogether, not present with an empty value.
  EXPECT_EQ(KVDictionaryGetValue(inputs_.get(), KVSTR("uuid")), nullptr);
  EXPECT_TRUE(Sheet()->maintenanceRunning());
  ASSERT_NE(Control("DiskEraseButton"), nullptr);
  EXPECT_FALSE(Control("DiskEraseButton")->IsWindowEnabled()) << "one task at a time";
}

TEST_F(DiskMaintenanceSimTest, WithoutTheMonitorATaskEndsWhenTheStatusDropsIt) {
  SetDisks();
  SetStation(C("sySt"), "{problems=[{code=TaIP;}]}");
  Show({C("MSto"), C("IntD"), C("EraI"), C("SySt")});
  // Puts the page into the state of a running task without any dialog or request. The messages
  // posted by that are cleared below, so the later count sees the end of the task alone.
  sheet_->BeginMaintenanceTask(0);
  ui::test::Pump();
  host_.posted.clear();
  EXPECT_EQ(list_->taskInProgress, 1);
  EXPECT_FALSE(list_->OnKillActive());
  // Polls that still list the task keep it.
  EXPECT_FALSE(AdvanceUntil([&] { return list_->taskInProgress == 0; }, 12000));
  // The problem list no longer has TaIP. Nothing is pushed to tell the page; a later poll of the
  // status has to notice it, which the wait below allows for.
  SetStation(C("sySt"), "{problems=[]}");
  ASSERT_TRUE(AdvanceUntil([&] { return list_->taskInProgress == 0; }, 60000));
  EXPECT_FALSE(Sheet()->maintenanceRunning());
  EXPECT_EQ(host_.Count(WM_WD_SECTIONS_ENABLE), 1u);
  EXPECT_NE(Control("DisconnectAllUsers"), nullptr);
  EXPECT_TRUE(list_->OnKillActive()) << "the disk list can be left again";
}

TEST_F(DiskMaintenanceSimTest, ResultTexts) {
  // Shared start of the failure texts. A code with a reason of its own adds a sentence to it; an
  // unknown one such as 12345 leaves it as it is.
  const std::string kArchiveError = "An error occurred while archiving the Hoardbox disk.";
  struct Case {
    int32_t error;
    std::string archive;
  } cases[] = {
      {0, "The disk was successfully archived."},
      {-6723, "The disk archive has been canceled."},
      {-6727, kArchiveError + " The destination disk cannot be found."},
      {-6763, kArchiveError + " There is not enough free space on the destination disk."},
      {-6747, kArchiveError + " Make sure you can copy files to the disk and try again."},
      {12345, kArchiveError},
  };
  for (const Case &c : cases) EXPECT_EQ(ArchiveResultText(c.error).ToUtf8(), c.archive) << c.error;
  EXPECT_EQ(EraseResultText(0).ToUtf8(), "The disk was successfully erased.");
  // Here -6738 leads to the advice about copying files, as -6747 does in the tests above.
  EXPECT_EQ(EraseResultText(-6738).ToUtf8(),
            "An error occurred while erasing this disk. Make sure you can copy files to the disk and try again.");
  // The same code that reports lack of space for an archive adds nothing for an erase, which has
  // no destination disk.
  EXPECT_EQ(EraseResultText(-6763).ToUtf8(), "An error occurred while erasing this disk.");
}

TEST_F(DiskMaintenanceSimTest, AFailedDisconnectIsReportedAndASuccessfulOneIsNot) {
  ShowMonitored();
  for (int32_t status : {0, -6722}) {
    SimFunctionKnobs knobs;
    knobs.status = status;
    station_.Script().SetFunction("diskd.disconnectAll", knobs);
    // Both rounds call the same function on the same station, so the wait below looks for one call
    // more than before.
    size_t before = CallCount("diskd.disconnectAll");
    ui::test::OnNextModal([](CDialog *dialog) { ui::test::Click(dialog->GetDlgItem(IDOK)); });
    Alert alert;
    // Queued behind the handler for the confirmation, and only for the failing round. After a
    // success no alert comes, and an unused handler would answer the next round's confirmation and
    // fail the final check.
    if (status != 0) CaptureAlert(&alert);
    ASSERT_TRUE(ui::test::Click(Control("DisconnectAllUsers")));
    ASSERT_TRUE(PumpUntil([&] { return CallCount("diskd.disconnectAll") == before + 1; }));
    if (status != 0) {
      ASSERT_TRUE(PumpUntil([&] { return !alert.message.empty(); }));
      EXPECT_NE(alert.message.find("An error occurred"), std::string::npos) << alert.message;
    }
    char *message = nullptr;
    // The message goes out with its %s still in it, unlike the confirmation shown to the user,
    // where the name is filled in.
    ASSERT_EQ(KVExtractFormatted(LastInputs("diskd.disconnectAll"), &message, "message:utf8"), 0);
    EXPECT_STREQ(message, "The administrator of this %s has decided to disconnect all users from shared disks.");
    free(message);
  }
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
}

// The user is asked first, Cancel being the default; Cancel sends nothing.
TEST_F(DiskMaintenanceSimTest, DisconnectingAllUsersAsksFirst) {
  ShowMonitored();
  std::string title, message, ok;
  int defaultButton = 0;
  // The dialog runs while the button is being clicked, so the handler may refer to the locals, and
  // they are filled when the click returns.
  ui::test::OnNextModal([&](CDialog *dialog) {
    CString text;
    dialog->GetWindowText(text);
    title = text.ToUtf8();
    GetControlText(dialog, IDC_ERROR_MESSAGE, &text);
    message = text.ToUtf8();
    dialog->GetDlgItem(IDOK)->GetWindowText(text);
    ok = text.ToUtf8();
    // GetDefID returns the button's id in the low word and a flag in the high word, so the whole
    // value would not equal IDCANCEL.
    defaultButton = LOWORD(dialog->GetDefID());
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  ASSERT_TRUE(ui::test::Click(Control("DisconnectAllUsers")));
  EXPECT_EQ(title, "Disconnect");
  EXPECT_EQ(message.find("%s"), std::string::npos) << "the product's name is filled in: " << message;
  EXPECT_NE(message.find("\n\nAre you sure you want to disconnect all users?"), std::string::npos) << message;
  EXPECT_EQ(ok, "Disconnect");
  EXPECT_EQ(defaultButton, IDCANCEL);
  // Gives a wrongly sent request the chance to reach the station before the calls are counted.
  ui::test::Pump();
  EXPECT_EQ(CallCount("diskd.disconnectAll"), 0u);
}

TEST_F(DiskMaintenanceSimTest, TheEraseDialogsOfferMethodsAndNeedAName) {
  ShowMonitored();
  // Stays -1 if the handler never runs, so the 0 expected below means both that the dialog was
  // seen and that OK was disabled.
  int okEnabledEmpty = -1;
  std::string description, title, bullets;
  ui::test::OnNextModal([&](CDialog *dialog) {
    CString text;
    dialog->GetWindowText(text);
    title = text.ToUtf8();
    CWnd *field = dialog->GetDlgItem(IDC_ERASE_DISK_NAME);
    field->GetWindowText(text);
    EXPECT_EQ(text.ToUtf8(), "Hoardbox");
    ui::test::ChooseComboItem(dialog->GetDlgItem(IDC_DISK_TASK_POPUP), 1);
    // The click opens the erase dialog first, which is what makes this cast valid. Its method must
    // follow the popup at once, without waiting for OK.
    auto *erase = static_cast<DiskEraseDialog *>(dialog);
    EXPECT_EQ(erase->method, 1);
    CWnd *block = erase->Layout()->FindTextBlock("EraseMethodDescription", false);
    if (block) {
      block->GetWindowText(text);
      description = text.ToUtf8();
    }
    EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("manual-disks-erase-dialog")));
    // Cleared after the description and the screenshot are taken, to see OK turn off with an empty
    // name.
    field->SetWindowText(u"");
    okEnabledEmpty = dialog->GetDlgItem(IDOK)->IsWindowEnabled();
    // Cancel ends the erase at its first dialog, so no handler for a confirmation is queued and
    // the station must not have been called.
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  ASSERT_TRUE(ui::test::Click(Control("DiskEraseButton")));
  EXPECT_EQ(title, "Erase  Internal Wendock Disk?");
  EXPECT_EQ(description, "Writes zeros over all data on the disk once.");
  EXPECT_EQ(okEnabledEmpty, 0) << "no erase without a name";
  EXPECT_TRUE(station_.Script().Calls().empty());

  // The confirmation names the connected users only when there are some,
  // and tells that the erase takes long only for a secure one.
  KVOwned partition(Make("{name=Data;users=%i}", 2));
  struct Case {
    KVTypeRef record;
    bool secure;
    bool users;
    bool slowly;
  } cases[] = {
      {partition.get(), true, true, true},
      {partition.get(), false, true, false},
      {nullptr, true, false, false},
  };
  for (const Case &c : cases) {
    std::string shown;
    ui::test::OnNextModal([&](CDialog *dialog) {
      shown = ui::test::Dump(dialog);
      // The paragraphs start at one left edge.
      auto *layout = static_cast<DiskTaskConfirmDialog *>(dialog)->Layout();
      // A paragraph that the case leaves out is not found, so the edges are compared only where
      // both exist.
      CWnd *strong = layout->FindTextBlock("EraseConfirmStrong", false);
      CWnd *users = layout->FindTextBlock("EraseUsersConnectedBullet", false);
      if (strong && users) {
        EXPECT_EQ(ControlRectInParent(strong).left, ControlRectInParent(users).left);
      }
      // The first case is the one with both optional paragraphs, so it is the one worth a picture.
      if (c.record && c.secure) {
        EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("manual-disks-erase-confirm")));
      }
      ui::test::Click(dialog->GetDlgItem(IDCANCEL));
    });
    // Built directly and not through the page, so that partition and security can be combined
    // freely. Cancel in the handler ends DoModal, and nothing is sent.
    DiskEraseConfirmDialog confirm(session_.get(), c.record, c.secure);
    EXPECT_EQ(confirm.DoModal(), IDCANCEL);
    // Each case compares presence with expectation, so a paragraph that appears without cause
    // fails as well as one that is missing.
    EXPECT_EQ(shown.find("Files in use on this disk will be removed.") != std::string::npos, c.users) << shown;
    EXPECT_EQ(shown.find("Erasing the disk securely can take a long time.") != std::string::npos, c.slowly)
        << shown;
  }
}

// ---- Archive ----

// The internal disk, its data kArchivedMegabytes large, and USB disks.
class DiskArchiveSimTest : public DiskMaintenanceSimTest {
 protected:
  // Ten gigabytes at 1024 megabytes each. The free space of the test partitions is given relative
  // to it, which keeps the limit easy to see.
  static constexpr int kArchivedMegabytes = 10240;

  // A snapshot of the destination dialog in plain values, taken by Seen and also written out as
  // the expectation of a case. It outlives the dialog, so it can be compared after closing.
  struct Destinations {
    std::vector<std::string> items;
    int selected = -1;
    bool okEnabled = false;
    bool explained = false;  // the explanation of why nothing can be chosen
    // The uuid of the chosen partition, empty when the dialog has chosen none.
    std::string destination;
  };

  static KVTypeRef Partition(const char *name, const char *uuid, int freeMegabytes) {
    // The caller receives ownership and normally passes it on to UsbDisk. Only the free space
    // varies; the size is the same for each partition.
    return Make("{name=%suuid=%ssizeFree=%isize=%i}", name, uuid, freeMegabytes, 2 * kArchivedMegabytes);
  }
  // A USB disk of the partitions, which it owns from here on.
  static KVTypeRef UsbDisk(const char *name, bool locked, std::initializer_list<KVTypeRef> partitions) {
    // The array keeps its own hold on each appended partition, so the caller's is given up right
    // after. A partition must not be used once it has been passed in, nor passed to two disks.
    KVOwned list(KVArrayCreateStandard());
    for (KVTypeRef partition : partitions) {
      KVArrayAppendValue(list.get(), partition);
      KVRelease(partition);
    }
    return Make("{name=%sinfo=%ssize=%ilocked=%bpartitions=%O}", name, name, 4 * kArchivedMegabytes,
                locked ? 1 : 0, list.get());
  }
  // The station's disks: the internal one, then others (owned from here on).
  void SetArchiveDisks(std::initializer_list<KVTypeRef> others) {
    // The numbers agree with each other: 40960 megabytes in total, 10240 used and 30720 free. The
    // used part is what an archive has to find room for.
    KVOwned disks(Make("[{name=Hoardbox;builtin=%bsize=%iuuid=disk-int;"
                       "partitions=[{name=Data;uuid=part-int;size=%isizeUsed=%isizeFree=%i}]}]",
                       1, 4 * kArchivedMegabytes, 4 * kArchivedMegabytes, kArchivedMegabytes,
                       3 * kArchivedMegabytes));
    for (KVTypeRef other : others) {
      KVArrayAppendValue(disks.get(), other);
      KVRelease(other);
    }
    ASSERT_EQ(station_.SetProperty(C("MaSt"), disks.get()), 0);
    // The list is kept after the station has been given it, because ReportDisks compares the
    // page's value with it.
    disks_.reset(disks.release());
  }
  // The station reports its changed disk list; the page reads it.
  void ReportDisks() {
    // The event just names MaSt as changed and does not carry the list, so the page has to read
    // it. The temporary owner lives to the end of the statement, long enough for the push.
    station_.Script().PushEvent(SimEvent_Object(KVOwned(Make("{MaSt=%i}", 1)).get()));
    // Equality of the whole value is awaited, since the old list stays in the session until the
    // read is done.
    ASSERT_TRUE(PumpUntil([&] { return KVEqual(session_->GetValue(C("MaSt")), disks_.get()); }));
    ui::test::Pump();
  }
  static Destinations Seen(DiskArchiveDialog *dialog) {
    Destinations seen;
    auto *popup = static_cast<CComboBox *>(dialog->GetDlgItem(IDC_DISK_TASK_POPUP));
    for (int i = 0; i < popup->GetCount(); ++i) {
      CString text;
      popup->GetLBText(i, text);
      seen.items.push_back(text.ToUtf8());
    }
    seen.selected = popup->GetCurSel();
    seen.okEnabled = dialog->GetDlgItem(IDOK)->IsWindowEnabled();
    seen.explained = dialog->Layout()->FindTextBlock("DiskArchiveNoDestDescription", false) != nullptr;
    const char *uuid = nullptr;
    char *toFree = nullptr;
    // The text is copied into seen before toFree is released, as uuid may point into it. Without a
    // destination the string check fails and the field stays empty.
    if (KVIsString(dialog->destination) && KVStringGetUTF8Text(dialog->destination, &uuid, &toFree) == 0 && uuid) {
      seen.destination = uuid;
    }
    free(toFree);
    return seen;
  }
  // Clicks Archive; user answers the destination dialog once seen is taken.
  Destinations OpenArchive(const std::function<void(DiskArchiveDialog *)> &user) {
    // The snapshot is taken before the user function acts, so it shows the dialog as opened, with
    // its own preselection. Later changes have to be taken by the user function itself.
    Destinations seen;
    ui::test::OnNextModal([&](CDialog *dialog) {
      auto *archive = dynamic_cast<DiskArchiveDialog *>(dialog);
      ASSERT_NE(archive, nullptr);
      EXPECT_EQ(list_->archiveDialog, archive) << "the disk list knows the open dialog";
      seen = Seen(archive);
      user(archive);
    });
    Select("Hoardbox Disk");
    EXPECT_TRUE(ui::test::Click(Control("DiskArchiveButton")));
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    // The page uses this pointer to reach the open dialog, so it must be null again once the
    // dialog is gone.
    EXPECT_EQ(list_->archiveDialog, nullptr);
    return seen;
  }
  static void CancelDialog(DiskArchiveDialog *dialog) { ui::test::Click(dialog->GetDlgItem(IDCANCEL)); }
  // OK, then OK in the confirmation that follows, whose text goes to shown.
  static void ArchiveConfirmed(DiskArchiveDialog *dialog, std::string *shown) {
    // Queued before OK is clicked, because that click leads on to the confirmation. A null shown
    // skips the text and the screenshot.
    ui::test::OnNextModal([shown](CDialog *confirm) {
      if (shown) {
        *shown = ui::test::Dump(confirm);
        EXPECT_TRUE(ui::test::Screenshot(confirm, ScreenshotFile("manual-disks-archive-confirm")));
      }
      ui::test::Click(confirm->GetDlgItem(IDOK));
    });
    ui::test::Click(dialog->GetDlgItem(IDOK));
  }

  KVOwned disks_;
};

TEST_F(DiskArchiveSimTest, DestinationsNeedRoomBeyondTheDataAndAnUnlockedDisk) {
  struct Case {
    const char *name;
    std::function<void()> disks;
    Destinations expected;
  };
  // A partition needs at least two megabytes more than the data: 10241 is refused, 10242 accepted,
  // though both read 10.0 GB. Unfit partitions are listed with their reason as long as another one
  // fits; if none does, a single placeholder takes their place, OK is disabled and the explanation
  // appears.
  const Case cases[] = {
      {"exactly one megabyte spare is too little, two are enough",
       [&] {
         // The first partition is too small by one megabyte, so the preselection must skip it and
         // land on index 1.
         SetArchiveDisks({UsbDisk("usb1", false, {Partition("Tight", "p-tight", kArchivedMegabytes + 1),
                                                  Partition("Roomy", "p-roomy", kArchivedMegabytes + 2)})});
       },
       {{"Tight (10.0 GB available - insufficient space)", "Roomy (10.0 GB available)"}, 1, true, false, "p-roomy"}},
      {"a small first partition and a large second one",
       [&] {
         SetArchiveDisks({UsbDisk("usb1", false, {Partition("Small", "p-small", 500),
                                                  Partition("Large", "p-large", 3 * kArchivedMegabytes)})});
       },
       {{"Small (500.0 MB available - insufficient space)", "Large (30.0 GB available)"}, 1, true, false, "p-large"}},
      {"a locked disk beside an unlocked one",
       [&] {
         // The locked disk has ample room, so its text shows that the lock alone rules it out.
         SetArchiveDisks({UsbDisk("usb1", true, {Partition("Secret", "p-secret", 3 * kArchivedMegabytes)}),
                          UsbDisk("usb2", false, {Partition("Open", "p-open", 3 * kArchivedMegabytes)})});
       },
       {{"Secret (disk is locked)", "Open (30.0 GB available)"}, 1, true, false, "p-open"}},
      {"only the internal disk", [&] { SetArchiveDisks({}); },
       {{"No Wendock disks available"}, 0, false, true, ""}},
      {"nothing with room",
       [&] { SetArchiveDisks({UsbDisk("usb1", false, {Partition("Small", "p-small", 500)})}); },
       {{"No Wendock disks available"}, 0, false, true, ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.disks();
    // The page is opened for the first case, after its disks are set. The later ones change the
    // list under the open page and go through the station's event instead.
    if (!list_) {
      ASSERT_NO_FATAL_FAILURE(ShowWithMonitor());
    } else {
      ASSERT_NO_FATAL_FAILURE(ReportDisks());
    }
    const Destinations seen = OpenArchive(CancelDialog);
    EXPECT_EQ(seen.items, c.expected.items);
    EXPECT_EQ(seen.selected, c.expected.selected);
    EXPECT_EQ(seen.okEnabled, c.expected.okEnabled);
    EXPECT_EQ(seen.explained, c.expected.explained);
    EXPECT_EQ(seen.destination, c.expected.destination);
  }
  EXPECT_TRUE(station_.Script().Calls().empty()) << "nothing archived";
}

TEST_F(DiskArchiveSimTest, ADiskPluggedInWhileTheDialogIsOpenIsAddedAndTheChoiceKept) {
  SetArchiveDisks({UsbDisk("usb1", false, {Partition("First", "p-first", 3 * kArchivedMegabytes),
                                           Partition("Second", "p-second", 3 * kArchivedMegabytes)})});
  ASSERT_NO_FATAL_FAILURE(ShowWithMonitor());
  Destinations before, after;
  OpenArchive([&](DiskArchiveDialog *dialog) {
    // Moves the choice off the preselected first entry. Otherwise a dialog that simply chose anew
    // could not be told from one that kept the choice.
    ui::test::ChooseComboItem(dialog->GetDlgItem(IDC_DISK_TASK_POPUP), 1);
    before = Seen(dialog);
    // The new disk is placed before the old one, so the chosen partition moves from index 1 to
    // index 2. Keeping the index instead of the uuid would end up at \"First\".
    SetArchiveDisks({UsbDisk("usb0", false, {Partition("Plugged", "p-plugged", 3 * kArchivedMegabytes)}),
                     UsbDisk("usb1", false, {Partition("First", "p-first", 3 * kArchivedMegabytes),
                                             Partition("Second", "p-second", 3 * kArchivedMegabytes)})});
    station_.Script().PushEvent(SimEvent_Object(KVOwned(Make("{MaSt=%i}", 1)).get()));
    // The event has to be handled while the modal dialog is open, so the pumping takes place
    // inside its handler.
    ASSERT_TRUE(PumpUntil([&] { return Seen(dialog).items.size() == 3; }));
    after = Seen(dialog);
    EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("manual-disks-archive-dialog")));
    CancelDialog(dialog);
  });
  EXPECT_EQ(before.destination, "p-second");
  EXPECT_EQ(after.items, (std::vector<std::string>{"Plugged (30.0 GB available)", "First (30.0 GB available)",
                                                   "Second (30.0 GB available)"}));
  EXPECT_EQ(after.selected, 2) << "the user's choice, now third";
  EXPECT_EQ(after.destination, "p-second");
  EXPECT_TRUE(after.okEnabled);

  // With the internal disk alone the explanation shows.
  SetArchiveDisks({});
  ASSERT_NO_FATAL_FAILURE(ReportDisks());
  OpenArchive([](DiskArchiveDialog *dialog) {
    EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("manual-disks-archive-no-destination")));
    CancelDialog(dialog);
  });
}

TEST_F(DiskArchiveSimTest, AnArchiveGoesThroughItsDialogsAndReportsItsResult) {
  SetArchiveDisks({UsbDisk("usb1", false, {Partition("Backup", "p-backup", 3 * kArchivedMegabytes)})});
  ASSERT_NO_FATAL_FAILURE(ShowWithMonitor());
  std::string confirmation;
  OpenArchive([&](DiskArchiveDialog *dialog) { ArchiveConfirmed(dialog, &confirmation); });
  EXPECT_NE(confirmation.find("Archiving the Hoardbox disk"), std::string::npos) << confirmation;
  ASSERT_TRUE(PumpUntil([&] { return LastInputs("diskd.archiveDisk") != nullptr; }));
  char *source = nullptr, *target = nullptr, *name = nullptr, *message = nullptr;
  ASSERT_EQ(KVExtractFormatted(inputs_.get(), &source, "srcUUID:utf8"), 0);
  ASSERT_EQ(KVExtractFormatted(inputs_.get(), &target, "dstUUID:utf8"), 0);
  ASSERT_EQ(KVExtractFormatted(inputs_.get(), &name, "archiveName:utf8"), 0);
  ASSERT_EQ(KVExtractFormatted(inputs_.get(), &message, "message:utf8"), 0);
  // An archive names partitions on both sides, part-int and p-backup, whereas the erase sends the
  // uuid of the whole disk. The archive's name is built from the source partition's name, Data.
  EXPECT_STREQ(source, "part-int");
  EXPECT_STREQ(target, "p-backup");
  EXPECT_STREQ(name, "Data Archive");
  EXPECT_STREQ(message,
               "The administrator of this %s is archiving this Wendock disk. All users will be disconnected from "
               "this disk.");
  free(source);
  free(target);
  free(name);
  free(message);
  EXPECT_EQ(host_.Count(WM_WD_SECTIONS_DISABLE), 1u);
  EXPECT_TRUE(Sheet()->maintenanceRunning());

  PushStatus(C("daSt"), "{status=archiving;bytesDone=%llibytesTotal=%lli}", 40LL, 100LL);
  ASSERT_TRUE(PumpUntil([&] { return Bar() && Bar()->GetPos() == 40; }));
  Alert alert;
  CaptureAlert(&alert);
  PushStatus(C("daSt"), "{status=archiveComplete;archiveError=%i}", 0);
  ASSERT_TRUE(PumpUntil([&] { return !alert.message.empty(); }));
  EXPECT_EQ(alert.message, "The disk was successfully archived.");
  EXPECT_FALSE(Sheet()->maintenanceRunning());
  EXPECT_EQ(host_.Count(WM_WD_SECTIONS_ENABLE), 1u);
}

TEST_F(DiskArchiveSimTest, ARefusedArchiveEndsAtOnceWithItsText) {
  SetArchiveDisks({UsbDisk("usb1", false, {Partition("Backup", "p-backup", 3 * kArchivedMegabytes)})});
  ASSERT_NO_FATAL_FAILURE(ShowWithMonitor());
  SimFunctionKnobs refuse;
  // The call itself reports the missing destination. The text must be the one that a completion
  // event with the same code would give.
  refuse.status = -6727;
  station_.Script().SetFunction("diskd.archiveDisk", refuse);
  OpenArchive([](DiskArchiveDialog *dialog) { ArchiveConfirmed(dialog, nullptr); });
  // As with a refused erase, the handler is queued after OpenArchive, which checks that no handler
  // is left over.
  Alert alert;
  CaptureAlert(&alert);
  ASSERT_TRUE(PumpUntil([&] { return !alert.message.empty(); }));
  EXPECT_EQ(alert.message,
            "An error occurred while archiving the Hoardbox disk. The destination disk cannot be found.");
  EXPECT_FALSE(Sheet()->maintenanceRunning());
  EXPECT_EQ(host_.Count(WM_WD_SECTIONS_ENABLE), 1u);
}

// ---- The progress area ----

TEST_F(DiskMaintenanceSimTest, TheProgressAreaStartsAtTheTreesLeftEdge) {
  ShowMonitored();
  EraseThroughDialogs(u"Fresh", 2);
  // Two reports in a row, so that the alignment is also checked after an update of an area that is
  // already there.
  for (long long done : {10LL, 60LL}) {
    SCOPED_TRACE(done);
    PushStatus(C("deSt"), "{status=erasing;bytesDone=%llibytesTotal=%llipassDone=%ipassTotal=%i}", done, 100LL, 0,
               1);
    ASSERT_TRUE(PumpUntil([&] { return Bar() && Bar()->GetPos() == done; }));
    const CRect tree = ControlRectInParent(list_->Tree());
    const CRect bar = ControlRectInParent(Bar());
    const CRect cancel = ControlRectInParent(Cancel());
    // The status text is a block of the layout and not a control with an id, so it is looked up by
    // name.
    CWnd *text = list_->layoutManager.FindTextBlock(kDiskTaskStatusTextName, false);
    ASSERT_NE(text, nullptr);
    // Bar and text share the tree's left edge, and the bar lies below the tree. The rectangles are
    // relative to their parents, so the comparison does not depend on where the window stands.
    EXPECT_EQ(bar.left, tree.left);
    EXPECT_GT(cancel.left, bar.right) << "Cancel stays right of the bar";
    EXPECT_EQ(ControlRectInParent(text).left, tree.left);
    EXPECT_GT(bar.top, tree.bottom);
  }
  EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile("manual-disks-erase-progress-aligned")));
}

}  // namespace
