/*
 * Keeps the process-wide environment pointer, not owned, that layouts read on each use.
 */
#include "text/TextEnvironment.h"

namespace {
TTextEnvironment* gTextEnvironment = nullptr;
}

TTextEnvironment* GetTextEnvironment() { return gTextEnvironment; }
void SetTextEnvironment(TTextEnvironment* environment) { gTextEnvironment = environment; }
