// Property-bound controls on a session opened from a station's settings:
// which control each property gets, loading it, storing the edits back.
#include <set>
#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/display/product_names.h"
#include "app/display/property_texts.h"
#include "app/layout/layout_ids.h"
#include "app/layout/layout_refill.h"
#include "app/strings/shared_resource_wrangler.h"
#include "station/catalog/catalog_lookup.h"
#include "station/model/key_paths.h"
#include "station/common/station_errors.h"
#include "tests/app/layout/layout_fixture.h"

using four_char_codes::C;

// Each test starts with a manager whose page leaves a column 300 wide (480 - 180) and with an open
// session that supplies the values to load and takes the edits.
class PropertyControlTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    MakePage(480, 600, 180, 20);
    session_ = OpenSessionWithPorts(1);
    ASSERT_NE(session_, nullptr);
    // The manager receives a plain pointer and does not own the session, so the session has to
    // live as long as the manager uses it.
    manager_->SetConfigWin(session_.get());
  }
  void TearDown() override {
    // The manager goes before the session because it holds a pointer to it, and both go before the
    // base fixture takes the page down.
    manager_.reset();
    session_.reset();
    LayoutTest::TearDown();
  }
  // The pending edit of a path, or "" when it has none.
  std::string PendingText(const char *path) {
    std::string text;
    // A result of 0 means success. kModeChanged limits the read to pending edits, so a value that
    // only the station holds gives "".
    return session_->GetStringAtPath(path, &text, kModeChanged) == 0 ? text : "";
  }
  bool HasPendingEdit(const char *path) { return session_->GetValueAtPath(path, kModeChanged) != nullptr; }

  std::unique_ptr<BaseStationConfigWin> session_;
};

TEST_F(PropertyControlTest, ASecondCallReturnsTheControlAndAPasswordGetsItsTwin) {
  CWnd *name = manager_->AddPropertyControlByCode(C("raNm"), false, false, 0, false);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetDlgCtrlID(), C("raNm"));
  int32_t cursor = manager_->CursorY();
  EXPECT_EQ(manager_->AddPropertyControlByCode(C("raNm"), false, false, 0, false), name);
  // Returning the existing control must not move the cursor, or the next row would leave an empty
  // gap.
  EXPECT_EQ(manager_->CursorY(), cursor);

  CWnd *password = manager_->AddPropertyControlByCode(C("syPW"), false, false, 0, false);
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->GetDlgCtrlID(), C("syPW"));
  EXPECT_TRUE(password->GetStyle() & ES_PASSWORD);
  // For a password the second call is not a plain repeat: it adds the verify field, and from the
  // third call on that field is what comes back.
  CWnd *twin = manager_->AddPropertyControlByCode(C("syPW"), false, false, 0, false);
  ASSERT_NE(twin, nullptr);
  EXPECT_NE(twin, password);
  EXPECT_EQ(manager_->FindVerifyField(C("syPW")), twin);
  // The property's code is already the first field's id, so the twin needs an automatic one.
  EXPECT_GE(twin->GetDlgCtrlID(), kFirstAutomaticId);
  EXPECT_LE(twin->GetDlgCtrlID(), kLastAutomaticId);
  ASSERT_NE(manager_->FindVerifyLabel(C("syPW")), nullptr);
  EXPECT_EQ(TextOf(manager_->FindVerifyLabel(C("syPW"))), "Verify Password:");
  EXPECT_EQ(manager_->AddPropertyControlByCode(C("syPW"), false, false, 0, false), twin) << "no third field";
}

TEST_F(PropertyControlTest, TheSecondRadiosChannelPopupHasItsOwnIdAndTheChannelsLabel) {
  CWnd *popup = manager_->AddPropertyControlByName("WiFi.radios.[1].bsRC", false, true, 0, false);
  ASSERT_NE(popup, nullptr);
  // The id differs from the bsRC code itself, so the channel popups of two radios can be told
  // apart on one page.
  EXPECT_EQ(popup->GetDlgCtrlID(), C("bsR1"));
  CString channel;
  // The label's text is looked up under bsRC, the property, and not under the popup's own id bsR1.
  ASSERT_EQ(PropertyDisplayName(C("bsRC"), &channel, session_->ProductId()), 0);
  CWnd *label = manager_->FindControl("WiFi.radios.[1].bsRC.Label");
  ASSERT_NE(label, nullptr);
  CString expected = channel;
  WDLayoutManager::AppendLabelColon(&expected);
  EXPECT_EQ(TextOf(label), expected.ToUtf8());
}

TEST_F(PropertyControlTest, KindsWithoutAControlOfTheirOwnGiveNull) {
  EXPECT_EQ(manager_->AddPropertyControlByCode(C("syVs"), true, false, 0, false), nullptr);  // display only
  EXPECT_EQ(manager_->AddPropertyControlByCode(C("zzzz"), true, false, 0, false), nullptr);  // unknown
  // Only the parent is registered: a refused code must not leave a label behind.
  EXPECT_EQ(manager_->Registry().size(), 1u);
}

TEST_F(PropertyControlTest, TheNetworkNameIsAComboBoxWhenTheRadioJoinsOrExtends) {
  struct Case {
    int32_t networkMode;
    const char *className;
  };
  for (const Case &c : {Case{20, "COMBOBOX"}, Case{1, "COMBOBOX"}, Case{0, "EDIT"}}) {
    SCOPED_TRACE(c.networkMode);
    // Without the reset, the name field of the previous mode would be found and returned, whatever
    // the new mode asks for.
    manager_->Reset();
    ASSERT_EQ(session_->SetIntAtPath("WiFi.radios.[0].bsNM", c.networkMode), 0);
    CWnd *name = manager_->AddPropertyIfPresent("WiFi.radios.[0].raNm", false, true, 0, false);
    ASSERT_NE(name, nullptr);
    // The window class is the visible difference between a list of networks to choose from and a
    // plain field to type in.
    EXPECT_NE(ui::test::Dump(name).find(c.className), std::string::npos) << ui::test::Dump(name);
  }
  EXPECT_EQ(manager_->AddPropertyIfPresent("WiFi.radios.[0].zzzz", false, false, 0, false), nullptr);
}

TEST_F(PropertyControlTest, DurationsLoadInTheLargestWholeUnitAndStoreInSeconds) {
  struct Case {
    int32_t seconds;
    const char *number;
    uint32_t unit;
  };
  // 7200 is 2 whole hours. 7199 is not, so it falls to minutes and the division drops the rest:
  // 7199 / 60 = 119. 59 seconds would give 0 minutes and shows as 1 instead. 172800 is 2 days of
  // 86400.
  const Case cases[] = {{7200, "2", 3600}, {7199, "119", 60}, {59, "1", 60}, {172800, "2", 86400}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seconds);
    // Values are loaded when a control is made, so each case needs a new field.
    manager_->Reset();
    ASSERT_EQ(session_->SetIntAtPath("dhLe", c.seconds), 0);
    CWnd *field = manager_->AddPropertyControlByCode(C("dhLe"), true, false, 0, false);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(TextOf(field), c.number);
    auto *unit = dynamic_cast<CComboBox *>(manager_->FindTimeUnitPopup(C("dhLe")));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetDlgCtrlID(), 28784u);
    ASSERT_GE(unit->GetCurSel(), 0);
    // The popup's item data is the length of the unit in seconds, which is what the number is
    // multiplied by on storing.
    EXPECT_EQ(unit->GetItemData(unit->GetCurSel()), c.unit);
  }
  CWnd *field = manager_->FindControl("dhLe");
  auto *unit = dynamic_cast<CComboBox *>(manager_->FindTimeUnitPopup(C("dhLe")));
  field->SetWindowText(u"3");
  for (int i = 0; i < unit->GetCount(); ++i) {
    // The unit is chosen by its data, so the test does not depend on the order of the items.
    if (unit->GetItemData(i) == 3600) unit->SetCurSel(i);
  }
  ASSERT_EQ(manager_->StoreProperty(C("dhLe")), 0);
  int32_t stored = 0;
  ASSERT_EQ(session_->GetIntAtPath("dhLe", &stored, kModeChanged), 0);
  // 3 in the field times the unit's 3600 is 10800 seconds.
  EXPECT_EQ(stored, 10800);
}

TEST_F(PropertyControlTest, TheConfigurePopupKeepsTheStationsOwnBits) {
  ASSERT_EQ(session_->SetIntAtPath("waCV", 0x334D), 0);
  auto *popup =
      dynamic_cast<CComboBox *>(manager_->AddPropertyControlByCode(C("waCV"), false, false, 0, false));
  ASSERT_NE(popup, nullptr);
  int index = popup->AddString(u"manually");
  // 1024 is 0x400. Storing swaps the 0x300 in 0x334D for it and leaves 0x3000 and 0x4D as they
  // were, which gives 0x344D.
  popup->SetItemData(index, 1024);
  popup->SetCurSel(index);
  ASSERT_EQ(manager_->StorePopupProperty(C("waCV")), 0);
  int32_t stored = 0;
  ASSERT_EQ(session_->GetIntAtPath("waCV", &stored), 0);
  EXPECT_EQ(stored, 0x344D);
}

TEST_F(PropertyControlTest, PopupsNeverHoldTheGroupSeparatorNorValuesWithoutText) {
  auto *popup = manager_->AddPopup("moID", true, nullptr, -1, false);
  // The last argument asks for every value, including those that the normal list hides, so the
  // check covers the longest list.
  WDLayoutManager::FillPopupFromChoiceList(session_.get(), popup, "moID", true);
  ASSERT_GT(popup->GetCount(), 0);
  for (int i = 0; i < popup->GetCount(); ++i) {
    EXPECT_NE(popup->GetItemData(i), 8888u);
    CString text;
    popup->GetLBText(i, text);
    EXPECT_FALSE(text.IsEmpty());
  }
}

// What a popup shows: its selection, then its items with their values.
std::string PopupShows(CComboBox *popup) {
  std::string shown = std::to_string(popup->GetCurSel());
  for (int i = 0; i < popup->GetCount(); ++i) {
    CString text;
    popup->GetLBText(i, text);
    shown += "|" + text.ToUtf8() + "=" + std::to_string(popup->GetItemData(i));
  }
  return shown;
}

TEST_F(PropertyControlTest, APopupFilledAgainFromTheSameChoicesShowsWhatANewlyFilledOneShows) {
  auto *probe = manager_->AddPopup("probe", true, nullptr, -1, false);
  WDLayoutManager::FillPopupFromChoiceList(session_.get(), probe, "moID", false);
  const std::string filled = PopupShows(probe);
  ASSERT_GT(probe->GetCount(), 1);
  // The selection is moved first, so the refill has to put back the selection as well as the
  // items.
  probe->SetCurSel(probe->GetCount() - 1);
  WDLayoutManager::FillPopupFromChoiceList(session_.get(), probe, "moID", false);
  EXPECT_EQ(PopupShows(probe), filled) << "filled again in place";

  // Filled and not loaded, chosen from, then taken back by a refill.
  auto *made = dynamic_cast<CComboBox *>(manager_->AddPropertyControlByCode(C("moID"), false, true, 0, false));
  ASSERT_NE(made, nullptr);
  const std::string fresh = PopupShows(made);
  made->SetCurSel(made->GetCount() - 1);
  CComboBox *again = nullptr;
  {
    // While this object lives, a control added again after a Reset is the same one as before, not
    // a new one. The block ends the refill before the results are compared.
    ScopedLayoutRefill refill;
    manager_->Reset();
    // The controls are added again in the order in which they were first made.
    ASSERT_EQ(manager_->AddPopup("probe", true, nullptr, -1, false), probe);
    again = dynamic_cast<CComboBox *>(manager_->AddPropertyControlByCode(C("moID"), false, true, 0, false));
  }
  ASSERT_EQ(again, made) << "taken back";
  // A control taken back keeps its window, so without clearing it would still show the last item
  // chosen above.
  EXPECT_EQ(PopupShows(again), fresh);
}

TEST_F(PropertyControlTest, StoringAllWritesEnabledControlsAndStopsAtTheFirstError) {
  bool wasClosed = false;
  int32_t channelBefore = 0;
  ASSERT_EQ(session_->GetBoolAtPath("WiFi.radios.[0].raCl", wasClosed), 0);
  // Radio 1 works at 2.4 GHz, whose channels the fixture station lists.
  ASSERT_EQ(session_->GetIntAtPath("WiFi.radios.[1].bsRC", &channelBefore), 0);
  CWnd *name = manager_->AddPropertyControlByName("WiFi.radios.[0].raNm", true, false, 0, false);
  auto *channel = dynamic_cast<CComboBox *>(
      manager_->AddPropertyControlByName("WiFi.radios.[1].bsRC", true, true, 0, false));
  auto *closed = dynamic_cast<CButton *>(
      manager_->AddPropertyControlByName("WiFi.radios.[0].raCl", true, false, 0, false));
  ASSERT_NE(name, nullptr);
  ASSERT_NE(channel, nullptr);
  ASSERT_NE(closed, nullptr);
  // Checked before the box is changed, to show that the control was made with the station's value
  // in it.
  EXPECT_EQ(closed->GetCheck() == BST_CHECKED, wasClosed) << "loaded";
  name->SetWindowText(u"Garden");
  closed->SetCheck(wasClosed ? BST_UNCHECKED : BST_CHECKED);
  // The box is switched to the opposite value and then disabled, so if it were stored all the
  // same, the comparison below would fail.
  closed->EnableWindow(FALSE);
  ASSERT_GT(channel->GetCount(), 1);
  // Picks an item whose value differs from the stored channel; otherwise an unchanged channel
  // after storing would prove nothing.
  int other = static_cast<int32_t>(channel->GetItemData(0)) == channelBefore ? 1 : 0;
  channel->SetCurSel(other);

  ASSERT_EQ(manager_->StoreAllProperties(), 0);
  EXPECT_EQ(PendingText("WiFi.radios.[0].raNm"), "Garden");
  bool closedAfter = false;
  ASSERT_EQ(session_->GetBoolAtPath("WiFi.radios.[0].raCl", closedAfter), 0);
  EXPECT_EQ(closedAfter, wasClosed) << "a disabled control is not stored";
  int32_t channelAfter = 0;
  ASSERT_EQ(session_->GetIntAtPath("WiFi.radios.[1].bsRC", &channelAfter), 0);
  EXPECT_EQ(channelAfter, channelBefore) << "the channel popups are stored by their pages";

  // A field that does not hold a number stops the walk with its error.
  CWnd *count = manager_->AddPropertyControlByCode(C("bsGK"), false, false, 0, false);
  ASSERT_NE(count, nullptr);
  struct Case {
    const char16_t *typed;
    int32_t result;
  };
  // "12x" has text after the digits, 4294967296 is 2 to the 32nd, one more than 32 bits hold, and
  // -1 has a sign. Spaces around a number are accepted.
  for (const Case &c : {Case{u"12x", kNotConvertibleErr}, Case{u"4294967296", kNotConvertibleErr},
                        Case{u"-1", kNotConvertibleErr}, Case{u" 8080 ", 0}}) {
    count->SetWindowText(c.typed);
    // The earlier controls are still on the page, so the error has to come through the whole walk
    // and not just from the one field.
    EXPECT_EQ(manager_->StoreAllProperties(), c.result) << CString(c.typed).ToUtf8();
  }
}

TEST_F(PropertyControlTest, PasswordPairs) {
  manager_->AddPropertyControlByCode(C("syPW"), false, false, 0, false);
  // The second call for the same code adds the verify field that the pairs below need.
  manager_->AddPropertyControlByCode(C("syPW"), false, false, 0, false);
  CString missing, mismatch, reenter;
  GetLocalizedString(537, "missingPassword", &missing);
  GetLocalizedString(537, "mismatchPassword", &mismatch);
  GetLocalizedString(537, "mismatchPasswordReenter", &reenter);
  ASSERT_FALSE(missing.IsEmpty());
  struct Case {
    const char16_t *first;
    const char16_t *second;
    bool required;
    bool result;
    std::string error;
    std::string password;
  };
  // Two empty fields fail only when a password is required. On a mismatch the error joins two
  // texts with a space, and the password returned is the first field's, or the second's when the
  // first is empty: "" and "abd" give "abd".
  const Case cases[] = {
      {u"", u"", true, false, missing.ToUtf8(), ""},
      {u"", u"", false, true, "", ""},
      {u"abc", u"abd", false, false, mismatch.ToUtf8() + " " + reenter.ToUtf8(), "abc"},
      {u"", u"abd", false, false, mismatch.ToUtf8() + " " + reenter.ToUtf8(), "abd"},
      {u"walnut", u"walnut", true, true, "", "walnut"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(CString(c.first).ToUtf8() + "/" + CString(c.second).ToUtf8());
    manager_->FindControl("syPW")->SetWindowText(c.first);
    manager_->FindVerifyField(C("syPW"))->SetWindowText(c.second);
    CString password, error;
    EXPECT_EQ(manager_->ValidatePasswordPair(C("syPW"), &password, &error, c.required), c.result);
    EXPECT_EQ(error.ToUtf8(), c.error);
    EXPECT_EQ(password.ToUtf8(), c.password);
  }
  // Code 0 names no property and passes even when a password is required, so the null outputs are
  // not needed.
  EXPECT_TRUE(manager_->ValidatePasswordPair(0, nullptr, nullptr, true));
}

TEST_F(PropertyControlTest, ChangedCheckBoxesAndPopupsAgainstTheStoredValue) {
  auto *closed =
      dynamic_cast<CButton *>(manager_->AddPropertyControlByCode(C("raCl"), true, false, 0, false));
  ASSERT_NE(closed, nullptr);
  // 9 is neither on nor off, so the check further down shows that the value is written even when
  // the call reports no change.
  uint8_t value = 9;
  EXPECT_FALSE(manager_->GetChangedControlByte(C("raCl"), &value));
  bool wasChecked = closed->GetCheck() == BST_CHECKED;
  EXPECT_EQ(value, wasChecked ? 1 : 0);
  closed->SetCheck(wasChecked ? BST_UNCHECKED : BST_CHECKED);
  EXPECT_TRUE(manager_->GetChangedControlByte(C("raCl"), &value));
  EXPECT_EQ(value, wasChecked ? 0 : 1);
  uint32_t wide = 0;
  EXPECT_FALSE(manager_->GetChangedControlValue(C("raNm"), &wide)) << "text fields are not compared";
}

TEST_F(PropertyControlTest, LabelledValuesWrapAndMoveTheCursor) {
  int32_t top = manager_->CursorY();
  CStatic *shortValue = manager_->AddPropertyLabeledTextByCode(C("syVs"), u"7.9", 0);
  ASSERT_NE(shortValue, nullptr);
  // The width of 18 comes from the text, not from the column's 300. The cursor moves by the height
  // of 17 and a gap of 8, which makes 25.
  EXPECT_EQ(RectOf(shortValue), CRect(180, top, 180 + 18, top + 17));
  EXPECT_EQ(manager_->CursorY(), top + 25);
  CStatic *longValue = manager_->AddLabeledValue(
      -1, "long", u"Notes", u"Every user of the network sees every disk and every printer on it", 0);
  EXPECT_EQ(RectOf(longValue).Height(), 26);
  // The long text wraps to a height of 26, which is 9 more than the single line's 17, so its row
  // takes 25 + 9 = 34 and the two rows together 59.
  EXPECT_EQ(manager_->CursorY(), top + 25 + 25 + 9);
  LayoutEntry entry;
  ASSERT_TRUE(manager_->FindEntry("long", &entry));
  EXPECT_EQ(entry.kind, kControlValueText);
}

TEST_F(PropertyControlTest, ValidationTextsByKeyLength) {
  auto lookup = [](uint16_t table, const char *key) {
    std::string text;
    SharedResourceWrangler::LookupUTF8String(table, key, &text);
    return text;
  };
  struct Case {
    const char *key;
    std::string text;  // empty: none
    uint32_t named;
  };
  // The length of the part after the dot decides. One letter picks a general text with the
  // property's name in it, and two or three letters give none. Four letters are looked up as a
  // text of their own or as the description of a property, which is then returned as the named
  // code.
  const Case cases[] = {
      {"raNm.A", "A value for \"Wireless Network Name\" is required.", 0},
      {"raNm.E", "The value for \"Wireless Network Name\" is invalid.", 0},
      {"raNm.Z", "", 0},
      {"raNm.AB", "", 0},
      {"raNm.AB7", "", 0},
      {"raNm.acEm", lookup(242, "vErr.acEm"), 0},
      {"raNm.6gdn", lookup(242, "6gdn.description"), C("6gdn")},
      {"raNm.nope", "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    // Both outputs start with leftovers because a failed lookup has to clear them too, not just
    // return kAbsentErr.
    std::string text = "left over";
    uint32_t named = 7;
    EXPECT_EQ(manager_->GetValidationErrorText(C("raNm"), c.key, &text, &named),
              c.text.empty() ? kAbsentErr : 0);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(named, c.named);
  }
  uint32_t code = 0;
  EXPECT_TRUE(WDLayoutManager::ParseErrorKeyProperty("raNm.6gdn", &code));
  EXPECT_FALSE(WDLayoutManager::ParseErrorKeyProperty("raNm.acEm", &code));
  // Without a dot there is no property in front of the key, so the same four letters are not
  // accepted alone.
  EXPECT_FALSE(WDLayoutManager::ParseErrorKeyProperty("6gdn", &code));
}

TEST_F(PropertyControlTest, TheWideAreaHostnameTextNamesTheProduct) {
  std::string text;
  // The named code is optional: null is passed for it here.
  ASSERT_EQ(manager_->GetValidationErrorText(C("bsWA"), "bsWA.rWAT", &text, nullptr), 0);
  CString product;
  ProductNameForStation(session_.get(), &product, true);
  ASSERT_FALSE(product.IsEmpty());
  EXPECT_NE(text.find(product.ToUtf8()), std::string::npos) << text;
  // The text has a place for the product's name; a remaining "%s" would mean that it was not
  // filled in.
  EXPECT_EQ(text.find("%s"), std::string::npos);
}

// A text field made for a descriptor takes only what its text format
// allows, within the descriptor's limit: UTF-8 bytes for free text and disk
// names, characters otherwise.
TEST_F(PropertyControlTest, TextFieldsKeepToTheirTextFormat) {
  // The limits show where the next character no longer fits. In raNm ten of these take 30 bytes
  // and an eleventh would make 33; in IDNm nine take 27 and a tenth would make 30.
  const std::u16string eleven(11, u'\u30c7');  // three bytes each
  const std::u16string twentyEight(28, u'\u30c7');
  struct Case {
    uint32_t code;
    std::u16string typed;
    std::u16string shown;
  } cases[] = {
      {C("IDNm"), u".Vault/Disk:One", u"VaultDiskOne"},
      {C("IDNm"), twentyEight, std::u16string(9, u'\u30c7')},
      {C("raNm"), eleven, std::u16string(10, u'\u30c7')},
      {C("syPW"), u"p\u00e9rgola1", u"prgola1"},
      {C("waIP"), u"10.0.1.x9", u"10.0.1.9"},
      {C("waIP"), u"1234567890123456", u"123456789012345"},
      {C("waDN"), u"home lan.example", u"homelan.example"},
      {C("syDN"), u"my_base", u"mybase"},
      {C("6Wad"), u"fe80::g1", u"fe80::1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(PropertyCodeToString(c.code) + " " + CString(c.typed).ToUtf8());
    // A code listed twice gets the same field again, which is why it is emptied below. syPW must
    // stay listed once, as a second call would return its verify field.
    CWnd *field = manager_->AddPropertyControlByCode(c.code, false, false, 0, false);
    ASSERT_NE(field, nullptr);
    field->SetWindowText(u"");
    // The text is typed rather than set, because it is the single keystrokes that the format
    // accepts or drops. Only characters are judged here: waIP takes fifteen digits in a row,
    // although they are no address.
    ui::test::Type(field, c.typed);
    CString shown;
    field->GetWindowText(shown);
    EXPECT_EQ(shown.ToUtf8(), CString(c.shown).ToUtf8());
  }
}

TEST_F(PropertyControlTest, TextFieldChecks) {
  manager_->AddPropertyControlByCode(C("slCl"), false, false, 0, false);
  CWnd *field = manager_->FindControl("slCl");
  ASSERT_NE(field, nullptr);
  std::string label;
  SharedResourceWrangler::LookupUTF8String(218, "slCl", &label);
  struct Case {
    const char16_t *typed;
    bool result;
    std::string error;
  };
  // Every text here consists of characters an address may contain, so this is the check of the
  // whole value: 300 is too large for one part and 10.0.1 lacks the fourth. An IPv6 address passes
  // too.
  const Case cases[] = {
      {u"", false, "A value for \"" + label + "\" is required."},
      {u"10.0.1.300", false, "The value for \"" + label + "\" is invalid."},
      {u"10.0.1", false, "The value for \"" + label + "\" is invalid."},
      {u"10.0.1.3", true, ""},
      {u"fe80::1", true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(CString(c.typed).ToUtf8());
    field->SetWindowText(c.typed);
    CString error;
    EXPECT_EQ(manager_->ValidateTextField(C("slCl"), &error), c.result);
    EXPECT_EQ(error.ToUtf8(), c.error);
  }
  EXPECT_FALSE(manager_->ValidateTextField(C("zzzz"), nullptr)) << "unknown codes are refused";
  EXPECT_TRUE(manager_->ValidateTextField(C("raCl"), nullptr)) << "check boxes are not text";
}

// The checks alert a failure's text once, without Cancel, and pass a valid
// field silently.
TEST_F(PropertyControlTest, FieldChecksAlertTheirTextWithoutCancel) {
  manager_->AddPropertyControlByCode(C("slCl"), false, false, 0, false);
  manager_->AddPropertyControlByCode(C("syPW"), false, false, 0, false);
  manager_->AddPropertyControlByCode(C("syPW"), false, false, 0, false);
  int alerts = 0;
  std::string alertText;
  bool cancelShown = true;
  // Each registration answers one dialog, so this has to be called again before every check that
  // is expected to alert.
  auto answerNext = [&] {
    ui::test::OnNextModal([&](CDialog *dialog) {
      ++alerts;
      CString text;
      dialog->GetDlgItem(IDC_ERROR_MESSAGE)->GetWindowText(text);
      alertText = text.ToUtf8();
      // cancelShown starts as true, so the false expected later can only have been set here.
      cancelShown = dialog->GetDlgItem(IDCANCEL)->IsWindowVisible();
      EXPECT_TRUE(ui::test::Click(dialog->GetDlgItem(IDOK)));
    });
  };

  manager_->FindControl("slCl")->SetWindowText(u"10.0.1.300");
  CString expected;
  // ValidateTextField gives the same text without an alert, so it supplies the expected wording
  // for the check that follows.
  manager_->ValidateTextField(C("slCl"), &expected);
  answerNext();
  EXPECT_FALSE(manager_->CheckTextField(C("slCl")));
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(alertText, expected.ToUtf8());
  EXPECT_FALSE(cancelShown);

  manager_->FindControl("syPW")->SetWindowText(u"abc");
  manager_->FindVerifyField(C("syPW"))->SetWindowText(u"abd");
  manager_->ValidatePasswordPair(C("syPW"), nullptr, &expected, true);
  answerNext();
  CString password;
  EXPECT_FALSE(manager_->CheckPasswordPair(C("syPW"), &password, true));
  EXPECT_EQ(alerts, 2);
  EXPECT_EQ(alertText, expected.ToUtf8());

  manager_->FindControl("slCl")->SetWindowText(u"10.0.1.3");
  // The first field still holds "abc" from above, so the pair now matches.
  manager_->FindVerifyField(C("syPW"))->SetWindowText(u"abc");
  EXPECT_TRUE(manager_->CheckTextField(C("slCl")));
  EXPECT_TRUE(manager_->CheckPasswordPair(C("syPW"), &password, true));
  EXPECT_EQ(password.ToUtf8(), "abc");
  // No answer was registered for the two valid checks, and the count stays at 2 because they
  // showed no dialog.
  EXPECT_EQ(alerts, 2);
}

TEST_F(PropertyControlTest, TheIgnoredStatusTableIsCentredWithOneColumnAndNoButtons) {
  MakePage(410, 400, 180, 20);
  // The second MakePage gives this test a page of another size, so the session is handed to the
  // manager again.
  manager_->SetConfigWin(session_.get());
  CWnd *list = manager_->AddPropertyControlByCode(C("syIg"), false, false, 0, false);
  ASSERT_NE(list, nullptr);
  // The table is 350 wide, so on a page of 410 it starts at (410 - 350) / 2 = 30, whatever the
  // column's x of 180.
  EXPECT_EQ(RectOf(list), CRect(30, 20, 380, 132));
  auto *table = dynamic_cast<CListCtrl *>(list);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetHeaderCtrl()->GetItemCount(), 1);
  EXPECT_EQ(manager_->FindAddButton(C("syIg")), nullptr);
  EXPECT_EQ(manager_->FindLabel(C("syIg")), nullptr);
  // The cursor stops right at the table's bottom, 132, with no gap and no room for buttons.
  EXPECT_EQ(manager_->CursorY(), 20 + 112);
  EXPECT_TRUE(list->GetStyle() & LVS_SINGLESEL);
}

TEST_F(PropertyControlTest, ATableHasItsLabelColumnsAndFixedButtons) {
  CWnd *list = manager_->AddPropertyControlByCode(C("wdLs"), false, false, 0, false);
  ASSERT_NE(list, nullptr);
  auto *table = dynamic_cast<CListCtrl *>(list);
  ASSERT_EQ(table->GetHeaderCtrl()->GetItemCount(), 2);
  CRect client;
  table->GetClientRect(&client);
  // The columns together fill the client width exactly, so the list needs no horizontal scroll bar
  // and shows no empty strip at the right.
  EXPECT_EQ(table->GetColumnWidth(0) + table->GetColumnWidth(1), client.Width());
  EXPECT_EQ(RectOf(list).Height(), 140);
  ASSERT_NE(manager_->FindLabel(C("wdLs")), nullptr);
  // Tables have fixed button ids instead of automatic ones, so a page can handle the buttons by
  // constants.
  EXPECT_EQ(manager_->FindAddButton(C("wdLs"))->GetDlgCtrlID(), 28673u);
  EXPECT_EQ(manager_->FindRemoveButton(C("wdLs"))->GetDlgCtrlID(), 28674u);
  EXPECT_EQ(manager_->FindEditButton(C("wdLs"))->GetDlgCtrlID(), 28675u);
  // Below the table's 140 come another 23 + 13 for the buttons, so the next row starts at 196.
  EXPECT_EQ(manager_->CursorY(), 20 + 140 + 23 + 13);
}

TEST_F(PropertyControlTest, RefreshingChoicesKeepsTheValueElseWidensElseTakesTheDefault) {
  // The idle time-outs: the normal list hides some of every value.
  auto *probe = manager_->AddPopup("probe", true, nullptr, -1, false);
  // Fills the probe popup and returns its values, which gives the expected lists without touching
  // the popup under test.
  auto values = [&](bool all) {
    WDLayoutManager::FillPopupFromChoiceList(session_.get(), probe, "moID", all);
    std::set<uint32_t> data;
    for (int i = 0; i < probe->GetCount(); ++i) data.insert(static_cast<uint32_t>(probe->GetItemData(i)));
    return data;
  };
  std::set<uint32_t> normal = values(false), all = values(true);
  ASSERT_FALSE(normal.empty());
  auto *popup =
      dynamic_cast<CComboBox *>(manager_->AddPropertyControlByCode(C("moID"), false, true, 0, false));
  ASSERT_NE(popup, nullptr);
  auto select = [&](uint32_t data) {
    for (int i = 0; i < popup->GetCount(); ++i) {
      if (popup->GetItemData(i) == data) return popup->SetCurSel(i) >= 0;
    }
    // A value that the current list hides has no item, so one is added with it. This brings the
    // popup into the state a refresh has to deal with.
    int index = popup->AddString(u"other");
    popup->SetItemData(index, data);
    return popup->SetCurSel(index) >= 0;
  };
  auto selected = [&] { return static_cast<uint32_t>(popup->GetItemData(popup->GetCurSel())); };

  uint32_t kept = *normal.rbegin();
  ASSERT_TRUE(select(kept));
  manager_->RefreshPopupChoices(C("moID"));
  EXPECT_EQ(selected(), kept);
  // The value is in the normal list, so the refill needs no more than that list.
  EXPECT_EQ(static_cast<size_t>(popup->GetCount()), normal.size());

  for (uint32_t hidden : all) {
    if (normal.count(hidden)) continue;
    ASSERT_TRUE(select(hidden));
    manager_->RefreshPopupChoices(C("moID"));
    EXPECT_EQ(selected(), hidden) << "refilled with every value";
    EXPECT_EQ(static_cast<size_t>(popup->GetCount()), all.size());
    // One hidden value is enough, since any of them leads to the same wider list.
    break;
  }

  int32_t fallback = 0;
  session_->GetDefaultIntValue("moID", &fallback);
  // This value is meant to be in neither list, so even the full list cannot keep it and the
  // default is selected instead.
  ASSERT_TRUE(select(123457));
  manager_->RefreshPopupChoices(C("moID"));
  ASSERT_GE(popup->GetCurSel(), 0);
  EXPECT_EQ(selected(), static_cast<uint32_t>(fallback));
}

TEST_F(PropertyControlTest, CheckBoxLabelsOfTheUpdateIntervalAndTheTimeServer) {
  // The last argument asks for a check box in place of the plain label. For SUFq that box belongs
  // to another property, SUEn, and has that code as its id.
  CWnd *interval = manager_->AddPropertyControlByCode(C("SUFq"), false, false, 0, true);
  ASSERT_NE(interval, nullptr);
  CWnd *enable = manager_->FindControl("SUEn.Checkbox");
  ASSERT_NE(enable, nullptr);
  EXPECT_EQ(enable->GetDlgCtrlID(), C("SUEn"));
  CString name;
  PropertyDisplayName(C("SUEn"), &name, session_->ProductId());
  WDLayoutManager::AppendLabelColon(&name);
  EXPECT_EQ(TextOf(enable), name.ToUtf8());

  CWnd *label = manager_->AddPropertyLabel(C("bsNP"), 0, 0, true, CString());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label, manager_->FindControl("bsNP.Checkbox"));
  // Here the box has no property code of its own but a fixed id, and its text is not the
  // property's name but a separate string.
  EXPECT_EQ(label->GetDlgCtrlID(), 28976u);
  CString automatic;
  GetLocalizedString(494, "AutomaticDateTime", &automatic);
  WDLayoutManager::AppendLabelColon(&automatic);
  EXPECT_EQ(TextOf(label), automatic.ToUtf8());
}

TEST_F(PropertyControlTest, LoadingACheckBoxOfAnotherValueKindLeavesIt) {
  CButton *box = manager_->AddCheckbox("syCt", u"Contact", nullptr, static_cast<int32_t>(C("syCt")), false);
  ASSERT_NE(box, nullptr);
  // The box is checked first, so clearing it on a failed load would be noticed.
  box->SetCheck(BST_CHECKED);
  // The value of syCt cannot be read as on or off, so loading returns an error instead of treating
  // it as unchecked.
  EXPECT_EQ(manager_->LoadCheckboxByName("syCt"), kNotConvertibleErr);
  EXPECT_EQ(box->GetCheck(), BST_CHECKED);
}

TEST_F(PropertyControlTest, TheStationsClockGetsAShownPickerWithItsLabel) {
  int32_t top = manager_->CursorY();
  CWnd *picker = manager_->AddPropertyControlByCode(C("time"), false, false, 0, false);
  ASSERT_NE(dynamic_cast<CDateTimeCtrl *>(picker), nullptr);
  EXPECT_TRUE(picker->IsWindowVisible());
  EXPECT_EQ(picker->GetDlgCtrlID(), C("time"));
  // The picker fills the column, from 180 to 480, and is 20 high. With the gap of 8 the cursor
  // moves by 28.
  EXPECT_EQ(RectOf(picker), CRect(180, top, 480, top + 20));
  ASSERT_NE(manager_->FindLabel(C("time")), nullptr);
  // The label sits 3 lower than the picker.
  EXPECT_EQ(RectOf(manager_->FindLabel(C("time"))).top, top + 3);
  EXPECT_EQ(manager_->CursorY(), top + 28);
}
