#include "ui/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <langinfo.h>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/cp850.h"
#include "ui/chrome_layout.h"
#include "ui/keys.h"
#include "ui/terminal_clipboard.h"
#include "ui/terminal_layout.h"
#include "ui/terminal_signals.h"
#include "ui/terminal_styles.h"

// ncurses is confined to this file. No macros: several curses names (clear, timeout,
// erase ...) would otherwise clash with ordinary C++ names.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace tarvo {

namespace {

constexpr int kIn = STDIN_FILENO, kOut = STDOUT_FILENO;
constexpr int kTotalRows = Screen::kRows + 2, kTotalCols = Screen::kCols;

using terminal::Hold;
using terminal::write_all;

TerminalBackend::Impl* g_active = nullptr;  // the one backend holding the terminal

// A terminfo string capability, empty when the terminal lacks it.
std::string capability(const char* name) {
    const char* s = ::tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return s;
}

void ensure_utf8_locale() {
    // Characters go out as UTF-8; a plain "C" locale would make curses drop them.
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

void restore_at_exit();

}  // namespace

// ---------------------------------------------------------------------------------

class TerminalClipboard final : public Clipboard {
public:
    explicit TerminalClipboard(TerminalBackend::Impl& impl) : impl_(impl) {}
    void set_text(const std::string& utf8) override;
    std::string text() const override { return text_; }
    void remember(std::string utf8) { text_ = std::move(utf8); }

private:
    TerminalBackend::Impl& impl_;
    std::string text_;
};

struct TerminalBackend::Impl {
    using Clock = std::chrono::steady_clock;

    explicit Impl(Options opts) : options(opts), decoder(opts.input), clipboard(*this) {}

    Options options;
    InputDecoder decoder;
    TerminalClipboard clipboard;
    SCREEN* term = nullptr;
    bool active = false;
    int wake_read = -1, wake_write = -1;
    int rows = 0, cols = 0;
    int colours = 0;
    std::string modes_on, modes_off, resume;

    // Curses attribute and colour pair of each colour attribute, made on first use.
    std::array<std::optional<std::pair<attr_t, short>>, 256> styles{};
    std::map<std::pair<int, int>, short> pairs;

    // The last frame given and what the terminal shows now.
    Screen screen;
    Chrome chrome;
    std::vector<Cell> shown = std::vector<Cell>(std::size_t(kTotalRows) * kTotalCols);
    bool shown_valid = false;
    bool notice_shown = false;
    int cursor_state = -1;  // curs_set value in force
    bool resize_to_report = false;  // a Resize event is owed to the program
    bool keys_ignored = false;      // input was dropped while the terminal is too small

    Clock::time_point last_byte = Clock::now();
    Clock::time_point last_beep{};

    void open();
    void restore();
    void write_raw(std::string_view bytes) {
        if (active && terminal::hold() == Hold::Ours) write_all(kOut, bytes.data(), bytes.size());
    }
    void handle_signals();
    void read_size();
    bool big_enough() const { return rows >= kTotalRows && cols >= kTotalCols; }
    void draw();
    void draw_notice();
    std::pair<attr_t, short> style_for(std::uint8_t attr);
    void set_cursor(int state) {
        if (state != cursor_state) {
            ::curs_set(state);
            cursor_state = state;
        }
    }
    [[noreturn]] void terminal_lost();
};

void TerminalClipboard::set_text(const std::string& utf8) {
    text_ = utf8;
    // Terminals refuse very long OSC 52 strings; the text stays known here anyway.
    if (utf8.size() <= 74000) impl_.write_raw(terminal::osc52(utf8));
}

namespace {
void restore_at_exit() {
    if (g_active) g_active->restore();
}
}  // namespace

void TerminalBackend::Impl::open() {
    if (!::isatty(kIn) || !::isatty(kOut))
        throw std::runtime_error("TARVO precisa de um terminal: a entrada e a saída padrão não são um terminal.");
    if (g_active) throw std::logic_error("TerminalBackend: the terminal is already in use");
    if (::tcgetattr(kIn, &terminal::original_mode()) != 0) throw std::runtime_error("Não foi possível ler o modo do terminal.");
    ensure_utf8_locale();

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
    wake_read = fds[0];
    wake_write = fds[1];
    terminal::set_wake_fd(wake_write);
    terminal::clear_flags();
    // Our handlers go in first, so that curses does not install its own.
    terminal::install_handlers();

    term = ::newterm(nullptr, stdout, stdin);
    if (term == nullptr) {
        terminal::uninstall_handlers();
        ::close(wake_read);
        ::close(wake_write);
        terminal::set_wake_fd(-1);
        const char* type = std::getenv("TERM");
        throw std::runtime_error(std::string("Tipo de terminal desconhecido: TERM=") + (type ? type : ""));
    }
    ::set_term(term);
    active = true;
    g_active = this;

    // The input is ours: raw bytes, no echo, no signals from Ctrl+C/Ctrl+Z, no flow
    // control, no CR/NL translation. Curses reads nothing (it is never asked to).
    ::raw();
    ::noecho();
    ::nonl();
    ::intrflush(stdscr, FALSE);
    ::keypad(stdscr, FALSE);
    ::typeahead(-1);
    termios mode{};
    ::tcgetattr(kIn, &mode);
    mode.c_iflag &= ~tcflag_t(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | PARMRK);
    mode.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cflag |= CS8;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    ::tcsetattr(kIn, TCSADRAIN, &mode);
    ::def_prog_mode();

    if (::has_colors()) {
        ::start_color();
        colours = COLORS;
    }

    const char* type = std::getenv("TERM");
    const bool linux_console = type && std::strncmp(type, "linux", 5) == 0;
    if (options.mouse) {
        modes_on += "\x1b[?1000h\x1b[?1006h";  // clicks only, SGR coordinates
        modes_off += "\x1b[?1006l\x1b[?1000l";
    }
    if (options.bracketed_paste) {
        modes_on += "\x1b[?2004h";
        modes_off += "\x1b[?2004l";
    }
    if (options.modify_other_keys && !linux_console) {
        modes_on += "\x1b[>4;1m";
        modes_off += "\x1b[>4m";
    }
    const std::string exit_ca = capability("rmcup");
    std::string restore = modes_off + capability("sgr0") + capability("cnorm");
    restore += exit_ca.empty() ? std::string("\r\n") : exit_ca;
    terminal::set_restore_sequence(restore);
    resume = capability("smcup") + modes_on;
    terminal::set_hold(Hold::Ours);

    static bool at_exit_registered = false;
    if (!at_exit_registered) at_exit_registered = std::atexit(restore_at_exit) == 0;

    set_cursor(0);
    read_size();
    ::wrefresh(stdscr);  // alternate screen, cleared
    write_all(kOut, modes_on.data(), modes_on.size());
    draw();
}

void TerminalBackend::Impl::restore() {
    if (!active) return;
    active = false;
    if (terminal::hold() == Hold::Ours) write_all(kOut, modes_off.data(), modes_off.size());
    terminal::set_hold(Hold::NotOurs);
    ::endwin();
    ::tcsetattr(kIn, TCSADRAIN, &terminal::original_mode());
    terminal::uninstall_handlers();
    ::delscreen(term);
    term = nullptr;
    terminal::set_wake_fd(-1);
    ::close(wake_read);
    ::close(wake_write);
    g_active = nullptr;
}

void TerminalBackend::Impl::read_size() {
    winsize ws{};
    if (::ioctl(kOut, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    } else {
        rows = LINES;
        cols = COLS;
    }
    ::resizeterm(rows, cols);
    ::wclear(stdscr);  // repaint everything on the next refresh
    shown_valid = false;
}

// Resizes and returns from a stop are noticed here, in the program's own flow.
void TerminalBackend::Impl::handle_signals() {
    bool resized = false;
    if (terminal::take_continued()) {
        // Back from a stop (or the shell touched the terminal): take it again.
        ::reset_prog_mode();
        if (terminal::hold() == Hold::HandedBack) {
            terminal::set_hold(Hold::Ours);
            write_all(kOut, resume.data(), resume.size());
        }
        cursor_state = -1;
        resized = true;
    }
    if (terminal::take_resized() || resized) {
        read_size();
        draw();
        resize_to_report = true;
    }
}

std::pair<attr_t, short> TerminalBackend::Impl::style_for(std::uint8_t attr) {
    if (styles[attr]) return *styles[attr];
    const terminal::CellStyle s = terminal::cell_style(attr, colours, options.own_palette);
    attr_t a = A_NORMAL;
    if (s.bold) a |= A_BOLD;
    if (s.reverse) a |= A_REVERSE;
    short pair = 0;
    if (colours > 0 && (s.fg >= 0 || s.bg >= 0)) {
        const auto key = std::make_pair(s.fg, s.bg);
        const auto found = pairs.find(key);
        if (found != pairs.end()) {
            pair = found->second;
        } else {
            const int next = int(pairs.size()) + 1;
            if (next < COLOR_PAIRS && next <= 0x7FFF && ::init_pair(short(next), short(s.fg), short(s.bg)) != ERR) {
                pair = short(next);
                pairs.emplace(key, pair);
            }
        }
    }
    styles[attr] = std::make_pair(a, pair);
    return *styles[attr];
}

void TerminalBackend::Impl::draw_notice() {
    ::wattr_set(stdscr, A_NORMAL, 0, nullptr);
    ::werase(stdscr);
    const std::string notice = terminal::small_terminal_notice(rows, cols, keys_ignored);
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos <= notice.size()) {
        std::size_t end = notice.find('\n', pos);
        if (end == std::string::npos) end = notice.size();
        lines.push_back(notice.substr(pos, end - pos));
        pos = end + 1;
    }
    const int top = std::max(0, (rows - int(lines.size())) / 2);
    for (int i = 0; i < int(lines.size()) && top + i < rows; ++i)
        ::mvwaddnstr(stdscr, top + i, 0, lines[std::size_t(i)].c_str(), -1);
    set_cursor(0);
    ::wnoutrefresh(stdscr);
    ::doupdate();
    notice_shown = true;
    shown_valid = false;
}

void TerminalBackend::Impl::draw() {
    if (!active || terminal::hold() != Hold::Ours) return;
    if (!big_enough()) {
        draw_notice();
        return;
    }
    keys_ignored = false;
    if (notice_shown) {
        ::wclear(stdscr);
        notice_shown = false;
        shown_valid = false;
    }
    const ChromeRow menu = menu_bar_cells(chrome);
    const ChromeRow status = status_bar_cells(chrome);
    const terminal::Origin at = terminal::screen_origin(rows, cols);
    for (int r = 0; r < kTotalRows; ++r) {
        for (int c = 0; c < kTotalCols; ++c) {
            const Cell cell = r == 0 ? menu[std::size_t(c)]
                            : r == kTotalRows - 1 ? status[std::size_t(c)]
                                                  : screen.at(r - 1, c);
            Cell& was = shown[std::size_t(r) * kTotalCols + std::size_t(c)];
            if (shown_valid && was == cell) continue;
            was = cell;
            const auto [attrs, pair] = style_for(cell.attr);
            const wchar_t glyph[2] = {wchar_t(terminal::display_glyph(cell.ch)), L'\0'};
            cchar_t cc{};
            ::setcchar(&cc, glyph, attrs, pair, nullptr);
            ::mvwadd_wch(stdscr, at.row + r, at.col + c, &cc);
        }
    }
    shown_valid = true;
    const int row = screen.cursor_row(), col = screen.cursor_col();
    if (screen.cursor_visible() && row >= 0 && row < Screen::kRows && col >= 0 && col < Screen::kCols) {
        ::wmove(stdscr, at.row + row + 1, at.col + col);
        set_cursor(1);
    } else {
        set_cursor(0);
    }
    ::wnoutrefresh(stdscr);
    ::doupdate();
}

void TerminalBackend::Impl::terminal_lost() {
    // The terminal went away (hang-up): end as a hang-up ends a terminal program.
    restore();
    ::raise(SIGHUP);
    throw std::runtime_error("O terminal foi fechado.");
}

// ---------------------------------------------------------------------------------

TerminalBackend::TerminalBackend() : TerminalBackend(Options{}) {}

TerminalBackend::TerminalBackend(Options options) : impl_(std::make_unique<Impl>(options)) { impl_->open(); }

TerminalBackend::~TerminalBackend() { impl_->restore(); }

void TerminalBackend::restore() { impl_->restore(); }

bool TerminalBackend::big_enough() const { return impl_->big_enough(); }

Clipboard& TerminalBackend::clipboard() { return impl_->clipboard; }

void TerminalBackend::present(const Screen& screen, const Chrome& chrome) {
    Impl& im = *impl_;
    if (!im.active) return;
    im.handle_signals();
    im.screen = screen;
    im.chrome = chrome;
    im.draw();
}

void TerminalBackend::beep(int, int) {
    Impl& im = *impl_;
    if (!im.active || terminal::hold() != Hold::Ours) return;
    const auto now = Impl::Clock::now();
    if (now - im.last_beep < im.options.beep_interval) return;
    im.last_beep = now;
    ::beep();
}

std::optional<InputEvent> TerminalBackend::poll(std::chrono::milliseconds timeout) {
    using namespace std::chrono;
    Impl& im = *impl_;
    if (!im.active) return std::nullopt;
    const bool forever = timeout.count() < 0;
    const auto deadline = Impl::Clock::now() + (forever ? milliseconds(0) : timeout);
    while (true) {
        im.handle_signals();
        if (im.resize_to_report) {
            im.resize_to_report = false;
            return InputEvent{InputEvent::Kind::Resize, keys::kResize, {}, 0, 0, 0};
        }
        if (im.decoder.take_rejected() > 0) beep(0, 0);
        if (im.decoder.has_event()) {
            const std::optional<InputEvent> event = terminal::event_for_program(im.decoder.next(), im.rows, im.cols);
            if (!event) {
                if (!im.big_enough() && !im.keys_ignored) {
                    im.keys_ignored = true;  // the notice says so
                    im.draw();
                }
                continue;
            }
            if (event->kind == InputEvent::Kind::Paste) im.clipboard.remember(event->text);
            return event;
        }
        const auto now = Impl::Clock::now();
        // How long to wait: until the caller's deadline, or until a held sequence
        // (a lone ESC, a paste without end) must be resolved.
        long wait = forever ? -1 : std::max<long>(0, long(duration_cast<milliseconds>(deadline - now).count()));
        if (im.decoder.waiting()) {
            const auto quiet = duration_cast<milliseconds>(now - im.last_byte);
            const long left = std::max<long>(0, long((im.decoder.wait_limit() - quiet).count()));
            wait = wait < 0 ? left : std::min(wait, left);
        }
        pollfd fds[2] = {{kIn, POLLIN, 0}, {im.wake_read, POLLIN, 0}};
        const int ready = ::poll(fds, 2, int(std::min<long>(wait, 1L << 30)));
        if (ready < 0 && errno != EINTR) im.terminal_lost();
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            char sink[64];
            while (::read(im.wake_read, sink, sizeof sink) > 0) {
            }
            continue;  // the signal flags are handled at the top
        }
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
            char buffer[4096];
            const ssize_t n = ::read(kIn, buffer, sizeof buffer);
            if (n > 0) {
                im.decoder.feed(std::string_view(buffer, std::size_t(n)));
                im.last_byte = Impl::Clock::now();
                continue;
            }
            if (n == 0 || (errno != EINTR && errno != EAGAIN)) im.terminal_lost();
        }
        if (im.decoder.waiting()) {
            const auto quiet = duration_cast<milliseconds>(Impl::Clock::now() - im.last_byte);
            if (quiet >= im.decoder.wait_limit()) im.decoder.idle(quiet);
        }
        if (im.decoder.has_event()) continue;
        if (!forever && Impl::Clock::now() >= deadline) return std::nullopt;
    }
}

}  // namespace tarvo
