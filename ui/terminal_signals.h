// The terminal's hold shared with the signal handlers. While the program holds the
// terminal, a termination signal, a crash or std::terminate gives it back (modes off,
// alternate screen left, the shell's settings back) before the signal's usual action; a
// stop hands it back until the program continues; a resize and a return from a stop are
// flagged and wake the backend's poll. Everything a handler touches is plain data
// prepared beforehand; handlers only write(2), tcsetattr(3) and re-raise. One terminal
// at a time.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace tarvo::terminal {

// Whose the terminal is, as the handlers see it.
enum class Hold {
    NotOurs = 0,
    Ours = 1,
    HandedBack = 2,  // given back while the program is stopped
};
Hold hold();
void set_hold(Hold h);

// The terminal's settings as found (given back on every way out), read by the caller.
termios& original_mode();
// The bytes that give the terminal back (modes off, attributes reset, alternate screen
// left); kept up to 512 bytes.
void set_restore_sequence(std::string_view bytes);
// The write end of the pipe a resize or a return from a stop writes a byte to (-1 none).
void set_wake_fd(int fd);
// Whether a resize / a return from a stop came since the last call (the flag is cleared).
[[nodiscard]] bool take_resized();
[[nodiscard]] bool take_continued();
void clear_flags();

// The handlers of the termination and crash signals, stops, continues, resizes and
// std::terminate; uninstall puts the previous ones back.
void install_handlers();
void uninstall_handlers();

// write(2) until everything is written (EINTR retried); async-signal-safe.
void write_all(int fd, const char* p, std::size_t n);

}  // namespace tarvo::terminal
