// WendockSetup: unpacks the cabinet carried in the program, runs the
// installer on the package it chooses (or on the product code of a product
// already installed) and cleans up; or, with the option "extract", only
// unpacks. Everything is logged (setup_log.h).
#pragma once

#include <cstdint>

// The whole run; the process's exit code (setup_errors.h, or the
// installer's). Reads the temporary folder from TMPDIR (else /tmp).
int32_t WendockSetupMain(int argc, char **argv);
