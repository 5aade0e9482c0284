// StationAnswerProbe: asks a station for its name on a worker thread, to learn
// whether it is up. Any answer of the station counts, a refused password too,
// so a station that restarted with a password not known here is seen back.
//
// The owner's thread starts, polls and stops it; the worker only runs the
// exchange. Stop (and the destructor) cancels a running exchange and waits
// for the worker.
#pragma once

#include <atomic>
#include <string>
#include <thread>

struct WCPSession;

class StationAnswerProbe {
 public:
  StationAnswerProbe() = default;
  ~StationAnswerProbe() { Stop(); }
  StationAnswerProbe(const StationAnswerProbe &) = delete;
  StationAnswerProbe &operator=(const StationAnswerProbe &) = delete;

  // Starts one exchange with the station at address (an address list as the
  // WCP client takes it). Only the secure login is tried. Nothing when one
  // runs already.
  void Start(const std::string &address, const std::string &password);
  // True while an exchange runs.
  bool Running() const { return worker_.joinable() && !finished_; }
  // True once an exchange got the station's answer.
  bool Answered() const { return answered_; }
  void Stop();

 private:
  void Run(std::string address, std::string password);

  WCPSession *session_ = nullptr;
  std::thread worker_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> answered_{false};
};
