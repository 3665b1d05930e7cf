// The entry point of every test suite: GoogleTest's, inside a private folder for the process.

#include <gtest/gtest.h>

#include "support/ProcessTempFolder.h"

int main(int argc, char** argv) {
    TProcessTempFolder folder;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
