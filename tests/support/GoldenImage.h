/*
 * The stored picture must load, then match in size, before pixels are compared; a failed assertion
 * ends this helper but not the calling test.
 */
#pragma once
// Compares a picture with the suite's golden/<name>.png exactly; UPDATE_GOLDEN=1 rewrites it
// instead. A mismatch also saves <name>.actual.png in the test's folder to look at.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/display/PngFile.h"

inline void ExpectGoldenImage(const std::string& name, const std::vector<std::uint32_t>& pixels, int width,
                              int height) {
    const std::string path = std::string(TEST_GOLDEN_DIR) + "/" + name + ".png";
    const char* update = std::getenv("UPDATE_GOLDEN");
    // Just the value "1" rewrites; "0" or an empty value still compares.
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(os::WritePng(path, pixels.data(), width, height, width * 4)) << path;
        return;
    }
    os::TPngImage golden;
    std::string error;
    ASSERT_TRUE(os::ReadPng(path, golden, &error)) << path << ": " << error;
    // The loop indexes both pictures by the same i, so the sizes must agree first.
    ASSERT_EQ(golden.mWidth, width);
    ASSERT_EQ(golden.mHeight, height);
    int mismatches = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Counting goes on past the five reported: eight differing pixels give five failures and a
        // count of 8.
        if (golden.mPixels[i] != pixels[i] && ++mismatches <= 5) {
            // Rows lie end to end: at width 4, i = 6 is pixel (2, 1).
            ADD_FAILURE() << name << ": pixel (" << i % static_cast<std::size_t>(width) << ", "
                          << i / static_cast<std::size_t>(width) << ") is " << std::hex << pixels[i] << ", golden "
                          << golden.mPixels[i];
        }
    }
    if (mismatches) os::WritePng(name + ".actual.png", pixels.data(), width, height, width * 4);
}
