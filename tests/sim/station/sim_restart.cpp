// The station's restart, and the store access of the commands that apply
// values.
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <utility>

#include "core/base/four_char_code.h"
#include "tests/sim/station/sim_session.h"
#include "tests/sim/station/sim_station.h"
#include "tests/sim/station/sim_wire.h"

using four_char_codes::C;

namespace {

constexpr uint32_t kCodePassword = C("syPW");
constexpr uint32_t kCodeProduct = C("syWD");

}  // namespace

void SimSession::StoreValue(uint32_t code, const std::vector<uint8_t> &value) {
  std::lock_guard<std::mutex> lock(station->mutex_);
  // A password sent this way waits in pendingPassword_ until RestartMain applies it, so logins
  // keep using the old one until then. Other values take effect at once.
  if (code == kCodePassword) {
    station->pendingPassword_ = std::string(value.begin(), value.end());
    return;
  }
  station->store_[code] = value;
}

// Applies the whole set under one lock, so no other holder of the mutex sees half of it. Unlike in
// StoreValue, the password changes immediately.
void SimSession::StoreSettings(const SimStore &settings) {
  std::lock_guard<std::mutex> lock(station->mutex_);
  for (const auto &[code, value] : settings) {
    if (code == kCodePassword) {
      station->password_ = std::string(value.begin(), value.end());
    } else {
      station->store_[code] = value;
    }
  }
}

void SimSession::ResetToFactory() {
  std::lock_guard<std::mutex> lock(station->mutex_);
  station->store_ = station->factoryStore_;
  station->password_.reset();
  // Dropped too, or the next restart would bring back a password set before the reset.
  station->pendingPassword_.reset();
  station->install_ = SimStation::Install();
}

bool SimSession::ProductId(uint32_t *productId) const {
  bool found = false;
  std::vector<uint8_t> value = Value(kCodeProduct, &found);
  if (!found || value.size() != 4) return false;
  *productId = SimWire_GetUInt32(value.data());
  return true;
}

// True as soon as poll reports anything: the peer closing, the stop event, an error, or bytes
// arriving from the client. Only a wait of waitMs with no event gives false.
bool SimSession::Ending(int waitMs) const {
  pollfd fds[2] = {{socket, POLLIN | POLLRDHUP, 0}, {station->stopEvent_, POLLIN, 0}};
  return poll(fds, 2, waitMs) != 0;
}

void SimStation::SaveFactoryDefaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  factoryStore_ = store_;
}

void SimStation::SetRestartDowntime(int32_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  restartDowntimeMs_ = ms;
}

void SimStation::SetRestartObserver(RestartObserver observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  restartObserver_ = std::move(observer);
}

void SimStation::EndDowntime() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Kept as a flag so that a call made before RestartMain starts waiting still counts.
    // RequestRestart clears it, so a call made before the request has no effect.
    downtimeEnded_ = true;
  }
  changed_.notify_all();
}

// Sees only a downtime in progress; down_ is cleared again once the station listens. Gives up with
// false after 30 seconds.
bool SimStation::WaitForDown() const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return down_; });
}

// The count runs over the station's whole life, and a restart cut short by EndRestarts is not
// counted.
bool SimStation::WaitForRestarts(size_t count) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return restarts_ >= count; });
}

// Starts the restart on its own thread and returns at once. Requests made before the old
// connections are closed merge into the running restart; later ones queue a single further round,
// however many arrive.
void SimStation::RequestRestart() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (quitting_) return;
  if (restarting_) {
    // A connection the restart's new listener took asks for one more.
    if (reopening_) restartAgain_ = true;
    return;
  }
  restarting_ = true;
  downtimeEnded_ = false;
  // A finished restart's thread only has to return.
  if (restartThread_.joinable()) restartThread_.join();
  restartThread_ = std::thread(&SimStation::RestartMain, this);
}

void SimStation::RestartMain() {
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  // The observer, told without the lock.
  auto tell = [&](bool listening) {
    if (!restartObserver_) return;
    // A copy, so the observer can read it while sessions change the store, and can call station
    // methods that lock the mutex.
    SimStore store = store_;
    lock.unlock();
    restartObserver_(listening, store);
    lock.lock();
  };
  for (;;) {
    // Called without the mutex, which sessions still finishing may need, for example in
    // StoreValue.
    Close();
    lock.lock();
    // Every connection of before is closed: any asking for a restart from
    // now on came after this one.
    reopening_ = true;
    tell(false);
    down_ = true;
    changed_.notify_all();
    // Ends at the timeout, at EndDowntime or at EndRestarts, whichever comes first.
    changed_.wait_for(lock, std::chrono::milliseconds(restartDowntimeMs_),
                      [&] { return quitting_ || downtimeEnded_; });
    if (quitting_) {
      // Stopped during the downtime: the station stays closed.
      down_ = false;
      restarting_ = false;
      reopening_ = false;
      restartAgain_ = false;
      changed_.notify_all();
      return;
    }
    if (pendingPassword_) {
      password_ = pendingPassword_;
      // A station that reports its password reports the one it now takes.
      auto reported = store_.find(kCodePassword);
      if (reported != store_.end()) reported->second.assign(password_->begin(), password_->end());
    }
    pendingPassword_.reset();
    install_ = Install();
    std::string address = address_;
    uint16_t port = port_;
    lock.unlock();
    Listen(address, port);
    lock.lock();
    tell(true);
    down_ = false;
    reopening_ = false;
    ++restarts_;
    const bool again = restartAgain_ && !quitting_;
    restartAgain_ = false;
    // Stays true when another round follows, so RequestRestart does not try to join this thread
    // while it is still looping.
    restarting_ = again;
    downtimeEnded_ = false;
    changed_.notify_all();
    if (!again) return;
    lock.unlock();
  }
}

// Sets quitting_ before joining: it wakes a downtime wait and makes RequestRestart refuse new
// threads. The join is made without the mutex, since RestartMain needs it to finish.
void SimStation::EndRestarts() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quitting_ = true;
  }
  changed_.notify_all();
  if (restartThread_.joinable()) restartThread_.join();
}
