// The connect dialog run modally on a disk record, in private user folders
// with the agent's session dictionaries and the fake share backend (a suite
// may put the system's back), and what it saved.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "agent/disks/connect_dialog.h"
#include "agent/disks/disk_settings.h"
#include "app/controls/control_access.h"
#include "app/controls/window_sizing.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"
#include "tests/agent/disks/disk_fixture.h"
#include "tests/platform/ui/ui_fixture.h"

class ConnectDialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    folders_ = std::make_unique<TempUserFolders>();
    ASSERT_EQ(DiskSessions_Create(), kNoErr);
    WNet_SetBackend(&wnet_);
  }
  void TearDown() override {
    WNet_SetBackend(nullptr);
    DiskSessions_Release();
    folders_.reset();
    UiTest::TearDown();
  }

  // Runs the dialog on disk with handler inside its modal loop; the result
  // of DoModal.
  static INT_PTR Run(KVTypeRef disk, const ui::test::ModalHandler &handler, bool hostChanged = false) {
    ConnectContext context;
    context.disk = disk;
    context.hostChanged = hostChanged;
    ui::test::OnNextModal(handler);
    INT_PTR result;
    {
      ConnectDialog dialog(&context);
      result = dialog.DoModal();
    }
    ConnectContext_Clear(&context);
    return result;
  }

  // A click on a radio button that resizes the dialog with its animation,
  // whose steps wait on the virtual clock.
  static void ClickAnimated(CWnd *button) {
    std::thread clock([] {
      for (int step = 0; step < kAnimationSteps; ++step) AdvanceWhenWaiting(1, kAnimationStepMs);
    });
    ui::test::Click(button);
    ui::test::Pump();
    clock.join();
  }

  // A number of the saved entry of the disk 00:11:22:33:44:01; -1 when
  // there is none.
  static int64_t SavedInteger(const char *path) {
    KVOwned settings(Prefs_CopyAppValue(kDiskSettingsKey, kDiskAgentPrefsDomain));
    KVTypeRef entry = KVIsDictionary(settings.get()) ? KVDictionaryGetValue(settings.get(), KVSTR("00:11:22:33:44:01")) : nullptr;
    int64_t value = -1;
    if (entry) KVExtractFormatted(entry, &value, path);
    return value;
  }
  static bool HasSettings() {
    KVOwned settings(Prefs_CopyAppValue(kDiskSettingsKey, kDiskAgentPrefsDomain));
    return KVIsDictionary(settings.get()) && KVDictionaryGetCount(settings.get()) > 0;
  }

  // Fills the name and password fields and presses OK.
  static void Submit(CDialog *dialog, const char *user, const char *password, bool remember) {
    SetControlTextUTF8(dialog, IDC_CONNECT_NAME, user);
    SetControlTextUTF8(dialog, IDC_CONNECT_PASSWORD, password);
    SetCheckState(dialog, IDC_CONNECT_REMEMBER, remember ? BST_CHECKED : BST_UNCHECKED);
    ui::test::Click(dialog->GetDlgItem(IDOK));
  }

  FakeWNet wnet_;
  std::unique_ptr<TempUserFolders> folders_;
};
