// The connect dialog over the fake share backend: its three forms by the
// disk's volume flags, switching between the actions, what OK and Cancel
// connect, save and remember, and each form painted on the painting thread
// alone.
#include "agent/disks/connect_dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "agent/disks/disk_settings.h"
#include "app/controls/control_access.h"
#include "core/kv/kv_owned.h"
#include "platform/sysinfo/user_name.h"
#include "tests/agent/disks/connect_dialog_fixture.h"
#include "tests/agent/disks/disk_fixture.h"
#include "tests/platform/ui/paint_sweep.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using Lines = std::vector<std::string>;

// The order matters: the form test walks this list from top to bottom and adds each missing row's
// height when it reaches the first control below that row. A control listed out of place would be
// checked against the wrong shift.
constexpr UINT kMovingIds[] = {IDC_CONNECT_IGNORE, IDC_CONNECT_GUEST,          IDC_CONNECT_USER,
                               IDC_CONNECT_NAME_LABEL, IDC_CONNECT_NAME,       IDC_CONNECT_PASSWORD_LABEL,
                               IDC_CONNECT_PASSWORD,   IDC_CONNECT_REMEMBER,   IDCANCEL,
                               IDOK};

// The dialog's height and each control's top and visibility.
struct Geometry {
  int height = 0;
  std::map<UINT, int> tops;
  std::map<UINT, bool> shown;
};

// Tops are taken relative to the dialog, so they stay comparable wherever the window stands. The
// height is that of the whole window; the tests compare differences of it, in which the frame
// cancels out.
Geometry Measure(CDialog *dialog) {
  Geometry geometry;
  RECT rect{};
  dialog->GetWindowRect(&rect);
  geometry.height = rect.bottom - rect.top;
  for (UINT id : kMovingIds) {
    geometry.tops[id] = ControlRectInParent(dialog->GetDlgItem(id)).top;
    geometry.shown[id] = IsControlVisible(dialog, id);
  }
  return geometry;
}

std::string Text(CWnd *parent, UINT id) {
  std::string text;
  GetControlTextUTF8(parent, id, &text);
  return text;
}

std::string Title(CWnd *window) {
  CString text;
  window->GetWindowText(text);
  return text.ToUtf8();
}

// GetUserNameW counts the terminating null in the size it returns, hence the size - 1: for "anna"
// it gives 5 and the view takes 4 characters.
std::string LoginNameUTF8() {
  WCHAR buffer[UNLEN + 1];
  DWORD size = UNLEN + 1;
  EXPECT_TRUE(GetUserNameW(buffer, &size));
  return Utf16ToUtf8(std::u16string_view(buffer, size - 1));
}

// A disk with one volume, Music, at 192.0.2.5. Callers vary the flags alone, so a difference
// between two forms comes from them.
KVTypeRef NewDisk(int32_t flags) {
  return NewDiskRecord(1, "office.local.", {{"Music", flags, true}}, {"192.0.2.5"});
}

// Stores the user name and password of the disk in the password store.
void StorePassword(KVTypeRef disk, const char *user, const char *password) {
  ConnectContext stored;
  stored.disk = disk;
  stored.userName = KVStringCreateWithCString(nullptr, user, kKVStringEncodingUTF8);
  stored.password = KVStringCreateWithCString(nullptr, password, kKVStringEncodingUTF8);
  ASSERT_EQ(StoreDiskPassword(&stored), kNoErr);
  ConnectContext_Clear(&stored);
}

// The form for flags 0x6 shows every row and serves as the baseline. Each other form is checked as
// that geometry less the heights of the rows it lacks, so no absolute position is written down
// here.
TEST_F(ConnectDialogTest, TheFormFollowsTheFirstVolumesFlags) {
  Geometry full;
  KVOwned plain(NewDisk(0x6));
  Run(plain.get(), [&](CDialog *dialog) {
    full = Measure(dialog);
    EXPECT_EQ(Text(dialog, IDC_CONNECT_USER), "Connect as User");
    dialog->EndDialog(IDCANCEL);
  });
  // A control hidden in the baseline would make the comparisons of tops below meaningless.
  for (UINT id : kMovingIds) EXPECT_TRUE(full.shown[id]) << id;

  // Without guest access the rows from 1019 on move up; in disk-password
  // mode those from 1015 on, once more.
  struct Case {
    int32_t flags;
    bool guest;
    bool nameRow;
    const char *userButton;
  } cases[] = {
      {0x2, false, true, "Connect as User"},
      {0x16, true, false, "Connect with Password"},
      {0x12, false, false, "Connect with Password"},
      {0x8, true, true, "Connect as User"},
  };
  for (const Case &c : cases) {
    KVOwned disk(NewDisk(c.flags));
    Run(disk.get(), [&](CDialog *dialog) {
      Geometry shown = Measure(dialog);
      // For flags 0x12 both rows are missing: the window is lower by the two heights together,
      // Ignore stays where it was, the user button rises by kNoGuestRowHeight, and from the
      // password label on everything rises by the sum. For 0x16 the shift stays 0 until the
      // password label.
      int guestShift = c.guest ? 0 : kNoGuestRowHeight;
      int nameShift = c.nameRow ? 0 : kNoNameRowHeight;
      EXPECT_EQ(shown.height, full.height - guestShift - nameShift) << c.flags;
      int shift = 0;
      for (UINT id : kMovingIds) {
        if (id == IDC_CONNECT_USER) shift += guestShift;
        if (id == IDC_CONNECT_PASSWORD_LABEL) shift += nameShift;
        // The tops of hidden controls are left unchecked, since nobody sees where they lie.
        bool hidden = (id == IDC_CONNECT_GUEST && !c.guest) ||
                      ((id == IDC_CONNECT_NAME_LABEL || id == IDC_CONNECT_NAME) && !c.nameRow);
        EXPECT_EQ(shown.shown[id], !hidden) << c.flags << " " << id;
        if (!hidden) {
          EXPECT_EQ(shown.tops[id], full.tops[id] - shift) << c.flags << " " << id;
        }
      }
      EXPECT_EQ(Text(dialog, IDC_CONNECT_USER), c.userButton);
      // "Connect with Password" is longer than "Connect as User" and must still fit the button.
      EXPECT_TRUE(ui::test::ShowsWholeText(dialog->GetDlgItem(IDC_CONNECT_USER)));
      EXPECT_EQ(GetCheckState(dialog, IDC_CONNECT_USER), BST_CHECKED);
      EXPECT_EQ(GetCheckState(dialog, IDC_CONNECT_REMEMBER), BST_CHECKED);
      dialog->EndDialog(IDCANCEL);
    });
  }
}

// Goes from user to ignore, to guest and back to user, in the form with a name row and in the one
// without. The last step must restore the first geometry exactly, so heights taken away and given
// back unequally would show up as drift.
TEST_F(ConnectDialogTest, TheCredentialRowsGoAndComeBackToTheSameGeometry) {
  for (int32_t flags : {0x6, 0x16}) {
    KVOwned disk(NewDisk(flags));
    Run(disk.get(), [&](CDialog *dialog) {
      Geometry before = Measure(dialog);
      // A disk-password form has no name row on show, so fewer rows fold away there than in the
      // form with name and password.
      int rows = flags & kVolumeDiskPassword ? kPasswordRowsHeight : kCredentialRowsHeight;
      ClickAnimated(dialog->GetDlgItem(IDC_CONNECT_IGNORE));
      Geometry ignoring = Measure(dialog);
      EXPECT_EQ(ignoring.height, before.height - rows) << flags;
      // OK and Cancel rise by as much as the window shrinks, which keeps their distance from its
      // bottom edge.
      EXPECT_EQ(ignoring.tops[IDOK], before.tops[IDOK] - rows);
      EXPECT_EQ(ignoring.tops[IDCANCEL], before.tops[IDCANCEL] - rows);
      for (UINT id : {IDC_CONNECT_NAME, IDC_CONNECT_PASSWORD, IDC_CONNECT_REMEMBER}) {
        EXPECT_FALSE(ignoring.shown[id]) << id;
      }
      // Ignore to guest changes nothing.
      ui::test::Click(dialog->GetDlgItem(IDC_CONNECT_GUEST));
      ui::test::Pump();
      Geometry guest = Measure(dialog);
      EXPECT_EQ(guest.height, ignoring.height);
      EXPECT_EQ(guest.tops, ignoring.tops);
      EXPECT_EQ(guest.shown, ignoring.shown);
      ClickAnimated(dialog->GetDlgItem(IDC_CONNECT_USER));
      Geometry after = Measure(dialog);
      EXPECT_EQ(after.height, before.height) << flags;
      EXPECT_EQ(after.tops, before.tops) << flags;
      EXPECT_EQ(after.shown, before.shown) << flags;
      dialog->EndDialog(IDCANCEL);
    });
  }
}

TEST_F(ConnectDialogTest, TitleAndQuestionCarryTheDisksName) {
  KVOwned disk(NewDisk(0x6));
  Run(disk.get(), [&](CDialog *dialog) {
    EXPECT_EQ(Title(dialog), "Wendock Disk \"Office\"");
    EXPECT_EQ(Text(dialog, IDC_CONNECT_DISK_MESSAGE),
              "The Wendock Disk \"Office\" became available. What do you want to do?");
    ASSERT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("connect_dialog_user.png")));
    dialog->EndDialog(IDCANCEL);
  });
  // The same record is shown again, this time with Run's last argument true, which selects the
  // question about a changed address.
  Run(disk.get(), [&](CDialog *dialog) {
    EXPECT_EQ(Text(dialog, IDC_CONNECT_DISK_MESSAGE),
              "The Wendock Disk \"Office\" now answers from a different address. Connect only if you expect "
              "this. What do you want to do?");
    ASSERT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("connect_dialog_host_changed.png")));
    dialog->EndDialog(IDCANCEL);
  }, true);
  // A record without a name must still open: the title is then empty, while the question keeps its
  // quotes around nothing.
  KVDictionaryRemoveValue(disk.get(), KVSTR("name"));
  Run(disk.get(), [&](CDialog *dialog) {
    EXPECT_EQ(Title(dialog), "");
    EXPECT_EQ(Text(dialog, IDC_CONNECT_DISK_MESSAGE),
              "The Wendock Disk \"\" became available. What do you want to do?");
    dialog->EndDialog(IDCANCEL);
  });
  for (auto [flags, file] : {std::pair{0x2, "connect_dialog_no_guest.png"}, {0x16, "connect_dialog_password.png"}}) {
    KVOwned other(NewDisk(flags));
    // The name is copied into a capture of its own because a structured binding can't be captured
    // by a lambda before C++20.
    Run(other.get(), [&, file = file](CDialog *dialog) {
      ASSERT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile(file)));
      dialog->EndDialog(IDCANCEL);
    });
  }
}

// Runs through the three forms, and the full one a second time with the longer question about
// another address.
TEST_F(ConnectDialogTest, EachFormPaintedLargeHandsNoWorkToQtsThreadPool) {
  const struct {
    int32_t flags;
    bool hostChanged;
  } forms[] = {{0x6, false}, {0x6, true}, {0x2, false}, {0x16, false}};
  for (const auto &form : forms) {
    KVOwned disk(NewDisk(form.flags));
    Run(
        disk.get(),
        [&](CDialog *dialog) {
          // Qt may split raster work among its pool threads once an image is large enough, so
          // painting at the dialog's natural size could pass without proving anything.
          EXPECT_EQ(PoolThreadsPaintingLarge(dialog, QSize(1400, 1000)), 0)
              << "flags " << form.flags << (form.hostChanged ? ", another host" : "");
          dialog->EndDialog(IDCANCEL);
        },
        form.hostChanged);
  }
}

// The first run has to come before anything is stored, so that the name field falls back to the
// login name and the password stays empty.
TEST_F(ConnectDialogTest, TheNameIsTheStoredUserElseTheLoginName) {
  KVOwned disk(NewDisk(0x6));
  Run(disk.get(), [&](CDialog *dialog) {
    EXPECT_EQ(Text(dialog, IDC_CONNECT_NAME), LoginNameUTF8());
    EXPECT_EQ(Text(dialog, IDC_CONNECT_PASSWORD), "");
    dialog->EndDialog(IDCANCEL);
  });
  // Saved for the host the disk answers from.
  ASSERT_EQ(SaveDiskSettings(disk.get(), kDiskActionUser, nullptr), kNoErr);
  StorePassword(disk.get(), "anna", "secret");
  Run(disk.get(), [&](CDialog *dialog) {
    EXPECT_EQ(Text(dialog, IDC_CONNECT_NAME), "anna");
    EXPECT_EQ(Text(dialog, IDC_CONNECT_PASSWORD), "secret");
    dialog->EndDialog(IDCANCEL);
  });
}

// A host that copies a disk's MAC joins its record with an address of its
// own. The stored password is offered only while the disk answers from the
// addresses saved with it: otherwise the field is empty, the question says
// the disk answers from a different address, and OK sends no stored secret
// to any address.
TEST_F(ConnectDialogTest, StoredCredentialsAreOfferedOnlyToTheSavedHost) {
  KVOwned saved(NewDisk(0x6));
  ASSERT_EQ(SaveDiskSettings(saved.get(), kDiskActionUser, nullptr), kNoErr);
  StorePassword(saved.get(), "anna", "secret");
  struct Case {
    const char *what;
    std::vector<const char *> addresses;
    bool offered;
  } cases[] = {
      {"the saved address", {"192.0.2.5"}, true},
      {"the saved address and another", {"192.0.2.5", "192.0.2.66"}, false},
      {"another address only", {"192.0.2.66"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Mounts tried in an earlier case must not count in the checks after this one's run.
    wnet_.calls.clear();
    wnet_.answeringServers = {"192.0.2.99"};  // no address answers: every one is tried
    KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, c.addresses));
    Run(disk.get(), [&](CDialog *dialog) {
      EXPECT_EQ(Text(dialog, IDC_CONNECT_NAME), "anna");
      // One address more than was saved is enough to withhold the password, even when the saved
      // one is among them. The user name is filled in regardless.
      EXPECT_EQ(Text(dialog, IDC_CONNECT_PASSWORD), c.offered ? "secret" : "");
      EXPECT_EQ(Text(dialog, IDC_CONNECT_DISK_MESSAGE).find("now answers from a different address") !=
                    std::string::npos,
                !c.offered);
      // With the password on offer there is no need to press OK: this case is about the fields and
      // the question.
      if (c.offered) {
        dialog->EndDialog(IDCANCEL);
        return;
      }
      // Registered before the click, since the alert opens inside it and would otherwise wait for
      // an answer.
      ui::test::OnNextModal([](CDialog *box) { box->EndDialog(IDOK); });  // no address answered
      ui::test::Click(dialog->GetDlgItem(IDOK));
      // The failed connection left the dialog open, so it has to be ended by hand.
      dialog->EndDialog(IDCANCEL);
    });
    if (c.offered) continue;
    // With no mount lines the loop below would pass without checking anything.
    EXPECT_FALSE(wnet_.Lines("mount").empty()) << "OK tried the addresses";
    for (const std::string &line : wnet_.Lines("mount"))
      EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  }
}

TEST_F(ConnectDialogTest, IgnoreSavesWithoutConnecting) {
  KVOwned disk(NewDisk(0x6));
  // Set first, so the last check shows that OK clears it even when the choice is to ignore the
  // disk.
  ASSERT_EQ(MarkDiskCanceled(disk.get()), kNoErr);
  INT_PTR result = Run(disk.get(), [&](CDialog *dialog) {
    ClickAnimated(dialog->GetDlgItem(IDC_CONNECT_IGNORE));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_EQ(result, IDOK);
  // Ignoring is saved once for the whole disk, whereas guest and user access are saved with each
  // volume.
  EXPECT_EQ(SavedInteger("action:int64"), kDiskActionIgnore);
  EXPECT_TRUE(wnet_.Lines("mount").empty());
  EXPECT_FALSE(IsDiskCanceled(disk.get()));
}

TEST_F(ConnectDialogTest, GuestMountsEveryVolumeAndSaves) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}, {"Photos", 0x6, true}}, {"192.0.2.5"}));
  INT_PTR result = Run(disk.get(), [&](CDialog *dialog) {
    ClickAnimated(dialog->GetDlgItem(IDC_CONNECT_GUEST));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_EQ(result, IDOK);
  // A line holds server and share, then the user, then the password. Guest access has no password,
  // which leaves the space at the end. No home share is among the mounts.
  EXPECT_EQ(wnet_.Lines("mount"), (Lines{"192.0.2.5/Music guest ", "192.0.2.5/Photos guest "}));
  EXPECT_EQ(SavedInteger("volumes.[0].action:int64"), kDiskActionGuest);
}

TEST_F(ConnectDialogTest, UserStoresThePasswordOnlyWhenAskedAndAlwaysRemembersIt) {
  // The run without remembering comes first: after the other one the store would already hold a
  // password, and kNotFoundErr could not be expected.
  for (bool remember : {false, true}) {
    KVOwned disk(NewDisk(0x6));
    INT_PTR result = Run(disk.get(), [&](CDialog *dialog) { Submit(dialog, "anna", "pw", remember); });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(SavedInteger("volumes.[0].action:int64"), kDiskActionUser);
    KVStringRef user = nullptr, password = nullptr;
    int32_t found = FindStoredDiskPassword(disk.get(), &user, &password);
    EXPECT_EQ(found, remember ? kNoErr : kNotFoundErr) << remember;
    // The strings found belong to the caller; when nothing was found both are still null.
    if (user) KVRelease(user);
    if (password) KVRelease(password);
    // The credentials of this run hold the typed values either way.
    KVOwned key(CopyDiskMACKey(disk.get()));
    EXPECT_NE(KVDictionaryGetValue(DiskCredentials(), key.get()), nullptr);
    // Credentials and mounts of this pass would carry over to the next, which uses the same disk.
    KVDictionaryRemoveAllValues(DiskCredentials());
    wnet_.mounted.clear();
  }
  // The recorded calls are not cleared between the passes, so this is the first mount of the first
  // one: the home share, named after the user, comes before the volumes. The typed name goes out
  // with the workgroup in front.
  EXPECT_EQ(wnet_.Lines("mount").front(), "192.0.2.5/anna WORKGROUP\\anna pw");
}

// The name row is hidden in this form, so whatever its field holds must not be used. The exact
// list also shows that Music is the sole mount and no home share is tried.
TEST_F(ConnectDialogTest, ADiskPasswordGoesWithTheLoginName) {
  KVOwned disk(NewDisk(0x16));
  Run(disk.get(), [&](CDialog *dialog) { Submit(dialog, "ignored", "pw", false); });
  EXPECT_EQ(wnet_.Lines("mount"), (Lines{"192.0.2.5/Music WORKGROUP\\" + LoginNameUTF8() + " pw"}));
}

// The typed values must survive the alert so that the user can correct them and press OK again.
TEST_F(ConnectDialogTest, AFailedConnectionIsShownAndTheDialogStaysWithTheTypedValues) {
  struct Case {
    DWORD error;
    const char *text;
  } cases[] = {
      {ERROR_LOGON_FAILURE,
       "Unknown user, incorrect password, or login is disabled. Please retype the login information or contact "
       "the disk's administrator (1326)."},
      {ERROR_BAD_NETPATH, "Could not connect to the disk. Make sure NetBIOS is enabled and try again (53)."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    KVOwned disk(NewDisk(0x6));
    // Two failures are queued, so that a second mount tried under the same OK fails as well.
    wnet_.mountResults = {c.error, c.error};
    std::string shown;
    INT_PTR result = Run(disk.get(), [&](CDialog *dialog) {
      ui::test::OnNextModal([&](CDialog *box) {
        // The text has to be read while the alert is open, before EndDialog.
        shown = ui::test::Dump(box);
        // The code that names the picture also stands in the message: ERROR_LOGON_FAILURE is 1326
        // and gives connect_failed_1326.png, ERROR_BAD_NETPATH is 53.
        std::string file = "connect_failed_" + std::to_string(c.error) + ".png";
        EXPECT_TRUE(ui::test::Screenshot(box, ScreenshotFile(file)));
        box->EndDialog(IDOK);
      });
      Submit(dialog, "anna", "wrong", true);
      EXPECT_TRUE(dialog->IsWindowVisible());
      EXPECT_EQ(Text(dialog, IDC_CONNECT_NAME), "anna");
      EXPECT_EQ(Text(dialog, IDC_CONNECT_PASSWORD), "wrong");
      dialog->EndDialog(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_NE(shown.find(c.text), std::string::npos) << shown;
    EXPECT_NE(shown.find("Wendock Base Station Agent"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" icon"), std::string::npos) << "the warning's icon: " << shown;
    // Remembering was ticked, yet a connection that failed saves no settings.
    EXPECT_FALSE(HasSettings());
    wnet_.mountResults.clear();
  }
}

TEST_F(ConnectDialogTest, WithoutACheckedActionOKOnlyBeeps) {
  KVOwned disk(NewDisk(0x6));
  INT_PTR result = Run(disk.get(), [&](CDialog *dialog) {
    // The dialog opens with the user action checked, so the state without an action has to be made
    // by hand.
    SetCheckState(dialog, IDC_CONNECT_USER, BST_UNCHECKED);
    // The count runs on across tests, so it is compared with its value just before the click.
    int beeps = ui::test::BeepCount();
    ui::test::Click(dialog->GetDlgItem(IDOK));
    EXPECT_EQ(ui::test::BeepCount(), beeps + 1);
    EXPECT_TRUE(dialog->IsWindowVisible());
    dialog->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(wnet_.calls.empty());
  EXPECT_FALSE(HasSettings());
}

TEST_F(ConnectDialogTest, CancelKeepsTheDiskQuiet) {
  KVOwned disk(NewDisk(0x6));
  // Cancel is really clicked here. Ending the dialog with EndDialog(IDCANCEL), as the other tests
  // do, closes it without going through the button and so would not show that Cancel marks the
  // disk.
  Run(disk.get(), [&](CDialog *dialog) { ui::test::Click(dialog->GetDlgItem(IDCANCEL)); });
  EXPECT_TRUE(IsDiskCanceled(disk.get()));
  EXPECT_FALSE(HasSettings());
  EXPECT_TRUE(wnet_.calls.empty());
}

}  // namespace
