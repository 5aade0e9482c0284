// The program's own resources: every template, menu, accelerator table, icon,
// picture and table the windows ask for is linked in with what they need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/res/res.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_image_ids.h"
#include "platform/res/res_linked.h"
#include "platform/res/res_menu_ids.h"
#include "platform/res/res_styles.h"
#include "platform/res/res_table_ids.h"
#include "tests/support/mnemonic_mark.h"

namespace {

// The controls listed are those that must be there; a template may hold more. A menu of 0 means
// that the template must name none.
struct TemplateCase {
  uint32_t id;
  std::vector<uint32_t> controls;
  uint32_t menu;
};

// The control ids each window's code looks up in its template.
const TemplateCase kTemplates[] = {
    {IDD_CONFIG_WINDOW, {1, 1334, 1452, 1305, 1306, 1060}, IDR_CONFIG_MENU},
    {IDD_MAIN_WINDOW,
     {1038, 1423, 1336, 1337, 1338, 1430, 1431, 1432, 1433, 1434, 1443, 1452},
     IDR_MAIN_MENU},
    {IDD_ABOUT, {1105, 1106, 1107, 1108, 1}, 0},
    {IDD_CHOOSE_OTHER, {1054, 1055, 1, 2}, 0},
    {IDD_ERROR, {1141, 1058, 1077, 1059, 1, 2, 1178, 1452}, 0},
    {IDD_EDIT_NAME, {0xFFFF, 1307, 1, 2}, 0},
    {IDD_PROGRESS, {0xFFFF, 1015, 2}, 0},
    {IDD_IMPORT, {1444, 1451, 1, 2}, 0},
    {IDD_FIRMWARE_DOWNLOAD, {1478, 1479, 1480, 1481, 1482, 1487, 1452, 1, 2}, 0},
    {IDD_UPLOAD_FIRMWARE, {1483, 1, 2}, 0},
    {IDD_PREFERENCES, {1452}, 0},
    {IDD_LAYOUT_MANAGER, {1490, 1, 2}, 0},
    {IDD_SUB_PAGE, {}, 0},
    {IDD_EDIT_PORT_MAPPING, {1331, 1330, 1278, 1276, 1277, 1, 2}, 0},
    {IDD_EDIT_ACCESS_CONTROL, {1202, 1332, 1136, 1135, 1, 2, 3}, 0},
    {IDD_SERVICE_BROWSER, {1279, 1280, 1, 2}, 0},
    {IDD_PROFILES, {1308, 4, 5, 6, 1}, 0},
    {IDD_SECTION_PAGE, {1428}, 0},
    {IDD_LOG_SUB_PAGE, {1402, 1452}, 0},
    {IDD_STORAGE_SUB_PAGE, {1414, 1415, 1416}, 0},
    {IDD_WIRELESS_CLIENTS_SUB_PAGE, {1448}, 0},
    {IDD_DHCP_CLIENTS_SUB_PAGE, {1447}, 0},
    {IDD_SELECT_STATION_PAGE, {1027, 1026, 2122, 1028}, 0},
    {IDD_NETWORK_PASSWORD, {2134, 2124, 1, 2}, 0},
    {IDD_SHOW_PASSWORDS, {1477, 1}, 0},
    {IDD_MINI_PAGE, {}, 0},
    {IDD_TIMED_ACCESS_PAGE, {1441, 1428, 1465, 1473, 1429, 1466, 1440, 1427, 1453, 1452, 1454, 1455}, 0},
    {IDD_EDIT_TIME_RESTRICTION, {1454, 1455, 1457, 1458, 1459, 1456, 1460, 1461, 1, 2}, 0},
    {IDD_ASSISTANT_PAGE, {1463}, 0},
    {IDD_ASSISTANT_PROBLEMS_PAGE, {1485, 1486, 1463}, 0},
    {IDD_DISK_PREFERENCES, {1012, 1013, 1023, 1019, 1020, 1021, 1015, 1016, 1017, 1018, 1022}, 0},
    {IDD_CONNECT_DISK, {1021, 1020, 1017, 1018, 1019, 1014, 1012, 1015, 1013, 1016, 1, 2}, 0},
};

// Gives the first control with the id, or null. The pointer leads into the template's own list, so
// it is good only as long as that list is. Of several controls sharing an id, the later ones are
// not seen.
const res::DialogControl *FindControl(const res::DialogTemplate &dialog, uint32_t id) {
  for (const res::DialogControl &control : dialog.controls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

TEST(LinkedDialogTemplates, HoldTheControlsTheirWindowsUse) {
  for (const TemplateCase &c : kTemplates) {
    SCOPED_TRACE(c.id);
    const res::DialogTemplate *dialog = res::FindDialogTemplate(c.id);
    // Stops the test here, since the lines below read through the pointer.
    ASSERT_NE(dialog, nullptr);
    // A missing control does not stop the loop, so one run names all that a template lacks.
    for (uint32_t id : c.controls) EXPECT_NE(FindControl(*dialog, id), nullptr) << "control " << id;
    EXPECT_EQ(dialog->menuId, c.menu);
    // A template only stores its menu's number; this makes sure that the number leads to a linked
    // menu.
    if (c.menu) {
      EXPECT_NE(res::FindMenuTemplate(c.menu), nullptr);
    }
    EXPECT_FALSE(dialog->fontName.empty());
    // DS_SETFONT is the style bit that says a template carries a font, so the name above counts
    // only together with it.
    EXPECT_TRUE(dialog->style & DS_SETFONT);
  }
}

// Window code sends messages that only the right class understands, and relies on styles such as a
// password field's. Each case names the class and just the style bits that matter, leaving the
// other bits free.
TEST(LinkedDialogTemplates, ControlsOfTheRightClass) {
  struct ClassCase {
    uint32_t dialog, control;
    const char16_t *className;
    // The mask picks the style bits to compare and kind is the value they must have. WS_VISIBLE
    // with 0 asks for a control that starts hidden, ES_PASSWORD with 0 for a field that shows its
    // text, and 0 with 0 compares no style at all.
    DWORD kindMask, kind;
  };
  const ClassCase cases[] = {
      {IDD_MAIN_WINDOW, 1038, u"SysListView32", LVS_REPORT, LVS_REPORT},
      {IDD_MAIN_WINDOW, 1423, u"InvisibleContentStatic", WS_VISIBLE, 0},
      {IDD_MAIN_WINDOW, 1434, u"COMBOBOX", CBS_DROPDOWNLIST, CBS_DROPDOWNLIST},
      {IDD_MAIN_WINDOW, 1443, u"STATIC", WS_VISIBLE, 0},
      {IDD_CONFIG_WINDOW, 1305, u"COMBOBOX", CBS_DROPDOWNLIST, CBS_DROPDOWNLIST},
      {IDD_CONFIG_WINDOW, 1060, u"InvisibleContentStatic", WS_VISIBLE, 0},
      {IDD_ERROR, 1141, u"STATIC", SS_TYPEMASK, SS_ICON},
      {IDD_ERROR, 1178, u"BUTTON", BS_TYPEMASK, BS_AUTOCHECKBOX},
      {IDD_ERROR, 1, u"BUTTON", BS_TYPEMASK, BS_DEFPUSHBUTTON},
      {IDD_ERROR, 2, u"BUTTON", WS_VISIBLE, 0},
      {IDD_CHOOSE_OTHER, 1054, u"EDIT", ES_PASSWORD, 0},
      {IDD_CHOOSE_OTHER, 1055, u"EDIT", ES_PASSWORD, ES_PASSWORD},
      {IDD_EDIT_NAME, 1307, u"EDIT", ES_PASSWORD, 0},
      {IDD_PROGRESS, 1015, u"msctls_progress32", 0, 0},
      {IDD_FIRMWARE_DOWNLOAD, 1479, u"SysListView32", LVS_REPORT, LVS_REPORT},
      {IDD_FIRMWARE_DOWNLOAD, 1480, u"STATIC", SS_TYPEMASK, SS_ICON},
      {IDD_UPLOAD_FIRMWARE, 1483, u"STATIC", SS_TYPEMASK, SS_ICON},
      {IDD_LAYOUT_MANAGER, 1490, u"STATIC", SS_TYPEMASK, SS_ICON},
      {IDD_LAYOUT_MANAGER, 1, u"BUTTON", BS_TYPEMASK, BS_DEFPUSHBUTTON},
      {IDD_ABOUT, 1108, u"STATIC", SS_TYPEMASK, SS_ICON},
      {IDD_SECTION_PAGE, 1428, u"STATIC", WS_VISIBLE, 0},
      {IDD_STORAGE_SUB_PAGE, 1414, u"SysTreeView32", 0, 0},
      {IDD_STORAGE_SUB_PAGE, 1415, u"BUTTON", BS_TYPEMASK, BS_GROUPBOX},
      {IDD_EDIT_PORT_MAPPING, 1276, u"COMBOBOX", CBS_DROPDOWNLIST, CBS_DROPDOWN},
      {IDD_EDIT_PORT_MAPPING, 1277, u"COMBOBOX", CBS_DROPDOWNLIST, CBS_DROPDOWN},
      {IDD_SERVICE_BROWSER, 1279, u"COMBOBOX", CBS_DROPDOWNLIST, CBS_DROPDOWNLIST},
      {IDD_PROFILES, 1308, u"SysListView32", LVS_REPORT | LVS_SINGLESEL, LVS_REPORT | LVS_SINGLESEL},
      {IDD_PROFILES, 1, u"BUTTON", BS_TYPEMASK, BS_DEFPUSHBUTTON},
      {IDD_NETWORK_PASSWORD, 2134, u"EDIT", ES_PASSWORD, ES_PASSWORD},
      {IDD_EDIT_TIME_RESTRICTION, 1458, u"SysDateTimePick32", DTS_TIMEFORMAT, DTS_TIMEFORMAT},
      {IDD_EDIT_TIME_RESTRICTION, 1459, u"SysDateTimePick32", DTS_TIMEFORMAT, DTS_TIMEFORMAT},
      {IDD_EDIT_TIME_RESTRICTION, 1460, u"STATIC", WS_VISIBLE, 0},
      {IDD_EDIT_TIME_RESTRICTION, 1461, u"STATIC", WS_VISIBLE, 0},
      {IDD_ASSISTANT_PROBLEMS_PAGE, 1463, u"STATIC", WS_VISIBLE, 0},
  };
  for (const ClassCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.dialog << "/" << c.control);
    const res::DialogTemplate *dialog = res::FindDialogTemplate(c.dialog);
    ASSERT_NE(dialog, nullptr);
    const res::DialogControl *control = FindControl(*dialog, c.control);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->className == c.className);
    // CBS_DROPDOWNLIST is 3 and CBS_DROPDOWN is 2, so the mask 3 tells the two apart: a port
    // mapping combo box must give 2, one with an editable field, and a plain list, giving 3,
    // fails.
    EXPECT_EQ(control->style & c.kindMask, c.kind);
    EXPECT_TRUE(control->style & WS_CHILD);
  }
}

// Edges in the template's own units. Right and bottom lie just past the area, so a width is right
// minus left.
struct Rect {
  int32_t left, top, right, bottom;
};

// Turns a position and a size into edges: x 7 with cx 50 gives left 7 and right 57.
Rect RectOf(const res::DialogControl &c) {
  return {c.x, c.y, c.x + c.cx, c.y + c.cy};
}

// The comparisons are strict, so controls that only touch are apart: with one ending at 50 and the
// next starting at 50, 50 < 50 is false. Both axes must overlap for the rectangles to do so.
bool Overlap(const Rect &a, const Rect &b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A drop-down combo box's height is its list's; only its closed field shows.
constexpr int32_t kComboFieldHeight = 14;

// Follows each icon from the control to its picture: the template must store the expected icon id,
// and that id must have an image linked at size 32, a size that LinkedIcons also asks of every
// icon named here.
TEST(LinkedDialogTemplates, ShowTheirIcons) {
  struct IconCase {
    uint32_t dialog, control, icon;
  };
  const IconCase cases[] = {
      {IDD_ERROR, 1141, IDI_PROGRAM},
      {IDD_ABOUT, 1108, IDI_PROGRAM},
      {IDD_FIRMWARE_DOWNLOAD, 1480, IDI_PROGRAM},
      {IDD_UPLOAD_FIRMWARE, 1483, IDI_FIRMWARE},
      {IDD_LAYOUT_MANAGER, 1490, IDI_PROGRAM},
      {IDD_CONNECT_DISK, 1010, IDI_AGENT},
      {IDD_DISK_PREFERENCES, 1011, IDI_DISK_PREFERENCES},
  };
  for (const IconCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.dialog << "/" << c.control);
    const res::DialogTemplate *dialog = res::FindDialogTemplate(c.dialog);
    ASSERT_NE(dialog, nullptr);
    const res::DialogControl *control = FindControl(*dialog, c.control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->iconId, c.icon);
    EXPECT_FALSE(res::LoadIconPng(control->iconId, 32).empty());
  }
}

// Compares each visible control with those already accepted from the same template, so every pair
// is looked at once. Templates with no required controls are walked too, as the loop runs over
// what the template holds.
TEST(LinkedDialogTemplates, VisibleControlsLieInsideAndApart) {
  for (const TemplateCase &c : kTemplates) {
    SCOPED_TRACE(c.id);
    const res::DialogTemplate *dialog = res::FindDialogTemplate(c.id);
    ASSERT_NE(dialog, nullptr);
    std::vector<std::pair<uint32_t, Rect>> shown;
    for (const res::DialogControl &control : dialog->controls) {
      Rect r = RectOf(control);
      // Done before the checks below, so that an open list may reach past the dialog's edge or
      // over its neighbours. A combo box at y 40 with a height of 100 counts as ending at 54, not
      // at 140.
      if (control.className == u"COMBOBOX") r.bottom = r.top + kComboFieldHeight;
      // Comes before hidden controls are skipped, so they must lie inside too: code may show them
      // later. Ending exactly on the dialog's edge is allowed.
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= dialog->cx && r.bottom <= dialog->cy)
          << "control " << control.id << " leaves the dialog";
      // A group box is a frame drawn around other controls, so covering them is its purpose. The
      // type is compared under the mask because button types are numbers, not single bits.
      bool groupBox = control.className == u"BUTTON" && (control.style & BS_TYPEMASK) == BS_GROUPBOX;
      // What is skipped here is not added to the list either, so nothing later is compared with
      // it.
      if (!(control.style & WS_VISIBLE) || groupBox) continue;
      for (const auto &[other, rect] : shown)
        EXPECT_FALSE(Overlap(r, rect)) << control.id << " covers " << other;
      // Added only after the comparison, or the control would be found to cover itself.
      shown.emplace_back(control.id, r);
    }
  }
}

// The windows put names and values into their statics (a station's, a
// disk's, a network's): every static that shows a text, in every template,
// shows what it is given as it is, an '&' as a character, unless the
// template's own text marks a mnemonic there.
TEST(LinkedDialogTemplates, TextStaticsShowWhatTheyAreGivenAsItIs) {
  // Collects "dialog/control" pairs instead of failing at each one, so that a single failure shows
  // the whole list.
  std::vector<std::string> dropping;
  for (const res::DialogTemplate &dialog : res::LinkedResources().dialogs) {
    for (const res::DialogControl &control : dialog.controls) {
      // These low bits mean something else in other classes, so the kind counts only along with
      // the class check below.
      const DWORD kind = control.style & SS_TYPEMASK;
      // SS_LEFT is 0, so a static with no type bits set counts as text. Icons, frames and the like
      // have other types and drop out.
      const bool text = kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT || kind == SS_LEFTNOWORDWRAP;
      if (control.className != u"STATIC" || !text || MarkedMnemonic(control.text) != 0) continue;
      // Without SS_NOPREFIX a static takes '&' as a mnemonic mark: "R&D" would show as "RD" with
      // the D underlined.
      if (!(control.style & SS_NOPREFIX))
        dropping.push_back(std::to_string(dialog.id) + "/" + std::to_string(control.id));
    }
  }
  EXPECT_EQ(dropping, std::vector<std::string>{});
}

// Walks the menu depth first and adds to the set without clearing it. Items with id 0 add nothing
// themselves, but their children are still visited. A command offered in two places is kept once.
void CollectCommands(const std::vector<res::MenuItem> &items, std::set<uint32_t> *commands) {
  for (const res::MenuItem &item : items) {
    if (item.id) commands->insert(item.id);
    CollectCommands(item.children, commands);
  }
}

// Both the popups and the commands must match exactly, so a command too many fails just as a
// missing one does. A new menu command therefore needs its number added here.
TEST(LinkedMenus, OfferTheWindowsCommands) {
  struct MenuCase {
    uint32_t id;
    std::vector<std::u16string> popups;
    std::set<uint32_t> commands;
  };
  const MenuCase cases[] = {
      {IDR_MAIN_MENU,
       {u"&File", u"&Base Station", u"&Settings", u"&Help"},
       {32802, 57604, 32811, 32803, 32814, 32828, 32857, 32856, 32771,  // File
        32843, 32839, 32826, 32788, 32799, 32800, 32874, 32829, 32859,  // Base Station
        32849, 32807, 32831,                                            //
        32819, 32820, 32821, 32822, 32823, 32824, 32825,                // Settings
        176,   32865, 32867, 32868, 32869, 32872, 32806}},              // Help
      {IDR_STATION_CONTEXT_MENU, {u"Station"}, {32843, 32839, 32826, 32788, 32878, 32879}},
      {IDR_CONFIG_MENU,
       {u"&File", u"&Base Station", u"&Settings", u"&Help"},
       {57602, 57604, 32811, 32803, 32826, 32788, 32799, 32874, 32829, 32859, 32849, 32807, 32831,
        32819, 32820, 32821, 32822, 32823, 32824, 32825, 176,   32867, 32868, 32869, 32872, 32806}},
  };
  for (const MenuCase &c : cases) {
    SCOPED_TRACE(c.id);
    const res::MenuTemplate *menu = res::FindMenuTemplate(c.id);
    ASSERT_NE(menu, nullptr);
    std::vector<std::u16string> popups;
    for (const res::MenuItem &item : menu->items) {
      // An entry of the menu bar must open a popup; one without children would be a bare command.
      EXPECT_FALSE(item.children.empty());
      popups.push_back(item.text);
    }
    // Compares the titles in order, with their '&' marks, so moving a popup or changing its
    // mnemonic shows up here.
    EXPECT_TRUE(popups == c.popups);
    std::set<uint32_t> commands;
    CollectCommands(menu->items, &commands);
    // The set knows nothing of popups: a command moved from one to another still passes, and the
    // grouping in the table above is only for reading.
    EXPECT_EQ(commands, c.commands);
  }
}

// Compares whole tables, entry by entry and in order, as flags, key and command. With FVIRTKEY the
// key is a virtual-key code, and for letters that code is the capital's ASCII value, which is why
// 'R' can stand for the R key.
TEST(LinkedAccelerators, KeysOfTheMainAndTheConfigurationWindow) {
  using Key = std::tuple<uint8_t, uint16_t, uint16_t>;
  struct TableCase {
    uint32_t id;
    std::vector<Key> keys;
  };
  const TableCase cases[] = {
      {IDR_MAIN_ACCELERATORS,
       {{FVIRTKEY | FCONTROL, 'R', 32828},
        {FVIRTKEY | FCONTROL | FSHIFT, 'O', 32814},
        {FVIRTKEY | FCONTROL, 'I', 32803},
        {FVIRTKEY | FCONTROL, 'O', 32802}}},
      {IDR_CONFIG_ACCELERATORS, {{FVIRTKEY | FCONTROL, 'W', 57602}, {FVIRTKEY | FCONTROL, 'I', 32803}}},
  };
  for (const TableCase &c : cases) {
    SCOPED_TRACE(c.id);
    const std::vector<res::Accelerator> *table = res::FindAcceleratorTable(c.id);
    ASSERT_NE(table, nullptr);
    std::vector<Key> keys;
    for (const res::Accelerator &a : *table) keys.emplace_back(a.flags, a.key, a.command);
    EXPECT_EQ(keys, c.keys);
  }
}

// Stays 0 by 0 when the bytes are no PNG. No case expects a zero size, so unreadable bytes fail
// the comparison by themselves.
struct PngSize {
  uint32_t width = 0, height = 0;
};

// Width and height from the IHDR chunk that follows the PNG signature.
PngSize SizeOfPng(const uint8_t *bytes, size_t size) {
  static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The size is tested first, so that short or empty input is never read. 24 bytes cover the 8 of
  // the signature, 4 of chunk length, 4 of chunk type, and 4 each for width and height.
  if (size < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), bytes)) return {};
  // PNG stores numbers with the highest byte first: 00 00 00 60 gives 96. Each byte is widened
  // before its shift, so a high first byte does not overflow an int.
  auto big = [&](size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
  };
  // Width starts at 16, after the signature, the chunk length and the chunk type; height follows
  // at 20.
  return {big(16), big(20)};
}

// Reads the size from the image itself, so an icon that comes back at another size than the one
// asked for fails. An empty result gives 0 by 0 and fails as well.
TEST(LinkedIcons, EachDrawnAtTheSizesItIsShownAt) {
  struct IconCase {
    uint32_t id;
    std::vector<int32_t> sizes;
  };
  const IconCase cases[] = {
      {IDI_PROGRAM, {16, 32, 48}}, {IDI_INTERNET, {32}},    {IDI_MUSIC, {32}},
      {IDI_PRINTERS, {32}},        {IDI_DRIVES, {32}},      {IDI_ADVANCED, {32}},
      {IDI_FIRMWARE, {32, 48}},    {IDI_ERROR_ARROW, {16}}, {IDI_DISK_PREFERENCES, {16, 32, 48}},
      {IDI_AGENT, {16, 32, 48}},
  };
  for (const IconCase &c : cases) {
    for (int32_t size : c.sizes) {
      SCOPED_TRACE(testing::Message() << c.id << " at " << size);
      std::vector<uint8_t> png = res::LoadIconPng(c.id, size);
      PngSize drawn = SizeOfPng(png.data(), png.size());
      EXPECT_EQ(drawn.width, static_cast<uint32_t>(size));
      EXPECT_EQ(drawn.height, static_cast<uint32_t>(size));
    }
  }
}

// Looks the pictures up by name, where icons go by number, and checks the size in their header
// against the layout's.
TEST(LinkedPictures, FoundByNameAtTheirSize) {
  struct PictureCase {
    const char16_t *name;
    uint32_t width, height;
  };
  const PictureCase cases[] = {
      {kBlueLedImage, 14, 14},        {kYellowLedImage, 14, 14},      {kGreenLedImage, 14, 14},
      {kSummitGImage, 96, 96},        {kBreezeImage, 96, 96},         {kSummitNImage, 96, 96},
      {kStorageStationImage, 96, 96}, {kWirelessClientImage, 96, 96}, {kWanCheckImage, 68, 56},
      {kLanCheckImage, 68, 56},       {kWanArrowImage, 68, 56},       {kLanArrowImage, 68, 56},
      {kLanDisabledImage, 68, 56},
  };
  for (const PictureCase &c : cases) {
    // Narrows the name one character at a time for the failure message, which is enough for ASCII
    // names.
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    HRSRC found = FindResourceW(AfxGetResourceHandle(), c.name, kPngImageType);
    ASSERT_NE(found, nullptr);
    const auto *bytes =
        static_cast<const uint8_t *>(LockResource(LoadResource(AfxGetResourceHandle(), found)));
    // The locked bytes carry no length, so the resource's size goes along to keep the header read
    // within them.
    PngSize drawn = SizeOfPng(bytes, SizeofResource(AfxGetResourceHandle(), found));
    EXPECT_EQ(drawn.width, c.width);
    EXPECT_EQ(drawn.height, c.height);
  }
}

// Reads a file under WD_SOURCE_DIR, or under the current folder when that is not set. Binary mode
// keeps every byte as it is. A file that cannot be opened gives an empty string, not an error.
std::string SourceFile(const std::string &relative) {
  const char *root = std::getenv("WD_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies by the resource's size, so zero bytes within the data are kept. A resource that is not
// found gives an empty string.
std::string LinkedBytes(LPCWSTR name, LPCWSTR type) {
  HRSRC found = FindResourceW(nullptr, name, type);
  if (!found) return "";
  return std::string(static_cast<const char *>(LockResource(LoadResource(nullptr, found))),
                     SizeofResource(nullptr, found));
}

// Every table file of resources/ is one the program reads, linked as it stands.
TEST(LinkedTables, LinkedAsTheFilesHoldThem) {
  const std::set<uint16_t> known = {kLabelsTable,         kProblemsTable,      kGeneralTextsTable,
                                    kAssistantTextsTable, kTimeZoneNamesTable, kPageTitlesTable,
                                    kMoreInfoTable,       kGuestNetworkTable};
  namespace fs = std::filesystem;
  const char *root = std::getenv("WD_SOURCE_DIR");
  // A null root must not reach the path below, so there is no fallback to the current folder here.
  ASSERT_NE(root, nullptr);
  int tables = 0;
  for (const auto &entry : fs::directory_iterator(fs::path(root) / "resources/strings")) {
    if (entry.path().extension() != ".plist") continue;
    SCOPED_TRACE(entry.path().string());
    // The file's name is its resource id: 200.plist would be looked up as resource 200. A name
    // that does not start with a number makes stoi throw, which fails the test.
    uint16_t id = static_cast<uint16_t>(std::stoi(entry.path().stem().string()));
    EXPECT_EQ(known.count(id), 1u);
    std::string linked = LinkedBytes(MAKEINTRESOURCEW(id), kStringsPlistType);
    // Both helpers give an empty string for something they cannot find, so equality alone would
    // not show that the table is linked.
    EXPECT_FALSE(linked.empty());
    EXPECT_EQ(linked, SourceFile("resources/strings/" + entry.path().filename().string()));
    ++tables;
  }
  // With no table found the loop would check nothing and pass.
  EXPECT_GT(tables, 0);
  EXPECT_EQ(LinkedBytes(MAKEINTRESOURCEW(kTimeZoneTable), kTimeZonePlistType),
            SourceFile("resources/timezones.kvb0"));
}

// The build hands its version over as a macro, so raising it there needs no change here. It is
// widened character by character, which suits digits and dots.
TEST(LinkedVersionInfo, ProductVersionIsTheBuildsVersion) {
  const res::VersionInfo &version = res::ProgramVersionInfo();
  std::string projectVersion = WD_PROJECT_VERSION;
  EXPECT_EQ(version.productVersion, std::u16string(projectVersion.begin(), projectVersion.end()));
  EXPECT_EQ(version.productName, u"Wendock Utility");
  EXPECT_NE(version.legalCopyright.find(u"Corva"), std::u16string::npos);
}

}  // namespace
