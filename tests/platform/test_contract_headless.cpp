// The platform contract against the headless back end: the driver queues
// what the reader does.
#include <gtest/gtest.h>

#include "console/headless/headless.h"
#include "tests/platform/contract.h"
#include "tests/platform/contract_names.h"

namespace pellix::contract {

void driver_type(const char* bytes) {
    for (const char* p = bytes; *p != '\0'; ++p) {
        if (*p == '\x03') {
            headless_push_break();
        } else {
            headless_push_code(static_cast<std::uint8_t>(*p));
        }
    }
}

void driver_lose_input() {
    headless_end_input();
}

// Headless output goes nowhere: nothing to watch.
WaitHandle driver_output_ready() {
    return WaitHandle{};
}

WaitHandle driver_output_blocked() {
    return WaitHandle{};
}

namespace {

class HeadlessContract : public ::testing::TestWithParam<int> {};

TEST_P(HeadlessContract, Holds) {
    headless_reset();
    EXPECT_EQ(run_case(cases[GetParam()]), "");
}

INSTANTIATE_TEST_SUITE_P(Platform, HeadlessContract, ::testing::Range(0, case_count), case_name);

}  // namespace
}  // namespace pellix::contract
