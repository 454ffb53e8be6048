// The real program in a real terminal: a private tmux server at 80 x 27.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace tarvo::test {

// What a shell command prints.
inline std::string shell_output(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    std::string out;
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
    return out;
}

// `s` quoted for the shell.
inline std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class Tmux {
public:
    explicit Tmux(const std::string& name = "tarvo-prog") : socket_(name + "-" + std::to_string(getpid())) {}
    ~Tmux() { tmux("kill-server"); }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;
    std::string tmux(const std::string& args) const {
        return shell_output("env LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
    }
    void keys(const std::string& keys) const { tmux("send-keys -t t " + keys); }
    std::string screen() const { return tmux("capture-pane -p -t t"); }
    bool wait_for(const std::string& text, int seconds = 20) const {
        for (int i = 0; i < seconds * 20; ++i) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The program started in a fresh installation folder named after `stem`, with the
    // environment assignments `env` ("NAME=value ..." quoted for the shell); the shell
    // prints its exit code after it.
    std::filesystem::path start_program(const std::string& program, const std::string& stem,
                                        const std::string& env = {}) const {
        const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / (stem + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string script = "cd " + shell_quote(folder.string()) + " && DIR2021=" + shell_quote(folder.string()) +
                                   " TERMINAL=05 " + env + " " + shell_quote(program) +
                                   "; echo PROGRAM-EXIT=$?; exec sleep 600";
        tmux("new-session -d -s t -x 80 -y 27 " + shell_quote("sh -c " + shell_quote(script)));
        return folder;
    }

private:
    std::string socket_;
};

// From the main menu, Alt+I: the client selection; a new client is created and opens on its
// identification.
inline void open_new_client(const Tmux& t) {
    ASSERT_TRUE(t.wait_for("Segurança  Fim")) << t.screen();
    t.tmux("send-keys -t t M-i");
    ASSERT_TRUE(t.wait_for("CPF do Contribuinte")) << t.screen();
    t.tmux("send-keys -t t 11144477735 Enter");
    ASSERT_TRUE(t.wait_for("Inclui?")) << t.screen();
    t.tmux("send-keys -t t s");
    ASSERT_TRUE(t.wait_for("IDENTIFICAÇÃO DO CONTRIBUINTE")) << t.screen();
}

// From a screen of the declaration: back to its menu, the declaration saved and left, the
// program ended.
inline void save_and_end(const Tmux& t) {
    t.tmux("send-keys -t t Escape");
    ASSERT_TRUE(t.wait_for("Escolha no menu")) << t.screen();
    t.tmux("send-keys -t t Escape");
    ASSERT_TRUE(t.wait_for("Termina a Declaração?")) << t.screen();
    t.tmux("send-keys -t t s");
    ASSERT_TRUE(t.wait_for("CPF do Contribuinte")) << t.screen();
    t.tmux("send-keys -t t Escape");
    ASSERT_TRUE(t.wait_for("Segurança  Fim")) << t.screen();
    t.tmux("send-keys -t t M-t");
    ASSERT_TRUE(t.wait_for("Confirma saída do programa?")) << t.screen();
    t.tmux("send-keys -t t s");
    ASSERT_TRUE(t.wait_for("PROGRAM-EXIT=0")) << t.screen();
}

}  // namespace tarvo::test
