// Wendock Utility as a user meets it: the program itself, started as a
// process of its own under a real X server with a window manager, in the
// private DNS-SD network (scripts/dnssd-netns) with simulated stations
// (wcpsim) advertised there. Every step is a real key press or click through
// the X server; the windows are found by their titles, the controls at their
// places in the layout; what the stations hold afterwards is read back from
// them with wcpget.
#include <X11/keysym.h>
#include <gtest/gtest-spi.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/prefs/program_preferences.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_data.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_string.h"
#include "core/kv/kv_xml.h"
#include "core/stores/prefs.h"
#include "platform/ui/ui_string.h"
#include "station/handle/prepare_upload.h"
#include "tests/sim/station/sim_file.h"
#include "tests/sim/wcpsim_launch.h"
#include "tests/support/avahi_daemon.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_roundtrip.h"
#include "tests/support/temp_user_folders.h"
#include "tests/support/x_test_input.h"
#include "tests/support/x_top_windows.h"

extern char **environ;

namespace {

// A station of the walk: a copy of the README's station file under another
// name, password and identity.
struct WalkStation {
  const char *name;
  const char *password;  // null: the factory password
  bool factoryState;
  const char *wanMAC;
  const char *radioMAC;
  bool sharesPrinters;  // shares USB printers and takes edits of its Printers section
  const char *address = nullptr;  // served at this address only, not advertised
};
// The list sorts by name: Base Station is the first item, Office the second,
// which shares printers.
constexpr WalkStation kFactory = {"Base Station", nullptr, true, "00:11:24:00:01:01", "00:11:24:00:01:02", false};
constexpr WalkStation kOffice = {"Office", "dot.pass!", false, "00:11:24:00:02:01", "00:11:24:00:02:02", true};
// Reached by its address on the station port (Configure Other).
constexpr WalkStation kCellar = {"Cellar", "cellar.pw", false, "00:11:24:00:03:01", "00:11:24:00:03:02", false,
                                 "127.0.0.1"};

// Places in the main window's client area, in pixels from its top left
// (fixed dialog base units and fonts make them the same on every machine).
struct Place {
  int x, y;
};
// The station list's first item and the height of each; the manual
// layout's toolbar moves the list down.
constexpr Place kFirstListItem = {102, 75};
constexpr int kListItemHeight = 96;
constexpr int kToolbarHeight = 66;
// The manual layout of the README's station: its sections on the toolbar,
// the Wendock section's tabs, the pane's buttons.
constexpr Place kWendockSection = {244, 45};
constexpr Place kPrintersSection = {350, 45};
constexpr Place kAdvancedSection = {405, 45};
constexpr Place kBaseStationTab = {334, 110};
constexpr Place kWirelessTab = {416, 110};
constexpr Place kUpdateButton = {757, 617};
// The assistant's Continue, and the fields of a factory-state station's
// name page and of the wireless security page.
constexpr Place kContinueButton = {757, 547};
constexpr Place kNewStationNameField = {581, 66};
constexpr Place kNewStationPasswordField = {581, 139};
constexpr Place kNewStationVerifyField = {581, 166};
constexpr Place kNewNetworkNameField = {581, 77};
constexpr Place kNewWirelessPasswordField = {581, 265};
constexpr Place kNewWirelessVerifyField = {581, 293};
// The name page of a configured station: its choice to change the name
// and password, and the name field.
constexpr Place kChangeTheseSettings = {234, 98};
constexpr Place kChangedStationNameField = {580, 160};
// More pages than any run of the assistant shows.
constexpr int kMostAssistantPages = 15;
// Fields of the tabs.
constexpr Place kStationNameField = {586, 154};
constexpr Place kNetworkNameField = {587, 198};
constexpr Place kWirelessOptionsButton = {542, 421};
constexpr Place kSharePrintersOverWANBox = {259, 392};
constexpr Place kSyslogAddressField = {587, 188};
// The configuration window of a station opened by address: its Wendock
// section's Base Station tab, the station name there, its Update button.
constexpr Place kOtherBaseStationTab = {134, 103};
constexpr Place kOtherStationNameField = {386, 147};
constexpr Place kOtherUpdateButton = {580, 514};
// The restart warning's Continue button, in the warning's client area; the
// Cancel buttons of "Revert?" and of the password prompt in theirs.
constexpr Place kWarningContinue = {299, 118};
constexpr Place kRevertCancel = {340, 118};
constexpr Place kPasswordCancel = {382, 119};

constexpr int kWindowSeconds = 60;
// An Update restarts the station; the program waits for it to come back,
// finds it again and reads it.
constexpr int kRestartSeconds = 300;

std::string BuildPath(const char *relative) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / relative).string();
}

int32_t SetString(KVTypeRef dictionary, const char *key, const char *text) {
  KVOwned keyString(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  KVOwned value(KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8));
  return KVDictionarySetValue(dictionary, keyString.get(), value.get());
}

int32_t SetInteger(KVTypeRef dictionary, const char *key, int32_t number) {
  KVOwned keyString(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  KVOwned value(KVNumberCreate(nullptr, kKVNumberSInt32Type, &number));
  return KVDictionarySetValue(dictionary, keyString.get(), value.get());
}

KVTypeRef Value(KVTypeRef dictionary, const char *key) {
  KVOwned keyString(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  return dictionary ? KVDictionaryGetValue(dictionary, keyString.get()) : nullptr;
}

std::string Text(KVTypeRef string) {
  const char *text = string ? KVStringGetCStringPtr(string, kKVStringEncodingUTF8) : nullptr;
  if (text) return text;
  char buffer[512] = "";
  if (string) KVStringGetCString(string, buffer, sizeof buffer, kKVStringEncodingUTF8);
  return buffer;
}

// The XML form of object, for messages.
std::string Xml(KVTypeRef object) {
  KVOwned data;
  if (!object || KVLXMLWriteData(nullptr, object, reinterpret_cast<KVDataRef *>(data.out())) != 0)
    return "(none)";
  return std::string(reinterpret_cast<const char *>(KVDataGetBytePtr(data.get())),
                     static_cast<size_t>(KVDataGetLength(data.get())));
}

class WendockUtilityWalk : public testing::Test {
 protected:
  void SetUp() override {
    const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
    if (!inNetwork || std::string(inNetwork) != "1") GTEST_SKIP() << "needs scripts/dnssd-netns";
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    ASSERT_TRUE(input_.Ok()) << "no XTest extension";
    ASSERT_TRUE(screen_.WindowManagerRunning()) << "needs a window manager (scripts/test starts openbox)";
    UsePrivateRuntimeFolder();
    folders_.emplace();
    // A user who answered the question about automatic update checks
    // (unless the suite asks for a first run).
    if (AnsweredTheUpdateQuestion()) {
      ASSERT_EQ(Prefs_SetAppValue(kPrefConfirmedAutoupdates, kKVBooleanTrue, kProgramPrefsDomain), 0);
    }
    ASSERT_EQ(Prefs_SetAppValue(kPrefDontAutocheckForUpdates, kKVBooleanTrue, kProgramPrefsDomain), 0);
    for (const WalkStation *station : {&kFactory, &kOffice}) ASSERT_NO_FATAL_FAILURE(Serve(*station));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
  }
  void TearDown() override {
    if (program_ > 0) {
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
    for (const Served &served : served_) {
      kill(served.pid, SIGTERM);
      waitpid(served.pid, nullptr, 0);
      if (served.output) fclose(served.output);
    }
    folders_.reset();
  }

  virtual bool AnsweredTheUpdateQuestion() const { return true; }

  struct Served {
    const WalkStation *station;
    pid_t pid;
    FILE *output;
    std::string port;
  };

  // The README's station file as `station`, served by wcpsim and advertised
  // (on port when given, else on a free one).
  void Serve(const WalkStation &station, const std::string &port = "0") {
    KVOwned root;
    ASSERT_EQ(SimFile_ReadPropertyList(
                  std::string(getenv("WD_SOURCE_DIR")) + "/tests/station/fixtures/config_station.plist",
                  root.out()),
              0);
    ASSERT_EQ(SetString(root.get(), "syNm", station.name), 0);
    ASSERT_EQ(SetString(root.get(), "waMA", station.wanMAC), 0);
    ASSERT_EQ(SetString(root.get(), "raMA", station.radioMAC), 0);
    if (station.password) {
      ASSERT_EQ(SetString(root.get(), "syPW", station.password), 0);
    }
    if (station.sharesPrinters) {
      ASSERT_NO_FATAL_FAILURE(SharePrinters(root.get()));
    }
    if (station.factoryState) {
      constexpr int32_t kUnconfigured = 0x40;
      ASSERT_EQ(SetInteger(root.get(), "syFl", kUnconfigured), 0);
    }
    const std::string file = folders_->root() + "/" + station.name + ".plist";
    WriteFileText(file, Xml(root.get()));
    std::vector<std::string> arguments = {"--station", file, "--listen"};
    if (station.address) {
      arguments.push_back(std::string(station.address) + ":5009");
    } else {
      arguments.insert(arguments.end(), {"0.0.0.0:" + port, "--advertise", "on"});
    }
    if (station.password) arguments.insert(arguments.end(), {"--password", station.password});
    Served served{&station, -1, nullptr, ""};
    served.pid = LaunchWcpsim(arguments, &served.output);
    ASSERT_GT(served.pid, 0);
    served_.push_back(served);
    char line[256] = "";
    ASSERT_TRUE(fgets(line, sizeof line, served.output)) << "wcpsim did not start";
    std::string text = line;
    ASSERT_EQ(text.rfind("listening on ", 0), 0u) << text;
    served_.back().port = text.substr(text.rfind(':') + 1, text.find_last_not_of("\n") - text.rfind(':'));
  }

  // The station served again by a new wcpsim on its port, as its
  // advertisement went with the daemon that held it.
  void ServeAgain(const WalkStation &station) {
    for (auto served = served_.begin(); served != served_.end(); ++served) {
      if (served->station != &station) continue;
      const std::string port = served->port;
      kill(served->pid, SIGTERM);
      waitpid(served->pid, nullptr, 0);
      if (served->output) fclose(served->output);
      served_.erase(served);
      ASSERT_NO_FATAL_FAILURE(Serve(station, port));
      return;
    }
  }

  // USB printer sharing (USB-) and edits of it (RePr) added to the station's
  // capabilities, with the USB sharing flags such a station holds (none set).
  static void SharePrinters(KVTypeRef root) {
    ASSERT_EQ(SetInteger(root, "usbF", 0), 0);
    KVTypeRef features = Value(root, "feat");
    ASSERT_TRUE(KVIsData(features));
    KVOwned more(KVDataCreateMutableCopy(nullptr, 0, features));
    ASSERT_EQ(KVDataAppendBytes(more.get(), "USB-RePr", 8), 0);
    KVOwned name(KVStringCreateWithCString(nullptr, "feat", kKVStringEncodingUTF8));
    ASSERT_EQ(KVDictionarySetValue(root, name.get(), more.get()), 0);
  }

  void StartProgram() {
    std::string path = BuildPath("app/Wendock Utility");
    char *argv[] = {path.data(), nullptr};
    ASSERT_EQ(posix_spawn(&program_, path.c_str(), nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(WaitForWindow("Wendock Utility").id) << "the main window never showed";
  }

  // What `station` holds of code, read back from it (null when it holds
  // none).
  KVTypeRef Read(const WalkStation &station, const std::string &code, KVOwned *holder,
                 const char *password = nullptr) {
    std::string port;
    for (const Served &served : served_) {
      if (served.station == &station) port = served.port;
    }
    if (!password) password = station.password ? station.password : "walnut";
    std::vector<std::string> arguments = {"--address", "127.0.0.1:" + port, "--password", password};
    arguments.push_back(code);
    int status = -1;
    std::string output = RunProgramToEnd(WD_WCPGET_PATH, arguments, {}, {}, &status);
    EXPECT_EQ(status, 0) << output;
    if (status != 0) return nullptr;
    KVLXMLReadBytes(nullptr, output.data(), output.size(), holder->out());
    return Value(holder->get(), code.c_str());
  }
  // Whether `station` answers and holds a value of code that `holds`
  // accepts. A station that does not answer (restarting) holds nothing, and
  // that is no failure of the test.
  bool Holds(const WalkStation &station, const std::string &code, const std::function<bool(KVTypeRef)> &holds,
             const char *password = nullptr) {
    KVOwned held;
    testing::TestPartResultArray ignored;
    testing::ScopedFakeTestPartResultReporter quiet(&ignored);
    return holds(Read(station, code, &held, password));
  }
  bool HoldsText(const WalkStation &station, const std::string &code, const std::string &text,
                 const char *password = nullptr) {
    return Holds(
        station, code, [&](KVTypeRef value) { return Text(value) == text; }, password);
  }

  // The viewable window titled `title`, once it shows.
  XTopWindow WaitForWindow(const std::string &title, int seconds = kWindowSeconds) {
    XTopWindow found;
    WaitInRealTime([&] { return (found = screen_.Find(title)).id != 0; }, seconds);
    return found;
  }
  // The titles of the windows shown, for messages.
  std::string Showing() {
    std::string titles = " (showing:";
    for (const XTopWindow &window : screen_.Mapped()) titles += " \"" + window.title + "\"";
    return titles + ")";
  }
  bool WaitUntilGone(const std::string &title) {
    return WaitInRealTime([&] { return screen_.Find(title).id == 0; }, kWindowSeconds);
  }
  // Waits until the window shows the same picture twice in a row, 100 ms
  // apart: the program has drawn what the last input changed.
  void WaitUntilSettled(const XTopWindow &window) {
    uint64_t last = 0;
    ASSERT_TRUE(WaitInRealTime(
        [&] {
          uint64_t now = screen_.Picture(window.id);
          if (now == last) return true;  // drawn, or gone
          last = now;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          return false;
        },
        kWindowSeconds))
        << window.title << " never stopped changing";
  }
  void ClickAt(const XTopWindow &window, Place place) {
    input_.Click(window.x + place.x, window.y + place.y);
    WaitUntilSettled(window);
  }
  // Clicks a text field, selects what it holds and types text over it.
  void TypeInto(const XTopWindow &window, Place field, std::u16string_view text) {
    ClickAt(window, field);
    input_.Key(XK_End);
    input_.Key(XK_Home, true);
    ASSERT_TRUE(input_.Type(text));
    WaitUntilSettled(window);
  }
  // The main window, titled "Wendock Utility" with the name of a station it
  // shows or not.
  XTopWindow MainWindow() {
    XTopWindow main;
    for (const XTopWindow &window : screen_.Mapped()) {
      if (window.title.rfind("Wendock Utility", 0) == 0) main = window;
    }
    return main;
  }
  // The station list of the main window shows `count` items (each draws its
  // icon); listTop is the first item's middle (lower in the manual layout).
  bool WaitUntilListed(int count, int listTop = kFirstListItem.y) {
    return WaitInRealTime(
        [&] {
          XTopWindow main = MainWindow();
          if (!main.id) return false;
          for (int item = 0; item < count; ++item) {
            const int top = listTop + item * kListItemHeight - 30;
            if (screen_.Uniform(main.id, kFirstListItem.x - 30, top, 60, 50)) return false;
          }
          return true;
        },
        kWindowSeconds);
  }

  // Selects the item-th station of the list in the window titled
  // `mainTitle`, chooses Manual Setup from the Base Station menu, types the
  // password when asked and waits until the main window shows the station's
  // settings.
  void OpenInManualSetup(const std::string &mainTitle, int item, const WalkStation &station) {
    XTopWindow main = WaitForWindow(mainTitle);
    ASSERT_TRUE(main.id);
    const int listTop = mainTitle == "Wendock Utility" ? kFirstListItem.y : kFirstListItem.y + kToolbarHeight;
    ClickAt(main, {kFirstListItem.x, listTop + item * kListItemHeight});
    input_.Key(XK_b, false, false, true);
    input_.Key(XK_m);
    if (station.password) {
      XTopWindow prompt = WaitForWindow("Enter Password");
      ASSERT_TRUE(prompt.id) << "no password prompt";
      ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == prompt.id; }))
          << "the password prompt never got the keyboard";
      ASSERT_TRUE(input_.Type(std::u16string(station.password, station.password + strlen(station.password))));
      input_.Key(XK_Return);
    }
    ASSERT_TRUE(WaitForWindow(std::string("Wendock Utility - ") + station.name).id)
        << station.name << " never opened" << Showing();
  }

  // Office, once listed, opened in Manual Setup with "Office Loft" typed as
  // its name on the Wendock section's Base Station tab; *main is the main
  // window.
  void OpenOfficeWithATypedName(XTopWindow *main) {
    ASSERT_TRUE(WaitUntilListed(2)) << "the stations were never listed";
    ASSERT_NO_FATAL_FAILURE(OpenInManualSetup("Wendock Utility", 1, kOffice));
    *main = WaitForWindow("Wendock Utility - Office");
    ClickAt(*main, kWendockSection);
    ClickAt(*main, kBaseStationTab);
    ASSERT_NO_FATAL_FAILURE(TypeInto(*main, kStationNameField, u"Office Loft"));
  }

  // Update, Continue on the restart warning, and the wait until the station
  // holds the edit (`written`, asked again and again through the restart)
  // and the main window is titled `after`.
  void UpdateAndWait(const XTopWindow &main, const std::string &after, const std::function<bool()> &written) {
    ClickAt(main, kUpdateButton);
    XTopWindow warning = WaitForWindow("Warning");
    ASSERT_TRUE(warning.id) << "Update asked nothing before the restart" << Showing();
    ClickAt(warning, kWarningContinue);
    ASSERT_TRUE(WaitInRealTime(written, kRestartSeconds)) << "the station never held the edit" << Showing();
    ASSERT_TRUE(WaitForWindow(after, kRestartSeconds).id) << "the station was not read again" << Showing();
  }

  // Continue, page after page, until the station's restart is asked for;
  // then Continue on the warning.
  void ContinueToTheWrite(const XTopWindow &main) {
    for (int page = 0; page < kMostAssistantPages && !screen_.Find("Warning").id; ++page) {
      ClickAt(main, kContinueButton);
    }
    XTopWindow warning = WaitForWindow("Warning");
    ASSERT_TRUE(warning.id) << "the assistant never came to the write" << Showing();
    ClickAt(warning, kWarningContinue);
  }

  // Office read by the assistant, every page kept as it is (Continue on
  // each) but for the name page when newName is given, written and
  // restarted, until the closing page's Continue offers the station that
  // still has its default settings; what Office held of WiFi before, in
  // *before (under the key WiFi).
  void KeepEverythingInTheAssistant(KVOwned *before, const char16_t *newName = nullptr) {
    ASSERT_TRUE(WaitUntilListed(2)) << "the stations were never listed";
    ASSERT_NE(Read(kOffice, "WiFi", before), nullptr);
    XTopWindow main = WaitForWindow("Wendock Utility");
    ClickAt(main, {kFirstListItem.x, kFirstListItem.y + kListItemHeight});
    ClickAt(main, kContinueButton);
    XTopWindow prompt = WaitForWindow("Enter Password");
    ASSERT_TRUE(prompt.id) << "no password prompt" << Showing();
    ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == prompt.id; }));
    ASSERT_TRUE(input_.Type(u"dot.pass!"));
    input_.Key(XK_Return);
    main = WaitForWindow("Wendock Utility - Office");
    ASSERT_TRUE(main.id) << "the assistant never read Office" << Showing();
    if (newName) {
      ClickAt(main, kContinueButton);  // change some of its settings
      ClickAt(main, kChangeTheseSettings);
      ASSERT_NO_FATAL_FAILURE(TypeInto(main, kChangedStationNameField, newName));
    }
    ASSERT_NO_FATAL_FAILURE(ContinueToTheWrite(main));
    // Continue on the closing page, once the restarted station is back
    // (only the main window and the window manager's own show).
    ASSERT_TRUE(WaitInRealTime(
        [&] {
          if (screen_.Find("Wendock Utility").id) return true;
          if (screen_.Mapped().size() <= 2) ClickAt(main, kContinueButton);
          return false;
        },
        kRestartSeconds))
        << "the assistant never offered the next station" << Showing();
  }
  // A value of Office's radio (its guest network with `guest`) in a WiFi
  // dictionary.
  static KVTypeRef RadioValue(KVTypeRef wireless, int32_t radio, bool guest, const char *code) {
    KVTypeRef record = KVArrayGetValueAtIndex(Value(wireless, "radios"), radio);
    if (guest) record = KVArrayGetValueAtIndex(Value(record, "vaps"), 0);
    return Value(record, code);
  }

  // The window shown besides those listed, once it shows.
  XTopWindow WaitForNewWindow(const std::vector<uintptr_t> &before) {
    XTopWindow shown;
    WaitInRealTime(
        [&] {
          for (const XTopWindow &window : screen_.Mapped()) {
            if (std::find(before.begin(), before.end(), window.id) == before.end()) shown = window;
          }
          return shown.id != 0;
        },
        kWindowSeconds);
    return shown;
  }
  std::vector<uintptr_t> ShownIds() {
    std::vector<uintptr_t> ids;
    for (const XTopWindow &window : screen_.Mapped()) ids.push_back(window.id);
    return ids;
  }
  // The main window alone has the keyboard (the window manager's own
  // window aside): every progress window and alert has gone.
  bool MainWindowAloneWithTheKeyboard() {
    return WaitInRealTime(
        [&] {
          XTopWindow main = MainWindow();
          return main.id && screen_.Mapped().size() <= 2 && input_.FocusWindow() == main.id;
        },
        kRestartSeconds);
  }
  // F10 with an item's letter, and Alt with a menu's letter and an item's
  // letter, each open the item's dialog from the main window; Escape
  // closes it. A window of the program's own work that shows meanwhile (a
  // progress window after a restart) takes the keys: once it has gone they
  // are pressed again.
  void ChooseMenuItemsWithKeys(const char *when) {
    constexpr int kTries = 5;
    const struct {
      const char *keys;
      unsigned long open;
      bool alt;
      unsigned long item;
      const char *dialog;
    } cases[] = {
        {"F10, E", XK_F10, false, XK_e, "Preferences"},
        {"Alt+H, A", XK_h, true, XK_a, "About Wendock Utility"},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.keys) + " " + when);
      XTopWindow dialog;
      for (int attempt = 0; attempt < kTries && dialog.title != c.dialog; ++attempt) {
        ASSERT_TRUE(MainWindowAloneWithTheKeyboard()) << Showing();
        const std::vector<uintptr_t> before = ShownIds();
        input_.Key(c.open, false, false, c.alt);
        input_.Key(c.item);
        const XTopWindow shown = WaitForNewWindow(before);
        ASSERT_TRUE(shown.id) << "the keys opened nothing" << Showing();
        // The dialog (which may show before its title does), or another
        // window, until it goes.
        ASSERT_TRUE(WaitInRealTime(
            [&] {
              const std::vector<uintptr_t> now = ShownIds();
              dialog = screen_.Find(c.dialog);
              return dialog.id == shown.id || std::find(now.begin(), now.end(), shown.id) == now.end();
            },
            kRestartSeconds))
            << Showing();
      }
      ASSERT_EQ(dialog.title, c.dialog) << Showing();
      ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == dialog.id; }));
      input_.Key(XK_Escape);
      ASSERT_TRUE(WaitUntilGone(c.dialog)) << "Escape left the dialog open";
    }
    ASSERT_TRUE(MainWindowAloneWithTheKeyboard()) << Showing();
  }

  // Under a prompt over the main window, a click on the other station (the
  // list's first item in the manual layout) does nothing: the prompt keeps
  // the keyboard, a click on its Cancel button closes it, and only what
  // showed before it shows, the main window titled as before. (The prompt
  // closes by a click, not a key: pointer events reach the program in
  // order, while a window manager may hold a click until after a key.)
  void ClickTheListUnderThePrompt(const XTopWindow &main, const XTopWindow &prompt, Place cancel) {
    const std::string title = MainWindow().title;
    std::vector<uintptr_t> before = ShownIds();
    std::erase(before, prompt.id);
    EXPECT_EQ(screen_.TransientFor(prompt.id), main.id) << "the prompt names no owner";
    input_.Click(main.x + kFirstListItem.x, main.y + kFirstListItem.y + kToolbarHeight);
    input_.Click(prompt.x + cancel.x, prompt.y + cancel.y);
    ASSERT_TRUE(WaitInRealTime([&] { return ShownIds() == before; }, kWindowSeconds))
        << "the click under the prompt showed another window, or Cancel left it open" << Showing();
    EXPECT_EQ(MainWindow().title, title);
  }

  XTestInput input_;
  XTopWindows screen_;
  std::optional<TempUserFolders> folders_;
  std::vector<Served> served_;
  pid_t program_ = -1;
};

// Office opened with its password typed; the station's name, the network
// name and the syslog address typed on their tabs reach the station with one
// Update, each character once.
TEST_F(WendockUtilityWalk, TypedChangesOnTheSectionsReachTheStationAfterUpdate) {
  XTopWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenOfficeWithATypedName(&main));
  ClickAt(main, kWirelessTab);
  ASSERT_NO_FATAL_FAILURE(TypeInto(main, kNetworkNameField, u"Loft.Net!"));
  ClickAt(main, kAdvancedSection);
  ASSERT_NO_FATAL_FAILURE(TypeInto(main, kSyslogAddressField, u"192.0.2.9"));
  ASSERT_NO_FATAL_FAILURE(UpdateAndWait(main, "Wendock Utility - Office Loft",
                                        [&] { return HoldsText(kOffice, "syNm", "Office Loft"); }));

  KVOwned name, wireless, syslog;
  EXPECT_EQ(Text(Read(kOffice, "syNm", &name)), "Office Loft");
  KVTypeRef radios = Value(Read(kOffice, "WiFi", &wireless), "radios");
  ASSERT_EQ(KVArrayGetCount(radios), 2);
  // The name is the 2.4 GHz radio's; the 5 GHz radio keeps a name of its own.
  EXPECT_EQ(Text(Value(KVArrayGetValueAtIndex(radios, 1), "raNm")), "Loft.Net!");
  EXPECT_EQ(Text(Value(KVArrayGetValueAtIndex(radios, 0), "raNm")), "Office 5");
  EXPECT_EQ(Text(Read(kOffice, "slCl", &syslog)), "192.0.2.9");
}

// The assistant on a configured station, every page kept as it is, keeps
// its network names; then, in the same program, the factory-state station
// gets the pages of a new set-up and what was typed there.
TEST_F(WendockUtilityWalk, TheAssistantKeepsAConfiguredStationThenSetsUpAFactoryOne) {
  KVOwned before;
  ASSERT_NO_FATAL_FAILURE(KeepEverythingInTheAssistant(&before));
  KVOwned after;
  KVTypeRef kept = Read(kOffice, "WiFi", &after);
  const std::pair<bool, const char *> values[] = {{false, "raNm"}, {true, "raNm"}, {true, "Mode"}};
  for (const auto &[guest, code] : values) {
    EXPECT_TRUE(
        KVEqual(RadioValue(kept, 1, guest, code), RadioValue(Value(before.get(), "WiFi"), 1, guest, code)))
        << (guest ? "guest " : "") << code << Xml(kept);
  }

  XTopWindow main = WaitForWindow("Wendock Utility");
  ClickAt(main, kContinueButton);
  main = WaitForWindow("Wendock Utility - Base Station");
  ASSERT_TRUE(main.id) << "the assistant never read the factory-state station" << Showing();
  ASSERT_NO_FATAL_FAILURE(TypeInto(main, kNewStationNameField, u"Attic"));
  ASSERT_NO_FATAL_FAILURE(TypeInto(main, kNewStationPasswordField, u"new.pass!"));
  ASSERT_NO_FATAL_FAILURE(TypeInto(main, kNewStationVerifyField, u"new.pass!"));
  ClickAt(main, kContinueButton);  // the name page
  ClickAt(main, kContinueButton);  // a new wireless network
  ASSERT_NO_FATAL_FAILURE(TypeInto(main, kNewNetworkNameField, u"Attic.Net"));
  ASSERT_NO_FATAL_FAILURE(TypeInto(main, kNewWirelessPasswordField, u"wifi.pass!"));
  ASSERT_NO_FATAL_FAILURE(TypeInto(main, kNewWirelessVerifyField, u"wifi.pass!"));
  ASSERT_NO_FATAL_FAILURE(ContinueToTheWrite(main));
  // The station takes the new password with the restart.
  ASSERT_TRUE(
      WaitInRealTime([&] { return HoldsText(kFactory, "syNm", "Attic", "new.pass!"); }, kRestartSeconds))
      << "Attic never answered with its new password" << Showing();
  // Renamed, it stays listed beside Office, at its new place.
  EXPECT_TRUE(WaitUntilListed(2)) << "a station went off the list" << Showing();
  KVOwned wireless;
  KVTypeRef radios = Value(Read(kFactory, "WiFi", &wireless, "new.pass!"), "radios");
  ASSERT_EQ(KVArrayGetCount(radios), 2);
  EXPECT_EQ(Text(Value(KVArrayGetValueAtIndex(radios, 1), "raNm")), "Attic.Net") << Xml(radios);
}

// A name typed in the assistant reaches the station, and the renamed
// station stays listed, beside the other one.
TEST_F(WendockUtilityWalk, AStationRenamedByTheAssistantStaysListed) {
  KVOwned before;
  ASSERT_NO_FATAL_FAILURE(KeepEverythingInTheAssistant(&before, u"Office Hub"));
  KVOwned name;
  EXPECT_EQ(Text(Read(kOffice, "syNm", &name)), "Office Hub");
  EXPECT_TRUE(WaitUntilListed(2)) << "the renamed station went off the list" << Showing();
}

// The same run keeps the 5 GHz radio's own name and the security of every
// network, and adds no guest network to the 5 GHz radio.
TEST_F(WendockUtilityWalk, TheAssistantKeepsTheSecurityAndTheFiveGHzName) {
  KVOwned before;
  ASSERT_NO_FATAL_FAILURE(KeepEverythingInTheAssistant(&before));
  KVOwned after;
  KVTypeRef wireless = Read(kOffice, "WiFi", &after);
  EXPECT_TRUE(KVEqual(RadioValue(wireless, 0, false, "raNm"),
                      RadioValue(Value(before.get(), "WiFi"), 0, false, "raNm")));
  for (int32_t radio : {0, 1}) {
    EXPECT_TRUE(KVEqual(RadioValue(wireless, radio, false, "raWM"),
                        RadioValue(Value(before.get(), "WiFi"), radio, false, "raWM")))
        << "radio " << radio;
  }
  EXPECT_TRUE(KVEqual(RadioValue(wireless, 1, true, "raWM"),
                      RadioValue(Value(before.get(), "WiFi"), 1, true, "raWM")));
  EXPECT_EQ(Value(KVArrayGetValueAtIndex(Value(wireless, "radios"), 0), "vaps"), nullptr) << Xml(wireless);
}

// A mini assistant of one page, closed with Escape, leaves nothing busy:
// another station opens next.
TEST_F(WendockUtilityWalk, AMiniAssistantClosedWithEscapeLeavesTheProgramFree) {
  ASSERT_TRUE(WaitUntilListed(2)) << "the stations were never listed";
  ASSERT_NO_FATAL_FAILURE(OpenInManualSetup("Wendock Utility", 1, kOffice));
  XTopWindow main = WaitForWindow("Wendock Utility - Office");
  ClickAt(main, kWendockSection);
  ClickAt(main, kWirelessTab);
  ClickAt(main, kWirelessOptionsButton);
  XTopWindow options = WaitForWindow("Wireless Options");
  ASSERT_TRUE(options.id) << "Wireless Network Options opened no window" << Showing();
  ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == options.id; }))
      << "the mini assistant never got the keyboard";
  input_.Key(XK_Escape);
  ASSERT_TRUE(WaitUntilGone("Wireless Options")) << "Escape left the mini assistant open";
  ASSERT_NO_FATAL_FAILURE(OpenInManualSetup("Wendock Utility - Office", 0, kFactory));
}

// Office open in Manual Setup with a typed name when the DNS-SD daemon
// restarts: the stations drop off the list and come back at their
// addresses. A click on the other station while Office is still away is
// told that the program is busy with Office, whose window stays. The list
// selects Office again, a click on it keeps Manual Setup and the typed
// name, and Update writes the name to the station.
TEST_F(WendockUtilityWalk, AStationBackAfterTheDaemonRestartedKeepsItsEditInManualSetup) {
  XTopWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenOfficeWithATypedName(&main));

  const int listTop = kFirstListItem.y + kToolbarHeight;
  ASSERT_TRUE(AvahiDaemon_Stop());
  ASSERT_TRUE(WaitInRealTime(
      [&] { return screen_.Uniform(main.id, kFirstListItem.x - 30, listTop - 30, 60, 50); }, kWindowSeconds))
      << "the list kept its stations without the daemon";
  ASSERT_TRUE(AvahiDaemon_Start());
  ASSERT_NO_FATAL_FAILURE(ServeAgain(kFactory));
  ASSERT_TRUE(WaitUntilListed(1, listTop)) << "the other station did not come back" << Showing();
  ASSERT_TRUE(screen_.Uniform(main.id, kFirstListItem.x - 30, listTop + kListItemHeight - 30, 60, 50))
      << "Office is listed already";
  std::vector<uintptr_t> before;
  for (const XTopWindow &window : screen_.Mapped()) before.push_back(window.id);
  ClickAt(main, {kFirstListItem.x, listTop});
  XTopWindow busy;
  ASSERT_TRUE(WaitInRealTime(
      [&] {
        for (const XTopWindow &window : screen_.Mapped()) {
          if (std::find(before.begin(), before.end(), window.id) == before.end()) busy = window;
        }
        return busy.id != 0;
      },
      kWindowSeconds))
      << "choosing the other station asked nothing" << Showing();
  ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == busy.id; })) << "the alert never got the keyboard";
  input_.Key(XK_Return);
  ASSERT_TRUE(WaitInRealTime([&] { return screen_.Mapped().size() == before.size(); }, kWindowSeconds))
      << "Enter left the alert open" << Showing();
  EXPECT_EQ(MainWindow().title, "Wendock Utility - Office") << "Office was left";
  ASSERT_NO_FATAL_FAILURE(ServeAgain(kOffice));
  ASSERT_TRUE(WaitUntilListed(2, listTop)) << "the stations did not come back" << Showing();
  ClickAt(main, {kFirstListItem.x, listTop + kListItemHeight});
  // The title names the station as it is until the typed name is written.
  EXPECT_EQ(MainWindow().title, "Wendock Utility - Office");
  ASSERT_NO_FATAL_FAILURE(UpdateAndWait(main, "Wendock Utility - Office Loft",
                                        [&] { return HoldsText(kOffice, "syNm", "Office Loft"); }));
  KVOwned name;
  EXPECT_EQ(Text(Read(kOffice, "syNm", &name)), "Office Loft");
}

// While a prompt is up over the main window, the main window takes no
// input and the prompt names it as its owner: "Revert?" with an edit
// pending, and the password prompt of a protected configuration file opened
// with Ctrl+O while Office is in Manual Setup. A click on the other station
// under either prompt neither leaves Office nor asks anything.
TEST_F(WendockUtilityWalk, APromptOverTheMainWindowKeepsTheWindowStill) {
  auto saved = LoadStationFixture("config_station.plist");
  ASSERT_EQ(saved->DeriveCapabilities(true), 0);
  KVOwned protectedFile;
  ASSERT_EQ(saved->ExportConfigurationXML(reinterpret_cast<KVDataRef *>(protectedFile.out()), kModeCurrent, true,
                                          UploadTime_At(1772366400, 0)),
            0);
  const std::string path = folders_->root() + "/Protected.baseconfig";
  WriteFileText(path, std::string(reinterpret_cast<const char *>(KVDataGetBytePtr(protectedFile.get())),
                                  static_cast<size_t>(KVDataGetLength(protectedFile.get()))));

  XTopWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenOfficeWithATypedName(&main));

  input_.Key(XK_f, false, false, true);
  input_.Key(XK_r);
  XTopWindow revert = WaitForWindow("Revert?");
  ASSERT_TRUE(revert.id) << "File -> Revert asked nothing" << Showing();
  ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == revert.id; }));
  ASSERT_NO_FATAL_FAILURE(ClickTheListUnderThePrompt(main, revert, kRevertCancel));

  // Back in the name field, the keyboard in the main window.
  ClickAt(main, kStationNameField);
  ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == main.id; }));
  input_.Key(XK_o, false, true);
  XTopWindow open = WaitForWindow("Open");
  ASSERT_TRUE(open.id) << "Ctrl+O opened no file dialog" << Showing();
  ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == open.id; }));
  ASSERT_TRUE(input_.Type(Utf8ToUtf16(path)));
  input_.Key(XK_Return);
  XTopWindow password = WaitForWindow("Enter Password");
  ASSERT_TRUE(password.id) << "the protected file asked no password" << Showing();
  ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == password.id; }));
  ASSERT_NO_FATAL_FAILURE(ClickTheListUnderThePrompt(main, password, kPasswordCancel));
}

// With an edit pending in Manual Setup, a double click on the other
// station: the first click asks about the changes, the second lands on the
// main window waiting under the alert, which the window manager activates.
// The keyboard goes back to the alert, Return answers it, and Office stays
// open with its edit.
TEST_F(WendockUtilityWalk, ADoubleClickOnAnotherStationWithAnEditPendingIsAnsweredByKeys) {
  XTopWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenOfficeWithATypedName(&main));
  const std::string title = MainWindow().title;
  const std::vector<uintptr_t> before = ShownIds();
  const Place other = {kFirstListItem.x, kFirstListItem.y + kToolbarHeight};
  input_.Click(main.x + other.x, main.y + other.y);
  XTopWindow alert = WaitForNewWindow(before);
  ASSERT_TRUE(alert.id) << "choosing the other station asked nothing" << Showing();
  ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == alert.id; })) << "the alert never got the keyboard";
  input_.Click(main.x + other.x, main.y + other.y);
  WaitUntilSettled(main);
  ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == alert.id; }))
      << "the keyboard stayed with the main window under the alert";
  input_.Key(XK_Return);
  ASSERT_TRUE(WaitInRealTime([&] { return ShownIds() == before; }, kWindowSeconds))
      << "Return left the alert open" << Showing();
  EXPECT_EQ(MainWindow().title, title) << "Office was left";
  EXPECT_TRUE(MainWindowAloneWithTheKeyboard()) << Showing();
}

// The Printers section's box, ticked, is written by Update: the station
// then shares printers over the WAN (bit 0x2 of its usbF).
TEST_F(WendockUtilityWalk, ATickedPrinterSharingBoxReachesTheStation) {
  constexpr int64_t kPrintersOverWAN = 0x2;
  ASSERT_TRUE(WaitUntilListed(2)) << "the stations were never listed";
  ASSERT_NO_FATAL_FAILURE(OpenInManualSetup("Wendock Utility", 1, kOffice));
  XTopWindow main = WaitForWindow("Wendock Utility - Office");
  ClickAt(main, kPrintersSection);
  ClickAt(main, kSharePrintersOverWANBox);
  // The title is the same before the write and after.
  ASSERT_NO_FATAL_FAILURE(UpdateAndWait(main, "Wendock Utility - Office", [&] {
    return Holds(kOffice, "usbF", [](KVTypeRef flags) {
      int64_t bits = 0;
      return KVNumberGetValue(flags, kKVNumberSInt64Type, &bits) && (bits & kPrintersOverWAN) != 0;
    });
  }));
  KVOwned flags;
  int64_t bits = 0;
  ASSERT_TRUE(KVNumberGetValue(Read(kOffice, "usbF", &flags), kKVNumberSInt64Type, &bits));
  EXPECT_NE(bits & kPrintersOverWAN, 0) << bits;
}

// Configure Other on a station that is not advertised, reached by its
// address: a name typed in its window and Update reach the station, and the
// window waits for the restarted station at that address and reads it
// there, with no alert.
TEST_F(WendockUtilityWalk, UpdateInAConfigureOtherWindowWaitsForTheStationAtItsAddress) {
  ASSERT_NO_FATAL_FAILURE(Serve(kCellar));
  ASSERT_TRUE(WaitForWindow("Wendock Utility").id);
  input_.Key(XK_o, true, true);
  XTopWindow ask = WaitForWindow("Choose Base Station");
  ASSERT_TRUE(ask.id) << "Configure Other asked nothing" << Showing();
  ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == ask.id; }));
  ASSERT_TRUE(input_.Type(u"127.0.0.1\tcellar.pw\r"));
  XTopWindow cellar = WaitForWindow("Cellar");
  ASSERT_TRUE(cellar.id) << "the station was not opened" << Showing();
  ClickAt(cellar, kOtherBaseStationTab);
  ASSERT_NO_FATAL_FAILURE(TypeInto(cellar, kOtherStationNameField, u"Cellar Loft"));
  ClickAt(cellar, kOtherUpdateButton);
  XTopWindow warning = WaitForWindow("Warning");
  ASSERT_TRUE(warning.id) << "Update asked nothing before the restart" << Showing();
  ClickAt(warning, kWarningContinue);
  // Read again, or told it could not be found.
  ASSERT_TRUE(WaitInRealTime([&] { return screen_.Find("Cellar Loft").id || screen_.Find("Error").id; },
                             kRestartSeconds));
  ASSERT_FALSE(screen_.Find("Error").id) << "the station was not read again" << Showing();
  KVOwned name;
  EXPECT_EQ(Text(Read(kCellar, "syNm", &name)), "Cellar Loft");
  EXPECT_EQ(screen_.Mapped().size(), 3u) << "only the two windows and the window manager's" << Showing();
}

// Office chosen in the list, Manual Setup, a new name typed on the
// Wendock section's Base Station tab (chosen from the Settings menu) and
// Update, all with keys: the name reaches the station, and once the station
// is read again the menus open with F10 and Alt.
TEST_F(WendockUtilityWalk, AKeyboardOnlyPathThroughManualSetupReachesTheStationAndTheMenusOpenAfter) {
  ASSERT_TRUE(WaitUntilListed(2)) << "the stations were never listed";
  XTopWindow main = WaitForWindow("Wendock Utility");
  ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == main.id; }));
  // The list has the keyboard: End chooses Office, the last station; Tab
  // goes on to Manual Setup, and Space presses it.
  input_.Key(XK_End);
  WaitUntilSettled(main);
  input_.Key(XK_Tab);
  input_.Key(XK_space);
  XTopWindow prompt = WaitForWindow("Enter Password");
  ASSERT_TRUE(prompt.id) << "Manual Setup was not pressed" << Showing();
  ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == prompt.id; }));
  ASSERT_TRUE(input_.Type(u"dot.pass!\r"));
  main = WaitForWindow("Wendock Utility - Office");
  ASSERT_TRUE(main.id) << "Office never opened" << Showing();
  ASSERT_TRUE(MainWindowAloneWithTheKeyboard()) << Showing();
  // Settings, Wendock: the section's tabs take the keyboard; Right shows
  // the Base Station tab, Tab goes on to the station's name.
  input_.Key(XK_s, false, false, true);
  input_.Key(XK_w);
  WaitUntilSettled(main);
  input_.Key(XK_Right);
  WaitUntilSettled(main);
  input_.Key(XK_Tab);
  input_.Key(XK_End);
  input_.Key(XK_Home, true);
  ASSERT_TRUE(input_.Type(u"Office Loft"));
  // Back through the tabs to Update, pressed with Space. The restart
  // warning opens at its box; Tab, Tab reaches Continue (Cancel, the
  // default, comes first), pressed with Space.
  input_.Key(XK_Tab, true);
  input_.Key(XK_Tab, true);
  input_.Key(XK_space);
  XTopWindow warning = WaitForWindow("Warning");
  ASSERT_TRUE(warning.id) << "Update was not pressed" << Showing();
  ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == warning.id; }));
  input_.Key(XK_Tab);
  input_.Key(XK_Tab);
  input_.Key(XK_space);
  ASSERT_TRUE(WaitInRealTime([&] { return HoldsText(kOffice, "syNm", "Office Loft"); }, kRestartSeconds))
      << "the station never held the name" << Showing();
  ASSERT_TRUE(WaitForWindow("Wendock Utility - Office Loft", kRestartSeconds).id) << Showing();
  ASSERT_TRUE(MainWindowAloneWithTheKeyboard()) << Showing();
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItemsWithKeys("after Update"));
  KVOwned name;
  EXPECT_EQ(Text(Read(kOffice, "syNm", &name)), "Office Loft");
}

// A first run: the program asks whether to check for updates. Enter
// answers with its default button, which opens the preferences, and Escape
// closes them; then the main window's menus open with F10 and Alt.
class WendockUtilityFirstRunWalk : public WendockUtilityWalk {
 protected:
  bool AnsweredTheUpdateQuestion() const override { return false; }
};

TEST_F(WendockUtilityFirstRunWalk, TheMenusOpenWithF10AndAltRightAfterStart) {
  ASSERT_TRUE(WaitForWindow("Wendock Utility").id);
  XTopWindow question = WaitForNewWindow(ShownIds());
  ASSERT_TRUE(question.id) << "no question about update checks" << Showing();
  ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == question.id; }));
  input_.Key(XK_Return);
  XTopWindow preferences = WaitForWindow("Preferences");
  ASSERT_TRUE(preferences.id) << "Enter did not open the preferences" << Showing();
  ASSERT_TRUE(WaitInRealTime([&] { return input_.FocusWindow() == preferences.id; }));
  input_.Key(XK_Escape);
  ASSERT_TRUE(WaitUntilGone("Preferences")) << "Escape left the preferences open";
  ASSERT_TRUE(MainWindowAloneWithTheKeyboard()) << Showing();
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItemsWithKeys("after start"));
}

}  // namespace
