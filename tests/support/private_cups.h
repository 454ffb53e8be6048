// A private CUPS scheduler under /tmp for printing tests, and a loopback socket that takes
// what a raw queue sends. Where cupsd cannot run, `start` says why and the test skips.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/myrun.h"

namespace tarvo::test {

// A TCP socket on the loopback that takes one connection and keeps what it receives.
class Capture {
public:
    Capture() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~Capture() {
        if (fd_ >= 0) ::close(fd_);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    int port() const { return port_; }
    // Waits (at most `limit`) for one connection and reads it to its end.
    bool receive(std::string& out, std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        const auto left = [&] {
            return int(std::max<long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                             until - std::chrono::steady_clock::now()).count()));
        };
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, left()) != 1) return false;
        const int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) return false;
        char buffer[4096];
        bool ended = false;
        while (!ended) {
            pollfd q{conn, POLLIN, 0};
            if (::poll(&q, 1, left()) != 1) break;
            const ssize_t n = ::read(conn, buffer, sizeof buffer);
            if (n <= 0) ended = true;
            else out.append(buffer, std::size_t(n));
        }
        ::close(conn);
        return ended;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// cupsd in the foreground on a private socket, configured so that anyone may administer it.
class PrivateCups {
public:
    PrivateCups() = default;
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;
    ~PrivateCups() { stop(); }

    // Starts the scheduler; false with `why` set when it cannot run here.
    bool start(std::string& why) {
        using namespace std::chrono_literals;
        namespace fs = std::filesystem;
        if (::access("/usr/sbin/cupsd", X_OK) != 0) return why = "cupsd is not installed (Debian package cups-daemon)", false;
        if (::access("/usr/sbin/lpadmin", X_OK) != 0) return why = "lpadmin is not installed (Debian package cups-client)", false;
        char tmpl[] = "/tmp/tarvo_cups_XXXXXX";
        if (::mkdtemp(tmpl) == nullptr) return why = "no temporary folder", false;
        root = tmpl;
        for (const char* d : {"spool", "cache", "state", "log", "tmp", "work"}) fs::create_directories(root / d);
        socket_path = (root / "cups.sock").string();
        std::ofstream(root / "cupsd.conf") << "Listen " << socket_path << "\nLogLevel warn\nErrorLog " << (root / "log/error_log").string()
                                           << "\nWebInterface No\nBrowsing No\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                           << "DefaultPolicy open\n<Policy open>\n  <Limit All>\n    Order allow,deny\n"
                                              "    Allow all\n  </Limit>\n</Policy>\n";
        std::ofstream(root / "cups-files.conf")
            << "ServerRoot " << root.string() << "\nRequestRoot " << (root / "spool").string() << "\nCacheDir "
            << (root / "cache").string() << "\nStateDir " << (root / "state").string() << "\nTempDir "
            << (root / "tmp").string() << "\nErrorLog " << (root / "log/error_log").string() << "\nAccessLog "
            << (root / "log/access_log").string() << "\nPageLog " << (root / "log/page_log").string()
            << "\nFileDevice No\nSandboxing Relaxed\n";
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        daemon_ = ::fork();
        if (daemon_ == 0) {
            const std::string conf = (root / "cupsd.conf").string(), files = (root / "cups-files.conf").string();
            ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
            ::_exit(127);
        }
        if (daemon_ < 0) return why = "fork failed", false;
        // Up when lpstat reaches it.
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(100ms);
            int status = 0;
            if (::waitpid(daemon_, &status, WNOHANG) == daemon_) {
                daemon_ = -1;
                break;
            }
            if (fs::exists(socket_path) && run({"lpstat", "-h", socket_path, "-r"})) return true;
        }
        why = "cupsd could not be started here (see " + (root / "log/error_log").string() + ")";
        return false;
    }

    // A raw queue sending its jobs to 127.0.0.1:`port`, made the default.
    bool add_raw_queue(const std::string& name, int port) {
        return run({"lpadmin", "-h", socket_path, "-p", name, "-E", "-v", "socket://127.0.0.1:" + std::to_string(port),
                    "-m", "raw"}) &&
               run({"lpadmin", "-h", socket_path, "-d", name});
    }

    void stop() {
        using namespace std::chrono_literals;
        if (daemon_ > 0) {
            ::kill(daemon_, SIGTERM);
            int status = 0;
            for (int i = 0; i < 50 && ::waitpid(daemon_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
            if (::waitpid(daemon_, &status, WNOHANG) == 0) {
                ::kill(daemon_, SIGKILL);
                ::waitpid(daemon_, &status, 0);
            }
            daemon_ = -1;
        }
        if (!root.empty()) std::filesystem::remove_all(root);
        root.clear();
    }

    static bool run(std::vector<std::string> argv) {
        RunOptions o;
        o.argv = std::move(argv);
        o.timeout = std::chrono::seconds(20);
        const RunResult r = run_program(o);
        return r.started && r.exited && r.exit_code == 0;
    }

    std::filesystem::path root;
    std::string socket_path;

private:
    pid_t daemon_ = -1;
};

}  // namespace tarvo::test
