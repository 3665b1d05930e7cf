#pragma once
// The platform's view of the sound manager, backed by the real one.

#include <memory>

#include "app/AppSeams.h"

std::unique_ptr<TSoundSeam> CreateSoundSeam();
