// The cases of the platform contract. Every back end keeps to all of them.
#include <iterator>

#include "tests/platform/contract.h"

namespace pellix::contract {

namespace {

Step type(const char* text) {
    return Step{Op::type, text};
}
Step waiting(bool flag) {
    return Step{Op::key_waiting, "", 0, -1, flag};
}
Step wait_key(int exit = -1) {
    return Step{Op::wait_key, "", 0, exit};
}
Step take(int code, int exit = -1) {
    return Step{Op::take_key, "", code, exit};
}
Step break_noted(bool flag) {
    return Step{Op::break_noted, "", 0, -1, flag};
}
Step delay(int ms, int exit = -1) {
    return Step{Op::delay, "", ms, exit};
}
// Long enough that a back end which waits it out fails the test by its
// time limit rather than by a measurement.
Step wait_output() {
    return Step{Op::wait_output, "", 60000};
}
Step wait_blocked(int ms) {
    return Step{Op::wait_blocked, "", ms};
}
Step type_burst(int count) {
    return Step{Op::type_burst, "", count};
}
Step take_burst(int count) {
    return Step{Op::take_burst, "", count};
}
constexpr Step lose{Op::lose_input};
constexpr Step flush{Op::flush};

constexpr int lost = 1;  // the exit code of a program whose input went away

}  // namespace

// A key the reader typed before the input went away is still the program's
// only once the back end has seen it: a closed terminal throws away what no
// one read.
const Case cases[] = {
    {"WaitingForAKeyLeavesItWaiting",
     {type("a"), wait_key(), waiting(true), take('a'), waiting(false)}},
    {"KeysComeInTheOrderTyped", {type("xy"), take('x'), take('y'), waiting(false)}},
    {"CtrlCIsTheBreakRequest",
     {break_noted(false), type("\x03"), waiting(true), break_noted(true), take(3),
      break_noted(true)}},
    {"ABreakStaysNotedWhenKeysAreDropped",
     {type("\x03z"), waiting(true), flush, break_noted(true), waiting(false)}},
    {"LostInputIsTheExitCodeOfEveryWait",
     {lose, waiting(true), wait_key(lost), take(0, lost), delay(10, lost), waiting(true),
      take(0, lost)}},
    {"KeysSeenBeforeTheLossComeFirst",
     {type("ab"), waiting(true), lose, take('a'), take('b'), wait_key(lost), take(0, lost)}},
    {"FlushDropsKeysWaitingAndNotYetRead",
     {type("abc"), waiting(true), flush, waiting(false), type("de"), flush, waiting(false),
      type("f"), take('f')}},
    {"ADelayKeepsTheKeys",
     {delay(1), type("a"), delay(1), waiting(true), delay(1), take('a'), waiting(false)}},
    {"AWaitingKeyEndsTheWaitForOutput", {type("k"), waiting(true), wait_output(), take('k')}},
    {"OutputThatCanGoEndsTheWait", {wait_output(), type("q"), take('q')}},
    {"AKeyTypedEndsTheWaitForOutputThatCannotGo",
     {type("k"), wait_blocked(60000), waiting(true), take('k')}},
    {"TheWaitForOutputThatCannotGoEndsInTime",
     {wait_blocked(1), waiting(false), type("k"), take('k')}},
    // Far more than any queue of the back end holds, typed before one is read.
    {"ABurstOfKeysIsKeptWhole",
     {type_burst(1500), waiting(true), take_burst(1500), waiting(false)}},
};
const int case_count = static_cast<int>(std::size(cases));

}  // namespace pellix::contract
