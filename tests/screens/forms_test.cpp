// Every form description: its pictures parse, its variables exist, and nothing overlaps or
// leaves its window and the 25 x 80 screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/operator.h"
#include "core/picture.h"
#include "core/text.h"
#include "entry/form.h"
#include "screens/forms.h"
#include "screens/screen_env.h"
#include "screens/screens.h"
#include "store/access.h"
#include "model/declaration.h"
#include "ui/get.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/ui.h"

using namespace tarvo;

namespace {

// A picture's function letters are all known ones and its template is made of placeholders
// and literals that the edit side can show.
::testing::AssertionResult picture_parses(const std::string& picture) {
    if (picture.empty()) return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < picture.size() && picture[i] == ' ') ++i;
    if (i < picture.size() && picture[i] == '@') {
        // Walks the function letters after '@' up to the first space, so the template that follows
        // the space is left to Picture::parse.
        for (++i; i < picture.size() && picture[i] != ' '; ++i) {
            const char c = char(upper_char(static_cast<unsigned char>(picture[i])));
            if (c == 'S') {
                std::size_t j = i + 1;
                while (j < picture.size() && picture[j] >= '0' && picture[j] <= '9') ++j;
                if (j == i + 1) return ::testing::AssertionFailure() << "'@S' without a width in \"" << picture << "\"";
                // Points i at the last digit because the loop's ++i then lands on the first
                // character after the width, e.g. "@S20!" resumes at '!'.
                i = j - 1;
                continue;
            }
            if (std::string("EZR!DKBCX(").find(c) == std::string::npos) {
                // A template written right after the functions ("@Z999.99") is fine.
                if (std::string("9#X!").find(c) != std::string::npos) break;
                return ::testing::AssertionFailure() << "unknown function '" << c << "' in \"" << picture << "\"";
            }
        }
    }
    // Whatever the prefix held, the parsed template must hold only printable characters; a byte
    // below 32 fails.
    const Picture p = Picture::parse(picture);
    for (char c : p.tmpl)
        if (static_cast<unsigned char>(c) < 32) return ::testing::AssertionFailure() << "control character in \"" << picture << "\"";
    return ::testing::AssertionSuccess();
}

// Members are built in declaration order, so op must precede access and access must precede d,
// each being handed the one before it.
class FormCatalogue : public ::testing::Test {
protected:
    ScriptedOperator op;
    store::Access access{op};
    Declaration d{access};

    // A form's own locals shadow declaration variables of the same name.
    Value value_of(const FormDef& f, const std::string& name) {
        auto it = f.locals.find(name);
        if (it != f.locals.end()) return it->second;
        return d.get(name);
    }
};

struct Span {
    // Cells a label, value or field takes on one row; a span of width w starting at col c runs
    // from c to c + w - 1.
    int row, from, to;  // inclusive columns, relative to the window origin
    std::string what;
};

}  // namespace

TEST_F(FormCatalogue, EveryFormIsConsistent) {
    const std::vector<FormDef> forms = form_catalogue();
    // Guards against an empty or truncated catalogue making every later check pass trivially.
    ASSERT_GT(forms.size(), 60u);
    std::set<std::string> ids;
    for (const FormDef& f : forms) {
        SCOPED_TRACE(f.id);
        // set::insert reports false for an id already seen, so a repeated form id fails.
        EXPECT_TRUE(ids.insert(f.id).second) << "two forms named " << f.id;
        // The window on the screen.
        EXPECT_GE(f.top, 0);
        EXPECT_GE(f.left, 0);
        // Screen rows run 0..24 and columns 0..79, so these bounds keep the window on a 25 x 80
        // screen.
        EXPECT_LE(f.bottom, 24);
        EXPECT_LE(f.right, 79);
        EXPECT_LT(f.top, f.bottom);
        EXPECT_LT(f.left, f.right);
        // Every position below is relative to the window's inner area, not the screen.
        const int rows = f.inner_rows(), cols = f.inner_cols();
        std::vector<Span> spans;
        // A layout's marker is as wide as its value; a bare key may be wider than a value
        // of one or two cells, and the cells after the value stay blank (no overlap).
        const auto expect_marked = [](int marked, bool exact, int width, const std::string& what) {
            // A marker of 0 means no marker; exact markers must equal the width, others only need
            // to be at least as wide.
            if (marked == 0) return;
            if (exact) EXPECT_EQ(marked, width) << what << ": its marker's dots do not draw its width";
            else EXPECT_LE(width, marked) << what << ": a value wider than its marker needs dots";
        };
        const auto place = [&](int row, int col, int width, const std::string& what) {
            EXPECT_GE(row, 0) << what;
            EXPECT_LT(row, rows) << what << " leaves the window";
            EXPECT_GE(col, 0) << what;
            // Lets the last cell touch the edge: with 40 columns, col 35 width 5 ends on column 39
            // and passes, width 6 fails.
            EXPECT_LE(col + width, cols) << what << " leaves the window (" << col << "+" << width << ")";
            // Zero-width items take no cells and so are never compared for overlap.
            if (width > 0) spans.push_back({row, col, col + width - 1, what});
        };
        for (const FormText& t : f.texts) place(t.row, t.col, int(t.text.size()), "text \"" + t.text + "\"");
        for (const FormShow& s : f.shows) {
            EXPECT_TRUE(picture_parses(s.picture)) << s.name;
            if (!s.value) {
                // A computed show (with s.value set) names no variable, so only plain shows are
                // looked up.
                EXPECT_TRUE(f.locals.count(s.name) || d.has(s.name)) << "unknown variable " << s.name;
            }
            int width = s.width;
            // Width 0 means the width comes from the value as the picture formats it; a computed
            // show is measured on the number 0.
            if (width == 0) {
                const Value v = s.value ? Value(0.0) : value_of(f, s.name);
                width = int(transform(v, s.picture).size());
            }
            EXPECT_GT(width, 0) << s.name;
            expect_marked(s.marked, s.marked_exact, width, "value " + s.name);
            // Cells of a marker wider than the value stay blank but still count as occupied.
            place(s.row, s.col, std::max(width, s.marked), "value " + s.name);
        }
        for (const FormField& field : f.fields) {
            EXPECT_TRUE(picture_parses(field.picture)) << field.name;
            const bool local = f.locals.count(field.name) > 0;
            EXPECT_TRUE(local || d.has(field.name)) << "unknown variable " << field.name;
            Value v = value_of(f, field.name);
            // Declaration text is padded to the field width, or to the stored declaration width,
            // so the Get measures the full stored field; locals keep their own length.
            if (v.is_text() && !local) {
                const int w = field.width > 0 ? field.width : declaration_text_width(field.name);
                EXPECT_GT(w, 0) << "no stored width for " << field.name;
                v = Value(pad_right(v.text(), std::size_t(w)));
            }
            // The Get only serves to measure: its getter returns v and its setter discards input.
            Get g(0, 0, Var([v] { return v; }, [](const Value&) {}), field.picture);
            const int width = g.display_width();
            EXPECT_GT(width, 0) << "field " << field.name << " has no cells";
            expect_marked(field.marked, field.marked_exact, width, "field " + field.name);
            place(field.row, field.col, std::max(width, field.marked), "field " + field.name);
        }
        // Compares every pair once; two spans on one row overlap when each starts no later than
        // the other ends, so 3..7 and 7..9 clash at column 7.
        for (std::size_t i = 0; i < spans.size(); ++i)
            for (std::size_t j = i + 1; j < spans.size(); ++j) {
                const Span& a = spans[i];
                const Span& b = spans[j];
                if (a.row == b.row && a.from <= b.to && b.from <= a.to)
                    ADD_FAILURE() << a.what << " overlaps " << b.what << " on row " << a.row;
            }
    }
}

TEST_F(FormCatalogue, EstateBlocksFollowTheCase) {
    // The final declaration without sobrepartilha asks the partition by deed; with both
    // partitions judicial and final, both process blocks.
    const auto names = [](const FormDef& f) {
        std::set<std::string> out;
        // Names are uppercased so the checks below match regardless of how a form spells a field's
        // case.
        for (const FormField& x : f.fields) out.insert(UPPER(x.name));
        return out;
    };
    const auto deed = names(estate_form({true, 'N', 'N', 'N', 'N', 'S'}));
    EXPECT_TRUE(deed.count("DATALAVRA"));
    EXPECT_FALSE(deed.count("DATAPARTI"));
    EXPECT_FALSE(deed.count("CPFINVENT2"));
    const auto both = names(estate_form({true, 'S', 'S', 'S', 'S', 'S'}));
    for (const char* n : {"CPFINVENT", "CPFINVENT2", "DATAPARTI", "DATAPARTI2", "DECJUDI", "DECJUDI2", "MEEIRO"})
        EXPECT_TRUE(both.count(n)) << n;
    const auto admin2 = names(estate_form({true, 'S', 'N', 'N', 'S', 'S'}));
    EXPECT_TRUE(admin2.count("CPFINVENT2"));
    EXPECT_FALSE(admin2.count("CPFINVENT"));
    EXPECT_FALSE(admin2.count("MEEIRO"));
    // Not a final declaration: only the administrator.
    const auto plain = names(estate_form({false, 'N', 'N', 'N', 'S', 'S'}));
    EXPECT_TRUE(plain.count("CPFINVENT"));
    EXPECT_FALSE(plain.count("DECJUDI"));
}

// A field typed to its full length waits for Enter unless the terminal asks for the
// automatic advance: the operator's Enter after it never passes over the next field.
TEST_F(FormCatalogue, AFullFieldWaitsForEnterUnlessTheTerminalAdvances) {
    // One scripted key sequence with the texts UF and CIDADE must hold after the form is read.
    struct Case {
        const char* name;
        bool auto_advance;
        std::vector<ScriptItem> keys;
        const char* first;
        const char* second;
    };
    const std::vector<Case> cases = {
        {"full field, then Enter, goes on to the next", false, {"SP", keys::kEnter, "X", keys::kEnter}, "SP", "X  "},
        {"more typed in a full field stays in it", false, {"SPQ", keys::kEnter, "X", keys::kEnter}, "SQ", "X  "},
        {"the automatic advance", true, {"SP", "X", keys::kEnter}, "SP", "X  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh backend and UI for each case keep keys and the auto-advance setting from leaking
        // between cases.
        HeadlessBackend backend;
        Ui ui{backend};
        ui.state.auto_advance = c.auto_advance;
        FormEnv env(ui, d, EntryServices::none());
        FormDef def;
        // The blank locals' lengths, 2 and 3, give the two fields their widths.
        def.locals = {{"UF", Value(std::string(2, ' '))}, {"CIDADE", Value(std::string(3, ' '))}};
        def.fields = {FormField("UF", 0, 0, "@!"), FormField("CIDADE", 1, 0, "@!")};
        FormRun run(env, def);
        backend.script(c.keys);
        // In the second case the cursor stays on the last cell of the full field, so Q overwrites
        // P and UF reads "SQ".
        run.read();
        EXPECT_EQ(run.get("UF").text(), c.first);
        EXPECT_EQ(run.get("CIDADE").text(), c.second);
        // No key may be left unread: with auto-advance the single Enter must close CIDADE, and
        // without it each Enter must be taken by its own field.
        EXPECT_EQ(backend.pending(), 0u);
    }
}
