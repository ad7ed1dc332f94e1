// Signals while the viewer holds the terminal. The handlers only note what
// came and wake the waits through a pipe; the back end acts on the notes in
// its own time. A crash is the exception: it puts the terminal back at once
// from what was prepared beforehand, then takes its course.
#pragma once

#include <termios.h>

#include <cstddef>

namespace pellix {

// Installs the handlers; the read end of the wake-up pipe is returned.
int install_signal_handlers();

// Each takes the note it reads.
bool take_interrupt();   // SIGINT: the break request
int take_stop_signal();  // SIGTERM, SIGHUP and the other ending signals: the signal, or 0
bool take_suspend();     // SIGTSTP from outside
bool take_resize();      // SIGWINCH
int stop_signal_seen();  // what take_stop_signal last gave, or 0
// Empties the wake-up pipe.
void drain_wake_pipe();

// What a crash writes to the terminal, and the modes it puts back on the
// descriptor that was changed. bytes is copied; at most 1024 are kept.
void set_crash_restore(const char* bytes, std::size_t n, int out_fd, int tty_fd,
                       const termios* modes);
void clear_crash_restore();

// Stops the process as a shell's Ctrl-Z would; returns once it is continued.
void stop_like_ctrl_z();

}  // namespace pellix
