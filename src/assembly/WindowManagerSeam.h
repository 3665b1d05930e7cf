#pragma once
// The platform's view of the window system, backed by the real window manager: the seam owns
// the manager and the application's host for it, makes the window script when the
// application asks, installs the root screen with the first display mode and brings paint
// requests to the manager.

#include <memory>

#include "app/AppSeams.h"

std::unique_ptr<TWindowManagerSeam> CreateWindowManagerSeam();
