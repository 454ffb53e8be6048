#include "utilities/letter_editor.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "store/names.h"
#include "ui/dialog.h"
#include "ui/keys.h"
#include "ui/prompts.h"
#include "ui/statusbar.h"
#include "ui/ui.h"

namespace tarvo::utilities {

// --- The text --------------------------------------------------------------------------

LetterText::LetterText(const Letter& letter) : layout(letter.layout) {
    const std::string& t = letter.text;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = t.find('\n', start);
        std::string line = t.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (end == std::string::npos) {
            if (!line.empty() || lines_.empty()) lines_.push_back(line);
            break;
        }
        lines_.push_back(line);
        start = end + 1;
    }
}

Letter LetterText::letter() const {
    Letter l;
    l.layout = layout;
    for (std::size_t i = 0; i < lines_.size(); ++i) l.text += lines_[i] + "\r\n";
    return l;
}

void LetterText::type(char c) {
    std::string& line = lines_[std::size_t(row)];
    if (std::size_t(col) > line.size()) line.resize(std::size_t(col), ' ');
    if (insert || std::size_t(col) >= line.size()) line.insert(std::size_t(col), 1, c);
    else line[std::size_t(col)] = c;
    ++col;
    modified = true;
    wrap(row);
}

void LetterText::type_text(std::string_view s) {
    for (char c : s) type(c);
}

void LetterText::wrap(int at) {
    const std::size_t width = std::size_t(std::max(1, layout.width));
    const std::string line = lines_[std::size_t(at)];
    if (line.size() <= width) return;
    std::size_t cut = line.rfind(' ', width);
    const bool at_blank = cut != std::string::npos && cut > 0;
    if (!at_blank) cut = width;
    const std::size_t moved_from = at_blank ? cut + 1 : cut;
    const std::string head = trim_right(line.substr(0, cut));
    lines_[std::size_t(at)] = head;
    lines_.insert(lines_.begin() + at + 1, line.substr(moved_from));
    if (row == at && std::size_t(col) >= moved_from) {
        col -= int(moved_from);
        row = at + 1;
    } else if (row == at && std::size_t(col) > head.size()) {
        col = int(head.size());
    } else if (row > at) {
        ++row;
    }
    wrap(at + 1);
}

void LetterText::enter() {
    std::string& line = lines_[std::size_t(row)];
    const std::size_t at = std::min(line.size(), std::size_t(col));
    std::string rest = line.substr(at);
    line.erase(at);
    lines_.insert(lines_.begin() + row + 1, rest);
    ++row;
    col = 0;
    modified = true;
}

void LetterText::backspace() {
    if (col > 0) {
        std::string& line = lines_[std::size_t(row)];
        if (std::size_t(col) <= line.size()) line.erase(std::size_t(col) - 1, 1);
        --col;
        modified = true;
    } else if (row > 0) {
        col = int(lines_[std::size_t(row) - 1].size());
        lines_[std::size_t(row) - 1] += lines_[std::size_t(row)];
        lines_.erase(lines_.begin() + row);
        --row;
        modified = true;
        wrap(row);
    }
}

void LetterText::del() {
    std::string& line = lines_[std::size_t(row)];
    if (std::size_t(col) < line.size()) {
        line.erase(std::size_t(col), 1);
        modified = true;
    } else if (std::size_t(row) + 1 < lines_.size()) {
        line.resize(std::size_t(col), ' ');
        line += lines_[std::size_t(row) + 1];
        lines_.erase(lines_.begin() + row + 1);
        modified = true;
        wrap(row);
    }
}

void LetterText::tab() {
    const int n = 4 - col % 4;
    for (int i = 0; i < n; ++i) type(' ');
}

void LetterText::move(int rows, int cols) {
    row = std::clamp(row + rows, 0, int(lines_.size()) - 1);
    col = std::max(0, col + cols);
    if (cols < 0 && col == 0 && rows == 0) return;
    if (col > int(lines_[std::size_t(row)].size()) && cols > 0) {
        if (std::size_t(row) + 1 < lines_.size()) {
            ++row;
            col = 0;
        } else {
            col = int(lines_[std::size_t(row)].size());
        }
    }
}

void LetterText::end() { col = int(lines_[std::size_t(row)].size()); }

bool LetterText::find(const std::string& pattern) {
    const std::string p = UPPER(pattern);
    if (p.empty()) return false;
    for (std::size_t r = std::size_t(row); r < lines_.size(); ++r) {
        const std::size_t from = r == std::size_t(row) ? std::size_t(col) + 1 : 0;
        if (from > lines_[r].size()) continue;
        const std::size_t at = UPPER(lines_[r]).find(p, from);
        if (at != std::string::npos) {
            row = int(r);
            col = int(at);
            return true;
        }
    }
    return false;
}

bool EDITWRITE(Operator& op, const std::string& path, LetterText& text) {
    if (!text.modified) {
        op.message(cp("O arquivo não foi modificado. Não será gravado."));
        return false;
    }
    op.status("Gravando " + LOWER(store::name_of(path)));
    if (!write_letter(path, text.letter())) {
        op.error(cp("Erro na gravação"));
        return false;
    }
    text.modified = false;
    op.message(cp("Gravação OK"));
    return true;
}

// --- The screen --------------------------------------------------------------------------

namespace {

constexpr int kTextTop = 3, kTextRows = 19, kTextLeft = 1, kTextCols = 78;
constexpr std::uint8_t kText = 0x1F, kBar = 0x70, kChosen = 0x0F, kRule = 0x1B;

struct Menu {
    const char* title;
    int col;
    std::vector<std::string> options;  // the capital letter of each chooses it
};

const std::vector<Menu>& menus() {
    static const std::vector<Menu> kMenus = {
        {"Arquivos", 1, {"Abrir", "Novo", "Salvar", "salvar Como", "saiR"}},
        {"Edição", 12, {"Busca", "busca Novamente", "Insere campos", "Formata texto"}},
        {"Imprimir", 22, {"Texto sem mesclar", "Mesclado c/ 1o cliente"}},
        {"Help", 33, {"Teclas", "Menu"}},
    };
    return kMenus;
}

char hot_letter(const std::string& option) {
    for (char c : option)
        if (c >= 'A' && c <= 'Z') return c;
    return option.empty() ? ' ' : char(std::toupper(static_cast<unsigned char>(option[0])));
}

class Editor {
public:
    Editor(Ui& ui, Operator& op, std::string folder, const LetterPrinter& print, std::string file)
        : ui_(ui), op_(op), folder_(std::move(folder)), print_(print) {
        open(file, true);
    }

    void run() {
        LDialog& window = LDLGSHOW(ui_, 0, 0, 24, 79, "Cartas");
        for (;;) {
            draw();
            const int key = ui_.input.read_key(Input::kForever, Input::Mode::Raw);
            if (!handle(key)) break;
        }
        ui_.screen.hide_cursor();
        set_status_text(ui_, "");
        close_dialog(ui_, window);
    }

private:
    // False to leave the editor.
    bool handle(int key) {
        using namespace keys;
        if (key == kAltA) return menu(0);
        if (key == alt_letter('E')) return menu(1);
        if (key == kAltI) return menu(2);
        if (key == alt_letter('H')) return menu(3);
        if (key == kF1) return help_keys(), true;
        if (key == kEsc) return !leave();
        if (key == kEnter) text_.enter();
        else if (key == kBackspace) text_.backspace();
        else if (key == kDel) text_.del();
        else if (key == kTab) text_.tab();
        else if (key == kIns) text_.insert = !text_.insert;
        else if (key == kUp) text_.move(-1, 0);
        else if (key == kDown) text_.move(1, 0);
        else if (key == kLeft) text_.move(0, -1);
        else if (key == kRight) text_.move(0, 1);
        else if (key == kHome) text_.home();
        else if (key == kEnd) text_.end();
        else if (key == kPgUp) text_.move(-kTextRows, 0);
        else if (key == kPgDn) text_.move(kTextRows, 0);
        else if (key == kCtrlPgUp || key == kCtrlHome) text_.row = text_.col = 0;
        else if (key == kCtrlPgDn || key == kCtrlEnd) text_.move(1 << 20, 0), text_.end();
        else if (key >= 32 && key <= 255 && key != 127) text_.type(char(key));
        return true;
    }

    void draw() {
        Screen& s = ui_.screen;
        std::string bar(80, ' ');
        s.write(1, 0, bar, kBar);
        for (const Menu& m : menus()) s.write(1, m.col, cp(m.title), kBar);
        s.write(2, 0, std::string(80, '\xC4'), kRule);
        // Keep the cursor in sight.
        if (text_.row < first_) first_ = text_.row;
        if (text_.row >= first_ + kTextRows) first_ = text_.row - kTextRows + 1;
        if (text_.col < shift_) shift_ = text_.col;
        if (text_.col >= shift_ + kTextCols) shift_ = text_.col - kTextCols + 1;
        const auto& lines = text_.lines();
        for (int i = 0; i < kTextRows; ++i) {
            const std::size_t n = std::size_t(first_ + i);
            const std::string l = n < lines.size() ? lines[n] : std::string();
            s.write(kTextTop + i, 0, std::string(1, ' ') + pad_right(substr(l, std::size_t(shift_) + 1, kTextCols), kTextCols) + " ",
                    kText);
        }
        s.write(kTextTop + kTextRows, 0, std::string(80, '\xC4'), kRule);
        const std::string where = "Lin " + std::to_string(text_.row + 1) + " Col " + std::to_string(text_.col + 1) +
                                  (text_.insert ? "  Ins" : "     ") + (text_.modified ? "  *" : "   ");
        s.write(23, 0, pad_right("Arquivo: " + LOWER(name_), 56) + pad_left(where, 24), kBar);
        set_status_text(ui_, cp("Alt+A Arquivos  Alt+E Edição  Alt+I Imprimir  Alt+H Help  Esc Sai"));
        s.set_cursor(kTextTop + text_.row - first_, kTextLeft + text_.col - shift_, true);
    }

    // The pull-down of menu `m`; false to leave the editor.
    bool menu(int m) {
        for (;;) {
            const Menu& menu = menus()[std::size_t(m)];
            int width = 0;
            for (const std::string& o : menu.options) width = std::max(width, int(cp(o).size()));
            width += 2;
            std::size_t chosen = 0;
            Screen& s = ui_.screen;
            int move = 0;
            int pick = -1;
            draw();
            s.write(1, menu.col, cp(menu.title), kChosen);
            for (;;) {
                for (std::size_t i = 0; i < menu.options.size(); ++i)
                    s.write(2 + int(i), menu.col, " " + pad_right(cp(menu.options[i]), std::size_t(width - 1)),
                            i == chosen ? kChosen : kBar);
                s.hide_cursor();
                const int key = ui_.input.read_key(Input::kForever, Input::Mode::Raw);
                if (key == keys::kEsc) break;
                if (key == keys::kUp) chosen = chosen == 0 ? menu.options.size() - 1 : chosen - 1;
                else if (key == keys::kDown) chosen = (chosen + 1) % menu.options.size();
                else if (key == keys::kLeft) { move = -1; break; }
                else if (key == keys::kRight) { move = 1; break; }
                else if (key == keys::kEnter) { pick = int(chosen); break; }
                else if (key == keys::kAltA || key == keys::alt_letter('E') || key == keys::kAltI || key == keys::alt_letter('H')) {
                    const int to = key == keys::kAltA ? 0 : key == keys::alt_letter('E') ? 1 : key == keys::kAltI ? 2 : 3;
                    move = to - m;
                    if (move == 0) continue;
                    break;
                } else if (key > 32 && key < 127) {
                    const char c = char(std::toupper(key));
                    for (std::size_t i = 0; i < menu.options.size(); ++i)
                        if (hot_letter(menu.options[i]) == c) pick = int(i);
                    if (pick >= 0) break;
                }
            }
            if (move != 0) {
                m = (m + move + int(menus().size())) % int(menus().size());
                continue;
            }
            draw();
            if (pick < 0) return true;
            return act(m, pick);
        }
    }

    // Runs option `o` of menu `m`; false to leave the editor.
    bool act(int m, int o) {
        if (m == 0) {
            if (o == 0) choose_file();
            else if (o == 1) new_file();
            else if (o == 2) (void)EDITWRITE(op_, path(), text_);
            else if (o == 3) save_as();
            else return !leave();
        } else if (m == 1) {
            if (o == 0) search(true);
            else if (o == 1) search(false);
            else if (o == 2) insert_field();
            else format();
        } else if (m == 2) {
            if (print_) print_(text_.letter(), o == 1);
        } else if (o == 0) {
            help_keys();
        } else {
            op_.message(cp("Alt+A Arquivos: Abrir, Novo, Salvar, salvar Como, saiR\nAlt+E Edição: Busca, busca Novamente, "
                           "Insere campos, Formata texto\nAlt+I Imprimir: Texto sem mesclar (T), Mesclado c/ 1o cliente (M)\n"
                           "Alt+H Help: Teclas, Menu\nNos menus: a letra maiúscula da opção, setas e Enter."));
        }
        return true;
    }

    void help_keys() {
        op_.message(cp("Setas movem o cursor; Home/End início e fim da linha; PgUp/PgDn uma tela;\n"
                       "Ctrl+Home/Ctrl+End início e fim do texto; Ins insere/sobrepõe; Tab 4 espaços;\n"
                       "Enter quebra a linha; Del e Backspace apagam; Esc sai."));
    }

    std::string path() const { return store::join_path(folder_, name_); }

    // Asks before changes are lost; true when they may be.
    bool may_drop_changes() {
        if (!text_.modified) return true;
        return op_.ask_yes_no(cp("O texto foi alterado e não gravado. Abandona as alterações?"), 'N') == 'S';
    }

    bool leave() { return may_drop_changes(); }

    void open(const std::string& file, bool first) {
        const std::string name = letter_file_name(file);
        if (name.empty()) return;
        const std::string found = store::find_file(store::join_path(folder_, name));
        Letter l = new_letter();
        if (!found.empty() && !read_letter(found, l)) {
            op_.error(cp("Não foi possível ler a carta ") + name);
            if (!first) return;
            l = new_letter();
        }
        name_ = found.empty() ? name : store::name_of(found);
        text_ = LetterText(l);
        first_ = shift_ = 0;
    }

    void choose_file() {
        if (!may_drop_changes()) return;
        const std::vector<std::string> files = letter_files(folder_);
        if (files.empty()) {
            op_.message("Nenhuma carta (.txt) na pasta.");
            return;
        }
        PickOptions options;
        options.max_rows = 8;
        const int chosen = pick_list(ui_, "Abrir", files, 1, options);
        if (chosen > 0) open(files[std::size_t(chosen - 1)], false);
    }

    bool ask_name(std::string& name) {
        Value v(pad_right(name, 20));
        if (!entry_dialog(ui_, "Carta", {{"Nome da Carta:", &v, "", ""}})) return false;
        name = trim(v.text());
        return !name.empty();
    }

    void new_file() {
        if (!may_drop_changes()) return;
        std::string name;
        if (!ask_name(name)) return;
        name = reports_safe(name);
        if (name.empty()) return;
        if (name.find('.') == std::string::npos) name += ".TXT";
        name_ = name;
        text_ = LetterText(new_letter());
        first_ = shift_ = 0;
    }

    void save_as() {
        std::string name = name_;
        if (!ask_name(name)) return;
        name = letter_file_name(name);
        if (name.empty()) return;
        const std::string existing = store::find_file(store::join_path(folder_, name));
        if (!existing.empty() && UPPER(store::name_of(existing)) != UPPER(name_) &&
            op_.ask_yes_no(cp("Já existe a carta ") + store::name_of(existing) + ". Substitui?", 'N') != 'S')
            return;
        name_ = existing.empty() ? name : store::name_of(existing);
        text_.modified = true;
        (void)EDITWRITE(op_, path(), text_);
    }

    static std::string reports_safe(const std::string& name) {
        const std::string n = letter_file_name(name);
        // letter_file_name adds ".txt" to a name without one; Novo adds ".TXT" itself.
        if (n.size() > 4 && n.substr(n.size() - 4) == ".txt" && UPPER(name).find(".TXT") == std::string::npos)
            return n.substr(0, n.size() - 4);
        return n;
    }

    void search(bool ask) {
        if (ask || pattern_.empty()) {
            Value v(pad_right(pattern_, 40));
            if (!entry_dialog(ui_, "Busca", {{"Procura:", &v, "", ""}})) return;
            pattern_ = trim(v.text());
        }
        if (!pattern_.empty() && !text_.find(pattern_)) op_.message(cp("Texto não encontrado: ") + pattern_);
    }

    void insert_field() {
        std::vector<std::string> lines{"00 - (nenhum)"};
        const auto& names = placeholder_names();
        for (std::size_t i = 0; i < names.size(); ++i)
            lines.push_back(STRZERO(double(i + 1), 2) + " - \xAE" + names[i] + "\xAF");
        const int chosen = pick_list(ui_, "Campos", lines);
        if (chosen <= 1) return;
        text_.type_text(" \xAE" + names[std::size_t(chosen - 2)] + "\xAF ");
    }

    void format() {
        LetterLayout& l = text_.layout;
        Value left(double(l.left)), right(double(l.right)), total(double(l.width + l.left + l.right)), top(double(l.top)),
            bottom(double(l.bottom)), lines(double(l.lines));
        for (;;) {
            if (!entry_dialog(ui_, "Formata texto",
                              {{"Margem esquerda    ", &left, "999", ""},
                               {"Margem direita     ", &right, "999", ""},
                               {"Largura total      ", &total, "999", ""},
                               {"Margem superior    ", &top, "99", ""},
                               {"Margem inferior    ", &bottom, "99", ""},
                               {cp("Linhas por página  "), &lines, "99", ""}}))
                return;
            const int L = int(left.number()), R = int(right.number()), W = int(total.number()), T = int(top.number()),
                      B = int(bottom.number()), N = int(lines.number());
            if (W < L + R + 1) {
                op_.error("A largura total deve ser maior que as margens esquerda e direita somadas.");
                continue;
            }
            if (N < T + B + 1) {
                op_.error(cp("As linhas por página devem ser mais que as margens superior e inferior somadas."));
                continue;
            }
            l.left = L;
            l.right = R;
            l.width = W - L - R;
            l.top = T;
            l.bottom = B;
            l.lines = N;
            text_.modified = true;
            return;
        }
    }

    Ui& ui_;
    Operator& op_;
    std::string folder_;
    const LetterPrinter& print_;
    std::string name_ = "SemNome.txt";
    std::string pattern_;
    LetterText text_;
    int first_ = 0, shift_ = 0;
};

}  // namespace

void EDITEXT(Ui& ui, Operator& op, const std::string& folder, const LetterPrinter& print, std::string file) {
    Editor editor(ui, op, folder, print, file.empty() ? std::string("SemNome.txt") : file);
    editor.run();
}

}  // namespace tarvo::utilities
