#include "ui/terminal_signals.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

namespace tarvo::terminal {
namespace {

constexpr int kIn = STDIN_FILENO, kOut = STDOUT_FILENO;

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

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
alignas(16) char g_alt_stack[64 * 1024];

}  // namespace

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

namespace {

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

}  // namespace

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

Hold hold() { return Hold(int(g_mode)); }
void set_hold(Hold h) { g_mode = std::sig_atomic_t(h); }
termios& original_mode() { return g_original; }
void set_restore_sequence(std::string_view bytes) {
    g_restore_len = std::min(bytes.size(), sizeof g_restore);
    std::memcpy(g_restore, bytes.data(), g_restore_len);
}
void set_wake_fd(int fd) { g_wake = fd; }
bool take_resized() {
    if (!g_resized) return false;
    g_resized = 0;
    return true;
}
bool take_continued() {
    if (!g_continued) return false;
    g_continued = 0;
    return true;
}
void clear_flags() {
    g_resized = 0;
    g_continued = 0;
}

}  // namespace tarvo::terminal
