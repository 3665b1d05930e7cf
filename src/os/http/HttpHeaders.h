#pragma once
// Extra request headers given by the caller as text, checked line by line so that no
// header can carry a line break into the request.

#include "os/http/Http.h"

#include <curl/curl.h>

namespace os::http_internal {

// Adds each "Name: value" (or "Name:", which removes a default header) of `text`, lines
// separated by CR LF or LF, to `list`. Null or empty text adds nothing. A line without a
// name, a bare CR or a control character gives kHttpBadArgument.
HttpError AppendHeaderLines(const char* text, curl_slist** list);

}  // namespace os::http_internal
