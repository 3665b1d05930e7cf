#pragma once
// The computer id: 16 characters derived from the machine's first network adapter, stored as
// the setting "computerid". The same machine gives the same id while that adapter stays.

#include <cstdint>

#include "core/TString.h"

// The id of an 8-byte hardware-address field (a 6-byte address and 2 zero bytes).
TString ComputerIdFromAddress(const uint8_t address[8]);

// The id of this machine: from its first adapter; without one from the system's machine id,
// and only when that is missing too from a fresh GUID.
TString GetComputerId();
