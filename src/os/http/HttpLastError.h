#pragma once
// The calling thread's last HTTP error, kept like a system error code.

#include "os/http/Http.h"

namespace os::http_internal {

void SetLastHttpError(HttpError error);

}  // namespace os::http_internal
