/*
 * Hands out one recursive mutex, built on the first call, so it exists whenever it is first
 * needed.
 */
#include "core/FileLayerLock.h"

std::recursive_mutex& FileLayerMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}
