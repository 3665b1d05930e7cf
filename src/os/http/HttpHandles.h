#pragma once
// The table behind HTTP handles. A handle is a number that maps to a shared object; every
// call holds its object for its own duration, so closing a handle from another thread
// never frees an object that is still in use. Numbers are never reused within a run.

#include "os/http/Http.h"
#include "os/http/HttpLastError.h"

#include <memory>

namespace os::http_internal {

class HttpObject {
public:
    virtual ~HttpObject() = default;
    // Called once when the handle is closed, possibly while another thread uses the object.
    virtual void Abort() {}
};

HttpHandle RegisterHttpObject(std::shared_ptr<HttpObject> object);

std::shared_ptr<HttpObject> FindHttpObject(HttpHandle handle);

// Forgets the handle and aborts its object; false when the handle is not open.
bool UnregisterHttpObject(HttpHandle handle);

// The object of a handle when it is open and of kind T, else null with kHttpInvalidHandle.
template <class T>
std::shared_ptr<T> FindHttpObjectOf(HttpHandle handle) {
    std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(FindHttpObject(handle));
    if (!object) SetLastHttpError(kHttpInvalidHandle);
    return object;
}

}  // namespace os::http_internal
