#include "os/http/HttpHandles.h"

#include <mutex>
#include <unordered_map>

namespace os::http_internal {
namespace {

struct HandleTable {
    std::mutex mutex;
    std::unordered_map<HttpHandle, std::shared_ptr<HttpObject>> objects;
    HttpHandle next = 1;
};

HandleTable& Table() {
    // Never destroyed: request workers may still close handles while the process exits.
    static HandleTable* table = new HandleTable;
    return *table;
}

}  // namespace

HttpHandle RegisterHttpObject(std::shared_ptr<HttpObject> object) {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    HttpHandle handle = table.next++;
    table.objects.emplace(handle, std::move(object));
    return handle;
}

std::shared_ptr<HttpObject> FindHttpObject(HttpHandle handle) {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.objects.find(handle);
    return it == table.objects.end() ? nullptr : it->second;
}

bool UnregisterHttpObject(HttpHandle handle) {
    std::shared_ptr<HttpObject> object;
    {
        HandleTable& table = Table();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.objects.find(handle);
        if (it == table.objects.end()) return false;
        object = std::move(it->second);
        table.objects.erase(it);
    }
    // Outside the lock: aborting wakes a blocked worker, which may then close other handles.
    object->Abort();
    return true;
}

}  // namespace os::http_internal
