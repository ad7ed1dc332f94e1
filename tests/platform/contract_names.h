// Names the parameterised contract tests after their cases.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/contract.h"

namespace pellix::contract {

inline std::string case_name(const ::testing::TestParamInfo<int>& info) {
    return cases[info.param].name;
}

}  // namespace pellix::contract
