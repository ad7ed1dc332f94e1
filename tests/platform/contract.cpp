/*
 * Runs one case of the platform contract and turns the first broken step into a one-line message.
 * run_case opens the platform, shows a new Console and plays the steps in order: typing and lost
 * input go through the driver functions, and every other step calls one platform function and
 * compares its result with the step's expected value. It stops at the first mismatch or at the end
 * of the case, then closes the platform. run_named_case picks a case by name and maps its result
 * to an exit status.
 */
#include "tests/platform/contract.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "console/console.h"
#include "console/platform.h"

namespace pellix::contract {

namespace {

// Names the call each step checks, for failure messages; both wait ops call the same function, so
// they share a name.
const char* op_name(Op op) {
    switch (op) {
        case Op::type: return "type";
        case Op::lose_input: return "lose input";
        case Op::key_waiting: return "platform_key_waiting";
        case Op::wait_key: return "platform_wait_key";
        case Op::take_key: return "platform_take_key";
        case Op::flush: return "platform_flush_keys";
        case Op::break_noted: return "platform_break_noted";
        case Op::delay: return "platform_delay";
        case Op::wait_output:
        case Op::wait_blocked: return "platform_wait_key_or_output";
        case Op::type_burst: return "type a burst";
        case Op::take_burst: return "platform_take_key (a burst)";
    }
    return "?";
}

// For example, index 2, a take_key step wanting code 120 and given 121, gives "step 3,
// platform_take_key: code 120 expected, 121 given".
std::string broke(int index, const Step& s, const char* expected, int want, int got) {
    char text[160];
    std::snprintf(text, sizeof text, "step %d, %s: %s %d expected, %d given", index + 1,
                  op_name(s.op), expected, want, got);
    return text;
}

// Runs of one letter: on a console that folds a held key into one record
// with a repeat count, each run is one record.
char burst_letter(int i) {
    // For example, i from 0 to 49 gives 'a' and 50 gives 'b'; at 1300 the letters wrap back to
    // 'a'.
    return static_cast<char>('a' + (i / 50) % 26);
}

std::string take_burst(int index, const Step& s) {
    for (int i = 0; i < s.value; ++i) {
        const Key got = platform_take_key();
        // A burst never expects an exit, so any exit breaks it, reported against -1.
        if (got.exit) return broke(index, s, "exit", -1, got.exit.code);
        if (got.code != burst_letter(i)) return broke(index, s, "code", burst_letter(i), got.code);
    }
    return "";
}

std::string run_step(int index, const Step& s) {
    switch (s.op) {
        case Op::type_burst: {
            // The whole burst goes to the driver in one call, so all of it is typed before the
            // first key is read.
            std::string letters;
            for (int i = 0; i < s.value; ++i)
                letters += burst_letter(i);
            driver_type(letters.c_str());
            return "";
        }
        case Op::take_burst: return take_burst(index, s);
        case Op::type: driver_type(s.text); return "";
        case Op::lose_input: driver_lose_input(); return "";
        case Op::key_waiting: {
            const bool got = platform_key_waiting();
            return got == s.flag ? "" : broke(index, s, "waiting", s.flag, got);
        }
        case Op::wait_key: {
            const Exit got = platform_wait_key();
            return got.code == s.exit ? "" : broke(index, s, "exit", s.exit, got.code);
        }
        case Op::take_key: {
            const Key got = platform_take_key();
            // The exit is checked first; the key code is compared only when no exit came with the
            // key.
            if (got.exit.code != s.exit) return broke(index, s, "exit", s.exit, got.exit.code);
            if (!got.exit && got.code != s.value) return broke(index, s, "code", s.value, got.code);
            return "";
        }
        case Op::flush: platform_flush_keys(); return "";
        case Op::break_noted: {
            const bool got = platform_break_noted();
            return got == s.flag ? "" : broke(index, s, "noted", s.flag, got);
        }
        case Op::delay: {
            const Exit got = platform_delay(static_cast<std::uint16_t>(s.value));
            return got.code == s.exit ? "" : broke(index, s, "exit", s.exit, got.code);
        }
        case Op::wait_output:
            // Nothing is compared: the step passes by returning at all.
            platform_wait_key_or_output(driver_output_ready(), static_cast<std::uint16_t>(s.value));
            return "";
        case Op::wait_blocked:
            platform_wait_key_or_output(driver_output_blocked(),
                                        static_cast<std::uint16_t>(s.value));
            return "";
    }
    // Reached only for an op value outside the enum.
    return "an unknown step";
}

}  // namespace

std::string run_case(const Case& c) {
    const PlatformDisplay display = platform_open();
    if (display.failed) return "platform_open failed";
    // The display is taken at the first update, as in a program.
    const auto console = std::make_unique<Console>();
    platform_show(*console);
    std::string failure;
    for (int i = 0; i < max_steps && failure.empty(); ++i) {
        const Step& s = c.steps[i];
        // Unfilled steps in a case's array are value-initialised to type with text "", so the
        // first one ends the case.
        if (s.op == Op::type && s.text[0] == '\0') break;  // the end of the case
        failure = run_step(i, s);
    }
    // The platform is closed with code 0 even after a failure.
    platform_close(*console, 0);
    return failure;
}

int run_named_case(int argc, char** argv, bool (*report)(const std::string& line)) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: contract-runner CASE\n");
        return 2;
    }
    for (int i = 0; i < case_count; ++i) {
        if (std::strcmp(cases[i].name, argv[1]) != 0) continue;
        const std::string failure = run_case(cases[i]);
        // If the result cannot be reported, the status is 3 even when the case passed.
        if (!report(failure.empty() ? "pass" : "fail " + failure)) return 3;
        return failure.empty() ? 0 : 1;
    }
    std::fprintf(stderr, "contract-runner: no case is named %s\n", argv[1]);
    return 2;
}

}  // namespace pellix::contract
