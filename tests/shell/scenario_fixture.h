// The declaration's screens driven headless from the client selection of command 11: the
// program started in a fresh folder, pictures of the screen taken on a key nothing uses,
// and the client's records read back from the data folder's tables.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/text.h"
#include "shell/declaration_hooks.h"
#include "tests/shell/shell_fixture.h"
#include "ui/keys.h"

namespace tarvo::test {

// A key nothing in the program uses: the test takes a picture of the screen on it.
inline constexpr int kSnap = keys::ctrl_function_key(12);

class ScenarioBase : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        start_program();
        hook = ui.input.add_after_key_hook([this](int key) {
            if (key == kSnap) snaps.push_back(backend.dump());
        });
    }
    void TearDown() override {
        ui.input.remove_after_key_hook(hook);
        ShellTest::TearDown();
    }
    // Runs the client selection of command 11 with the script; the script must be used up.
    void run(const std::vector<ScriptItem>& items) {
        backend.script(items);
        try {
            run_client_selection(program, 11);
        } catch (const ScriptExhausted& e) {
            FAIL() << "script ran out:\n" << e.what();
        }
        EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    }
    // The records of the client in a table of the data folder (IMP + nn + 21), each as
    // field -> value.
    std::vector<std::map<std::string, Value>> records(int table, const std::string& cpf) {
        std::vector<std::map<std::string, Value>> out;
        store::Table t;
        if (!open(t, "IMP" + STRZERO(table, 2) + "21")) return out;
        for (t.go_top(); !t.eof(); t.skip()) {
            if (t.deleted() || trim(t.get("CPF").text()) != cpf) continue;
            out.emplace_back();
            for (std::size_t i = 0; i < t.field_count(); ++i) out.back()[UPPER(t.field(i).name)] = t.get(i);
        }
        return out;
    }
    // The first of them (empty when none).
    std::map<std::string, Value> record(int table, const std::string& cpf) {
        auto all = records(table, cpf);
        return all.empty() ? std::map<std::string, Value>{} : all.front();
    }
    bool shows(std::size_t snap, const std::string& utf8) const {
        return snap < snaps.size() && snaps[snap].find(utf8) != std::string::npos;
    }
    // The line of picture `snap` that holds `label` also holds `value`.
    bool line_with(std::size_t snap, const std::string& label, const std::string& value) const {
        if (snap >= snaps.size()) return false;
        const std::string& s = snaps[snap];
        const std::size_t at = s.find(label);
        if (at == std::string::npos) return false;
        const std::size_t from = s.rfind('\n', at) + 1, to = s.find('\n', at);
        return s.substr(from, to - from).find(value) != std::string::npos;
    }

    int hook = -1;
    std::vector<std::string> snaps;
};

}  // namespace tarvo::test
