#pragma once
// Checks of the invariants the code relies on (stack bounds, parent links, span bounds). The
// test build turns them on (TESSAVALE_ASSERTS); in a release build they cost nothing and their
// condition is not evaluated.

#ifdef TESSAVALE_ASSERTS
#include <cstdio>
#include <cstdlib>

#define TV_ASSERT(condition)                                                                       \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
#else
#define TV_ASSERT(condition) \
    do {                     \
    } while (0)
#endif
