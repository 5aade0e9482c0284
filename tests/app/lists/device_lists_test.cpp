// The device lists: rows drawn from the process's pictures (the discovery
// list's lights, pictures, bold names and selection; the firmware list's
// check states), fixed columns, and the life of the shared PNGImageList.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/lists/discovery_list_ctrl.h"
#include "app/lists/firmware_product_list_ctrl.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/app/statics/controls_fixture.h"
#include "tests/support/solid_png.h"

namespace {

// Draws the discovery and firmware lists in a real host window and checks them by reading single
// pixels at points worked out from the row rectangles. Fill creates a list in the host,
// AddStations gives it rows, and Pump lets it paint before pixels are read. Both lists take their
// pictures from one shared PNGImageList, which the first list constructed makes and a discovery
// list's destructor deletes. Since a firmware list leaves it behind, the fixture deletes it after
// each test.
constexpr UINT kListId = 1200;
constexpr int kRowHeight = 96;
constexpr int kLightSize = 14;
constexpr int kPictureSize = 96;
constexpr int kListWidth = 320;

struct Station {
  const char16_t *name;
  int32_t picture;  // PNGImageList slot
  int32_t light;    // PNGImageList slot, as the state image index
};

// The three lights differ, because the discovery test counts three distinct colours. The long
// second name belongs to the row that gets selected.
const std::vector<Station> kStations = {
    {u"Kitchen", kFullSizeNewerSlot, kGreenLightSlot},
    {u"Upstairs Office Station With A Long Name", kCompactSlot, kAmberLightSlot},
    {u"Garage", kStorageStationSlot, kBlueLightSlot},
};

class DeviceListTest : public ControlsTest {
 protected:
  void TearDown() override {
    // A firmware list leaves the shared pictures in place. Left alive, they would break the
    // lifetime test, which starts by requiring that there are none. After a test with a discovery
    // list they may already be gone, so the call must cope with that too.
    PNGImageList::DeleteShared();
    ControlsTest::TearDown();
  }
  // The fatal assertion returns from this helper alone, not from the test that called it.
  void Fill(CListCtrl &list, int height, const std::vector<const char16_t *> &columns) {
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                            CRect(10, 10, 10 + kListWidth, 10 + height), &host, kListId));
    // Columns share the width equally: one column gets 320, two get 160 each.
    int width = kListWidth / static_cast<int>(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
      list.InsertColumn(static_cast<int>(i), columns[i], LVCFMT_LEFT, width);
  }
  void AddStations(CListCtrl &list) {
    for (size_t i = 0; i < kStations.size(); ++i) {
      const Station &s = kStations[i];
      // The light travels in the item's state bits 12 to 15, where INDEXTOSTATEIMAGEMASK puts it,
      // so a light slot used here must lie between 1 and 15; 0 would mean no state image. The mask
      // keeps the other state bits out of the insertion.
      list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_STATE, static_cast<int>(i), s.name,
                      INDEXTOSTATEIMAGEMASK(static_cast<UINT>(s.light)), LVIS_STATEIMAGEMASK, s.picture, 0);
    }
  }
  // The main window's list with the stations, the second selected.
  void FillStationsSelectingTheSecond(WAUDiscoveryListCtrl &list) {
    // Three rows of 96 plus 40 give a height of 328, leaving room for the header so that the
    // sampled points of all rows are visible.
    Fill(list, 3 * kRowHeight + 40, {u"Devices"});
    AddStations(list);
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // Lets the list paint; the pixel checks read what has been drawn.
    ui::test::Pump();
  }
  // The rectangle is in the list's client coordinates, the same ones PixelAt is given together
  // with the list.
  CRect Row(CListCtrl &list, int item) {
    CRect row;
    list.GetItemRect(item, &row, LVIR_BOUNDS);
    return row;
  }
};

TEST_F(DeviceListTest, DiscoveryRowsShowLightPictureAndNameOnTheirSelectionColour) {
  WAUDiscoveryListCtrl list;
  FillStationsSelectingTheSecond(list);
  ASSERT_TRUE(ui::test::Screenshot(&host, ScreenshotPath("discovery_list.png")));

  std::set<COLORREF> lights;
  for (int item = 0; item < 3; ++item) {
    SCOPED_TRACE(item);
    CRect row = Row(list, item);
    EXPECT_EQ(row.Height(), kRowHeight) << "the row image list sets the height";
    // Row 1 is the one the helper selected, so it alone has the highlight colour.
    COLORREF background = GetSysColor(item == 1 ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    // Two pixels in from the corner lies left of the light and clear of the picture, so it shows
    // plain background.
    EXPECT_EQ(ui::test::PixelAt(&list, CPoint(row.left + 2, row.top + 2)), background);
    // The light starts 6 pixels in and is 14 wide, so its middle is 13 pixels from the row's left
    // edge.
    COLORREF light = ui::test::PixelAt(&list, CPoint(row.left + 6 + kLightSize / 2, row.CenterPoint().y));
    EXPECT_NE(light, background) << "the status light";
    lights.insert(light);
    // In a row 320 wide the picture starts at 112 and its middle is at 160. A third of the way
    // down, at 32, the point stays well above the name.
    CPoint pictureMiddle(row.left + (row.Width() - kPictureSize) / 2 + kPictureSize / 2,
                         row.top + kPictureSize / 3);
    EXPECT_NE(ui::test::PixelAt(&list, pictureMiddle), background) << "the product picture";
  }
  EXPECT_EQ(lights.size(), 3u) << "green, amber and blue lights";
}

// The darkest pixel on a line through the name under the picture of item.
int DarkestOfName(CListCtrl &list, const CRect &row) {
  // The sampled line runs 78 pixels below the row's top, through the name drawn over the lower
  // part of the picture's area.
  constexpr int kNameMiddle = kPictureSize - 18;
  // Starts at 765, the sum for pure white, so any darker pixel replaces it.
  int darkest = 3 * 255;
  for (int x = row.left; x < row.right; ++x) {
    COLORREF pixel = ui::test::PixelAt(&list, CPoint(x, row.top + kNameMiddle));
    darkest = std::min(darkest, GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel));
  }
  return darkest;
}

// Uses the same scale as DarkestOfName, 0 for black to 765 for white, so the two results can be
// compared directly.
int Brightness(COLORREF color) {
  return GetRValue(color) + GetGValue(color) + GetBValue(color);
}

// While the window that holds the list waits for a modal dialog, the list is
// greyed with the rest of the window: the selected row in the face colour,
// no name darker than greyed text. Once the dialog is gone, the colours are
// back.
TEST_F(DeviceListTest, DiscoveryRowsAreGreyedWhileTheirWindowWaitsForADialog) {
  WAUDiscoveryListCtrl list;
  FillStationsSelectingTheSecond(list);
  // The points are worked out before the dialog opens, and the same ones serve during and after
  // it.
  const CRect unselected = Row(list, 0);
  const CPoint inSelection(Row(list, 1).left + 2, Row(list, 1).top + 2);
  // Must be registered before MessageBoxW, which does not return until this handler has ended the
  // dialog.
  ui::test::OnNextModal([&](CDialog *prompt) {
    ASSERT_TRUE(ui::test::Screenshot(&host, ScreenshotPath("discovery_list_under_prompt.png")));
    EXPECT_EQ(ui::test::PixelAt(&list, inSelection), GetSysColor(COLOR_BTNFACE));
    EXPECT_GE(DarkestOfName(list, unselected), Brightness(GetSysColor(COLOR_GRAYTEXT)));
    prompt->EndDialog(IDOK);
  });
  // The host is the owner, so it is disabled for as long as the box is open; that is the state the
  // list greys itself for.
  EXPECT_EQ(MessageBoxW(host.m_hWnd, u"Revert the changes?", u"Revert?", MB_OKCANCEL), IDOK);
  // The enabled list has to repaint before its normal colours can be read.
  ui::test::Pump();
  EXPECT_EQ(ui::test::PixelAt(&list, inSelection), GetSysColor(COLOR_HIGHLIGHT));
  // The strict comparison also proves that the sampled line really crosses the name: were there no
  // text on it, the check made under the dialog would pass for nothing.
  EXPECT_LT(DarkestOfName(list, unselected), Brightness(GetSysColor(COLOR_GRAYTEXT)));
}

// The main window's list is empty at start: its pictures wait for a row.
TEST_F(DeviceListTest, AnEmptyListDrawnDecodesNoPictureUntilItsFirstRow) {
  WAUDiscoveryListCtrl list;
  Fill(list, 3 * kRowHeight + 40, {u"Devices"});
  ui::test::Pump();
  // Constructing the list already makes the shared object; decoding the pictures is a separate,
  // later step.
  ASSERT_NE(PNGImageList::Shared(), nullptr);
  EXPECT_FALSE(PNGImageList::Shared()->Loaded());
  AddStations(list);
  ui::test::Pump();
  EXPECT_TRUE(PNGImageList::Shared()->Loaded());
  CRect row = Row(list, 0);
  EXPECT_NE(ui::test::PixelAt(&list, CPoint(row.CenterPoint().x, row.top + kPictureSize / 3)),
            GetSysColor(COLOR_WINDOW))
      << "the product picture";
}

// Rows that all go, the list drawn empty, and come back show their pictures.
TEST_F(DeviceListTest, RowsThatAllGoAndComeBackShowTheirPictures) {
  WAUDiscoveryListCtrl list;
  Fill(list, 3 * kRowHeight + 40, {u"Devices"});
  ui::test::Pump();
  AddStations(list);
  ui::test::Pump();
  CRect first = Row(list, 0);
  list.DeleteAllItems();
  ui::test::Pump();
  // Kept from before the deletion, since an item that is gone has no rectangle to ask for.
  CPoint picture(first.CenterPoint().x, first.top + kPictureSize / 3);
  // Proves that the empty list was repainted, so the pictures found later were drawn again and are
  // not left over.
  EXPECT_EQ(ui::test::PixelAt(&list, picture), GetSysColor(COLOR_WINDOW)) << "no row, no picture";
  AddStations(list);
  ui::test::Pump();
  ASSERT_TRUE(ui::test::Screenshot(&host, ScreenshotPath("discovery_list_rows_back.png")));
  for (int item = 0; item < static_cast<int>(kStations.size()); ++item) {
    CRect row = Row(list, item);
    EXPECT_NE(ui::test::PixelAt(&list, CPoint(row.CenterPoint().x, row.top + kPictureSize / 3)),
              GetSysColor(COLOR_WINDOW))
        << "the picture of row " << item;
  }
}

TEST_F(DeviceListTest, ARowWhosePictureSlotsAreEmptyKeepsItsBackground) {
  WAUDiscoveryListCtrl list;
  Fill(list, 2 * kRowHeight + 40, {u"Devices"});
  // The picture index lies three past the end of the slots, where GetImage returns null. Drawing
  // must then leave the background as it is.
  list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_STATE, 0, u"Unknown", INDEXTOSTATEIMAGEMASK(12),
                  LVIS_STATEIMAGEMASK, kPNGImageSlotCount + 3, 0);
  ui::test::Pump();
  CRect row = Row(list, 0);
  COLORREF window = GetSysColor(COLOR_WINDOW);
  // These are the points where the other discovery tests find a light and a picture; here both
  // must show the window colour.
  EXPECT_EQ(ui::test::PixelAt(&list, CPoint(row.left + 6 + kLightSize / 2, row.CenterPoint().y)), window);
  EXPECT_EQ(ui::test::PixelAt(&list, CPoint(row.CenterPoint().x, row.top + kPictureSize / 3)), window);
}

// Three check pictures of distinct colours stand for unchecked, checked and
// no check state.
TEST_F(DeviceListTest, FirmwareRowsShowTheirCheckStateAndProduct) {
  const COLORREF kUnchecked = RGB(200, 0, 0), kChecked = RGB(0, 160, 0), kStateless = RGB(0, 0, 200);
  CImageList checks;
  ASSERT_TRUE(checks.Create(16, 16, ILC_COLOR32, 3, 0));
  // The order matters: state image numbers count from one, so state 1 shows the first picture,
  // unchecked, and state 2 the second, checked. A row with state 0 is expected to show the third.
  for (COLORREF c : {kUnchecked, kChecked, kStateless}) {
    ASSERT_GE(checks.AddPng(SolidPng(16, 16, GetRValue(c), GetGValue(c), GetBValue(c))), 0);
  }
  // Declared after the check pictures, so the list is destroyed before them.
  WAUFirmwareProductListCtrl list;
  Fill(list, 3 * kRowHeight + 40, {u"", u"Product"});
  list.SetImageList(&checks, LVSIL_STATE);
  struct Row {
    const char16_t *name;
    UINT state;
    COLORREF check;
  };
  const Row rows[] = {{u"Checked", INDEXTOSTATEIMAGEMASK(2), kChecked},
                      {u"Unchecked", INDEXTOSTATEIMAGEMASK(1), kUnchecked},
                      {u"Stateless", 0, kStateless}};
  for (int i = 0; i < 3; ++i) {
    // The first column carries the check and the picture index but no text; the product's name is
    // set on the second column.
    list.InsertItem(LVIF_IMAGE | LVIF_STATE, i, u"", rows[i].state, LVIS_STATEIMAGEMASK, kFullSizeOlderSlot,
                    0);
    list.SetItemText(i, 1, rows[i].name);
  }
  // Row 0 is selected to show that a firmware row keeps the window colour even then.
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  ui::test::Pump();
  ASSERT_TRUE(ui::test::Screenshot(&host, ScreenshotPath("firmware_list.png")));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    CRect check;
    list.GetSubItemRect(i, 0, LVIR_BOUNDS, check);
    // The check is 16 pixels square and starts 4 in, so its middle is 12 from the left. In a row
    // 96 high its top is at (96 - 10) / 2 - 8 = 35 and its middle at 43.
    CPoint inCheck(check.left + 4 + 8, check.top + (check.Height() - 10) / 2 - 8 + 8);
    EXPECT_EQ(ui::test::PixelAt(&list, inCheck), rows[i].check);
    CRect product;
    list.GetSubItemRect(i, 1, LVIR_BOUNDS, product);
    EXPECT_EQ(ui::test::PixelAt(&list, CPoint(product.left + 2, product.top + 2)), GetSysColor(COLOR_WINDOW))
        << "no selection colour";
    EXPECT_NE(ui::test::PixelAt(&list, CPoint(product.CenterPoint().x, product.top + kPictureSize / 3)),
              GetSysColor(COLOR_WINDOW))
        << "the product picture";
  }
}

TEST_F(DeviceListTest, DraggingAColumnDividerOfEitherListChangesNothing) {
  WAUDiscoveryListCtrl discovery;
  Fill(discovery, 200, {u"Devices", u"Other"});
  WAUFirmwareProductListCtrl firmware;
  // Created directly because Fill uses one fixed position and ID; this list sits below the first,
  // which ends at 210, and takes the next ID.
  ASSERT_TRUE(
      firmware.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 220, 330, 420), &host, kListId + 1));
  firmware.InsertColumn(0, u"", LVCFMT_LEFT, 40);
  firmware.InsertColumn(1, u"Product", LVCFMT_LEFT, 200);
  ui::test::Pump();
  for (CListCtrl *list : {static_cast<CListCtrl *>(&discovery), static_cast<CListCtrl *>(&firmware)}) {
    int before = list->GetColumnWidth(0);
    // The two drags differ in size, so if both took effect the width would still end up changed by
    // 20 instead of cancelling out.
    ui::test::DragHeaderEdge(list->GetHeaderCtrl(), 0, 40);
    ui::test::DragHeaderEdge(list->GetHeaderCtrl(), 0, -20);
    EXPECT_EQ(list->GetColumnWidth(0), before);
  }
}

TEST_F(DeviceListTest, TheFirstListMakesThePicturesAndTheDiscoveryListDeletesThem) {
  // Holds because the fixture deletes the shared pictures after each test.
  ASSERT_EQ(PNGImageList::Shared(), nullptr);
  PNGImageList *made = nullptr;
  {
    WAUFirmwareProductListCtrl firmware;
    made = PNGImageList::Shared();
    ASSERT_NE(made, nullptr);
    // Declared second and therefore destroyed first, so the firmware list's destructor runs when
    // the shared pictures are already gone and must not need them.
    WAUDiscoveryListCtrl discovery;
    EXPECT_EQ(PNGImageList::Shared(), made) << "one list for the process";
  }
  EXPECT_EQ(PNGImageList::Shared(), nullptr) << "the discovery list's destructor deletes it";
  { WAUFirmwareProductListCtrl firmware; }
  // With the discovery list gone, a new firmware list makes the pictures afresh and they outlive
  // it.
  EXPECT_NE(PNGImageList::Shared(), nullptr) << "a firmware list leaves it";
}

TEST(PNGImageListTest, SlotsHoldTheirPicturesAndOutOfRangeIsNull) {
  // A separate instance, so this test neither needs nor disturbs the shared one.
  PNGImageList list;
  EXPECT_EQ(list.GetImage(kBlueLightSlot), nullptr) << "before Load";
  EXPECT_EQ(list.Load(), 0);
  const struct {
    int32_t slot;
    UINT size;
  } slots[] = {{kBlueLightSlot, 14},      {kAmberLightSlot, 14},    {kGreenLightSlot, 14},
               {kFullSizeOlderSlot, 96},  {kCompactSlot, 96},       {kFullSizeNewerSlot, 96},
               {kStorageStationSlot, 96}, {kWirelessClientSlot, 96}};
  for (const auto &s : slots) {
    SCOPED_TRACE(s.slot);
    const PngImage *image = list.GetImage(s.slot);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), s.size);
  }
  // The valid slots run from 0 to kPNGImageSlotCount - 1; the values just outside either end give
  // null.
  EXPECT_EQ(list.GetImage(-1), nullptr);
  EXPECT_EQ(list.GetImage(kPNGImageSlotCount), nullptr);
  EXPECT_EQ(list.Load(), 0) << "a second load returns at once";
}

}  // namespace
