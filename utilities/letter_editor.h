// The letters editor (EDITEXT): a full-screen text editor for the letters of the working
// folder, with a menu bar ("Arquivos", "Edição", "Imprimir", "Help") reached with Alt+A,
// Alt+E, Alt+I and Alt+H, word wrap at the letter's width, tab size 4, the merge fields
// inserted from their numbered list, and the page layout kept in the letter's header.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/operator.h"
#include "utilities/letters.h"

namespace tarvo {
struct Ui;
}

namespace tarvo::utilities {

// The text being edited, as lines, with the editing operations the keys call; no screen.
class LetterText {
public:
    explicit LetterText(const Letter& letter = new_letter());
    Letter letter() const;  // lines joined with CR LF
    const std::vector<std::string>& lines() const { return lines_; }
    LetterLayout layout;
    int row = 0, col = 0;   // the cursor (0-based line and column)
    bool insert = true;
    bool modified = false;

    void type(char c);               // at the cursor; a line past the width is wrapped
    void type_text(std::string_view s);
    void enter();                    // splits the line at the cursor
    void backspace();
    void del();
    void tab();                      // blanks to the next multiple of 4
    void move(int rows, int cols);   // keeps the cursor inside the text
    void home() { col = 0; }
    void end();
    // Searches `pattern` (without regard to case) after the cursor; true and the cursor on
    // it when found.
    bool find(const std::string& pattern);

private:
    void wrap(int line);
    std::vector<std::string> lines_;
};

// EDITWRITE: writes the letter to `path` unless it is unchanged ("O arquivo não foi
// modificado. Não será gravado."); "Gravação OK" or "Erro na gravação". True when written.
bool EDITWRITE(Operator& op, const std::string& path, LetterText& text);

// What the editor asks of the program: printing the letter as it is (merged false) or
// merged with the first client of the register.
using LetterPrinter = std::function<void(const Letter& letter, bool merged)>;

// EDITEXT: edits the letters of `folder`, starting with `file` (default "SemNome.txt").
void EDITEXT(Ui& ui, Operator& op, const std::string& folder, const LetterPrinter& print,
             std::string file = "SemNome.txt");

}  // namespace tarvo::utilities
