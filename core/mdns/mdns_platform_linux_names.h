// The computer's names for the multicast DNS stack: the nice name (the pretty
// host name of the host-name service, else the kernel's host name, else the
// fallback "Linux-" and the first link-layer address), each cut to
// kMaxLabelLength bytes at a character boundary, and the host label made from
// it. Pure functions except MDNSNames_Read, which reads the files; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/mdns/mdns_types.h"

// The file of the pretty host name, in the configuration folder.
constexpr char kMachineInfoFile[] = "machine-info";
constexpr char kStaticHostNameFile[] = "hostname";

// PRETTY_HOSTNAME of a machine-info text (KEY=VALUE lines, values plain or
// in single or double quotes, '\' escaping the next character outside single
// quotes). false when the key is missing or empty.
bool MDNSPrettyHostName(const char *machineInfo, char *name, size_t size);

// prettyName may be null or empty, hostName too; linkLayer may be null
// (zeros then).
void MDNSNames_Compute(const char *prettyName, const char *hostName, const uint8_t *linkLayer,
                       MDNSLabel *niceName, MDNSLabel *hostLabel);

// From configDirectory/machine-info and the kernel's host name file.
void MDNSNames_Read(const char *configDirectory, const char *kernelHostNameFile, const uint8_t *linkLayer,
                    MDNSLabel *niceName, MDNSLabel *hostLabel);
