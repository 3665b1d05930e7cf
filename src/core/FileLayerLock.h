#pragma once
// One lock for the shared state of the file layer (the file map, the data folders and the
// pack list): the HTTP worker thread opens files while the main thread does. Recursive,
// because filling the map loads packs that add to the same map.

#include <mutex>

std::recursive_mutex& FileLayerMutex();

using TFileLayerLock = std::lock_guard<std::recursive_mutex>;
