// The MAC entry editor: the MAC forms it takes and refuses, its two forms
// (access control and WDS), the description's limit, This Computer, and
// what OK and Cancel hand back.
#include "manual/editors/edit_access_control_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "assistant/sheet/wendock_assistant.h"
#include "assistant/sheet/wireless_answers.h"
#include "core/text/text_hex.h"
#include "platform/locale/locale_time.h"
#include "tests/manual/editors/editors_fixture.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

// Runs the MAC entry editor as a modal dialog through its two entry points, RunForAccessControl
// and RunForWDS, and checks the controls while it is open and the MACEntryInput afterwards. A
// handler is queued with OnNextModal before the dialog is run, because the run call does not
// return until that handler has closed the dialog with OK or Cancel. Checks on fields, prompts and
// alerts therefore sit inside the handler, and checks on the returned entry follow the run call.
// The alert ids here are compared as loaded string resources, so the tests hold no copy of the
// wording.
constexpr UINT IDS_BLANK_OR_INVALID_FIELDS = 125;
constexpr UINT IDS_INVALID_WENDOCK_ID = 127;

std::string MACText(const uint8_t mac[6]) {
  // Six bytes take twelve hex digits and five separators, so 18 leaves exactly one character for
  // the terminator.
  char text[18];
  return MACAddressToText(mac, 6, text);
}

MACEntryInput Entry(const uint8_t (&mac)[6], const char *description) {
  MACEntryInput entry{};
  std::memcpy(entry.mac, mac, 6);
  SetMACEntryDescription(&entry, description);
  return entry;
}

class WirelessAt : public WirelessAnswers {
 public:
  // Taking a reference to an array of six makes the compiler refuse a plain pointer or an array of
  // another length, which keeps the copy within bounds.
  explicit WirelessAt(const uint8_t (&mac)[6]) { std::memcpy(mac_, mac, 6); }
  int32_t GetComputerWirelessMAC(uint8_t mac[6]) const override {
    std::memcpy(mac, mac_, 6);
    return 0;
  }

 private:
  uint8_t mac_[6];
};

class EditAccessControlDialogTest : public UiTest {
 protected:
  // The private folder is put in place before the base set-up, so whatever that set-up starts
  // already runs with it.
  void SetUp() override {
    UsePrivateRuntimeFolder();
    UiTest::SetUp();
  }

  TempUserFolders folders_;
};

TEST_F(EditAccessControlDialogTest, MACFormsAreAcceptedOrRefusedWithTheirAlert) {
  // The refused forms split in two: an empty field gets the blank-field alert, while text that is
  // present but no full address gets the invalid-id alert. "0:1a:2b:3c:4d:5e" fails on its
  // one-digit first group, "00:1A:2B:3C:4D" on having five bytes instead of six.
  struct Case {
    std::u16string typed;
    UINT alert;  // 0: accepted
  } cases[] = {
      {u"00-1a-2b-3c-4d-5e", 0},  {u"00 1A 2B 3C 4D 5E", 0}, {u"001a2b3c4d5e", 0},
      {u"00:1A:2B:3C:4D:5E", 0},  {u"0:1a:2b:3c:4d:5e", IDS_INVALID_WENDOCK_ID},  {u"", IDS_BLANK_OR_INVALID_FIELDS},
      {u"00:1A:2B:3C:4D", IDS_INVALID_WENDOCK_ID},
  };
  const uint8_t expected[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  for (const Case &c : cases) {
    SCOPED_TRACE(CString(c.typed.c_str()).ToUtf8());
    EditAccessControlDialog dialog;
    MACEntryInput out{};
    // The fill marks the entry as untouched. Zeros would not do as a marker, since the address
    // under test also begins with 0x00.
    std::memset(&out, 0xEE, sizeof out);
    ui::test::OnNextModal([&](CDialog *shown) {
      // Pasted: typed keys are regrouped by the field as they come.
      if (!c.typed.empty()) ui::test::Paste(shown->GetDlgItem(IDC_MAC_ENTRY_ADDRESS), c.typed);
      if (c.alert == 0) {
        ui::test::Click(shown->GetDlgItem(IDOK));
        return;
      }
      // The text is read back before OK rather than compared with the case's own, because the
      // field may have regrouped what was pasted.
      const std::string before = FieldText(shown, IDC_MAC_ENTRY_ADDRESS);
      EXPECT_EQ(ClickOKAlerting(shown), StringResource(c.alert));
      EXPECT_EQ(FieldText(shown, IDC_MAC_ENTRY_ADDRESS), before) << "the input stays";
      // A refused OK leaves the editor open, so the handler must still cancel it or the run call
      // would not return.
      ui::test::Click(shown->GetDlgItem(IDCANCEL));
    });
    const bool accepted = dialog.RunForAccessControl(nullptr, &out);
    EXPECT_EQ(accepted, c.alert == 0);
    if (accepted) {
      EXPECT_EQ(MACText(out.mac), MACText(expected));
    } else {
      EXPECT_EQ(out.mac[0], 0xEE) << "Cancel hands back nothing";
    }
  }
}

TEST_F(EditAccessControlDialogTest, AnythingButBlanksAfterTheAddressIsRefused) {
  // The field itself keeps to hex digits and separators; a text set from
  // outside (a paste it lets through, another caller) is scanned as it is.
  struct Case {
    const char16_t *text;
    bool accepted;
  } cases[] = {{u"00:1A:2B:3C:4D:5E", true}, {u"001A2B3C4D5E ", true}, {u"001A2B3C4D5E 7", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(CString(c.text).ToUtf8());
    EditAccessControlDialog dialog;
    MACEntryInput out{};
    ui::test::OnNextModal([&](CDialog *shown) {
      auto *field = static_cast<EditAccessControlDialog *>(shown);
      // The length limit and the character filter are both lifted before the text is set;
      // otherwise the field itself could alter "001A2B3C4D5E 7" and the check made on OK would not
      // see the trailing digit.
      field->macField.lengthLimit = -1;
      field->macField.SetFilter(-1);
      SetControlText(shown, IDC_MAC_ENTRY_ADDRESS, CString(c.text));
      if (c.accepted) {
        ui::test::Click(shown->GetDlgItem(IDOK));
        return;
      }
      EXPECT_EQ(ClickOKAlerting(shown), StringResource(IDS_INVALID_WENDOCK_ID));
      ui::test::Click(shown->GetDlgItem(IDCANCEL));
    });
    EXPECT_EQ(dialog.RunForAccessControl(nullptr, &out), c.accepted);
  }
}

TEST_F(EditAccessControlDialogTest, AnEntryIsShownInUpperCaseAndTheWDSFormHidesThisComputer) {
  // The low first bytes check the padding: 0x0A must show as "0A", not "A".
  const uint8_t mac[6] = {0x0A, 0x0B, 0x0C, 0xDD, 0xEE, 0xFF};
  const MACEntryInput entry = Entry(mac, "Office printer");
  struct Case {
    bool wds;
    UINT prompt;
    std::string label;
    bool thisComputer;
  } cases[] = {{false, 531, "Wireless MAC Address:", true}, {true, 194, "Wendock ID:", false}};
  for (const Case &c : cases) {
    EditAccessControlDialog dialog;
    MACEntryInput out{};
    ui::test::OnNextModal([&](CDialog *shown) {
      EXPECT_EQ(FieldText(shown, IDC_MAC_ENTRY_ADDRESS), "0A:0B:0C:DD:EE:FF");
      EXPECT_EQ(FieldText(shown, IDC_MAC_ENTRY_DESCRIPTION), "Office printer");
      EXPECT_EQ(FieldText(shown, IDC_MAC_ENTRY_PROMPT), StringResource(c.prompt));
      EXPECT_EQ(FieldText(shown, IDC_MAC_ENTRY_LABEL), c.label);
      EXPECT_EQ(IsControlVisible(shown, IDC_MAC_ENTRY_THIS_COMPUTER), c.thisComputer);
      EXPECT_TRUE(ui::test::Screenshot(shown, ScreenshotFile(c.wds ? "editor-mac-entry-wds" : "editor-mac-entry-access")));
      ui::test::Click(shown->GetDlgItem(IDOK));
    });
    // Nothing is edited before OK, so the entry must come back with the address and description it
    // went in with, through either entry point.
    ASSERT_TRUE(c.wds ? dialog.RunForWDS(&entry, &out) : dialog.RunForAccessControl(&entry, &out));
    EXPECT_EQ(MACText(out.mac), "0A:0B:0C:DD:EE:FF");
    EXPECT_STREQ(out.description, "Office printer");
  }
}

TEST_F(EditAccessControlDialogTest, TheDescriptionTakesAtMostTwentyBytes) {
  struct Case {
    std::u16string typed;
    std::string kept;
  } cases[] = {
      {u"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
      // Two-byte characters: ten of them fill the field.
      {u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", std::string(10 * 2, '\0')},
  };
  // The twenty NULs in the table only hold the place; the expected text is built here from ten
  // encoded characters.
  cases[1].kept.clear();
  for (int i = 0; i < 10; ++i) cases[1].kept += "\xc3\xa9";
  for (const Case &c : cases) {
    EditAccessControlDialog dialog;
    MACEntryInput out{};
    ui::test::OnNextModal([&](CDialog *shown) {
      // A valid address is needed even though only the description is under test, since OK refuses
      // a blank one.
      ui::test::Type(shown->GetDlgItem(IDC_MAC_ENTRY_ADDRESS), u"001122334455");
      ui::test::Type(shown->GetDlgItem(IDC_MAC_ENTRY_DESCRIPTION), c.typed);
      EXPECT_EQ(FieldText(shown, IDC_MAC_ENTRY_DESCRIPTION), c.kept);
      ui::test::Click(shown->GetDlgItem(IDOK));
    });
    ASSERT_TRUE(dialog.RunForAccessControl(nullptr, &out));
    EXPECT_EQ(std::string(out.description), c.kept);
  }
}

TEST_F(EditAccessControlDialogTest, ThisComputerFillsTheAssistantsAddressAndTheHostName) {
  auto assistant = std::make_unique<WendockAssistant>();
  std::string name = GetComputerNameW();
  // The description field holds twenty bytes, so a longer host name can only be compared by its
  // first twenty.
  if (name.size() > 20) name.resize(20);  // the host name is ASCII
  const uint8_t known[6] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  // Six zero bytes stand for an address that is not known: the click must then leave the typed
  // 11:22:33:44:55:66 alone, yet still fill in the description.
  const uint8_t none[6] = {};
  struct Case {
    const uint8_t *mac;
    std::string shown;
  } cases[] = {{known, "0A:1B:2C:3D:4E:5F"}, {none, "11:22:33:44:55:66"}};
  for (const Case &c : cases) {
    // The case holds a bare pointer while WirelessAt wants a reference to an array of six, so the
    // bytes pass through a local array.
    uint8_t mac[6];
    std::memcpy(mac, c.mac, 6);
    WirelessAt wireless(reinterpret_cast<const uint8_t(&)[6]>(mac));
    assistant->SetWirelessAnswers(&wireless);
    EditAccessControlDialog dialog;
    MACEntryInput out{};
    ui::test::OnNextModal([&](CDialog *shown) {
      ui::test::Type(shown->GetDlgItem(IDC_MAC_ENTRY_ADDRESS), u"112233445566");
      ui::test::Click(shown->GetDlgItem(IDC_MAC_ENTRY_THIS_COMPUTER));
      EXPECT_EQ(FieldText(shown, IDC_MAC_ENTRY_ADDRESS), c.shown) << "an unknown address leaves the field";
      EXPECT_EQ(FieldText(shown, IDC_MAC_ENTRY_DESCRIPTION), name);
      ui::test::Click(shown->GetDlgItem(IDCANCEL));
    });
    EXPECT_FALSE(dialog.RunForAccessControl(nullptr, &out));
    // The assistant outlives this pass of the loop but the WirelessAt object does not, so its
    // pointer is cleared before the object goes.
    assistant->SetWirelessAnswers(nullptr);
  }
}

}  // namespace
