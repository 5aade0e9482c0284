// The avahi-daemon of the private test network (scripts/dnssd-netns), stopped
// and started again as a package upgrade does.
#pragma once

// Ends the running daemon and returns once its process is gone; false when
// none ran or it did not end within a minute.
bool AvahiDaemon_Stop();
// Starts the daemon again with the network's configuration and returns once
// it runs with its host name established (a registration made earlier is
// lost); false when it did not get there within a minute.
bool AvahiDaemon_Start();
