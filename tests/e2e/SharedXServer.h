#pragma once
// One Xvfb for the whole suite program, started when a test first asks for it and ended with
// the program. Its display name is empty when it could not start.

#include <memory>
#include <string>

#include "Process.h"

namespace e2e {

inline const std::string& SharedXDisplay() {
    static const std::unique_ptr<harness::TXvfb> server = std::make_unique<harness::TXvfb>();
    return server->Display();
}

}  // namespace e2e
