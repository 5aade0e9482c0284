// Names that a station holds, read from the simulated station, are drawn as
// they are on every tab that shows them: an '&' in them is a character, not
// the mark of a mnemonic that the drawing would drop.
#include <functional>
#include <string>
#include <vector>

#include "core/kv/kv_xml.h"
#include "manual/disks/accounts_sub_page.h"
#include "manual/wendock/wendock_page.h"
#include "platform/ui/ui_test_drawn_texts.h"
#include "tests/manual/printers/printers_sim_fixture.h"

namespace {

using four_char_codes::C;

// '&' before a blank and before a letter.
constexpr char kName[] = "Tom & J\xC3\xA9r\xC3\xB4me's R&D";

// Puts one awkward name into the simulated station and looks for it in what a window draws. The
// station has to be served before ReadAndShow, since the pages are filled from what is read back.
class NamesAsGivenSimTest : public PrintersSimTest {
 protected:
  void SetName(uint32_t code) {
    KVOwned name(KVStringCreateWithCString(nullptr, kName, kKVStringEncodingUTF8));
    ASSERT_EQ(station_.SetProperty(code, name.get()), 0);
  }
  // A disk list whose disk or partition carries the name.
  void SetDisks(bool nameOnPartition) {
    // This is kName written as XML, where a bare '&' would not parse; after reading it equals
    // kName, so the two spellings must change together.
    const std::string name = "<string>Tom &amp; J\xC3\xA9r\xC3\xB4me's R&amp;D</string>";
    // Only one level carries the name; the other is plain "usb1" or "Data", so a match within this
    // list comes from the level asked for.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array><dict>"
        "<key>name</key>" + (nameOnPartition ? std::string("<string>usb1</string>") : name) +
        "<key>size</key><integer>1000</integer><key>partitions</key><array><dict>"
        "<key>name</key>" + (nameOnPartition ? name : std::string("<string>Data</string>")) +
        "<key>size</key><integer>1000</integer><key>sizeFree</key><integer>400</integer>"
        "<key>sizeUsed</key><integer>600</integer><key>users</key><integer>0</integer>"
        "</dict></array></dict></array></plist>";
    KVOwned disks;
    ASSERT_EQ(KVLXMLReadBytes(nullptr, xml.data(), xml.size(), disks.out()), 0);
    ASSERT_EQ(station_.SetProperty(C("MaSt"), disks.get()), 0);
    SetFeatures({C("MSto")});
  }
  // The sub-page of the section shown, as the user picks it.
  CWnd *ShowSubPage(int32_t section, int32_t code) {
    ConfigPage *page = sheet_->SelectPage(section, code);
    ui::test::Pump();
    return page;
  }
  // A null window counts as not drawing the text, so a check that a text is absent means something
  // only once the window is known to exist.
  static bool Draws(CWnd *window, const std::string &text) {
    return window && ui::test::DrawnTextsHold(ui::test::DrawnTexts(window), CString(text.c_str()).Str());
  }
};

TEST_F(NamesAsGivenSimTest, EveryTabShowsTheNameAsTheStationHoldsIt) {
  // Each case runs serve before the sheet is read and show after it, so show may use sheet_ but
  // serve works on the station alone.
  struct Case {
    const char *place;
    std::function<void()> serve;  // the station as the case needs it
    std::function<CWnd *()> show;  // the window that shows the name
  } cases[] = {
      {"Summary: the station's name", [&] { SetName(C("syNm")); },
       [&] { return ShowSubPage(kPageWendock, kPageWendock); }},
      {"Summary: the wireless network's name", [&] { SetName(C("raNm")); },
       [&] { return ShowSubPage(kPageWendock, kPageWendock); }},
      {"Wireless: the network name field", [&] { SetName(C("raNm")); },
       [&] { return ShowSubPage(kPageWendock, kPageWendock + 1); }},
      {"Base Station: the name field", [&] { SetName(C("syNm")); },
       [&] { return ShowSubPage(kPageWendock, kPageWendock + 3); }},
      {"Disks: the disk list", [&] { SetDisks(false); }, [&] { return ShowSubPage(kPageDisks, kPageDisks); }},
      {"Disks: the partition's name", [&] { SetDisks(true); },
       [&]() -> CWnd * {
         CWnd *page = ShowSubPage(kPageDisks, kPageDisks);
         auto *drives = static_cast<DrivesPage *>(sheet_->GetPageByCode(kPageDisks));
         CTreeCtrl *tree = drives->disksSubPage.Tree();
         // The root item is the first disk and its first child the partition, the only one
         // SetDisks(true) serves. With no such item, or a refused selection, the null returned
         // fails the case.
         HTREEITEM partition = tree ? tree->GetChildItem(tree->GetRootItem()) : nullptr;
         if (!partition || !tree->SelectItem(partition)) return nullptr;
         ui::test::Pump();
         return page;
       }},
      {"Disks: the accounts",
       [&] {
         ServeUSBStation();
         // The name goes in as an argument, unescaped, unlike in the XML of SetDisks.
         SetStation(C("usrd"), "{users=[{name=%spassword=a;fileSharingAccess=%i}]}", kName, 1);
       },
       [&] { return ShowSubPage(kPageDisks, kPageDisks + 2); }},
      {"USB Sharing: the devices",
       [&] {
         ServeUSBStation();
         SetStation(C("RUdv"), "{devices=[{name=%sisPrinter=%bisAttached=%baccessControl=%i}]}", kName, 1, 1, 0);
       },
       [&] { return ShowSubPage(kPagePrinters, kPagePrinters); }},
      {"Printers: the printers",
       [&] {
         ServePrinterStation();
         SetPrinters({{"USB-1", kName, "Acme", "LX 1", true}});
       },
       [&] { return ShowSubPage(kPagePrinters, kPagePrinters); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.place);
    c.serve();
    // A fatal failure inside ReadAndShow returns only from that function; the wrapper ends the
    // test here, before show uses the sheet.
    ASSERT_NO_FATAL_FAILURE(ReadAndShow());
    CWnd *shown = c.show();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(Draws(shown, kName)) << "the name as the station holds it";
    // Taking "Tom & J" for a mnemonic drops the '&' and leaves the blanks on both sides of it,
    // hence two blanks here.
    EXPECT_FALSE(Draws(shown, "Tom  J")) << "no '&' dropped";
    // The next case reads the station into a newly shown sheet, so this one is closed first.
    CloseSheet();
  }
}

}  // namespace
