// The port-mapping editor on a station whose DHCP range starts at
// 10.0.1.2: the network part it shows, the host and port checks, the
// duplicate public port, and what an edited row shows again.
#include "manual/editors/edit_port_mapping_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "tests/app/layout/layout_sim_fixture.h"
#include "tests/manual/editors/editors_fixture.h"
#include "tests/support/kv_compact_xml.h"

namespace {

// Exercises the port-mapping editor against a session on the simulated station and two existing
// rows, adding with RunAdd and changing with RunEdit. The tests give the editor a dictionary to
// fill, queue a handler that acts on the open dialog, and then compare the dictionary, mostly as
// compact XML, with what is expected. The rows passed along are what a public port is checked
// against for duplicates. OK writes three strings into the entry; Cancel must leave it as it was.
constexpr UINT IDS_BLANK_OR_INVALID_FIELDS = 125;
constexpr UINT IDS_PUBLIC_PORT_IN_USE = 323;

class EditPortMappingDialogTest : public LayoutSimTest {
 protected:
  void SetUp() override {
    LayoutSimTest::SetUp();
    // Row takes the private port before the public one, so the second row maps public 2222 to
    // private 8022. Public ports 80 and 2222 are thus the ones in use for the tests below.
    rows_.reset(ParseCompactXML("<array>" + Row("10.0.1.20", "80", "80") + Row("10.0.1.21", "8022", "2222") + "</array>"));
    ASSERT_NE(rows_.get(), nullptr);
  }
  static std::string Row(const char *address, const char *privatePort, const char *publicPort) {
    return std::string("<dict><key>PORT_MAP_PRIV_IP</key><string>") + address +
           "</string><key>PORT_MAP_PRIV_PORT</key><string>" + privatePort +
           "</string><key>PORT_MAP_PUB_PORT</key><string>" + publicPort + "</string></dict>";
  }
  static CComboBox *Combo(CDialog *dialog, UINT id) { return static_cast<CComboBox *>(dialog->GetDlgItem(id)); }
  // Host, public and private port as the user types them.
  static void Fill(CDialog *dialog, const char16_t *host, const char16_t *publicPort, const char16_t *privatePort) {
    SetControlText(dialog, IDC_PORT_MAP_HOST, CString(host));
    SetControlText(dialog, IDC_PORT_MAP_PUBLIC_PORT, CString(publicPort));
    SetControlText(dialog, IDC_PORT_MAP_PRIVATE_PORT, CString(privatePort));
  }
  // The row still belongs to rows_. Tests that edit one work on a deep copy, so the list used for
  // the duplicate check stays as it was set up.
  KVTypeRef RowAt(int index) { return KVArrayGetValueAtIndex(rows_.get(), index); }

  KVOwned rows_;
};

TEST_F(EditPortMappingDialogTest, ANewEntryShowsTheNetworkPartAndTheSixWellKnownPorts) {
  KVOwned entry(KVDictionaryCreateStandard());
  EditPortMappingDialog dialog;
  ui::test::OnNextModal([&](CDialog *shown) {
    EXPECT_EQ(FieldText(shown, IDC_PORT_MAP_NETWORK), "10.0.1.");
    EXPECT_EQ(FieldText(shown, IDC_PORT_MAP_HOST), "");
    for (UINT id : {IDC_PORT_MAP_PUBLIC_PORT, IDC_PORT_MAP_PRIVATE_PORT}) {
      CComboBox *combo = Combo(shown, id);
      ASSERT_EQ(combo->GetCount(), 6);
      CString first, last;
      combo->GetLBText(0, first);
      combo->GetLBText(5, last);
      EXPECT_EQ(first.ToUtf8(), "548 - CorvaShare Server (CFP)");
      EXPECT_EQ(last.ToUtf8(), "80 - Web Server (HTTP)");
      // No port is taken for the user.
      EXPECT_EQ(combo->GetCurSel(), -1);
      EXPECT_EQ(FieldText(shown, id), "");
    }
    // The well-known item's text gives its port.
    SetControlText(shown, IDC_PORT_MAP_HOST, u"5");
    ui::test::ChooseComboItem(Combo(shown, IDC_PORT_MAP_PUBLIC_PORT), 0);
    // Item 3 yields port 22 and item 0 above yields 548: the entry stores the bare number, not the
    // item's whole text. The host typed as 5 is joined to the network part "10.0.1." and stored as
    // 10.0.1.5.
    ui::test::ChooseComboItem(Combo(shown, IDC_PORT_MAP_PRIVATE_PORT), 3);
    EXPECT_TRUE(ui::test::Screenshot(shown, ScreenshotFile("editor-port-mapping")));
    ui::test::Click(shown->GetDlgItem(IDOK));
  });
  ASSERT_TRUE(dialog.RunAdd(entry.get(), session_.get(), rows_.get()));
  EXPECT_EQ(CompactXML(entry.get()),
            "<dict><key>PORT_MAP_PRIV_IP</key><string>10.0.1.5</string><key>PORT_MAP_PRIV_PORT</key><string>22</string>"
            "<key>PORT_MAP_PUB_PORT</key><string>548</string></dict>");
}

TEST_F(EditPortMappingDialogTest, BadHostsAndPortsAndATakenPublicPortAreRefused) {
  // The cases sit on both sides of each bound: hosts 1 and 254 pass while 0 and 255 fail, and
  // ports 1 and 65535 pass while 0 and 65536 fail. The two port-in-use cases take the public ports
  // of the fixture's rows, 80 and 2222, with values that are otherwise valid.
  struct Case {
    const char16_t *host, *publicPort, *privatePort;
    UINT alert;
  } cases[] = {
      {u"0", u"8080", u"80", IDS_BLANK_OR_INVALID_FIELDS},      {u"255", u"8080", u"80", IDS_BLANK_OR_INVALID_FIELDS},
      {u"", u"8080", u"80", IDS_BLANK_OR_INVALID_FIELDS},       {u"5", u"0", u"80", IDS_BLANK_OR_INVALID_FIELDS},
      {u"5", u"65536", u"80", IDS_BLANK_OR_INVALID_FIELDS},     {u"5", u"8080", u"", IDS_BLANK_OR_INVALID_FIELDS},
      {u"5", u"80", u"8080", IDS_PUBLIC_PORT_IN_USE},           {u"5", u"2222", u"22", IDS_PUBLIC_PORT_IN_USE},
      {u"1", u"65535", u"1", 0},                                {u"254", u"8080", u"65535", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(CString(c.host).ToUtf8() + " " + CString(c.publicPort).ToUtf8() + " " + CString(c.privatePort).ToUtf8());
    // Each case starts from an empty entry, so a count of three afterwards means this case's OK
    // wrote the address and both ports, and zero means nothing was written.
    KVOwned entry(KVDictionaryCreateStandard());
    EditPortMappingDialog dialog;
    ui::test::OnNextModal([&](CDialog *shown) {
      Fill(shown, c.host, c.publicPort, c.privatePort);
      if (c.alert == 0) {
        ui::test::Click(shown->GetDlgItem(IDOK));
        return;
      }
      EXPECT_EQ(ClickOKAlerting(shown), StringResource(c.alert));
      EXPECT_EQ(FieldText(shown, IDC_PORT_MAP_HOST), CString(c.host).ToUtf8()) << "the input stays";
      ui::test::Click(shown->GetDlgItem(IDCANCEL));
    });
    EXPECT_EQ(dialog.RunAdd(entry.get(), session_.get(), rows_.get()), c.alert == 0);
    EXPECT_EQ(KVDictionaryGetCount(entry.get()), c.alert == 0 ? 3 : 0) << "only OK writes the entry";
  }
}

TEST_F(EditPortMappingDialogTest, AnEditedRowKeepsItsOwnPortsAndShowsThemAgain) {
  // Port 80 matches the last of the six well-known items, so row 0 shows that item selected at
  // index 5. Neither 2222 nor 8022 is among them, so row 1 shows plain numbers with no selection.
  struct Case {
    int index;
    int publicSelection;  // -1: the number is the combo's text
    std::string publicText;
    int privateSelection;
    std::string privateText;
  } cases[] = {{0, 5, "80 - Web Server (HTTP)", 5, "80 - Web Server (HTTP)"}, {1, -1, "2222", -1, "8022"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    KVOwned entry(KVCreateDeepCopy(nullptr, RowAt(c.index)));
    const std::string before = CompactXML(entry.get());
    EditPortMappingDialog dialog;
    ui::test::OnNextModal([&](CDialog *shown) {
      EXPECT_EQ(FieldText(shown, IDC_PORT_MAP_HOST), c.index == 0 ? "20" : "21");
      EXPECT_EQ(Combo(shown, IDC_PORT_MAP_PUBLIC_PORT)->GetCurSel(), c.publicSelection);
      EXPECT_EQ(FieldText(shown, IDC_PORT_MAP_PUBLIC_PORT), c.publicText);
      EXPECT_EQ(Combo(shown, IDC_PORT_MAP_PRIVATE_PORT)->GetCurSel(), c.privateSelection);
      EXPECT_EQ(FieldText(shown, IDC_PORT_MAP_PRIVATE_PORT), c.privateText);
      ui::test::Click(shown->GetDlgItem(IDOK));
    });
    // The index tells the editor which row is being edited. Row 1's public port 2222 is in rows_
    // and would be refused for a new entry, but here it is the row's own and must pass.
    ASSERT_TRUE(dialog.RunEdit(entry.get(), session_.get(), rows_.get(), c.index));
    EXPECT_EQ(CompactXML(entry.get()), before);
  }
}

TEST_F(EditPortMappingDialogTest, CancelLeavesTheEntryAsItWas) {
  KVOwned entry(KVCreateDeepCopy(nullptr, RowAt(1)));
  const std::string before = CompactXML(entry.get());
  EditPortMappingDialog dialog;
  ui::test::OnNextModal([&](CDialog *shown) {
    // The new values are within range and 9000 is not in use, so it is Cancel, not a refused
    // field, that keeps them out of the entry.
    Fill(shown, u"9", u"9000", u"9001");
    ui::test::Click(shown->GetDlgItem(IDCANCEL));
  });
  EXPECT_FALSE(dialog.RunEdit(entry.get(), session_.get(), rows_.get(), 1));
  EXPECT_EQ(CompactXML(entry.get()), before);
}

}  // namespace
