/*
 * Runs avahi-publish as a child found through PATH, and ends and reaps it on withdrawal or
 * destruction.
 */
#include "tests/support/avahi_publisher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

AvahiPublisher::AvahiPublisher(std::vector<std::string> args) {
  args.insert(args.begin(), "avahi-publish");
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  EXPECT_EQ(posix_spawnp(&pid_, "avahi-publish", nullptr, nullptr, argv.data(), environ), 0);
}

AvahiPublisher::~AvahiPublisher() {
  Withdraw();
}

void AvahiPublisher::Withdraw() {
  // Zero means no child, so a second call, such as the destructor's after an explicit withdrawal,
  // does nothing.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
}
