// The disk list's maintenance tasks against the simulated station: erase
// through its dialogs, the station's refusal, progress and completion
// events, cancelling, the result texts, a task found running on reopening,
// and disconnecting all users.
#include <gtest/gtest.h>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "app/layout/layout_compound_ids.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_format_extractor.h"
#include "manual/disks/disk_maintenance_dialogs.h"
#include "manual/disks/disk_task_results.h"
#include "manual/sheet/manual_config_sheet.h"
#include "tests/manual/disks/disks_sim_fixture.h"

namespace {

using four_char_codes::C;

struct Alert {
  std::string title;
  std::string message;
};

class DiskMaintenanceSimTest : public DisksSimTest {
 protected:
  // The internal disk and a USB disk, each partition with its uuid.
  void SetDisks() {
    SetStation(C("MaSt"),
               "[{name=Hoardbox;builtin=%bsize=%ismartStatus=verified;uuid=disk-int;"
               "partitions=[{name=Data;uuid=part-int;size=%isizeFree=%isizeUsed=%iusers=%i}]}"
               "{name=usb1;info=Flash Storage;size=%iuuid=disk-usb;"
               "partitions=[{name=Photos;uuid=part-usb;size=%isizeFree=%isizeUsed=%iusers=%i}]}]",
               1, kInternalDiskMegabytes, kInternalDiskMegabytes, 900000, 53869, 2, 15259, 15259, 7000, 8259, 0);
  }
  void ShowMonitored() {
    SetDisks();
    Show({C("MSto"), C("IntD"), C("ArcI"), C("EraI"), C("AMon")});
    ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks), nullptr);
    ui::test::Pump();
    sheet_->StartStatusMonitoring();
    ASSERT_TRUE(station_.Script().WaitForMonitorStarts(1));
    host_.posted.clear();
  }
  void TearDown() override {
    if (sheet_) sheet_->StopStatusMonitoring();
    DisksSimTest::TearDown();
  }
  // Answers the next alert with OK and keeps its texts in *alert.
  static void CaptureAlert(Alert *alert) {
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
    ui::test::OnNextModal([name, method](CDialog *dialog) {
      CWnd *field = dialog->GetDlgItem(IDC_ERASE_DISK_NAME);
      field->SetWindowText(u"");
      ui::test::Type(field, name);
      ui::test::ChooseComboItem(dialog->GetDlgItem(IDC_DISK_TASK_POPUP), method);
      ui::test::Click(dialog->GetDlgItem(IDOK));
    });
    ui::test::OnNextModal([](CDialog *dialog) { ui::test::Click(dialog->GetDlgItem(IDOK)); });
    ASSERT_TRUE(ui::test::Click(Control("DiskEraseButton")));
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  }
  // The inputs of the station's last call of function, null without one.
  KVTypeRef LastInputs(const std::string &function) {
    for (const SimFunctionCall &call : station_.Script().Calls()) {
      if (call.function != function) continue;
      KVTypeRef inputs = nullptr;
      EXPECT_EQ(KVBinaryRead(nullptr, call.inputs.data(), call.inputs.size(), &inputs), 0);
      inputs_.reset(inputs);
    }
    return inputs_.get();
  }
  size_t CallCount(const std::string &function) {
    size_t count = 0;
    for (const SimFunctionCall &call : station_.Script().Calls()) count += call.function == function;
    return count;
  }
  // A monitor event: the status dictionary under code.
  template <typename... Args>
  void PushStatus(uint32_t code, const char *format, Args... args) {
    KVOwned status(Make(format, args...));
    KVOwned event(Make("{%kC=%O}", code, status.get()));
    station_.Script().PushEvent(SimEvent_Object(event.get()));
  }
  CProgressCtrl *Bar() { return dynamic_cast<CProgressCtrl *>(list_->GetDlgItem(kDiskTaskProgressId)); }
  CWnd *Cancel() { return list_->GetDlgItem(kDiskTaskCancelId); }
  ManualConfigSheet *Sheet() { return list_->FindManualConfigSheet(); }

  KVOwned inputs_;
};

TEST_F(DiskMaintenanceSimTest, AnEraseGoesThroughItsDialogsAndReportsThePrepareError) {
  ShowMonitored();
  EraseThroughDialogs(u"Fresh", 2);
  ASSERT_TRUE(PumpUntil([&] { return LastInputs("diskd.eraseDisk") != nullptr; }));
  int32_t method = -1;
  char *volume = nullptr, *uuid = nullptr, *message = nullptr;
  ASSERT_EQ(KVExtractFormatted(inputs_.get(), &method, "method:int"), 0);
  ASSERT_EQ(KVExtractFormatted(inputs_.get(), &volume, "volumeName:utf8"), 0);
  ASSERT_EQ(KVExtractFormatted(inputs_.get(), &uuid, "uuid:utf8"), 0);
  ASSERT_EQ(KVExtractFormatted(inputs_.get(), &message, "message:utf8"), 0);
  EXPECT_EQ(method, 2);
  EXPECT_STREQ(volume, "Fresh");
  EXPECT_STREQ(uuid, "disk-int") << "the selected disk";
  EXPECT_STREQ(message,
               "The administrator of this %s is erasing this Wendock disk. All users will be disconnected from "
               "this disk.")
      << "the station fills the placeholder";
  free(volume);
  free(uuid);
  free(message);

  EXPECT_EQ(host_.Count(WM_WD_SECTIONS_DISABLE), 1u);
  EXPECT_EQ(ActiveTab(), kPageDisks);
  EXPECT_TRUE(Sheet()->maintenanceRunning());
  // Accepted: the new name becomes the pending edit.
  ASSERT_TRUE(PumpUntil([&] { return Text("IDNm") == "Fresh"; }));
  EXPECT_TRUE(session_->HasUnsavedChanges());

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
  CaptureAlert(&alert);
  PushStatus(C("deSt"), "{status=prepareComplete;eraseError=%iprepareError=%i}", 0, -6747);
  ASSERT_TRUE(PumpUntil([&] { return !alert.message.empty(); }));
  EXPECT_EQ(alert.title, "Hoardbox Disk");
  EXPECT_EQ(alert.message,
            "An error occurred while erasing this disk. Make sure you can copy files to the disk and try again.");
  EXPECT_EQ(list_->taskInProgress, 0);
  EXPECT_FALSE(Sheet()->maintenanceRunning());
  EXPECT_EQ(host_.Count(WM_WD_SECTIONS_ENABLE), 1u);
  EXPECT_NE(Control("DisconnectAllUsers"), nullptr) << "the unmount area is back";
  EXPECT_EQ(Bar(), nullptr);
}

TEST_F(DiskMaintenanceSimTest, ARefusedEraseEndsAtOnceAndKeepsTheName) {
  ShowMonitored();
  SimFunctionKnobs refuse;
  refuse.status = -6747;
  station_.Script().SetFunction("diskd.eraseDisk", refuse);
  EraseThroughDialogs(u"Fresh", 0);
  Alert alert;
  CaptureAlert(&alert);
  ASSERT_TRUE(PumpUntil([&] { return !alert.message.empty(); }));
  EXPECT_EQ(alert.message.rfind("An error occurred while erasing this disk.", 0), 0u) << alert.message;
  EXPECT_EQ(host_.Count(WM_WD_SECTIONS_ENABLE), 1u);
  EXPECT_FALSE(Sheet()->maintenanceRunning());
  EXPECT_EQ(Text("IDNm"), "") << "nothing was erased, so nothing was renamed";
  EXPECT_FALSE(session_->HasUnsavedChanges());
}

TEST_F(DiskMaintenanceSimTest, CancellingTheSecurePhaseReportsARecoverableDisk) {
  ShowMonitored();
  EraseThroughDialogs(u"Fresh", 3);
  PushStatus(C("deSt"), "{status=erasing;bytesDone=%llibytesTotal=%llipassDone=%ipassTotal=%i}", 10LL, 100LL, 2, 35);
  ASSERT_TRUE(PumpUntil([&] { return Cancel() && Cancel()->IsWindowEnabled(); }));
  // The first click disables Cancel until the station answers.
  SimFunctionKnobs slow;
  station_.Script().SetFunction("diskd.cancelEraseDisk", slow);
  ASSERT_TRUE(ui::test::Click(Cancel()));
  EXPECT_FALSE(Cancel()->IsWindowEnabled());
  ASSERT_TRUE(PumpUntil([&] { return Cancel()->IsWindowEnabled(); }));
  EXPECT_EQ(CallCount("diskd.cancelEraseDisk"), 1u);

  Alert alert;
  CaptureAlert(&alert);
  PushStatus(C("deSt"), "{status=prepareComplete;eraseError=%i}", -6723);
  ASSERT_TRUE(PumpUntil([&] { return !alert.message.empty(); }));
  EXPECT_EQ(alert.message,
            "The Hoardbox disk has been erased. However, because the secure erase phase was canceled, data could "
            "be recovered from the hard disk.");
}

TEST_F(DiskMaintenanceSimTest, AnEmptyEraseStatusBesideAnArchiveStatusIsArchiveProgress) {
  ShowMonitored();
  KVOwned event(Make("{%kC={}%kC={status=archiving;bytesDone=%llibytesTotal=%lli}}", C("deSt"), C("daSt"), 30LL,
                     100LL));
  station_.Script().PushEvent(SimEvent_Object(event.get()));
  ASSERT_TRUE(PumpUntil([&] { return list_->taskStatus != nullptr; }));
  int32_t id = 0;
  ASSERT_EQ(KVExtractFormatted(list_->taskStatus, &id, "id:int"), 0);
  EXPECT_EQ(static_cast<uint32_t>(id), C("ArcI"));
  ASSERT_NE(Bar(), nullptr);
  EXPECT_EQ(Bar()->GetPos(), 30);

  Alert alert;
  CaptureAlert(&alert);
  PushStatus(C("daSt"), "{status=archiveComplete;archiveError=%i}", -6763);
  ASSERT_TRUE(PumpUntil([&] { return !alert.message.empty(); }));
  EXPECT_EQ(alert.message,
            "An error occurred while archiving the Hoardbox disk. There is not enough free space on the "
            "destination disk.");
  EXPECT_EQ(list_->taskInProgress, 0);
}

TEST_F(DiskMaintenanceSimTest, ReopeningDuringATaskShowsItsProgress) {
  SetDisks();
  SetStation(C("sySt"), "{problems=[{code=TaIP;}]}");
  SetStation(C("deSt"), "{status=erasing;bytesDone=%llibytesTotal=%llipassDone=%ipassTotal=%i}", 25LL, 100LL, 0,
             1);
  Show({C("MSto"), C("IntD"), C("EraI"), C("SySt")});
  EXPECT_EQ(list_->taskInProgress, 1);
  ASSERT_NE(Bar(), nullptr);
  EXPECT_EQ(Bar()->GetPos(), 25);
  EXPECT_EQ(Control("DisconnectAllUsers"), nullptr);
}

TEST_F(DiskMaintenanceSimTest, WithoutTheMonitorATaskEndsWhenTheStatusDropsIt) {
  SetDisks();
  SetStation(C("sySt"), "{problems=[{code=TaIP;}]}");
  Show({C("MSto"), C("IntD"), C("EraI"), C("SySt")});
  sheet_->BeginMaintenanceTask(0);
  ui::test::Pump();
  host_.posted.clear();
  EXPECT_EQ(list_->taskInProgress, 1);
  EXPECT_FALSE(list_->OnKillActive());
  // Polls that still list the task keep it.
  EXPECT_FALSE(AdvanceUntil([&] { return list_->taskInProgress == 0; }, 12000));
  SetStation(C("sySt"), "{problems=[]}");
  ASSERT_TRUE(AdvanceUntil([&] { return list_->taskInProgress == 0; }, 60000));
  EXPECT_FALSE(Sheet()->maintenanceRunning());
  EXPECT_EQ(host_.Count(WM_WD_SECTIONS_ENABLE), 1u);
  EXPECT_NE(Control("DisconnectAllUsers"), nullptr);
  EXPECT_TRUE(list_->OnKillActive()) << "the disk list can be left again";
}

TEST_F(DiskMaintenanceSimTest, ResultTexts) {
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
  EXPECT_EQ(EraseResultText(-6738).ToUtf8(),
            "An error occurred while erasing this disk. Make sure you can copy files to the disk and try again.");
  EXPECT_EQ(EraseResultText(-6763).ToUtf8(), "An error occurred while erasing this disk.");
}

TEST_F(DiskMaintenanceSimTest, AFailedDisconnectIsReportedAndASuccessfulOneIsNot) {
  ShowMonitored();
  for (int32_t status : {0, -6722}) {
    SimFunctionKnobs knobs;
    knobs.status = status;
    station_.Script().SetFunction("diskd.disconnectAll", knobs);
    size_t before = CallCount("diskd.disconnectAll");
    ui::test::OnNextModal([](CDialog *dialog) { ui::test::Click(dialog->GetDlgItem(IDOK)); });
    Alert alert;
    if (status != 0) CaptureAlert(&alert);
    ASSERT_TRUE(ui::test::Click(Control("DisconnectAllUsers")));
    ASSERT_TRUE(PumpUntil([&] { return CallCount("diskd.disconnectAll") == before + 1; }));
    if (status != 0) {
      ASSERT_TRUE(PumpUntil([&] { return !alert.message.empty(); }));
      EXPECT_NE(alert.message.find("An error occurred"), std::string::npos) << alert.message;
    }
    char *message = nullptr;
    ASSERT_EQ(KVExtractFormatted(LastInputs("diskd.disconnectAll"), &message, "message:utf8"), 0);
    EXPECT_STREQ(message, "The administrator of this %s has decided to disconnect all users from shared disks.");
    free(message);
  }
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
}

TEST_F(DiskMaintenanceSimTest, TheEraseDialogsOfferMethodsAndNeedAName) {
  ShowMonitored();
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
    auto *erase = static_cast<DiskEraseDialog *>(dialog);
    EXPECT_EQ(erase->method, 1);
    CWnd *block = erase->Layout()->FindTextBlock("EraseMethodDescription", false);
    if (block) {
      block->GetWindowText(text);
      description = text.ToUtf8();
    }
    EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("manual-disks-erase-dialog")));
    field->SetWindowText(u"");
    okEnabledEmpty = dialog->GetDlgItem(IDOK)->IsWindowEnabled();
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  ASSERT_TRUE(ui::test::Click(Control("DiskEraseButton")));
  EXPECT_EQ(title, "Erase  Internal Wendock Disk?");
  EXPECT_EQ(description, "Writes zeros over all data on the disk once.");
  EXPECT_EQ(okEnabledEmpty, 0) << "no erase without a name";
  EXPECT_TRUE(station_.Script().Calls().empty());

  // The confirmation names the connected users only when there are some.
  KVOwned partition(Make("{name=Data;users=%i}", 2));
  for (KVTypeRef record : {partition.get(), static_cast<KVTypeRef>(nullptr)}) {
    std::string shown;
    ui::test::OnNextModal([&](CDialog *dialog) {
      shown = ui::test::Dump(dialog);
      if (record) {
        EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("manual-disks-erase-confirm")));
      }
      ui::test::Click(dialog->GetDlgItem(IDCANCEL));
    });
    DiskEraseConfirmDialog confirm(session_.get(), record);
    EXPECT_EQ(confirm.DoModal(), IDCANCEL);
    bool users = shown.find("Files in use on this disk will be removed.") != std::string::npos;
    bool slowly = shown.find("Erasing the disk securely can take a long time.") != std::string::npos;
    EXPECT_EQ(users, record != nullptr);
    EXPECT_EQ(slowly, record != nullptr);
  }
}

}  // namespace
