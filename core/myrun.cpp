#include "core/myrun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

extern char** environ;

namespace tarvo {
namespace {

std::vector<pid_t>& background() {
    static std::vector<pid_t> pids;
    return pids;
}

int decode_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return -1;
}

}  // namespace

void reap_background_programs() {
    auto& pids = background();
    pids.erase(std::remove_if(pids.begin(), pids.end(),
                              [](pid_t pid) {
                                  int status;
                                  pid_t r = waitpid(pid, &status, WNOHANG);
                                  return r == pid || (r < 0 && errno == ECHILD);
                              }),
               pids.end());
}

RunResult run_program(const RunOptions& options) {
    RunResult result;
    reap_background_programs();
    if (options.argv.empty() || options.argv[0].empty()) {
        result.error = EINVAL;
        return result;
    }
    std::vector<char*> argv;
    argv.reserve(options.argv.size() + 1);
    for (const auto& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    if (options.die_with_caller) {
        // fork + exec: the child asks to be killed when this process dies, so that nothing it
        // writes outlives a caller stopped halfway.
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) {
            result.error = errno;
            return result;
        }
        if (pid == 0) {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            const int in = open("/dev/null", O_RDONLY);
            if (in >= 0) dup2(in, 0);
            const int out = options.output_file.empty() ? open("/dev/null", O_WRONLY)
                                                         : open(options.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out >= 0) dup2(out, 1);
            if (!options.keep_output) {
                const int err = open("/dev/null", O_WRONLY);
                if (err >= 0) dup2(err, 2);
            }
            if (!options.working_dir.empty() && chdir(options.working_dir.c_str()) != 0) _exit(127);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGCHLD}) signal(sig, SIG_DFL);
            execvp(argv[0], argv.data());
            _exit(errno == ENOENT ? 127 : 126);
        }
        result.started = true;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                result.error = errno;
                return result;
            }
        }
        result.exited = true;
        result.exit_code = decode_status(status);
        if (result.exit_code == 127) {
            // Not found (or not started): told as a start that failed.
            result.started = false;
            result.error = ENOENT;
        }
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.keep_output) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    if (!options.output_file.empty())
        posix_spawn_file_actions_addopen(&actions, 1, options.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!options.working_dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Own process group, so that a stop at the time limit reaches its children too.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t empty_mask;
    sigemptyset(&empty_mask);
    posix_spawnattr_setsigmask(&attr, &empty_mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        result.error = rc;
        return result;
    }
    result.started = true;
    if (!options.wait) {
        background().push_back(pid);
        return result;
    }

    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, options.timeout.count() > 0 ? WNOHANG : 0);
        if (r == pid) {
            result.exited = true;
            result.exit_code = decode_status(status);
            return result;
        }
        if (r < 0 && errno != EINTR) {
            result.error = errno;
            return result;
        }
        if (r == 0 && std::chrono::steady_clock::now() - start >= options.timeout) break;
        if (r == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Time limit: ask politely, then stop it.
    result.timed_out = true;
    kill(-pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            result.exit_code = decode_status(status);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exit_code = decode_status(status);
    return result;
}

bool MYRUN(const std::vector<std::string>& argv, bool wait, std::chrono::milliseconds timeout) {
    RunOptions options;
    options.argv = argv;
    options.wait = wait;
    options.timeout = timeout;
    const RunResult r = run_program(options);
    return r.started && !r.timed_out;
}

}  // namespace tarvo
