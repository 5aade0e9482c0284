// Every writable text setting holding a control character is refused at
// every place it can stand, however the settings arrive: read from the
// simulated station over loopback, opened as a configuration file, or
// imported from one into an open station. A table of places by arrivals;
// each run puts the text of every code at one place at once and checks each
// code's own problem.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "core/kv/kv_xml.h"
#include "platform/files/whole_file.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/common/station_errors.h"
#include "station/files/config_file.h"
#include "station/model/code_classes.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "station/wcp/wcp_property_types.h"
#include "tests/sim/station/sim_station.h"
#include "tests/sim/station/sim_store.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/settings_roundtrip.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr char kPassword[] = "secret";

// Every text a station keeps and the user can set.
std::vector<const PropertyDescriptor *> TextCodes() {
  std::vector<const PropertyDescriptor *> codes;
  for (const PropertyDescriptor &row : kPropertyDescriptors) {
    if (row.valueType == WCPValueType::String && (row.flags & kPropertyReadOnly) == 0 && row.wireCode != 0) {
      codes.push_back(&row);
    }
  }
  return codes;
}

// A text the code refuses that an XML file can carry; at the top level in
// its form on the wire (the passphrase is data there).
KVTypeRef RefusedText(const PropertyDescriptor &descriptor, bool topLevel) {
  const char *text = (descriptor.attributes & kPropertyLineBreaksAllowed) != 0 ? "Ring\x7f" : "guest\r\nradius";
  const WCPPropertyType *wire = nullptr;
  if (topLevel && WCP_FindPropertyType(descriptor.code, &wire) == 0 && wire->type == WCPValueType::Data) {
    return KVDataCreate(nullptr, text, static_cast<int32_t>(strlen(text)));
  }
  return KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8);
}

enum class Place {
  kOwn,
  kFlatRadio,
  kGuestNetwork,
  kOtherAccessPoint,
  kProfile,
  kProfileGuestNetwork,
  kRestoreProfile,
};

const std::pair<Place, const char *> kPlaces[] = {
    {Place::kOwn, "top level or radio"},
    {Place::kFlatRadio, "top level of a station without a radio list"},
    {Place::kGuestNetwork, "guest network"},
    {Place::kOtherAccessPoint, "other access point"},
    {Place::kProfile, "inactive profile"},
    {Place::kProfileGuestNetwork, "inactive profile's guest network"},
    {Place::kRestoreProfile, "restore profile of a station that does not rebuild it"},
};

enum class Arrival { kRead, kOpened, kImported };

const std::pair<Arrival, const char *> kArrivals[] = {
    {Arrival::kRead, "read from the station"},
    {Arrival::kOpened, "opened as a file"},
    {Arrival::kImported, "imported from a file"},
};

bool IsGuestNetwork(Place place) {
  return place == Place::kGuestNetwork || place == Place::kProfileGuestNetwork;
}

// Where the code's text goes in the settings, "" where it cannot stand. The
// access points are those of radio 1, the 2.4 GHz radio, whose access points
// an import carries to every radio.
std::string PathAt(Place place, const std::string &code) {
  bool radio = IsRadioProperty(KeyPathGetCode(code.c_str()));
  switch (place) {
    case Place::kOwn: return radio ? "WiFi.radios.[1]." + code : code;
    case Place::kFlatRadio: return radio ? code : "";
    case Place::kGuestNetwork: return radio ? "WiFi.radios.[1].vaps.[0]." + code : "";
    case Place::kOtherAccessPoint: return radio ? "WiFi.radios.[1].vaps.[1]." + code : "";
    case Place::kProfile: return radio ? "Prof.profiles.[1].WiFi.radios.[1]." + code : "Prof.profiles.[1]." + code;
    case Place::kProfileGuestNetwork: return radio ? "Prof.profiles.[1].WiFi.radios.[1].vaps.[0]." + code : "";
    case Place::kRestoreProfile:
      return radio ? "Prof.restoreProfile.WiFi.radios.[1]." + code : "Prof.restoreProfile." + code;
  }
  return "";
}

// Whether a setting of the program shows the code's text at the place, so
// that the user can correct it there: the station's own settings, and the
// guest network's name and password. (The flat radio of the clean settings
// has no security, so no setting shows its passphrase;
// StationWithoutRadioListIsReadWhateverItsPassphrase shows one.)
bool SettingShows(Place place, const std::string &code) {
  switch (place) {
    case Place::kOwn: return true;
    case Place::kFlatRadio: return code != "raCr";
    case Place::kGuestNetwork: return code == "raNm" || code == "raCr";
    default: return false;
  }
}

// Where an import sets the passphrase through its setter, whose key
// derivation refuses the text before any validation: the radio settings an
// import brings into an open station (PassphraseSetterRefuses). A read or
// an opened file keeps the passphrase as it came.
bool SetsPassphrase(Place place, Arrival arrival) {
  return arrival == Arrival::kImported && (place == Place::kFlatRadio || place == Place::kOwn);
}

// Whether the text at the place reaches the settings: an import carries
// neither profiles nor the codes files may not set.
bool Arrives(Place place, Arrival arrival, const PropertyDescriptor &row) {
  if (row.code == KeyPathGetCode("raCr") && SetsPassphrase(place, arrival)) return false;
  if (arrival != Arrival::kImported) return true;
  if (place == Place::kProfile || place == Place::kProfileGuestNetwork || place == Place::kRestoreProfile) return false;
  return (row.attributes & kPropertyNotImportable) == 0;
}

// The setting a problem of the text at the place is reported for: the guest
// network's name and password have settings of their own.
std::string ReportedCode(Place place, const std::string &code) {
  if (IsGuestNetwork(place) && code == "raNm") return "bsGN";
  if (IsGuestNetwork(place) && code == "raCr") return "bsGP";
  return code;
}

KVTypeRef Number(int32_t value) {
  return KVNumberCreate(nullptr, kKVNumberSInt32Type, &value);
}

// The validators' fixture without problems, with a modem and every
// capability a text code needs, a second access point beside radio 1's guest
// network, and two profiles, the second inactive with a guest network of its
// own.
KVTypeRef CleanSettings() {
  KVTypeRef settings = ReadValidStationSettings();
  if (settings == nullptr) return nullptr;
  KVTypeRef features = KVDictionaryGetValue(settings, KVSTR("feat"));
  std::string codes(reinterpret_cast<const char *>(KVDataGetBytePtr(features)),
                    static_cast<size_t>(KVDataGetLength(features)));
  codes += "Prof";
  for (const PropertyDescriptor *row : TextCodes()) {
    if (row->requiredCapability != 0) codes += PropertyCodeToString(row->requiredCapability);
  }
  KVOwned allFeatures(KVDataCreate(nullptr, codes.data(), static_cast<int32_t>(codes.size())));
  KVOwned warnings(Number(4)), withModem(Number(0));
  KVOwned otherAccessPoint(
      ParseCompactXML("<dict><key>Mode</key><integer>1</integer><key>raNm</key><string>Lobby</string></dict>"));
  KVOwned profiles(ParseCompactXML(
      "<dict><key>currentProfile</key><integer>0</integer><key>profiles</key><array>"
      "<dict><key>name</key><string>Home</string></dict>"
      "<dict><key>name</key><string>Away</string><key>WiFi</key><dict><key>radios</key><array><dict/>"
      "<dict><key>vaps</key><array><dict><key>Mode</key><integer>6</integer></dict></array></dict>"
      "</array></dict></dict></array>"
      "<key>restoreProfile</key><dict><key>name</key><string>restoreProfile</string>"
      "<key>WiFi</key><dict><key>radios</key><array><dict/><dict/></array></dict></dict></dict>"));
  bool made = KVSetValueAtKeyPath(settings, "feat", allFeatures.get()) == 0 &&
              KVSetValueAtKeyPath(settings, "hw01", withModem.get()) == 0 &&
              KVSetValueAtKeyPath(settings, "raMA", KVSTR("02:00:00:AB:CD:EF")) == 0 &&
              KVSetValueAtKeyPath(settings, "slvl", warnings.get()) == 0 &&
              KVSetValueAtKeyPath(settings, "WiFi.radios.[1].vaps.", otherAccessPoint.get()) == 0 &&
              KVSetValueAtKeyPath(settings, "Prof", profiles.get()) == 0;
  EXPECT_TRUE(made);
  return settings;
}

// The settings of a station that keeps its radio settings flat: no WiFi
// and no capability wiPL.
void WithoutRadioList(KVTypeRef settings) {
  KVTypeRef features = KVDictionaryGetValue(settings, KVSTR("feat"));
  std::string codes(reinterpret_cast<const char *>(KVDataGetBytePtr(features)),
                    static_cast<size_t>(KVDataGetLength(features)));
  for (size_t at = codes.find("wiPL"); at != std::string::npos; at = codes.find("wiPL")) codes.erase(at, 4);
  KVOwned fewer(KVDataCreate(nullptr, codes.data(), static_cast<int32_t>(codes.size())));
  EXPECT_EQ(KVSetValueAtKeyPath(settings, "feat", fewer.get()), 0);
  EXPECT_EQ(KVSetValueAtKeyPath(settings, "WiFi", nullptr), 0);
}

// The clean settings with the refused text of every code that can stand at
// the place (only holds, when given, the code holds; without shownToo, only
// where no setting shows it); *expected gets the
// problem keys ("bsGN.E") that must follow the arrival: every text an import
// brings, and of the texts the station or the file keeps those a setting
// shows. (Kept where no setting shows them, they go back as they came.)
KVTypeRef SettingsWithTexts(Place place, Arrival arrival, std::set<std::string> *expected,
                            const char *only = nullptr, bool shownToo = true) {
  KVTypeRef settings = CleanSettings();
  if (place == Place::kFlatRadio) WithoutRadioList(settings);
  for (const PropertyDescriptor *row : TextCodes()) {
    std::string code = PropertyCodeToString(row->code);
    std::string path = PathAt(place, code);
    if (path.empty() || (only != nullptr && code != only) || (!shownToo && SettingShows(place, code))) continue;
    if (only == nullptr && !Arrives(place, arrival, *row)) continue;
    KVOwned text(RefusedText(*row, path == code));
    EXPECT_EQ(KVSetValueAtKeyPath(settings, path.c_str(), text.get()), 0) << path;
    if (arrival == Arrival::kImported || SettingShows(place, code)) expected->insert(ReportedCode(place, code) + ".E");
  }
  return settings;
}

// The session's problem keys after ValidateSettings; true when it passed.
bool Validated(BaseStationConfigWin &session, std::set<std::string> *keys) {
  bool valid = session.ValidateSettings();
  KVDictionaryApplyFunction(
      session.ValidationErrors(),
      [](KVTypeRef, KVTypeRef value, void *context) {
        static_cast<std::set<std::string> *>(context)->insert(KVStringGetCStringPtr(value, kKVStringEncodingUTF8));
      },
      keys);
  return valid;
}

class TextCharactersSim : public ::testing::Test {
 protected:
  // Serves the settings and reads them into session; *err gets what the
  // read gives.
  void ReadFromStation(KVTypeRef settings, BaseStationConfigWin *session, int32_t *err) {
    // The station keeps its profile list as a KVB0 document.
    KVOwned served;
    ASSERT_EQ(KVLCreateDeepCopy(settings, served.out()), 0);
    KVDataRef profiles = nullptr;
    ASSERT_EQ(KVBinaryWrite(nullptr, KVDictionaryGetValue(settings, KVSTR("Prof")), &profiles), 0);
    KVOwned ownedProfiles(profiles);
    ASSERT_EQ(KVSetValueAtKeyPath(served.get(), "Prof", profiles), 0);
    SimStore store;
    std::string failed;
    ASSERT_EQ(SimStore_LoadObject(served.get(), &store, &failed), 0) << failed;
    station_.SetStore(std::move(store));
    station_.SetPassword(std::string(kPassword));
    if (station_.port() == 0) {
      ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
    }
    session->SetPassword(kPassword);
    ASSERT_EQ(session->ConnectToAddress(station_.Entry().c_str(), {}), 0);
    *err = BaseStationHandle_ReadSettings(session->GetHandle(), true);
  }

  // Writes the settings as a configuration file and opens it as the program
  // does; *err gets what the opening gives.
  void OpenAsFile(KVTypeRef settings, BaseStationConfigWin *session, int32_t *err) {
    KVOwned file;
    ASSERT_EQ(KVLCreateDeepCopy(settings, file.out()), 0);
    uint8_t header[kConfigHeaderSize];
    ConfigExportHeader(114, header);
    KVOwned headerData(KVDataCreate(nullptr, header, sizeof header));
    ASSERT_EQ(KVSetValueAtKeyPath(file.get(), kConfigHeaderKey, headerData.get()), 0);
    KVDataRef xml = nullptr;
    ASSERT_EQ(KVLXMLWriteData(nullptr, file.get(), &xml), 0);
    KVOwned ownedXML(xml);
    std::string path = folder_.File("settings.wendockconfig");
    ASSERT_EQ(ReplaceWholeFile(path.c_str(), KVDataGetBytePtr(xml), static_cast<size_t>(KVDataGetLength(xml))), 0);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(ReadWholeFile(path.c_str(), 1 << 24, &bytes), 0);
    *err = session->OpenConfigurationData(bytes.data(), bytes.size(), nullptr);
  }

  // Reads the clean settings from the station, then imports the settings
  // from a file as Import Configuration File does; *err gets what the
  // opening of the file or the import gives.
  void ImportFile(KVTypeRef settings, BaseStationConfigWin *session, int32_t *err) {
    KVOwned clean(CleanSettings());
    ReadFromStation(clean.get(), session, err);
    ASSERT_EQ(*err, 0);
    BaseStationConfigWin file;
    OpenAsFile(settings, &file, err);
    if (*err != 0) return;
    KVOwned effective(file.CopyEffectiveSettings());
    ASSERT_NE(effective.get(), nullptr);
    *err = session->ImportSettings(effective.get(), true);
  }

  // The settings brought into session the arrival's way; the result of its
  // last step.
  int32_t Arrive(Arrival arrival, KVTypeRef settings, BaseStationConfigWin *session) {
    int32_t err = kObjectErr;
    switch (arrival) {
      case Arrival::kRead: ReadFromStation(settings, session, &err); break;
      case Arrival::kOpened: OpenAsFile(settings, session, &err); break;
      case Arrival::kImported: ImportFile(settings, session, &err); break;
    }
    return err;
  }

  // Another setting edited ("Attic" as the name), written and read back:
  // the write went through and the station holds the name.
  void WriteARenameAndReadBack(BaseStationConfigWin &session) {
    ASSERT_EQ(BaseStationHandle_WriteSettings(session.GetHandle()), 0);
    ASSERT_TRUE(station_.WaitForRestarts(++restarts_));
    ASSERT_EQ(BaseStationHandle_ReadSettings(session.GetHandle(), true), 0);
    std::string name;
    EXPECT_EQ(session.GetString(KeyPathGetCode("syNm"), name, kModeDevice), 0);
    EXPECT_EQ(name, "Attic");
  }

  SimStation station_;
  TempFolder folder_;
  size_t restarts_ = 0;
};

TEST_F(TextCharactersSim, CleanSettingsPassEverywhere) {
  KVOwned settings(CleanSettings());
  for (auto [arrival, how] : kArrivals) {
    SCOPED_TRACE(how);
    BaseStationConfigWin session;
    ASSERT_EQ(Arrive(arrival, settings.get(), &session), 0);
    std::set<std::string> problems;
    EXPECT_TRUE(Validated(session, &problems));
    EXPECT_EQ(problems, std::set<std::string>{});
  }
}

TEST_F(TextCharactersSim, ControlCharactersAreRefusedAtEveryPlace) {
  for (auto [place, where] : kPlaces) {
    for (auto [arrival, how] : kArrivals) {
      SCOPED_TRACE(std::string(where) + ", " + how);
      std::set<std::string> expected;
      KVOwned settings(SettingsWithTexts(place, arrival, &expected));
      BaseStationConfigWin session;
      ASSERT_EQ(Arrive(arrival, settings.get(), &session), 0);
      std::set<std::string> problems;
      EXPECT_EQ(Validated(session, &problems), expected.empty());
      for (const std::string &key : expected) EXPECT_EQ(problems.count(key), 1u) << key;
    }
  }
}

// The bytes of a text, or of data (the wire form of a text).
std::string BytesOf(KVTypeRef value) {
  if (KVIsData(value)) {
    return std::string(reinterpret_cast<const char *>(KVDataGetBytePtr(value)),
                       static_cast<size_t>(KVDataGetLength(value)));
  }
  const char *text = KVStringGetCStringPtr(value, kKVStringEncodingUTF8);
  return text != nullptr ? text : "<no text>";
}

// The value at a key path of settings ("WiFi.radios.[1].raSe"), borrowed;
// null when missing.
KVTypeRef ValueAt(KVTypeRef settings, const std::string &path) {
  KVTypeRef value = nullptr;
  return GetValueAtSubPath(settings, path, &value) == 0 ? value : nullptr;
}

// The same among the values a model read from the station.
KVTypeRef ReadValueAt(BaseStation *model, const std::string &path) {
  size_t dot = path.find('.');
  KVTypeRef top = nullptr;
  if (model->GetProperty(KeyPathGetCode(path.substr(0, dot).c_str()), &top, kModeDevice) != 0) return nullptr;
  return ValueAt(top, path.substr(dot + 1));
}

// A station that keeps such texts where no setting of the program shows them
// (and so where the user could not correct them) can still be updated: an
// edit elsewhere is written, and the station keeps those texts as they were,
// read back from it.
TEST_F(TextCharactersSim, TextsTheStationKeepsWhereNoSettingShowsThemGoBackAsTheyWere) {
  for (auto [place, where] : kPlaces) {
    // The station's own settings: StationWithoutRadioListIsReadWhateverItsPassphrase.
    if (place == Place::kOwn || place == Place::kFlatRadio) continue;
    std::vector<std::string> paths;
    std::set<std::string> expected;
    KVOwned settings(SettingsWithTexts(place, Arrival::kRead, &expected, nullptr, false));
    for (const PropertyDescriptor *row : TextCodes()) {
      std::string code = PropertyCodeToString(row->code);
      if (!PathAt(place, code).empty() && !SettingShows(place, code)) paths.push_back(PathAt(place, code));
    }
    if (paths.empty()) continue;
    SCOPED_TRACE(where);
    BaseStationConfigWin session;
    ASSERT_EQ(Arrive(Arrival::kRead, settings.get(), &session), 0);
    ASSERT_EQ(session.SetString(KeyPathGetCode("syNm"), "Attic"), 0);
    std::set<std::string> problems;
    EXPECT_TRUE(Validated(session, &problems));
    EXPECT_EQ(problems, std::set<std::string>{});
    ASSERT_NO_FATAL_FAILURE(WriteARenameAndReadBack(session));
    BaseStation *model = BaseStationHandle_GetBaseStation(session.GetHandle());
    for (const std::string &path : paths) {
      KVTypeRef kept = ReadValueAt(model, path);
      ASSERT_NE(kept, nullptr) << path;
      EXPECT_EQ(BytesOf(kept), BytesOf(ValueAt(settings.get(), path))) << path;
    }
  }
}

// A station without a radio list whose WPA passphrase gives no key (a
// control character, a letter outside ASCII, too short) is read with the
// passphrase and key it keeps. A passphrase a setting refuses is shown
// there and corrected; one it takes stays as the station keeps it when
// another setting is updated. Each read back from the station.
TEST_F(TextCharactersSim, StationWithoutRadioListIsReadWhateverItsPassphrase) {
  struct Case {
    const char *passphrase;
    bool refused;
  };
  const Case cases[] = {{"guest\r\nradius", true}, {"P\xC3\xA4sswort-123", false}, {"short7!", false}};
  const std::string key = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10"
                          "\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x20";
  for (const Case &one : cases) {
    SCOPED_TRACE(one.passphrase);
    KVOwned settings(CleanSettings());
    WithoutRadioList(settings.get());
    KVOwned wpa2(Number(5));
    KVOwned keyData(KVDataCreate(nullptr, key.data(), static_cast<int32_t>(key.size())));
    KVOwned passphrase(KVDataCreate(nullptr, one.passphrase, static_cast<int32_t>(strlen(one.passphrase))));
    ASSERT_EQ(KVSetValueAtKeyPath(settings.get(), "raNm", KVSTR("Office")), 0);
    ASSERT_EQ(KVSetValueAtKeyPath(settings.get(), "raWM", wpa2.get()), 0);
    ASSERT_EQ(KVSetValueAtKeyPath(settings.get(), "raEA", kKVBooleanFalse), 0);
    ASSERT_EQ(KVSetValueAtKeyPath(settings.get(), "raWE", keyData.get()), 0);
    ASSERT_EQ(KVSetValueAtKeyPath(settings.get(), "raCr", passphrase.get()), 0);

    BaseStationConfigWin session;
    ASSERT_EQ(Arrive(Arrival::kRead, settings.get(), &session), 0);
    BaseStation *model = BaseStationHandle_GetBaseStation(session.GetHandle());
    EXPECT_EQ(BytesOf(ReadValueAt(model, "WiFi.radios.[0].raWE")), key);
    std::string shown;
    EXPECT_EQ(session.GetStringAtPath("WiFi.radios.[0].bsSK", &shown), 0);
    EXPECT_EQ(shown, one.passphrase);
    std::set<std::string> problems;
    EXPECT_EQ(Validated(session, &problems), !one.refused);
    EXPECT_EQ(problems.count("bsSK.E"), one.refused ? 1u : 0u);

    std::string kept = one.passphrase;
    if (one.refused) {
      kept = "meadow-pass";
      ASSERT_EQ(session.SetStringAtPath("WiFi.radios.[*].bsSK", kept.c_str()), 0);
    }
    ASSERT_EQ(session.SetString(KeyPathGetCode("syNm"), "Attic"), 0);
    EXPECT_TRUE(Validated(session, &problems));
    ASSERT_NO_FATAL_FAILURE(WriteARenameAndReadBack(session));
    EXPECT_EQ(session.GetStringAtPath("WiFi.radios.[0].bsSK", &shown, kModeDevice), 0);
    EXPECT_EQ(shown, kept);
  }
}

// Where an import sets the passphrase through its setter, the import stops
// at it, as at a passphrase too short for a key.
TEST_F(TextCharactersSim, PassphraseSetterRefuses) {
  for (auto [place, where] : kPlaces) {
    for (auto [arrival, how] : kArrivals) {
      if (!SetsPassphrase(place, arrival)) continue;
      SCOPED_TRACE(std::string(where) + ", " + how);
      std::set<std::string> expected;
      KVOwned settings(SettingsWithTexts(place, arrival, &expected, "raCr"));
      ASSERT_EQ(expected.size(), 1u);
      BaseStationConfigWin session;
      EXPECT_EQ(Arrive(arrival, settings.get(), &session), kNoKeyErr);
    }
  }
}

}  // namespace
