// avahi-publish as a child process: a service published by avahi-daemon in
// the private test network (scripts/dnssd-netns), withdrawn by SIGTERM.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class AvahiPublisher {
 public:
  // The arguments of avahi-publish, e.g. {"-s", "Name", "_type._tcp", "5009", "k=v"}.
  explicit AvahiPublisher(std::vector<std::string> args);
  ~AvahiPublisher();
  AvahiPublisher(const AvahiPublisher &) = delete;
  AvahiPublisher &operator=(const AvahiPublisher &) = delete;

  // Ends the process, which withdraws the service; waits for its end.
  void Withdraw();

 private:
  pid_t pid_ = 0;
};
