#pragma once

// Readable names for the cases of a parameterised table. Each case carries a `label`; ByLabel
// makes it the case's name, so that ctest lists "Forms/LimitReads.Value/Kilo" rather than a
// number, and a case's PrintTo starts with it, so that a failure names its case.

#include <gtest/gtest.h>

#include <string>

struct ByLabel {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& tested) const
    {
        return tested.param.label;
    }
};
