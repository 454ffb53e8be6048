// The program's entry: the terminal, the toolkit on it, and the run.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "shell/batch.h"
#include "shell/environment.h"
#include "shell/program.h"
#include "shell/sending.h"
#include "shell/startup.h"
#include "ui/screen_operator.h"
#include "ui/terminal_backend.h"
#include "ui/ui.h"

int main(int argc, char** argv) {
    using namespace tarvo;
    if (argc > 1 && std::string(argv[1]) == "--batch") {
        std::vector<std::string> args(argv + 2, argv + argc);
        return run_batch(args);
    }
    std::unique_ptr<TerminalBackend> backend;
    try {
        backend = std::make_unique<TerminalBackend>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvo: %s\n", e.what());
        return 2;
    }
    int status = 0;
    try {
        Ui ui(*backend);
        ScreenOperator op(ui);
        Program program(&ui, op);
        for (int i = 1; i < argc; ++i) program.args.push_back(argv[i]);
        program.update_url = env("TARVO_ATUALIZA").value_or("");
        program.cep_url = env("TARVO_CEP_URL").value_or("");
        read_export_environment(program);
        status = MAIN(program);
    } catch (const std::exception& e) {
        backend->restore();
        std::fprintf(stderr, "tarvo: erro interno: %s\n", e.what());
        return 3;
    }
    backend.reset();
    return status;
}
