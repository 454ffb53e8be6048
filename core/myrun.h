// Starting external programs: always an argument vector (no shell string), output to
// /dev/null, optionally waiting with a time limit.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tarvo {

struct RunOptions {
    std::vector<std::string> argv;  // argv[0] is searched in PATH when it has no '/'
    bool wait = true;
    std::chrono::milliseconds timeout{0};  // 0 = no limit (only when waiting)
    std::string working_dir;                // empty = current folder
    bool keep_output = false;               // true: inherit stdout/stderr instead of /dev/null
    std::string output_file;                // not empty: standard output written there (replaced)
    bool die_with_caller = false;           // stopped when this process ends (work on temporary files)
};

struct RunResult {
    bool started = false;
    bool exited = false;     // ended on its own (only when waited for)
    int exit_code = -1;      // exit status, or -signal when killed by a signal
    bool timed_out = false;  // killed at the time limit
    int error = 0;           // errno of a failed start
};

RunResult run_program(const RunOptions& options);

// MYRUN: true when the program started (and, when waited for, ended within the time
// limit); false when it cannot start or was stopped at the limit.
[[nodiscard]] bool MYRUN(const std::vector<std::string>& argv, bool wait = true,
           std::chrono::milliseconds timeout = std::chrono::milliseconds{0});

// Reaps programs started without waiting that have ended since.
void reap_background_programs();

}  // namespace tarvo
