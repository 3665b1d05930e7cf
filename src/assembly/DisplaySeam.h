#pragma once
// The platform's view of the display layer and the renderer, backed by the real ones. The
// seam owns the display system (made when the application makes its display, on the main
// thread, over the backend the factory chooses for the main window) and the application's
// host for the display layer; it takes the renderer down before either goes.

#include <functional>
#include <memory>

#include "os/window/WindowTypes.h"
#include "app/AppSeams.h"

namespace os::display {
class TDisplayBackend;
}

// Where the frames of the main window go.
using TDisplayBackendFactory =
    std::function<std::shared_ptr<os::display::TDisplayBackend>(os::TWindowHandle mainWindow)>;

// The program's choice: the main window's SDL window; a window of another window backend
// (which has none) gets its frames kept in memory, with a log line.
std::shared_ptr<os::display::TDisplayBackend> CreateWindowDisplayBackend(os::TWindowHandle mainWindow);

// Null while no application stands (the host needs it) or when the factory gives no backend.
std::unique_ptr<TDisplaySeam> CreateDisplaySeam(const TDisplayBackendFactory& backends);
