#include "fixture.h"

#include "core/cp850.h"
#include "ui/prompts.h"
#include "ui/read.h"

#include <functional>

using namespace tarvo;

namespace {

struct EditCase {
    const char* name;
    Value initial;
    const char* picture;
    std::vector<ScriptItem> keys;
    Value expected;
    const char* shown;  // the field as shown after the read (UTF-8), nullptr to skip
};

}  // namespace

TEST_F(UiTest, PictureEditTable) {
    const std::string blank11(11, ' ');
    const std::vector<EditCase> cases = {
        {"@K clears on the first key", Value("abcdef"), "@K", {"xy", keys::kEnter}, Value("xy    "), "xy    "},
        {"without @K typing overwrites", Value("abcdef"), "", {"xy", keys::kEnter}, Value("xycdef"), nullptr},
        {"@K not after a movement", Value("abcdef"), "@K", {keys::kRight, "x", keys::kEnter}, Value("axcdef"), nullptr},
        {"@! upper case", Value("      "), "@!", {"ação", keys::kEnter}, Value(cp("AÇÃO  ")), "AÇÃO  "},
        {"! takes anything, upper", Value("   "), "!!!", {"a1-"}, Value("A1-"), nullptr},
        {"9 takes digits only", Value("    "), "9999", {"1a2b", keys::kEnter}, Value("12  "), nullptr},
        {"@R CPF stores digits", Value(blank11), "@R 999.999.999-99", {"12345678909"}, Value("12345678909"),
         "123.456.789-09"},
        {"@R literals skipped by the cursor", Value(blank11), "@R 999.999.999-99",
         {"123", keys::kRight, keys::kLeft, "4", keys::kEnter}, Value("1234       "), nullptr},
        {"@E money with comma", Value(0.0), "@E 999,999,999.99", {"1234,56"}, Value(1234.56),
         "      1.234,56"},
        {"@E point separates thousands", Value(0.0), "@E 999,999,999.99", {"60.000,00"},
         Value(60000.0), "     60.000,00"},
        {"@E points anywhere are passed over", Value(0.0), "@Ez 999,999,999.99", {"1.234.5,6", keys::kEnter},
         Value(12345.6), "     12.345,60"},
        {"@E point after the comma", Value(0.0), "@E 999,999.99", {"12,3.4"}, Value(12.34),
         "     12,34"},
        {"point starts the decimals without @E", Value(0.0), "999,999.99", {"12.5", keys::kEnter}, Value(12.5),
         "     12.50"},
        {"@E integer typed", Value(0.0), "@E 999,999,999.99", {"1234567", keys::kEnter}, Value(1234567.0),
         "  1.234.567,00"},
        {"@E negative", Value(0.0), "@E 999,999.99", {"-5,5", keys::kEnter}, Value(-5.5), "     -5,50"},
        {"@Ez zero blank, untouched", Value(0.0), "@Ez 999,999,999.99", {keys::kEnter}, Value(0.0),
         "              "},
        {"@E untouched value kept", Value(1500.5), "@E 999,999.99", {keys::kEnter}, Value(1500.5), "  1.500,50"},
        {"number typed replaces", Value(77.0), "999", {"5", keys::kEnter}, Value(5.0), "  5"},
        {"number after Right edits in place", Value(123.0), "999", {keys::kRight, keys::kRight, "9"},
         Value(129.0), nullptr},
        {"number without a template", Value(0.0), "", {"42", keys::kEnter}, Value(42.0), nullptr},
        {"@D date dd/mm/yyyy", Value(Date()), "@D", {"15032021"}, Value(Date::from_dmy(15, 3, 2021)),
         "15/03/2021"},
        {"date with two-digit year", Value(Date()), "", {"010220", keys::kEnter}, Value(Date::from_dmy(1, 2, 2020)),
         nullptr},
        {"date cleared is empty", Value(Date::from_dmy(1, 2, 2020)), "@D", {25, keys::kEnter}, Value(Date()),
         "  /  /    "},
        {"impossible date refused, Esc keeps", Value(Date()), "@D", {"31022021", keys::kEnter, keys::kEsc},
         Value(Date()), nullptr},
        {"insert mode", Value("abcdef"), "", {keys::kIns, "X", keys::kIns, keys::kEnter}, Value("Xabcde"), nullptr},
        {"backspace and del", Value("abcdef"), "", {keys::kEnd, keys::kBackspace, keys::kHome, keys::kDel, keys::kEnter},
         Value("bcdf  "), nullptr},
        {"Ctrl+Y clears to the end", Value("abcdef"), "", {keys::kRight, 25, keys::kEnter}, Value("a     "), nullptr},
        {"Ctrl+U undoes", Value("abcdef"), "", {"zz", 21, keys::kEnter}, Value("abcdef"), nullptr},
        {"@S scrolls a long text", Value(std::string(20, ' ')), "@S5", {"abcdefgh", keys::kEnter},
         Value("abcdefgh" + std::string(12, ' ')), "abcde"},
        {"logical", Value(false), "L", {"s"}, Value(true), "T"},
        {"Esc keeps the variable", Value("abc"), "", {"zz", keys::kEsc}, Value("abc"), "abc"},
    };
    for (const auto& c : cases) {
        Value v = c.initial;
        std::vector<Get> gets{Get(3, 5, v, c.picture)};
        backend.script(c.keys);
        READ(ui, gets);
        EXPECT_EQ(v, c.expected) << c.name;
        EXPECT_EQ(backend.pending(), 0u) << c.name;
        if (c.shown) {
            EXPECT_EQ(cp850_to_utf8(cells(3, 5, int(utf8_to_cp850(c.shown).text.size()))), c.shown) << c.name;
        }
    }
}

// A refused field (a date that does not exist, a value its VALID refuses) keeps the typed
// text with the cursor at its start: typed again, the new value replaces it whole; a
// movement key first keeps it for correcting.
TEST_F(UiTest, ARefusedFieldIsTypedAgainFromItsStart) {
    struct Case {
        const char* name;
        Value initial;
        const char* picture;
        std::function<bool(const Value&)> valid;  // none: every value taken
        std::vector<ScriptItem> keys;
        Value expected;
        const char* told;  // the error box's text, "" none
    };
    const auto not_no = [](const Value& v) { return v.text() != "NO"; };
    const auto up_to_100 = [](const Value& v) { return v.number() <= 100; };
    const std::vector<Case> cases = {
        {"impossible date", Value(Date()), "@D", {}, {"31022020", keys::kEnter, "28022020"},
         Value(Date::from_dmy(28, 2, 2020)), "Data inválida"},
        {"text refused", Value("  "), "", not_no, {"NO", "OK"}, Value("OK"), ""},
        {"text corrected after a movement", Value("  "), "", not_no, {"NO", keys::kRight, "K"}, Value("NK"), ""},
        {"number refused", Value(0.0), "999", up_to_100, {"500", "50", keys::kEnter}, Value(50.0), ""},
    };
    for (const Case& c : cases) {
        Value v = c.initial;
        std::vector<Get> gets{Get(3, 5, v, c.picture)};
        if (c.valid) gets[0].valid = [&](Get&) { return c.valid(v); };
        const std::size_t errors = backend.dialogs("error").size();
        backend.script(c.keys);
        READ(ui, gets);
        EXPECT_EQ(v, c.expected) << c.name;
        EXPECT_EQ(backend.pending(), 0u) << c.name;
        const auto shown = backend.dialogs("error");
        ASSERT_EQ(shown.size(), errors + (*c.told ? 1 : 0)) << c.name;
        if (*c.told) {
            EXPECT_EQ(cp850_to_utf8(shown.back().text), c.told) << c.name;
        }
    }
}

// In a cell (tell_refused) a character the field does not take is told, never passed over
// in silence, and the field then waits for Enter when full, so that what is typed after the
// message cannot end it; elsewhere it is ignored as before.
TEST_F(UiTest, ARefusedCharacterIsToldInACell) {
    Value amount(0.0);
    std::vector<Get> gets{Get(3, 5, amount, "999")};
    backend.script({"V", keys::kEnter, "123", keys::kEnter});
    READ(ui, gets, {.tell_refused = true});
    EXPECT_EQ(amount, Value(123.0));
    EXPECT_EQ(backend.pending(), 0u);
    const auto errors = backend.dialogs("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(cp850_to_utf8(errors[0].text), "O caractere \"V\" não é aceito: nesse campo digite só números.");

    // A date cell says the same of a letter; the digits typed after it are taken.
    Value born{Date()};
    std::vector<Get> date{Get(3, 5, born, "@D")};
    backend.script({"x", keys::kEnter, "15082012", keys::kEnter});
    READ(ui, date, {.tell_refused = true});
    EXPECT_EQ(born, Value(Date::from_dmy(15, 8, 2012)));
    EXPECT_EQ(backend.dialogs("error").size(), 2u);
}

TEST_F(UiTest, ReadMovesBetweenFieldsAndEnds) {
    std::string a = "  ", b = "  ", c = "  ";
    std::vector<Get> gets{Get(1, 0, a), Get(2, 0, b), Get(3, 0, c)};
    // Typing past the end moves on; Up goes back; Enter on the last field ends.
    backend.script({"abcd", keys::kUp, "xy", keys::kDown, "e", keys::kEnter});
    ReadResult r = READ(ui, gets);
    EXPECT_EQ(a, "ab");
    EXPECT_EQ(b, "xy");
    EXPECT_EQ(c, "e ");
    EXPECT_TRUE(r.updated);
    EXPECT_FALSE(r.escaped);
    EXPECT_EQ(r.last_key, keys::kEnter);

    // Esc leaves the field being edited unchanged, earlier fields keep their values.
    backend.script({"11", "2", keys::kEsc});
    r = READ(ui, gets);
    EXPECT_EQ(a, "11");
    EXPECT_EQ(b, "xy");
    EXPECT_TRUE(r.escaped);
    EXPECT_EQ(r.position, 1);

    // PgDn ends at once; Down on the last field stays there; extra exit keys end the read.
    backend.script({keys::kPgDn});
    EXPECT_EQ(READ(ui, gets).last_key, keys::kPgDn);
    backend.script({keys::kDown, keys::kDown, keys::kDown, "zz"});
    READ(ui, gets);
    EXPECT_EQ(c, "zz");
    backend.script({keys::kTab, keys::kTab});
    r = READ(ui, gets, {.exit_keys = {keys::kTab}});
    EXPECT_EQ(r.last_key, keys::kTab);
    EXPECT_EQ(r.position, 0);
    EXPECT_EQ(backend.pending(), 1u);
    backend.script({keys::kEsc});
    READ(ui, gets);
}

TEST_F(UiTest, ValidRefusalKeepsCursorAndTypedValue) {
    std::string code = "  ", other = "  ";
    std::vector<std::string> seen;
    std::vector<Get> gets{Get(1, 0, code), Get(2, 0, other)};
    gets[0].valid = [&](Get&) {
        seen.push_back(code);  // the variable holds the typed value while VALID runs
        return code == "OK";
    };
    backend.script({"NO", keys::kBackspace, keys::kBackspace, "OK", keys::kEsc});
    READ(ui, gets);
    EXPECT_EQ(seen, (std::vector<std::string>{"NO", "OK"}));
    EXPECT_EQ(code, "OK");
    EXPECT_EQ(other, "  ");

    // A refused value followed by Esc leaves the old value in the variable.
    code = "  ";
    backend.script({"NO", keys::kEsc});
    READ(ui, gets);
    EXPECT_EQ(code, "  ");
    // After a refusal the typed text is still on the screen, the cursor in the field.
    backend.script({"NO"});
    EXPECT_THROW(READ(ui, gets), ScriptExhausted);
    EXPECT_EQ(cells(1, 0, 2), "NO");
    EXPECT_EQ(ui.screen.cursor_row(), 1);
}

TEST_F(UiTest, WhenFalseSkipsTheField) {
    std::string a = " ", b = " ", c = " ";
    bool allow_b = false;
    std::vector<Get> gets{Get(1, 0, a), Get(2, 0, b), Get(3, 0, c)};
    gets[1].when = [&](Get&) { return allow_b; };
    backend.script({"x", "z"});
    READ(ui, gets);
    EXPECT_EQ(a, "x");
    EXPECT_EQ(b, " ");
    EXPECT_EQ(c, "z");
    // Up from the third field skips it backwards too.
    backend.script({keys::kDown, keys::kUp, "q", keys::kEsc});
    READ(ui, gets);
    EXPECT_EQ(a, "q");
    // Every field skipped: the read ends.
    for (auto& g : gets) g.when = [](Get&) { return false; };
    READ(ui, gets);
}

TEST_F(UiTest, ClipboardPasteIntoNumberAndDateFieldsAndCopy) {
    double amount = 0;
    Date when;
    std::string name(8, ' ');
    std::string cpf(11, ' ');
    std::vector<Get> gets{Get(1, 0, amount, "@E 999,999,999.99"), Get(2, 0, when, "@D"), Get(3, 0, name),
                          Get(4, 0, cpf, "@R 999.999.999-99")};
    backend.clipboard().set_text("R$ 1.234,56");
    backend.script({keys::kPaste, keys::kEnter,                     // Ctrl+V: the clipboard
                    Paste{"05/10/2020\n"}, keys::kEnter,              // a pasted text
                    Paste{"José da Silva Santos"}, keys::kEnter,      // cut to the width
                    Paste{"123.456.789-09"}, keys::kEnter});
    READ(ui, gets);
    EXPECT_DOUBLE_EQ(amount, 1234.56);
    EXPECT_EQ(when, Date::from_dmy(5, 10, 2020));
    EXPECT_EQ(name, cp("José da "));
    EXPECT_EQ(cpf, "12345678909");

    // Alt+V pastes too; an empty or unreadable result changes nothing.
    backend.clipboard().set_text("2.5");
    backend.script({keys::kAltV, keys::kEnter, Paste{"abc"}, keys::kEnter, Paste{""}, keys::kEsc});
    READ(ui, gets);
    EXPECT_DOUBLE_EQ(amount, 2.5);
    EXPECT_EQ(when, Date::from_dmy(5, 10, 2020));

    // Ctrl+C copies the field's value as text.
    backend.script({keys::kCopy, keys::kEsc});
    READ(ui, gets);
    EXPECT_EQ(backend.clipboard().text(), "2,50");
    backend.script({keys::kDown, keys::kCopy, keys::kEsc});
    READ(ui, gets);
    EXPECT_EQ(backend.clipboard().text(), "05/10/2020");
}

// A small entry dialog works on copies by default; in place, one field's VALID fills
// another on the screen. Either way Esc leaves the values as they were.
TEST_F(UiTest, EntryDialogCopiesOrEditsInPlace) {
    struct Case {
        const char* name;
        EntryValues mode;
        std::vector<ScriptItem> keys;
        bool accepted;
        const char* code;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"copies: the filled text is not on the screen", EntryValues::Copies, {"7", keys::kEnter}, true,
         "7", "    "},
        {"in place: the filled text is taken", EntryValues::InPlace, {"7", keys::kEnter}, true, "7",
         "sete"},
        {"in place, Esc puts back", EntryValues::InPlace, {"7", keys::kEsc}, false, " ", "    "},
        // On copies the dialog writes nothing back; what a VALID wrote itself stays.
        {"copies, Esc writes nothing", EntryValues::Copies, {"7", keys::kEsc}, false, " ", "sete"},
    };
    for (const Case& c : cases) {
        Value code(" "), text("    ");
        // The one-digit code is full once typed: the cursor goes on to the text.
        std::vector<EntryField> fields = {{"Codigo ", &code, "9", {}, {}}, {"Texto  ", &text, "@!", {}, {}}};
        fields[0].valid = [&text](Get& g) {
            if (g.var.get().text() == "7") text = Value("sete");
            return true;
        };
        backend.script(c.keys);
        EXPECT_EQ(entry_dialog(ui, "Teste", fields, c.mode), c.accepted) << c.name;
        EXPECT_EQ(backend.pending(), 0u) << c.name;
        EXPECT_EQ(code.text(), c.code) << c.name;
        EXPECT_EQ(text.text(), c.text) << c.name;
    }
}
