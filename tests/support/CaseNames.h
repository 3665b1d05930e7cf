#pragma once
// Names for the cases of parameterised suites whose case type carries a `name`. A suite also
// gives its case type a PrintTo that prints the name: without one, gtest shows a parameter as
// its raw bytes, in failure messages and in the test list.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// Test names hold letters, digits and '_' only; anything else in a case's name becomes '_'.
inline std::string TestNameFrom(const char* name) {
    std::string out;
    for (const char* c = name; *c; ++c) out += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return out;
}

// The name generator for INSTANTIATE_TEST_SUITE_P.
struct TCaseName {
    template <class TParam>
    std::string operator()(const ::testing::TestParamInfo<TParam>& info) const {
        return TestNameFrom(info.param.name);
    }
};
