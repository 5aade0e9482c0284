/*
 * Checks how a BaseStation reads, edits, restores and copies its list of profiles, the value under
 * Prof. Most tests start from StationWithProfiles, which stores a list as data the way a device
 * sends it, and then compare the joined result of Names, single values read by path and the
 * station's flags. The index of the active profile exists twice, as currentProfileIndex and inside
 * the stored list, and a deletion has to move both. The copy tests and the one without a list
 * build their station by hand, because they need Prof in a state the helper does not leave.
 */
#include "station/model/profiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/station_builder.h"

namespace {

// Three profiles A, B and C, C active, in the device form a station sends
// (KVB0 data).
const char kThreeProfiles[] =
    "<dict><key>profiles</key><array>"
    "<dict><key>name</key><string>A</string><key>syNm</key><string>Alpha</string></dict>"
    "<dict><key>name</key><string>B</string><key>syNm</key><string>Beta</string></dict>"
    "<dict><key>name</key><string>C</string><key>syNm</key><string>Gamma</string></dict>"
    "</array><key>currentProfile</key><integer>2</integer></dict>";

// Extra capabilities go in before the list, and DeriveCapabilities runs last, when all values are
// in place. The steps use EXPECT because ASSERT cannot return from a function with a result, so a
// failed step is reported and the station is still handed back.
std::unique_ptr<BaseStation> StationWithProfiles(const char *compact, std::initializer_list<const char *> extra = {}) {
  auto station = BuildStation({"wiPL", "Prof"}, kSingleRadio);
  for (const char *capability : extra) EXPECT_EQ(station->AddCapability(CodeOf(capability)), 0);
  KVOwned profiles(ParseCompactXML(compact));
  KVDataRef data = nullptr;
  EXPECT_EQ(KVBinaryWrite(nullptr, profiles.get(), &data), 0);
  // Takes over the data reference from KVBinaryWrite, so it is released when the helper returns;
  // data stays usable for the SetProperty call below.
  KVOwned owned(data);
  EXPECT_EQ(station->SetProperty(CodeOf("Prof"), data, kModeDevice), 0);
  // Gamma is also the syNm of profile C, so with kThreeProfiles the current settings agree with
  // the active profile. For an empty list it is the value that the default profile picks up.
  EXPECT_EQ(station->SetStringProperty(CodeOf("syNm"), "Gamma", kModeDevice), 0);
  EXPECT_EQ(station->DeriveCapabilities(true), 0);
  return station;
}

// Joins the names in list order, so one comparison covers count, order and spelling. No profiles
// give an empty text, and a name that cannot be read fails the expectation and leaves an empty
// place between the commas.
std::string Names(BaseStation &station) {
  std::string names;
  for (int32_t i = 0; i < station.GetProfileCount(); ++i) {
    std::string name;
    EXPECT_EQ(station.GetProfileName(i, &name), 0);
    names += (i == 0 ? "" : ",") + name;
  }
  return names;
}

TEST(Profiles, ReadListIsDecodedWithoutUnsavedChanges) {
  auto station = StationWithProfiles(kThreeProfiles);
  EXPECT_EQ(Names(*station), "A,B,C");
  EXPECT_EQ(station->currentProfileIndex, 2u);
  EXPECT_TRUE(station->profilesDecoded);
  EXPECT_FALSE(station->profilesChanged);
  // Prof stands decoded among the changed values, which alone is no change.
  EXPECT_EQ(ValueAt(*station, "Prof.currentProfile", kModeChanged), "<integer>2</integer>");
  EXPECT_FALSE(station->HasUnsavedChanges());

  // A real edit beside the decoded list does count as unsaved. Discarding must take back only that
  // edit: syNm returns to Gamma, while the decoded Prof stays among the changed values.
  ASSERT_EQ(station->SetStringProperty(CodeOf("syNm"), "Other", kModeCurrent), 0);
  EXPECT_TRUE(station->HasUnsavedChanges());
  EXPECT_EQ(station->DiscardChanges(), 0);
  EXPECT_EQ(Names(*station), "A,B,C");
  EXPECT_EQ(ValueAt(*station, "Prof.currentProfile", kModeChanged), "<integer>2</integer>");
  EXPECT_FALSE(station->HasUnsavedChanges());
  EXPECT_EQ(ValueAt(*station, "syNm"), "<string>Gamma</string>");
}

// A list without profiles is filled with one made from the current settings, hence Gamma as its
// syNm. It must not contain Prof, which would nest the list in itself, nor time, and making it is
// no unsaved change.
TEST(Profiles, EmptyListGetsOneDefaultProfile) {
  auto station = StationWithProfiles("<dict/>");
  EXPECT_EQ(Names(*station), "untitled");
  EXPECT_EQ(ValueAt(*station, "Prof.profiles.[0].syNm"), "<string>Gamma</string>");
  KVTypeRef prof = nullptr, inner = nullptr;
  ASSERT_EQ(station->GetProperty(CodeOf("Prof"), &prof, kModeCurrent), 0);
  EXPECT_EQ(GetValueAtSubPath(prof, "profiles.[0].Prof", &inner), kNotFoundErr);
  EXPECT_EQ(GetValueAtSubPath(prof, "profiles.[0].time", &inner), kNotFoundErr);
  EXPECT_EQ(station->currentProfileIndex, 0u);
  EXPECT_FALSE(station->HasUnsavedChanges());

  // The default name is shared by all stations, so it is put back for the other tests. Putting it
  // back before Names is called also shows that the nameless profile got its name while the
  // station was built, not when the name is read.
  SetDefaultProfileName("Standard");
  auto renamed = StationWithProfiles("<dict><key>profiles</key><array><dict/></array></dict>");
  SetDefaultProfileName("untitled");
  EXPECT_EQ(Names(*renamed), "Standard");
}

// With Home and untitled taken, a free base is returned as it is, and an empty or null base falls
// back to the default name. The suffix is used only when the base is taken: Home with copy gives
// "Home copy 2", but Office with copy stays Office. Numbering begins at 2.
TEST(Profiles, UniqueNames) {
  auto station = StationWithProfiles(
      "<dict><key>profiles</key><array><dict><key>name</key><string>Home</string></dict>"
      "<dict><key>name</key><string>untitled</string></dict></array></dict>");
  struct Case {
    const char *base;
    const char *suffix;
    const char *expected;
  } cases[] = {{"Home", nullptr, "Home 2"},  {"Office", nullptr, "Office"},     {"", nullptr, "untitled 2"},
               {nullptr, "", "untitled 2"}, {"Home", "copy", "Home copy 2"}, {"Office", "copy", "Office"}};
  for (const Case &c : cases) {
    std::string name;
    EXPECT_EQ(station->MakeUniqueProfileName(c.base, c.suffix, &name), 0);
    EXPECT_EQ(name, c.expected) << (c.base ? c.base : "(null)");
  }
  int32_t index = -1;
  // Once "Home 2" is taken as well, the search has to go on to the next number and give "Home 3".
  ASSERT_EQ(station->AddProfileFromSettings("Home 2", &index), 0);
  EXPECT_EQ(index, 2);
  std::string name;
  ASSERT_EQ(station->MakeUniqueProfileName("Home", nullptr, &name), 0);
  EXPECT_EQ(name, "Home 3");
  EXPECT_EQ(station->MakeUniqueProfileName("Home", nullptr, nullptr), kParamErr);
}

TEST(Profiles, DeleteKeepsTheActiveProfile) {
  auto station = StationWithProfiles(kThreeProfiles);
  // The active profile cannot be deleted, and the refusal must leave both the list and
  // profilesChanged as they were. An index past the end is a different error.
  EXPECT_EQ(station->DeleteProfile(2), kParamErr);
  EXPECT_EQ(Names(*station), "A,B,C");
  EXPECT_FALSE(station->profilesChanged);
  EXPECT_EQ(station->DeleteProfile(7), kRangeErr);

  // Removing A moves the active profile C from index 2 to 1. Without that shift the index would
  // point past the end of the two remaining profiles.
  ASSERT_EQ(station->DeleteProfile(0), 0);
  EXPECT_EQ(Names(*station), "B,C");
  EXPECT_EQ(station->currentProfileIndex, 1u);
  EXPECT_EQ(ValueAt(*station, "Prof.currentProfile"), "<integer>1</integer>");
  EXPECT_TRUE(station->profilesChanged);
  EXPECT_TRUE(station->HasUnsavedChanges());
}

TEST(Profiles, EditsAndSwitching) {
  auto station = StationWithProfiles(kThreeProfiles);
  EXPECT_EQ(station->RenameProfile(0, ""), kParamErr);
  EXPECT_EQ(station->RenameProfile(5, "X"), kNotFoundErr);
  ASSERT_EQ(station->RenameProfile(0, "First"), 0);
  int32_t index = -1;
  EXPECT_TRUE(station->FindProfile("First", &index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(station->FindProfile("A", &index));

  // The current settings are saved into the active profile before switching.
  ASSERT_EQ(station->SetStringProperty(CodeOf("syNm"), "Edited", kModeCurrent), 0);
  // Before Beta is loaded, "Edited" is stored in profile 2, the one being left. Its name must
  // survive that save, since the name belongs to the profile and not to the current settings.
  ASSERT_EQ(station->SwitchToProfile(1, false), 0);
  EXPECT_EQ(ValueAt(*station, "syNm"), "<string>Beta</string>");
  EXPECT_EQ(ValueAt(*station, "Prof.profiles.[2].syNm"), "<string>Edited</string>");
  EXPECT_EQ(ValueAt(*station, "Prof.profiles.[2].name"), "<string>C</string>");
  EXPECT_EQ(station->currentProfileIndex, 1u);
  ASSERT_EQ(station->SwitchToProfile(1, false), 0);  // already active: nothing

  // The copy goes to the end of the list, at index 3, and takes its settings from profile 2,
  // including the "Edited" saved by the switch above. Only the name is new.
  ASSERT_EQ(station->DuplicateProfile(2, "C again", &index), 0);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(ValueAt(*station, "Prof.profiles.[3].syNm"), "<string>Edited</string>");
  EXPECT_EQ(Names(*station), "First,B,C,C again");
  EXPECT_EQ(station->AddProfileFromSettings("", &index), kParamErr);
}

TEST(Profiles, RestoreProfile) {
  auto plain = StationWithProfiles(kThreeProfiles);
  KVOwned restore;
  EXPECT_EQ(plain->GetRestoreProfile(restore.out()), kUnsupportedErr);
  EXPECT_FALSE(plain->HasRestoreProfile());
  // bsPP reads whether there is a profile to restore.
  bool previous = true;
  // previous starts as true, so reading false shows that the call really wrote the answer.
  ASSERT_EQ(plain->GetBoolProperty(CodeOf("bsPP"), &previous, kModeCurrent), 0);
  EXPECT_FALSE(previous);

  auto station = StationWithProfiles(
      "<dict><key>profiles</key><array><dict><key>name</key><string>A</string></dict></array>"
      "<key>restoreProfile</key><dict><key>name</key><string>restoreProfile</string>"
      "<key>syNm</key><string>Before</string></dict></dict>",
      {"rsPr"});
  EXPECT_TRUE(station->HasRestoreProfile());
  ASSERT_EQ(station->GetBoolProperty(CodeOf("bsPP"), &previous, kModeCurrent), 0);
  EXPECT_TRUE(previous);
  int32_t index = -1;
  // Saving appends the restore profile to the list, after A at index 0, and leaves the current
  // settings alone. Restoring then replaces them, so syNm goes from Gamma to Before.
  ASSERT_EQ(station->SavePreviousConfigAsProfile("Previous", &index), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(ValueAt(*station, "Prof.profiles.[1].syNm"), "<string>Before</string>");
  ASSERT_EQ(station->RestorePreviousProfile(), 0);
  EXPECT_EQ(ValueAt(*station, "syNm"), "<string>Before</string>");
}

// DeriveCapabilities is left out here, so the source still holds Prof as it was stored. The copy
// constructor and the assignment both have to give a usable list with no unsaved changes.
TEST(Profiles, CopiesAreNormalised) {
  auto station = BuildStation({"wiPL", "Prof"}, kSingleRadio);
  KVOwned profiles(ParseCompactXML(kThreeProfiles));
  KVDataRef data = nullptr;
  ASSERT_EQ(KVBinaryWrite(nullptr, profiles.get(), &data), 0);
  KVOwned owned(data);
  ASSERT_EQ(station->SetProperty(CodeOf("Prof"), data, kModeDevice), 0);
  BaseStation copy(*station);
  EXPECT_EQ(Names(copy), "A,B,C");
  EXPECT_EQ(copy.currentProfileIndex, 2u);
  BaseStation assigned;
  assigned = *station;
  EXPECT_EQ(Names(assigned), "A,B,C");
  EXPECT_FALSE(assigned.HasUnsavedChanges());
}

// A profile list that cannot be normalised (its current index is text)
// fails every way of copying with kGenericErr; the factory gives null instead.
TEST(Profiles, CopyOfUnnormalisableListThrowsGenericError) {
  auto station = BuildStation({"wiPL", "Prof"}, kSingleRadio);
  KVOwned profiles(ParseCompactXML("<dict><key>profiles</key><array/><key>currentProfile</key><string>x</string></dict>"));
  ASSERT_EQ(station->SetProperty(CodeOf("Prof"), profiles.get(), kModeDevice), 0);
  // Runs one way of copying and turns its outcome into a number: the int32_t it throws, or 0 when
  // it throws nothing. Both returns must have the same type for the deduced result, hence
  // int32_t{0}. An exception of another type passes through and fails the test.
  auto thrown = [](auto copy) {
    try {
      copy();
    } catch (int32_t err) {
      return err;
    }
    return int32_t{0};
  };
  EXPECT_EQ(thrown([&] { BaseStation copy(*station); }), kGenericErr);
  BaseStation assigned;
  EXPECT_EQ(thrown([&] { assigned = *station; }), kGenericErr);
  EXPECT_EQ(NewBaseStationCopy(*station), nullptr);
  // The source is a temporary that lives until the end of this statement, long enough for the copy
  // to be made. It shows that null comes from the bad list and not from the factory itself.
  std::unique_ptr<BaseStation> fine(NewBaseStationCopy(*BuildStation({"wiPL"}, kSingleRadio)));
  EXPECT_NE(fine, nullptr);
}

TEST(Profiles, WithoutAListEditsFail) {
  auto station = BuildStation({"wiPL", "Prof"}, kSingleRadio);
  KVOwned text(ParseCompactXML("<string>x</string>"));
  ASSERT_EQ(station->SetProperty(CodeOf("Prof"), text.get(), kModeDevice), 0);
  // Set by hand so that the text under Prof counts as decoded already. The edits then meet a value
  // that is no list and answer kNotPreparedErr, while the count is simply 0.
  station->profilesDecoded = true;
  int32_t index = -1;
  EXPECT_EQ(station->AddProfileFromSettings("A", &index), kNotPreparedErr);
  EXPECT_EQ(station->DeleteProfile(0), kNotPreparedErr);
  EXPECT_EQ(station->GetProfileCount(), 0);
  // The missing output is reported before the index is looked at: index 0 is out of range here
  // too, as the call with a name shows.
  EXPECT_EQ(station->GetProfileName(0, nullptr), kParamErr);
  std::string name;
  EXPECT_EQ(station->GetProfileName(0, &name), kRangeErr);
}

}  // namespace
