// One case of the platform contract against the Windows console back end,
// run under wine by a harness that holds its console. The reader's typing
// goes into the console's input as the key events a keyboard gives; the
// input goes away when the program lets go of its console. The result goes
// to standard error: "pass", or "fail" and what broke.
// Usage: contract-runner.exe CASE
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "tests/platform/contract.h"

namespace pellix::contract {

namespace {

INPUT_RECORD key_record(char byte, bool down, WORD repeats = 1) {
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& k = r.Event.KeyEvent;
    k.bKeyDown = down ? TRUE : FALSE;
    k.wRepeatCount = repeats;
    const unsigned char b = static_cast<unsigned char>(byte);
    if (b < 32) {
        // A control character is Ctrl and its letter.
        k.wVirtualKeyCode = static_cast<WORD>('A' + b - 1);
        k.dwControlKeyState = LEFT_CTRL_PRESSED;
    } else {
        k.wVirtualKeyCode = static_cast<WORD>(std::toupper(b));
    }
    k.uChar.UnicodeChar = static_cast<WCHAR>(b);
    return r;
}

}  // namespace

// The records are in the console's input once the call returns.
// The same character over and over is one key held down: one record with
// its repeat count, as the console gives it.
void driver_type(const char* bytes) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    for (const char* p = bytes; *p != '\0';) {
        WORD held = 1;
        while (p[held] == *p && held < 0xFFFF)
            ++held;
        const INPUT_RECORD press[2] = {key_record(*p, true, held), key_record(*p, false)};
        p += held;
        DWORD written = 0;
        if (!WriteConsoleInputW(in, press, 2, &written) || written != 2) {
            std::fprintf(stderr, "fail the console took no typing\n");
            ExitProcess(3);
        }
    }
}

void driver_lose_input() {
    FreeConsole();
}

// An object that is signalled: the target takes output now.
WaitHandle driver_output_ready() {
    static const HANDLE ready = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    return WaitHandle{reinterpret_cast<std::intptr_t>(ready)};
}

// An object never signalled: the target takes nothing.
WaitHandle driver_output_blocked() {
    static const HANDLE blocked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return WaitHandle{reinterpret_cast<std::intptr_t>(blocked)};
}

}  // namespace pellix::contract

int main(int argc, char** argv) {
    // The harness reads the result from standard error.
    return pellix::contract::run_named_case(argc, argv, [](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        return std::fflush(stderr) == 0;
    });
}
