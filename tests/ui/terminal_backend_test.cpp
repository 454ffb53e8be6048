/*
 * Tests the terminal backend in two layers. The first layer calls pure functions directly:
 * byte-to-glyph mapping, attribute-to-colour mapping, base64 and OSC 52 encoding, the
 * small-terminal notice, centring and event translation, and the menu and status bar layout. The
 * second layer runs the demo binary inside a private tmux server owned by `TmuxDemo`. It sends
 * keys, pastes and raw mouse sequences with `send-keys`, then reads back the captured pane, the
 * demo's log file, tmux format flags and `stty` snapshots. `start` must succeed before any other
 * `TmuxDemo` call means anything, and the destructor kills the server and deletes its temporary
 * directory.
 */
#include "ui/terminal_backend.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/cp850.h"
#include "ui/chrome_layout.h"
#include "ui/keys.h"
#include "ui/terminal_clipboard.h"
#include "ui/terminal_layout.h"
#include "ui/terminal_styles.h"

namespace tarvo {
namespace {

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------
// What the terminal shows.

TEST(TerminalGlyphs, ControlBytesShowTheClassicPcGlyphs) {
    const std::u32string expected = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    // Byte b is compared with character b of `expected`, so the string must hold exactly one glyph
    // per control byte, in byte order.
    for (int b = 0; b < 0x20; ++b) EXPECT_EQ(terminal::display_glyph(std::uint8_t(b)), expected[std::size_t(b)]) << b;
    // 0x7F is outside the 0x00-0x1F control range but also gets a picture glyph rather than being
    // sent raw.
    EXPECT_EQ(terminal::display_glyph(0x7F), U'⌂');
}

TEST(TerminalGlyphs, CodePageCharactersAndBoxDrawing) {
    const std::string box = cp("┌─┐│┘└░▒▓█═║╔╗╚╝çãÉ");
    const std::u32string shown = U"┌─┐│┘└░▒▓█═║╔╗╚╝çãÉ";
    // The loop pairs byte i with glyph i, so the converted string must have exactly one byte per
    // character of `shown`; otherwise every later index would be misaligned.
    ASSERT_EQ(box.size(), shown.size());
    for (std::size_t i = 0; i < box.size(); ++i)
        EXPECT_EQ(terminal::display_glyph(static_cast<std::uint8_t>(box[i])), shown[i]) << i;
    EXPECT_EQ(terminal::display_glyph('A'), U'A');
}

TEST(TerminalGlyphs, EveryByteTakesExactlyOneCell) {
    // A glyph of width 0 or 2 would shift the rest of the row on the terminal.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    // `wcwidth` only gives meaningful widths for non-ASCII code points under a UTF-8 ctype locale,
    // which is why the locale is switched first.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(::wcwidth(wchar_t(terminal::display_glyph(std::uint8_t(b)))), 1) << "byte " << b;
    // Puts back the "C" locale every C program starts in, so later tests do not run under the
    // UTF-8 ctype setting.
    std::setlocale(LC_CTYPE, "C");
}

TEST(TerminalColours, AttributeToTerminalColours) {
    struct Case {
        std::uint8_t attr;
        int colours;
        bool own_palette;
        terminal::CellStyle style;
    };
    // Worked example for 16 colours: 0xCE has foreground 0xE and background 0xC. In curses order
    // these become 8+3 = 11 and 8+1 = 9. For 0x36, brown 6 maps to 3 and cyan 3 maps to 6.
    const Case cases[] = {
        // 8 colours: curses order (red before blue), bright foreground as bold, bright
        // background shown with its dark colour.
        {0x1F, 8, true, {7, 4, true, false}},   // W+/B
        {0x1E, 8, true, {3, 4, true, false}},   // GR+/B
        {0x70, 8, true, {0, 7, false, false}},  // N/W
        {0x4F, 8, true, {7, 1, true, false}},   // W+/R
        {0xCF, 8, true, {7, 1, true, false}},   // W+/R+
        // 16 colours: bright colours are 8-15.
        {0x1F, 16, true, {15, 4, false, false}},
        {0xCE, 16, true, {11, 9, false, false}},
        {0x36, 16, true, {3, 6, false, false}},  // brown on cyan
        // 256 colours: the program's own palette unless the terminal's is asked for.
        {0x1F, 256, true, {231, 25, false, false}},
        {0x74, 256, true, {196, 255, false, false}},
        {0x1F, 256, false, {15, 4, false, false}},
        // No colours: light backgrounds reversed.
        {0x70, 0, true, {-1, -1, false, true}},
        {0x0F, 0, true, {-1, -1, true, false}},
    };
    // Each case is labelled with its attribute and colour count, so a failure names the exact row
    // of the table.
    for (const Case& c : cases)
        EXPECT_EQ(terminal::cell_style(c.attr, c.colours, c.own_palette), c.style)
            << "attr " << int(c.attr) << " colours " << c.colours;
}

TEST(TerminalClipboard, Base64AndOsc52) {
    // RFC 4648 test vectors.
    EXPECT_EQ(terminal::base64(""), "");
    EXPECT_EQ(terminal::base64("f"), "Zg==");
    EXPECT_EQ(terminal::base64("fo"), "Zm8=");
    EXPECT_EQ(terminal::base64("foo"), "Zm9v");
    EXPECT_EQ(terminal::base64("foob"), "Zm9vYg==");
    EXPECT_EQ(terminal::base64("fooba"), "Zm9vYmE=");
    EXPECT_EQ(terminal::base64("foobar"), "Zm9vYmFy");
    // Two bytes with the high bit set check that the encoder works on unsigned values and pads a
    // 2-byte tail with a single "=".
    EXPECT_EQ(terminal::base64("\xff\xfe"), "//4=");
    // The payload is the raw UTF-8 bytes, base64-encoded and wrapped in ESC ] 52 ; c ; and
    // terminated by BEL.
    EXPECT_EQ(terminal::osc52("ol\xc3\xa1"), "\x1b]52;c;b2zDoQ==\x07");
}

TEST(TerminalNotice, SmallTerminalNoticeFitsTheWidth) {
    // The widths go down to 5 columns, so the notice must wrap (or cut) its text however narrow
    // the terminal is.
    for (const int cols : {79, 40, 12, 5}) {
        const std::string notice = terminal::small_terminal_notice(20, cols);
        std::istringstream lines(notice);
        std::string line, joined;
        while (std::getline(lines, line)) {
            std::size_t chars = 0;
            // Counts characters rather than bytes by skipping UTF-8 continuation bytes (10xxxxxx),
            // because accented Portuguese letters take two bytes but one cell.
            for (unsigned char c : line) chars += (c & 0xC0) != 0x80;
            EXPECT_LE(chars, std::size_t(cols)) << line;
            joined += line;
        }
        // The lines are joined without their newlines so the search sees "80" and "27" wherever
        // the text was wrapped. These are the columns and rows the picture needs.
        EXPECT_NE(joined.find("80"), std::string::npos);
        EXPECT_NE(joined.find("27"), std::string::npos);
    }
    EXPECT_EQ(terminal::small_terminal_notice(20, 79).substr(0, 25), "Terminal pequeno demais: ");
    // Without the third argument the notice leaves out the keys-ignored sentence; passing true
    // adds it.
    EXPECT_EQ(terminal::small_terminal_notice(20, 79).find("ignoradas"), std::string::npos);
    EXPECT_NE(terminal::small_terminal_notice(20, 79, true).find("As teclas são ignoradas"), std::string::npos);
}

TEST(TerminalPlacement, ThePictureIsCentredOnALargerTerminal) {
    struct Case {
        int rows, cols;
        terminal::Origin origin;
    };
    // Worked example: the origin is half the spare space in each direction. For 31 x 100 that is
    // ((31-27)/2, (100-80)/2) = (2, 10), and 28 x 81 rounds down to (0, 0).
    const Case cases[] = {
        {27, 80, {0, 0}},   {31, 100, {2, 10}}, {28, 81, {0, 0}},
        {50, 200, {11, 60}}, {20, 60, {0, 0}},  // too small: the notice shows, the corner stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminal::screen_origin(c.rows, c.cols), c.origin) << c.rows << " x " << c.cols;
}

TEST(TerminalPlacement, EventsFollowThePictureAndAreDroppedWhileTooSmall) {
    const auto key = [](int k) { return InputEvent{InputEvent::Kind::Key, k, {}, 0, 0, 0}; };
    const auto click = [](int row, int col) { return InputEvent{InputEvent::Kind::Mouse, keys::kMouse, {}, row, col, 1}; };
    const InputEvent paste{InputEvent::Kind::Paste, keys::kPaste, "abc", 0, 0, 0};
    const InputEvent resize{InputEvent::Kind::Resize, keys::kResize, {}, 0, 0, 0};
    struct Case {
        const char* name;
        InputEvent event;
        int rows, cols;
        bool passes;
        int row = 0, col = 0;  // the click as the program sees it
    };
    // With origin (2, 10), click(28, 89) becomes (26, 79), the picture's bottom-right cell.
    // click(29, 20) gives row 27 and click(5, 90) gives column 80, both one past the picture's
    // edge, so they are dropped.
    const Case cases[] = {
        {"a key on a terminal of the picture's size", key('a'), 27, 80, true},
        {"a key typed while the terminal is too small", key('a'), 26, 80, false},
        {"a paste while too narrow", paste, 27, 79, false},
        {"a click while too small", click(0, 0), 20, 60, false},
        {"a resize always", resize, 20, 60, true},
        {"a click on the menu row, exact size", click(0, 4), 27, 80, true, 0, 4},
        {"a click on the centred menu row", click(2, 14), 31, 100, true, 0, 4},
        {"a click on the centred status row", click(28, 89), 31, 100, true, 26, 79},
        {"a click left of the picture", click(5, 9), 31, 100, false},
        {"a click right of the picture", click(5, 90), 31, 100, false},
        {"a click above the picture", click(1, 20), 31, 100, false},
        {"a click below the picture", click(29, 20), 31, 100, false},
    };
    for (const Case& c : cases) {
        // An empty optional means the event is withheld from the program; only mouse events have
        // their coordinates rewritten.
        const std::optional<InputEvent> e = terminal::event_for_program(c.event, c.rows, c.cols);
        ASSERT_EQ(e.has_value(), c.passes) << c.name;
        if (!e) continue;
        EXPECT_EQ(e->kind, c.event.kind) << c.name;
        EXPECT_EQ(e->key, c.event.key) << c.name;
        EXPECT_EQ(e->text, c.event.text) << c.name;
        if (e->kind == InputEvent::Kind::Mouse) {
            EXPECT_EQ(e->row, c.row) << c.name;
            EXPECT_EQ(e->col, c.col) << c.name;
        }
    }
}

TEST(ChromeLayout, MenuBarTitlesToolsAcceleratorsAndHighlight) {
    Chrome chrome;
    // The second field is the accelerator's position within the title: 0 marks "A" of "Arquivo"
    // and 1 marks "d" of "Editar". A disabled entry shows no accelerator.
    chrome.menu = {{"Arquivo", 0, true}, {"Editar", 1, true}, {"Fim", 0, false}};
    // The second entry, an empty enabled label with the last flag set, is laid out as a two-blank
    // separator. "Ok" is disabled.
    chrome.tools = {{"Sai", true, false}, {"", true, true}, {"Ok", false, false}};
    chrome.highlighted = 1;
    // Each cell's `ch` is narrowed to a char to build `text`, which works here because every label
    // is plain ASCII.
    const ChromeRow row = menu_bar_cells(chrome);
    std::string text;
    for (const Cell& c : row) text.push_back(char(c.ch));
    // The layout the toolkit maps mouse clicks with: titles from column 0, tools two
    // columns after the last title, a separator as two blanks.
    EXPECT_EQ(text.substr(0, 40), " Arquivo  Editar  Fim   [Sai]   [Ok]    ");
    EXPECT_EQ(row[1].attr, ChromeColours::kAccelerator);   // "A"rquivo
    EXPECT_EQ(row[2].attr, ChromeColours::kBar);
    EXPECT_EQ(row[9].attr, ChromeColours::kHighlighted);   // " Editar " lit
    EXPECT_EQ(row[11].attr, ChromeColours::kHighlightedAccel);  // E"d"itar
    EXPECT_EQ(row[19].attr, ChromeColours::kDisabled);     // "Fim" disabled, no accelerator
    EXPECT_EQ(row[33].attr, ChromeColours::kDisabled);     // "[Ok]" disabled
    EXPECT_EQ(row[79].attr, ChromeColours::kBar);
    // Each title owns a blank on both sides: " Arquivo " spans columns 0-8 and " Editar " starts
    // at 9. That is why column 8 still maps to title 0.
    EXPECT_EQ(menu_title_at(chrome, 0), 0);
    EXPECT_EQ(menu_title_at(chrome, 8), 0);
    EXPECT_EQ(menu_title_at(chrome, 9), 1);
    EXPECT_EQ(menu_title_at(chrome, 20), 2);
    EXPECT_EQ(menu_title_at(chrome, 21), 2);
    EXPECT_EQ(menu_title_at(chrome, 22), -1);
    EXPECT_EQ(menu_title_at(chrome, 26), -1);  // a tool, not a title
}

TEST(ChromeLayout, SevenTitlesOfSeventyEightCellsFillTheRow) {
    Chrome chrome;
    for (const char* t : {"Declaração", "Opções", "Selecão", "Impressão", "Envia p/ IRPF", "Cópia de Segurança", "Fim"})
        chrome.menu.push_back({tarvo::cp(t), 0, true});
    // The seven widths add up to exactly 80 cells, so the row fits without scroll arrows and the
    // last span ends at column 80.
    const auto spans = menu_row_layout(chrome);
    ASSERT_EQ(spans.size(), 7u);
    EXPECT_EQ(spans.back().col + spans.back().width, 80);
}

// Twelve titles of ten cells: 120 cells do not fit in 80, the row scrolls.
Chrome long_menu_bar(int first) {
    // Every title is "Titulo " plus one letter, 8 characters that with their two blanks take 10
    // cells. The row therefore holds at most 7 titles once one arrow column is reserved.
    Chrome chrome;
    // The bar keeps one tool, so the scroll tests can check that tools vanish once the titles
    // overflow.
    for (int i = 0; i < 12; ++i) chrome.menu.push_back({"Titulo " + std::string(1, char('A' + i)), 0, true});
    chrome.tools = {{"Sai", true, false}};
    chrome.first_title = first;
    return chrome;
}

TEST(ChromeLayout, ALongMenuBarScrollsWithArrowsAtItsEnds) {
    struct Case {
        int first;
        int first_shown, last_shown;
        bool left_arrow, right_arrow;
    };
    // With first 3 the left arrow takes column 0 and titles 3-9 fill columns 1-70. Title 10 would
    // need columns 71-80 and column 80 does not exist.
    const Case cases[] = {
        {0, 0, 6, false, true},   // the eighth title would take the right arrow's column
        {3, 3, 9, true, true},
        {5, 5, 11, true, false},  // the last title may end in column 79
        {11, 11, 11, true, false},
        {40, 11, 11, true, false},  // out of range: the last title
    };
    for (const Case& c : cases) {
        const Chrome chrome = long_menu_bar(c.first);
        std::vector<int> titles;
        int left = 0, right = 0;
        for (const ChromeSpan& span : menu_row_layout(chrome)) {
            EXPECT_FALSE(span.tool) << "no tools on a scrolled row";
            // The column plus one is recorded so that 0 can mean "no arrow": an arrow at column 0
            // gives 1, and one at column 79 gives 80.
            if (span.scroll < 0) left = span.col + 1;
            if (span.scroll > 0) right = span.col + 1;
            if (span.title()) {
                // Titles follow one another every 10 columns, shifted one to the right when the
                // left arrow occupies column 0.
                EXPECT_EQ(span.col, (c.left_arrow ? 1 : 0) + 10 * (span.index - c.first_shown)) << c.first;
                // When a right arrow is present, titles must end before column 79 so they do not
                // cover it.
                EXPECT_LE(span.col + span.width, right ? 79 : 80);
                titles.push_back(span.index);
            }
        }
        ASSERT_FALSE(titles.empty()) << c.first;
        EXPECT_EQ(titles.front(), c.first_shown) << c.first;
        EXPECT_EQ(titles.back(), c.last_shown) << c.first;
        EXPECT_EQ(left == 1, c.left_arrow) << c.first;
        EXPECT_EQ(right == 80, c.right_arrow) << c.first;
        EXPECT_EQ(right != 0, c.right_arrow) << c.first;
        const ChromeRow row = menu_bar_cells(chrome);
        // 0x11 and 0x10 are the control bytes whose glyphs in the table above are the left and
        // right pointing triangles.
        EXPECT_EQ(row[0].ch == 0x11, c.left_arrow) << c.first;    // ◄
        EXPECT_EQ(row[79].ch == 0x10, c.right_arrow) << c.first;  // ►
        // `menu_arrow_at` answers -1 for the left arrow, 1 for the right arrow and 0 for any other
        // column.
        EXPECT_EQ(menu_arrow_at(chrome, 0), c.left_arrow ? -1 : 0) << c.first;
        EXPECT_EQ(menu_arrow_at(chrome, 79), c.right_arrow ? 1 : 0) << c.first;
        EXPECT_EQ(menu_title_at(chrome, c.left_arrow ? 1 : 0), c.first_shown) << c.first;
    }
}

TEST(ChromeLayout, ScrollingBringsATitleOnTheRowAndArrowsTurnPages) {
    struct Showing {
        int first, title, expected;
    };
    // Worked example: a row with a left arrow shows first..first+6. For title 9 to be visible,
    // first must be at least 9-6 = 3.
    const Showing showing[] = {
        {0, 2, 0},   // already shown
        {0, 9, 3},   // the nearest first that shows it
        {0, 11, 5},  //
        {5, 2, 2},   // hidden to the left: it becomes the first
        {5, 8, 5},
    };
    for (const Showing& c : showing)
        EXPECT_EQ(first_title_showing(long_menu_bar(c.first), c.title), c.expected) << c.first << " " << c.title;
    struct Page {
        int first, direction, expected;
    };
    // Paging back from 11 gives 4 because titles 4-10 are the seven that end just before title 11.
    // From 7 the result is 0, where 0-6 fill the row without a left arrow.
    const Page pages[] = {
        {0, 1, 7},    // the first hidden title comes first
        {3, 1, 10},
        {7, -1, 0},   // the titles before fill the row from the first one
        {11, -1, 4},  // title 10 the last of the row
        {0, -1, 0},
    };
    for (const Page& c : pages)
        EXPECT_EQ(scrolled_first_title(long_menu_bar(c.first), c.direction), c.expected) << c.first << " " << c.direction;
    // A bar that fits does not scroll and keeps its tools.
    Chrome short_bar;
    // `first_title` is 1 here, yet the spans below start at column 0 with title 0, so a bar that
    // fits ignores the scroll position.
    short_bar.menu = {{"Arquivo", 0, true}, {"Fim", 0, true}};
    short_bar.tools = {{"Sai", true, false}};
    short_bar.first_title = 1;
    const auto spans = menu_row_layout(short_bar);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].col, 0);
    EXPECT_TRUE(spans[2].tool);
    // A title that is already visible leaves the stored `first_title` unchanged, even though that
    // value plays no part in the layout.
    EXPECT_EQ(first_title_showing(short_bar, 0), 1);  // shown: nothing to change
}

TEST(ChromeLayout, StatusBarPartsAreCutAndSeparated) {
    Chrome chrome;
    // The second field is the part's width: 10 cuts the first text to a leading blank plus nine
    // characters, while 0 leaves "Terminal 00" whole.
    chrome.status = {{"Cliente 12345", 10}, {"Terminal 00", 0}};
    const ChromeRow row = status_bar_cells(chrome);
    std::string text;
    for (const Cell& c : row) text.push_back(char(c.ch));
    EXPECT_EQ(text.substr(0, 25), " Cliente 1\xb3 Terminal 00  ");
    for (const Cell& c : row) EXPECT_EQ(c.attr, ChromeColours::kBar);
}

// ---------------------------------------------------------------------------------
// The real terminal inside tmux.

std::string shell_quote(const std::string& s) {
    std::string out = "'";
    // Each embedded quote becomes '\'' (close the quote, an escaped quote, reopen it), so "it's"
    // is quoted as 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// `status` stays -1 when the command could not be started or did not exit normally.
struct Result {
    int status = -1;
    std::string out;
};

Result run(const std::string& command) {
    Result r;
    // stderr is merged into `out` so tmux's error messages appear in assertion output.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = ::pclose(pipe);
    // A child killed by a signal counts as -1 rather than as an exit code.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Strips only trailing newlines and spaces, which is enough for the one-line answers of `tmux
// display -p`.
std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// A missing file yields an empty string rather than an error, which lets the polling helpers call
// it before the file exists.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls every 20 ms until `limit` runs out, then checks once more so a condition that becomes true
// right at the deadline still counts.
template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

// Characters (not bytes) before `needle` in a UTF-8 line, or -1.
int column_of(const std::string& line, const std::string& needle) {
    const std::size_t at = line.find(needle);
    if (at == std::string::npos) return -1;
    int col = 0;
    // Only lead bytes are counted (anything not of the form 10xxxxxx), so the result is the
    // terminal column where `needle` starts.
    for (std::size_t i = 0; i < at; ++i) col += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    return col;
}

// Splits on '\n' and keeps empty lines, so index i is always row i of a captured pane.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// One private tmux server with one session running the demo under a small shell
// script that records the terminal settings before and after it.
class TmuxDemo {
public:
    explicit TmuxDemo(std::string term = "screen") : term_(std::move(term)) {
        static int counter = 0;
        // The pid and a per-process counter give each instance its own socket name, so each `-L`
        // server is separate from any other.
        socket_ = "tarvo-ui-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        char pattern[] = "/tmp/tarvo-term-XXXXXX";
        // `mkdtemp` replaces the XXXXXX in `pattern` in place and creates the directory, which
        // holds the config, the demo log and both stty snapshots.
        dir_ = ::mkdtemp(pattern);
        // `default-terminal` sets TERM inside the pane, which is how the 256-colour test gets a
        // different colour count. `set-clipboard on` lets OSC 52 from the demo land in a tmux
        // buffer.
        std::ofstream(dir_ / "tmux.conf") << "set -g default-terminal " << term_ << "\n"
                                          << "set -g history-limit 100\n"
                                          << "set -g set-clipboard on\n";
    }
    // `kill-server` also ends the `sleep 600` the script leaves running, so no pane outlives the
    // test.
    ~TmuxDemo() {
        tmux("kill-server");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    Result tmux(const std::string& args) const {
        // The UTF-8 locale is forced on every call so tmux treats the pane as UTF-8 and
        // `capture-pane` returns accented letters and box characters intact.
        return run("env LC_ALL=C.UTF-8 LANG=C.UTF-8 tmux -L " + socket_ + " -f " +
                   shell_quote((dir_ / "tmux.conf").string()) + " " + args);
    }

    bool start(int cols = 80, int rows = 27) {
        const std::string d = shell_quote(dir_.string());
        // The script prints BEFORE-DEMO and later DEMO-EXIT=<status> into the pane, and `exec
        // sleep 600` keeps the pane open so that output can still be captured after the demo ends.
        const std::string script = "cd " + d + " && stty -a > stty.before; echo BEFORE-DEMO; " +
                                   shell_quote(TARVO_TERMINAL_DEMO) + " demo.log; echo DEMO-EXIT=$?; " +
                                   "stty -a > stty.after; exec sleep 600";
        // The script is quoted once for `sh -c` and then again so tmux receives the whole command
        // line as one argument.
        if (tmux("new-session -d -s t -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
                 shell_quote("sh -c " + shell_quote(script)))
                .status != 0)
            return false;
        // Success is only reported once the demo has written the line "ready" to its log.
        return eventually([&] { return has_log_line("ready"); });
    }

    // `capture-pane -p` returns plain text without colour escapes; the 256-colour test adds `-e`
    // to get them.
    std::string screen() const { return tmux("capture-pane -p -t t").out; }
    std::string format(const std::string& f) const { return trim(tmux("display -p -t t " + shell_quote(f)).out); }
    void keys(const std::string& args) const { tmux("send-keys -t t " + args); }
    // `paste-buffer -p` delivers the text as a bracketed paste when the program has requested that
    // mode. After the demo exits it is used to check that the mode is off again.
    void paste(const std::string& text) const {
        tmux("set-buffer -b x " + shell_quote(text));
        tmux("paste-buffer -p -b x -t t");
    }
    std::string log() const { return read_file(dir_ / "demo.log"); }
    // Only whole-line equality counts, so "resize" does not match a line that merely contains it.
    bool has_log_line(const std::string& line) const {
        for (const std::string& l : split_lines(log()))
            if (l == line) return true;
        return false;
    }
    // Collects every "key N" log line in order, parsing the number after the four-character
    // prefix.
    std::vector<int> keys_logged() const {
        std::vector<int> out;
        for (const std::string& l : split_lines(log()))
            if (l.rfind("key ", 0) == 0) out.push_back(std::stoi(l.substr(4)));
        return out;
    }
    int demo_pid() const {
        for (const std::string& l : split_lines(log()))
            if (l.rfind("pid ", 0) == 0) return std::stoi(l.substr(4));
        return -1;
    }
    // The demo's exit status as the shell saw it, or -1 while it runs.
    int exit_status() const {
        // Reads from the pane rather than the log because the shell script, not the demo, prints
        // the status.
        const std::string s = screen();
        const std::size_t at = s.find("DEMO-EXIT=");
        // 10 is the length of "DEMO-EXIT=", so `atoi` starts at the digits.
        return at == std::string::npos ? -1 : std::atoi(s.c_str() + at + 10);
    }
    // Terminal settings recorded by the script, without the size line.
    std::string stty_before() const { return settings(dir_ / "stty.before"); }
    std::string stty_after() const { return settings(dir_ / "stty.after"); }

private:
    // The first line of `stty -a` holds speed, rows and columns. Dropping it keeps a resize during
    // the test from making the before and after comparison fail.
    static std::string settings(const std::filesystem::path& path) {
        const std::string s = read_file(path);
        const std::size_t eol = s.find('\n');
        return eol == std::string::npos ? std::string() : s.substr(eol + 1);
    }

    std::string term_;
    std::string socket_;
    std::filesystem::path dir_;
};

// `command -v` exits nonzero when tmux is not on PATH.
bool tmux_missing() { return run("command -v tmux").status != 0; }

// After the demo is gone the pane must be back to normal: main screen with what was
// there before, mouse and paste modes off, cursor shown, terminal settings as before.
void expect_terminal_restored(const TmuxDemo& demo) {
    // The status line appears first, and the "after" snapshot is written by the next script step,
    // so both waits are needed before the settings can be compared.
    ASSERT_TRUE(eventually([&] { return demo.exit_status() >= 0; })) << demo.screen();
    ASSERT_TRUE(eventually([&] { return !demo.stty_after().empty(); }));
    EXPECT_EQ(demo.format("#{alternate_on}"), "0");
    EXPECT_EQ(demo.format("#{mouse_standard_flag}#{mouse_sgr_flag}#{mouse_any_flag}#{mouse_button_flag}"), "0000");
    EXPECT_EQ(demo.format("#{cursor_flag}"), "1");
    EXPECT_EQ(demo.stty_after(), demo.stty_before());
    const std::string screen = demo.screen();
    EXPECT_NE(screen.find("BEFORE-DEMO"), std::string::npos) << screen;
    // Finding no menu text proves the picture was drawn only on the alternate screen and did not
    // leak onto the main screen.
    EXPECT_EQ(screen.find("Arquivo"), std::string::npos) << screen;
    // Bracketed paste off: a paste arrives without the 200~ markers (the terminal
    // driver echoes what the pane receives).
    demo.paste("PASTECHECK");
    EXPECT_TRUE(eventually([&] { return demo.screen().find("PASTECHECK") != std::string::npos; })) << demo.screen();
    EXPECT_EQ(demo.screen().find("200~"), std::string::npos) << demo.screen();
}

TEST(TerminalTmux, DrawsDecodesKeysAndRestoresOnEsc) {
    if (tmux_missing()) GTEST_SKIP() << "tmux is not installed; the real-terminal test needs it";
    TmuxDemo demo;
    ASSERT_TRUE(demo.start()) << demo.screen();
    // The status bar text is used as a sign that the first full frame has been drawn.
    ASSERT_TRUE(eventually([&] { return demo.screen().find("Esc sai") != std::string::npos; })) << demo.screen();

    const std::vector<std::string> lines = split_lines(demo.screen());
    ASSERT_GE(lines.size(), 27u);
    // Menu bar on row 0, the 25 x 80 screen on rows 1-25, status bar on row 26.
    EXPECT_EQ(lines[0].rfind(" Arquivo  Declaração  Utilitários", 0), 0u) << lines[0];
    EXPECT_EQ(lines[26].rfind(" Teste do terminal", 0), 0u) << lines[26];
    // Column 40 follows from the status part before the separator being cut to a fixed width, as
    // in StatusBarPartsAreCutAndSeparated.
    EXPECT_EQ(column_of(lines[26], "│ Esc sai"), 40) << lines[26];
    // The window: screen rows 5-12, columns 15-60, shadow one column right and one row down.
    EXPECT_EQ(column_of(lines[6], "┌──"), 15) << lines[6];
    EXPECT_EQ(column_of(lines[6], "─┐"), 59) << lines[6];
    EXPECT_EQ(column_of(lines[7], "│░"), 60) << lines[7];
    EXPECT_EQ(column_of(lines[13], "└──"), 15) << lines[13];
    EXPECT_EQ(column_of(lines[13], "┘░"), 60) << lines[13];
    EXPECT_EQ(column_of(lines[14], "░░░"), 16) << lines[14];
    EXPECT_EQ(column_of(lines[8], "Janela de demonstração"), 18) << lines[8];
    EXPECT_EQ(demo.format("#{alternate_on}"), "1");
    EXPECT_EQ(demo.format("#{mouse_standard_flag}#{mouse_sgr_flag}"), "11");
    // The cursor must be visible and placed inside the window after startup.
    EXPECT_EQ(demo.format("#{cursor_flag} #{cursor_x},#{cursor_y}"), "1 25,10");

    demo.keys("F2");
    demo.keys("M-w");
    demo.keys("-H 1b 5b 31 33 3b 35 75");  // Ctrl+Enter as CSI-u
    demo.keys("-H 1b 5b 32 37 3b 35 3b 31 33 7e");  // Ctrl+Enter as modifyOtherKeys
    demo.keys("C-j");
    demo.keys("C-c");  // no signal: the program reads it as the copy key
    // All six keys are sent at once, so the test waits until six are logged before comparing them
    // in order.
    ASSERT_TRUE(eventually([&] { return demo.keys_logged().size() >= 6; })) << demo.log();
    // The two Ctrl+Enter escape sequences and C-j must all decode to 10, the same code.
    EXPECT_EQ(demo.keys_logged(), (std::vector<int>{-1, 273, 10, 10, 10, keys::kCopy}));
    EXPECT_TRUE(eventually([&] { return demo.screen().find("Tecla: 5003") != std::string::npos; })) << demo.screen();

    // Non-ASCII text is used so the paste path is checked with multi-byte UTF-8 sequences.
    demo.paste("olá, mundo");
    EXPECT_TRUE(eventually([&] { return demo.has_log_line("paste olá, mundo"); })) << demo.log();
    demo.keys("C-v");  // the clipboard knows the last paste
    EXPECT_TRUE(eventually([&] { return demo.has_log_line("clip olá, mundo"); })) << demo.log();
    // Copying goes out to the terminal's clipboard (OSC 52: tmux keeps it as a buffer).
    demo.keys("c");
    // Only when tmux has received OSC 52 does its buffer equal the copied text, so this checks the
    // text went out to the terminal.
    EXPECT_TRUE(eventually([&] { return demo.tmux("show-buffer").out == "cópia 123"; })) << demo.tmux("show-buffer").out;
    demo.keys("C-v");
    EXPECT_TRUE(eventually([&] { return demo.has_log_line("clip cópia 123"); })) << demo.log();
    demo.keys("-H 1b 5b 3c 30 3b 35 3b 31 4d");  // SGR click at column 5, row 1
    // The expected line carries row 0 and column 4, one less than the 1-based coordinates sent in
    // the SGR sequence.
    EXPECT_TRUE(eventually([&] { return demo.has_log_line("mouse 0 4 1"); })) << demo.log();

    demo.keys("Escape");
    ASSERT_TRUE(eventually([&] { return demo.has_log_line("bye"); })) << demo.log();
    // Escape is logged as 27 before the demo writes "bye" and exits.
    EXPECT_EQ(demo.keys_logged().back(), 27);
    expect_terminal_restored(demo);
    EXPECT_EQ(demo.exit_status(), 0);
}

TEST(TerminalTmux, OwnPaletteOnA256ColourTerminal) {
    if (tmux_missing()) GTEST_SKIP() << "tmux is not installed; the real-terminal test needs it";
    // With TERM set to a 256-colour terminal, `cell_style` uses the program's own palette.
    TmuxDemo demo("tmux-256color");
    ASSERT_TRUE(demo.start()) << demo.screen();
    // The screen background "W/B" in the program's blue, the window "N/W" in its white.
    ASSERT_TRUE(eventually([&] {
        const std::string s = demo.tmux("capture-pane -e -p -t t").out;
        // Backgrounds 25 and 255 are the colours `cell_style` gives for blue and for white in
        // 256-colour mode, as in the AttributeToTerminalColours table.
        return s.find("48;5;25") != std::string::npos && s.find("48;5;255") != std::string::npos;
    })) << demo.tmux("capture-pane -e -p -t t").out;
    demo.keys("Escape");
    expect_terminal_restored(demo);
    EXPECT_EQ(demo.exit_status(), 0);
}

// Keys typed while the notice shows are ignored (the notice then says so), not acted on
// blind; once enlarged the screen comes back and keys work.
TEST(TerminalTmux, SmallTerminalShowsNoticeAndIgnoresKeysUntilEnlarged) {
    if (tmux_missing()) GTEST_SKIP() << "tmux is not installed; the real-terminal test needs it";
    TmuxDemo demo;
    // 60 x 20 is smaller than 80 x 27 in both directions, so only the notice is drawn.
    ASSERT_TRUE(demo.start(60, 20)) << demo.screen();
    ASSERT_TRUE(eventually([&] { return demo.screen().find("Terminal pequeno demais") != std::string::npos; }))
        << demo.screen();
    EXPECT_EQ(demo.screen().find("Arquivo"), std::string::npos);
    // Keys typed here must produce no "key" log lines, only the extra sentence in the notice.
    demo.keys("a b Enter x");  // typed blind: "x" would even end the demo
    ASSERT_TRUE(eventually([&] { return demo.screen().find("ignoradas") != std::string::npos; })) << demo.screen();
    // Enlarging to exactly 80 x 27 must send a resize event through even though other events were
    // dropped.
    demo.tmux("resize-window -t t -x 80 -y 27");
    EXPECT_TRUE(eventually([&] { return demo.has_log_line("resize"); })) << demo.log();
    EXPECT_TRUE(eventually([&] {
        const std::string s = demo.screen();
        return s.find("Arquivo") != std::string::npos && s.find("pequeno") == std::string::npos;
    })) << demo.screen();
    demo.keys("z");
    ASSERT_TRUE(eventually([&] { return !demo.keys_logged().empty(); })) << demo.log();
    // Only 'z' is logged, which proves that "a", "b", Enter and "x" typed while the notice showed
    // never reached the program.
    EXPECT_EQ(demo.keys_logged(), std::vector<int>{'z'}) << demo.log();
    demo.keys("Escape");
    expect_terminal_restored(demo);
    EXPECT_EQ(demo.exit_status(), 0);
}

TEST(TerminalTmux, ALargerTerminalShowsThePictureCentredAndMapsClicks) {
    if (tmux_missing()) GTEST_SKIP() << "tmux is not installed; the real-terminal test needs it";
    TmuxDemo demo;
    // 100 x 31 gives origin (2, 10), so every expected position below is the 80 x 27 position
    // shifted 2 rows down and 10 columns right.
    ASSERT_TRUE(demo.start(100, 31)) << demo.screen();
    ASSERT_TRUE(eventually([&] { return demo.screen().find("Esc sai") != std::string::npos; })) << demo.screen();
    const std::vector<std::string> lines = split_lines(demo.screen());
    ASSERT_GE(lines.size(), 29u);
    // 2 rows above and 10 columns left of the 27 x 80 picture.
    EXPECT_EQ(lines[0].find_first_not_of(' '), std::string::npos) << lines[0];
    // Rows 0 and 1 stay blank above the centred picture.
    EXPECT_EQ(lines[1].find_first_not_of(' '), std::string::npos) << lines[1];
    EXPECT_EQ(column_of(lines[2], " Arquivo  Declaração  Utilitários"), 10) << lines[2];
    EXPECT_EQ(column_of(lines[28], " Teste do terminal"), 10) << lines[28];
    EXPECT_EQ(column_of(lines[8], "┌──"), 25) << lines[8];
    EXPECT_EQ(column_of(lines[10], "Janela de demonstração"), 28) << lines[10];
    // The cursor is the 80 x 27 position (25, 10) shifted by the origin.
    EXPECT_EQ(demo.format("#{cursor_x},#{cursor_y}"), "35,12");
    // Clicks: on "Arquivo" (terminal column 15, row 3), and one beside the picture.
    demo.keys("-H 1b 5b 3c 30 3b 33 3b 32 4d");   // column 3, row 2: outside
    // Worked example: 1-based column 15, row 3 is 0-based (14, 2). Subtracting origin (2, 10)
    // gives (0, 4), the same as the click on "Arquivo" at exact size.
    demo.keys("-H 1b 5b 3c 30 3b 31 35 3b 33 4d");  // column 15, row 3
    EXPECT_TRUE(eventually([&] { return demo.has_log_line("mouse 0 4 1"); })) << demo.log();
    demo.keys("Escape");
    ASSERT_TRUE(eventually([&] { return demo.has_log_line("bye"); })) << demo.log();
    // Exactly one mouse line must be logged, because the click at 0-based (2, 1) lies above the
    // picture and is dropped.
    std::size_t clicks = 0;
    for (const std::string& l : split_lines(demo.log())) clicks += l.rfind("mouse ", 0) == 0;
    EXPECT_EQ(clicks, 1u) << demo.log();
    expect_terminal_restored(demo);
}

// Every other way out of the program also gives the terminal back.
struct Ending {
    // Also used as the generated test name suffix, so it must be a valid identifier.
    const char* name;
    const char* key;  // key sent to the demo, or nullptr for SIGTERM
    // For SIGTERM the shell reports a signal death as 128 plus the signal number, which is the
    // expected 128 + SIGTERM.
    int status;       // expected exit status, -1: any failure status
};

// Makes gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class TerminalTmuxEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(TerminalTmuxEnding, TerminalIsRestored) {
    if (tmux_missing()) GTEST_SKIP() << "tmux is not installed; the real-terminal test needs it";
    const Ending& ending = GetParam();
    TmuxDemo demo;
    ASSERT_TRUE(demo.start()) << demo.screen();
    // The ending is only triggered after the demo has switched to the alternate screen, so there
    // is terminal state to restore.
    ASSERT_TRUE(eventually([&] { return demo.format("#{alternate_on}") == "1"; }));
    if (ending.key) {
        demo.keys(ending.key);
    } else {
        // The demo's pid comes from its own log, because tmux knows only the shell script's
        // process.
        ASSERT_GT(demo.demo_pid(), 0);
        ASSERT_EQ(::kill(demo.demo_pid(), SIGTERM), 0);
    }
    expect_terminal_restored(demo);
    // Crash-style endings do not have a fixed status, so any nonzero exit is accepted.
    if (ending.status >= 0) {
        EXPECT_EQ(demo.exit_status(), ending.status);
    } else {
        EXPECT_NE(demo.exit_status(), 0);
    }
}

// Each case's name becomes the test suffix, such as
// Endings/TerminalTmuxEnding.TerminalIsRestored/Sigterm.
INSTANTIATE_TEST_SUITE_P(Endings, TerminalTmuxEnding,
                         ::testing::Values(Ending{"Sigterm", nullptr, 128 + SIGTERM}, Ending{"ExitCall", "x", 3},
                                           Ending{"UncaughtException", "t", -1}, Ending{"CrashSignal", "s", -1}),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo
