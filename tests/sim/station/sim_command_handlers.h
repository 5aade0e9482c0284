// The parse and serve functions of the commands beyond get, one file each;
// rows of the command table in sim_commands.cpp.
#pragma once

#include "tests/sim/station/sim_session.h"

#define SIM_COMMAND_HANDLERS(Name)                                                                         \
  int32_t Name##_Parse(const SimHeader &header, const std::vector<uint8_t> &body, SimRequest *request);   \
  int32_t Name##_Serve(SimSession *session, const SimHeader &header, const SimRequest &request,           \
                       std::vector<uint8_t> *reply);

SIM_COMMAND_HANDLERS(SimSet)         // 21: elements after a go-ahead, statuses after the terminator
SIM_COMMAND_HANDLERS(SimFirmware)    // 3: a firmware image
SIM_COMMAND_HANDLERS(SimMonitor)     // 24: the event stream
SIM_COMMAND_HANDLERS(SimRPC)         // 25: remote functions
SIM_COMMAND_HANDLERS(SimDictionary)  // 29: a KVB0 dictionary

#undef SIM_COMMAND_HANDLERS

// Stores the values of the events a remote function left for after its
// reply and appends the events to the monitor streams.
void SimRPC_Report(SimSession *session);
