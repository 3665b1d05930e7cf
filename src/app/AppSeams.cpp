/*
 * Keeps one set of platform factories, built on first use so that static initialisation order
 * cannot matter.
 */
#include "app/AppSeams.h"

namespace {

TPlatformFactories& Factories() {
    static TPlatformFactories factories;
    return factories;
}

}  // namespace

void SetPlatformFactories(TPlatformFactories factories) { Factories() = std::move(factories); }

const TPlatformFactories& GetPlatformFactories() { return Factories(); }
