#include "viewer/key_loop.h"

#include "console/keys.h"
#include "viewer/paint.h"

namespace pellix {

namespace {

// Navigation, help, find and print bind here as they are built.
constexpr KeyBinding plain_keys[] = {
    {key_esc, Command::quit},
};

void run_command(Viewer& v, Command command) {
    switch (command) {
        case Command::quit:
            shut_down(v);
    }
}

}  // namespace

std::span<const KeyBinding> extended_key_table() { return {}; }

std::span<const KeyBinding> plain_key_table() { return plain_keys; }

void dispatch_key(Viewer& v, bool extended) {
    const std::uint8_t key = v.view.last_key;
    const auto table = (extended || key == ' ') ? extended_key_table() : plain_key_table();
    for (const KeyBinding& binding : table) {
        if (binding.code == key) {
            run_command(v, binding.command);
            return;
        }
    }
}

void run_key_loop(Viewer& v) {
    Console& c = *v.console;
    for (;;) {
        paint_status(v);
        v.view.last_key = upper_case(read_key(c));
        dispatch_key(v, c.last_key_extended);
    }
}

}  // namespace pellix
