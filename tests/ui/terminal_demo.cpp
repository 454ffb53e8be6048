// A small program run by the terminal tests inside tmux: it takes the real terminal,
// draws a menu bar, a framed window with a shadow and a status bar, and writes every
// event it reads to a log file. Esc ends it normally; some keys end it the other ways
// a program can end, so that the tests can check the terminal is restored each time:
//   x  exit(3)        t  an uncaught exception        s  a segmentation fault signal
// c puts a text on the clipboard; Ctrl+V writes the clipboard's text to the log.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/cp850.h"
#include "ui/keys.h"
#include "ui/terminal_backend.h"

namespace {

using tarvo::cp;

void draw_window(tarvo::Screen& screen, int top, int left, int bottom, int right) {
    const std::string box = cp("┌─┐│┘─└│");
    const auto b = [&](int i) { return static_cast<std::uint8_t>(box[std::size_t(i)]); };
    constexpr std::uint8_t kWin = 0x70, kShadow = 0x08;
    screen.fill(top, left, bottom, right, ' ', kWin);
    screen.put(top, left, b(0), kWin);
    screen.put(top, right, b(2), kWin);
    screen.put(bottom, right, b(4), kWin);
    screen.put(bottom, left, b(6), kWin);
    for (int c = left + 1; c < right; ++c) {
        screen.put(top, c, b(1), kWin);
        screen.put(bottom, c, b(5), kWin);
    }
    for (int r = top + 1; r < bottom; ++r) {
        screen.put(r, right, b(3), kWin);
        screen.put(r, left, b(7), kWin);
    }
    const std::uint8_t shade = static_cast<std::uint8_t>(cp("░")[0]);
    for (int r = top + 1; r <= bottom + 1; ++r) screen.put(r, right + 1, shade, kShadow);
    for (int c = left + 1; c <= right + 1; ++c) screen.put(bottom + 1, c, shade, kShadow);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: terminal_demo LOGFILE\n");
        return 2;
    }
    std::ofstream log(argv[1], std::ios::app);
    const auto note = [&](const std::string& line) { log << line << '\n' << std::flush; };

    tarvo::TerminalBackend backend;
    tarvo::Screen screen;
    screen.clear(0x17);
    draw_window(screen, 5, 15, 12, 60);
    screen.write(7, 18, cp("Janela de demonstração"), 0x70);
    screen.write(9, 18, "Tecla:", 0x70);
    screen.set_cursor(9, 25);

    tarvo::Chrome chrome;
    chrome.menu = {{cp("Arquivo"), 0, true}, {cp("Declaração"), 0, true}, {cp("Utilitários"), 0, true}};
    chrome.status = {{cp("Teste do terminal"), 40}, {"Esc sai", 0}};

    backend.present(screen, chrome);
    note("pid " + std::to_string(::getpid()));
    note("ready");
    while (true) {
        const auto event = backend.poll(std::chrono::milliseconds(-1));
        if (!event) continue;
        switch (event->kind) {
            case tarvo::InputEvent::Kind::Key: note("key " + std::to_string(event->key)); break;
            case tarvo::InputEvent::Kind::Paste: note("paste " + event->text); break;
            case tarvo::InputEvent::Kind::Mouse:
                note("mouse " + std::to_string(event->row) + " " + std::to_string(event->col) + " " +
                     std::to_string(event->button));
                break;
            case tarvo::InputEvent::Kind::Resize: note("resize"); break;
        }
        if (event->kind == tarvo::InputEvent::Kind::Key) {
            screen.write(9, 25, std::to_string(event->key) + "      ", 0x70);
            if (event->key == tarvo::keys::kEsc) break;
            if (event->key == 'x') std::exit(3);
            if (event->key == 't') throw std::runtime_error("uncaught on purpose");
            if (event->key == 's') std::raise(SIGSEGV);
            if (event->key == 'c') backend.clipboard().set_text("cópia 123");
            if (event->key == tarvo::keys::kPaste) note("clip " + backend.clipboard().text());
        }
        backend.present(screen, chrome);
    }
    note("bye");
    return 0;
}
