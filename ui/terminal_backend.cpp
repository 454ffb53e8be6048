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

// ncurses is confined to this file. No macros: several curses names (clear, timeout,
// erase ...) would otherwise clash with ordinary C++ names.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace tarvo {

// ---------------------------------------------------------------------------------
// Pure pieces.

namespace terminal {

char32_t display_glyph(std::uint8_t b) {
    // The classic PC glyphs of the control bytes.
    static constexpr char32_t kLow[32] = {
        U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
        U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
        U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
        U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    };
    if (b < 0x20) return kLow[b];
    if (b == 0x7F) return U'\u2302';  // ⌂
    const char32_t ch = cp850_to_unicode(b);
    if (ch == U'\u00AD') return U'-';  // a soft hyphen is invisible on most terminals
    return ch;
}

namespace {
// PC colour index -> curses colour number (curses orders red before blue).
constexpr int kCursesOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// PC colour index -> xterm 256-colour number close to the program's palette: red is
// pure red, light grey a warm white, blue a steel blue; their bright variants of red
// and blue are the same colours.
constexpr int kOwnPalette[16] = {16, 25, 34, 37, 196, 127, 130, 255,
                                 240, 25, 83, 87, 196, 207, 227, 231};
}  // namespace

CellStyle cell_style(std::uint8_t attr, int colours, bool own_palette) {
    const int fg = attr & 0x0F, bg = attr >> 4;
    CellStyle s;
    if (colours >= 256 && own_palette) {
        s.fg = kOwnPalette[fg];
        s.bg = kOwnPalette[bg];
    } else if (colours >= 16) {
        s.fg = kCursesOrder[fg & 7] + (fg & 8);
        s.bg = kCursesOrder[bg & 7] + (bg & 8);
    } else if (colours >= 8) {
        s.fg = kCursesOrder[fg & 7];
        s.bg = kCursesOrder[bg & 7];  // a bright background cannot be shown: its dark one
        s.bold = fg & 8;
    } else {
        // Monochrome: light grey or bright backgrounds shown reversed.
        s.bold = fg & 8;
        s.reverse = bg == 7 || bg >= 8;
    }
    return s;
}

std::string base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16 |
                           unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string osc52(std::string_view utf8) { return "\x1b]52;c;" + base64(utf8) + "\x07"; }

std::string small_terminal_notice(int rows, int cols, bool keys_ignored) {
    std::string text = "Terminal pequeno demais: são necessárias 80 colunas e 27 linhas (agora: " +
                       std::to_string(cols) + " colunas e " + std::to_string(rows) + " linhas).";
    if (keys_ignored) text += " As teclas são ignoradas até o terminal ser ampliado.";
    const auto width_of = [](std::string_view s) {
        return std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    };
    // Word wrap on character counts; a word longer than the width is cut.
    std::string out, line;
    std::size_t pos = 0;
    const long width = std::max(cols, 1);
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && width_of(line) + 1 + width_of(word) > width) {
            out += line + "\n";
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        while (width_of(line) > width) {
            // Cut at `width` characters.
            std::size_t cut = 0;
            for (long n = 0; n < width; ++n) {
                ++cut;
                while (cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) ++cut;
            }
            out += line.substr(0, cut) + "\n";
            line.erase(0, cut);
        }
    }
    out += line;
    return out;
}

Origin screen_origin(int rows, int cols) {
    return {std::max(0, (rows - (Screen::kRows + 2)) / 2), std::max(0, (cols - Screen::kCols) / 2)};
}

std::optional<InputEvent> event_for_program(const InputEvent& event, int rows, int cols) {
    if (event.kind == InputEvent::Kind::Resize) return event;
    if (rows < Screen::kRows + 2 || cols < Screen::kCols) return std::nullopt;
    if (event.kind != InputEvent::Kind::Mouse) return event;
    const Origin o = screen_origin(rows, cols);
    InputEvent placed = event;
    placed.row -= o.row;
    placed.col -= o.col;
    if (placed.row < 0 || placed.row >= Screen::kRows + 2 || placed.col < 0 || placed.col >= Screen::kCols)
        return std::nullopt;
    return placed;
}

}  // namespace terminal

// ---------------------------------------------------------------------------------
// Process-wide state the signal handlers use. Everything a handler touches is plain
// data prepared beforehand; handlers only write(2), tcsetattr(3) and re-raise.

namespace {

constexpr int kIn = STDIN_FILENO, kOut = STDOUT_FILENO;
constexpr int kTotalRows = Screen::kRows + 2, kTotalCols = Screen::kCols;

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kOtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

// 0 the terminal is not ours, 1 it is, 2 handed back while the program is stopped.
volatile std::sig_atomic_t g_mode = 0;
volatile std::sig_atomic_t g_resized = 0, g_continued = 0;
char g_restore[512];
std::size_t g_restore_len = 0;
termios g_original{};
int g_wake = -1;  // write end of the self-pipe that wakes poll()
struct sigaction g_previous[NSIG];
bool g_installed[NSIG] = {};
std::terminate_handler g_previous_terminate = nullptr;
TerminalBackend::Impl* g_active = nullptr;
alignas(16) char g_alt_stack[64 * 1024];

void write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= std::size_t(w);
    }
}

// Async-signal-safe: modes off, alternate screen left, shell's terminal settings back.
void hand_back_terminal() {
    write_all(kOut, g_restore, g_restore_len);
    ::tcsetattr(kIn, TCSADRAIN, &g_original);
}

void wake_poll() {
    if (g_wake >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_wake, &c, 1);
    }
}

void on_fatal_signal(int sig) {
    const int saved_errno = errno;
    if (g_mode != 0) {
        hand_back_terminal();
        g_mode = 0;
    }
    // Go on as the program would have without us: the previous action (the default
    // one: exit status 128 + signal, or a core dump) takes the signal on return.
    ::sigaction(sig, &g_previous[sig], nullptr);
    ::raise(sig);
    errno = saved_errno;
}

void on_stop_signal(int sig) {
    const int saved_errno = errno;
    if (g_mode == 1) {
        hand_back_terminal();
        g_mode = 2;
    }
    struct sigaction stop {}, ours{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(sig, &stop, &ours);
    ::raise(sig);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);  // the process stops here until SIGCONT
    ::sigaction(sig, &ours, nullptr);
    errno = saved_errno;
}

void on_continue_signal(int) {
    const int saved_errno = errno;
    g_continued = 1;
    wake_poll();
    errno = saved_errno;
}

void on_resize_signal(int) {
    const int saved_errno = errno;
    g_resized = 1;
    wake_poll();
    errno = saved_errno;
}

[[noreturn]] void on_terminate() {
    if (g_mode != 0) {
        hand_back_terminal();
        g_mode = 0;
    }
    if (g_previous_terminate) g_previous_terminate();
    std::abort();
}

void install(int sig, void (*handler)(int), int flags) {
    struct sigaction previous {};
    if (::sigaction(sig, nullptr, &previous) != 0) return;
    // A signal the program was started ignoring (nohup, background jobs) stays ignored.
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) return;
    struct sigaction ours {};
    ours.sa_handler = handler;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = flags;
    g_previous[sig] = previous;
    if (::sigaction(sig, &ours, nullptr) == 0) g_installed[sig] = true;
}

void install_handlers() {
    // Crashes may come from a stack overflow: give the handler a stack of its own
    // unless someone (a sanitizer) already did.
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t alt{};
        alt.ss_sp = g_alt_stack;
        alt.ss_size = sizeof g_alt_stack;
        ::sigaltstack(&alt, nullptr);
    }
    for (int sig : kFatalSignals) {
        const bool crash = std::find(std::begin(kCrashSignals), std::end(kCrashSignals), sig) != std::end(kCrashSignals);
        install(sig, on_fatal_signal, crash ? SA_ONSTACK : 0);
    }
    install(SIGTSTP, on_stop_signal, SA_RESTART);
    install(SIGCONT, on_continue_signal, SA_RESTART);
    install(SIGWINCH, on_resize_signal, SA_RESTART);
    g_previous_terminate = std::set_terminate(on_terminate);
}

void uninstall_handlers() {
    std::set_terminate(g_previous_terminate);
    g_previous_terminate = nullptr;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!g_installed[sig]) continue;
        ::sigaction(sig, &g_previous[sig], nullptr);
        g_installed[sig] = false;
    }
}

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
        if (active && g_mode == 1) write_all(kOut, bytes.data(), bytes.size());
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
    if (::tcgetattr(kIn, &g_original) != 0) throw std::runtime_error("Não foi possível ler o modo do terminal.");
    ensure_utf8_locale();

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
    wake_read = fds[0];
    wake_write = fds[1];
    g_wake = wake_write;
    g_resized = 0;
    g_continued = 0;
    // Our handlers go in first, so that curses does not install its own.
    install_handlers();

    term = ::newterm(nullptr, stdout, stdin);
    if (term == nullptr) {
        uninstall_handlers();
        ::close(wake_read);
        ::close(wake_write);
        g_wake = -1;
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
    g_restore_len = std::min(restore.size(), sizeof g_restore);
    std::memcpy(g_restore, restore.data(), g_restore_len);
    resume = capability("smcup") + modes_on;
    g_mode = 1;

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
    if (g_mode == 1) write_all(kOut, modes_off.data(), modes_off.size());
    g_mode = 0;
    ::endwin();
    ::tcsetattr(kIn, TCSADRAIN, &g_original);
    uninstall_handlers();
    ::delscreen(term);
    term = nullptr;
    g_wake = -1;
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
    if (g_continued) {
        g_continued = 0;
        // Back from a stop (or the shell touched the terminal): take it again.
        ::reset_prog_mode();
        if (g_mode == 2) {
            g_mode = 1;
            write_all(kOut, resume.data(), resume.size());
        }
        cursor_state = -1;
        g_resized = 1;
    }
    if (g_resized) {
        g_resized = 0;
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
    if (!active || g_mode != 1) return;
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
    if (!im.active || g_mode != 1) return;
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
