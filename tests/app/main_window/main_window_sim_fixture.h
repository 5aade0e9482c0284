// The main window with a simulated station on loopback and a list entry
// for it, as discovery would give one.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "app/progress/progress_dialog.h"
#include "core/kv/kv.h"
#include "station/model/base_station.h"
#include "tests/app/main_window/main_window_fixture.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"

// Pumps until done answers true, for at most ten seconds of real time (the
// station's operations run on workers over loopback).
inline bool PumpUntil(const std::function<bool()> &done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ui::test::Pump();
    std::this_thread::yield();
  }
  return true;
}

class MainWindowSimTest : public MainWindowTest {
 protected:
  // Starts the station of the product with the password, and makes listed_
  // its entry.
  void Serve(const char *password, uint32_t product = kSimProductSRP) {
    using four_char_codes::C;
    ASSERT_TRUE(SimProfile_Apply(&sim_, product, password));
    ASSERT_EQ(sim_.SetProperty(C("raMA"), KVSTR("00:11:24:AB:CD:EF")), 0);
    ASSERT_EQ(sim_.Start("127.0.0.1", 0), 0);
    ASSERT_EQ(listed_.SetIntProperty(C("syWD"), static_cast<int32_t>(product), kModeDevice), 0);
    ASSERT_EQ(listed_.SetStringProperty(C("syNm"), "Attic", kModeDevice), 0);
    ASSERT_EQ(listed_.SetStringProperty(C("syVs"), "7.6.1", kModeDevice), 0);
    ASSERT_EQ(listed_.SetStringProperty(C("raMA"), "00:11:24:AB:CD:EF", kModeDevice), 0);
    ASSERT_EQ(listed_.SetStringProperty(C("waMA"), "00:11:24:AB:CD:F0", kModeDevice), 0);
    ASSERT_EQ(listed_.SetIntProperty(C("syFl"), 0x40, kModeDevice), 0);
    ASSERT_EQ(listed_.AddAddress(sim_.Entry().c_str(), 0), 0);
  }
  // The progress dialog of the read stays until the read's message closes it.
  static void FinishProgress(CDialog *open) {
    auto *progress = static_cast<ProgressDialog *>(open);
    EXPECT_EQ(progress->Kind(), kProgressReading);
    ASSERT_TRUE(PumpUntil([progress] { return progress->IsClosed(); })) << "the read never ended";
  }

  SimStation sim_;
  BaseStation listed_;
};
