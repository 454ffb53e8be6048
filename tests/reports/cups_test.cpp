// Printing through a private CUPS scheduler started by the test under /tmp, with a raw
// queue whose device is a socket the test listens on: the job must bring exactly the print
// file's bytes, under the document's name. Skipped, saying why, where cupsd cannot run.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/myrun.h"
#include "core/operator.h"
#include "reports/print_run.h"
#include "reports/print_service.h"
#include "store/access.h"

namespace tarvo::reports {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

class CupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "cupsd is not installed (Debian package cups-daemon)";
        if (access("/usr/sbin/lpadmin", X_OK) != 0) GTEST_SKIP() << "lpadmin is not installed (Debian package cups-client)";
        char tmpl[] = "/tmp/tarvo_cups_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        for (const char* d : {"spool", "cache", "state", "log", "tmp", "work"}) fs::create_directories(root / d);
        socket_path = (root / "cups.sock").string();
        std::ofstream(root / "cupsd.conf") << "Listen " << socket_path << "\nLogLevel warn\nErrorLog " << (root / "log/error_log").string()
                                           << "\nWebInterface No\nBrowsing No\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                           // Anyone may administer this private scheduler: the
                                           // tests need not run as root.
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
        daemon = ::fork();
        if (daemon == 0) {
            const std::string conf = (root / "cupsd.conf").string(), files = (root / "cups-files.conf").string();
            ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
            ::_exit(127);
        }
        ASSERT_GT(daemon, 0);
        // Up when lpstat reaches it.
        bool up = false;
        for (int i = 0; i < 100 && !up; ++i) {
            std::this_thread::sleep_for(100ms);
            int status = 0;
            if (::waitpid(daemon, &status, WNOHANG) == daemon) {
                daemon = -1;
                break;
            }
            up = fs::exists(socket_path) && run({"lpstat", "-h", socket_path, "-r"});
        }
        if (!up) GTEST_SKIP() << "cupsd could not be started here (see " << (root / "log/error_log").string() << ")";
    }
    void TearDown() override {
        if (daemon > 0) {
            ::kill(daemon, SIGTERM);
            int status = 0;
            for (int i = 0; i < 50 && ::waitpid(daemon, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
            if (::waitpid(daemon, &status, WNOHANG) == 0) {
                ::kill(daemon, SIGKILL);
                ::waitpid(daemon, &status, 0);
            }
        }
        set_print_service(nullptr);
        if (!root.empty()) fs::remove_all(root);
    }
    static bool run(std::vector<std::string> argv) {
        RunOptions o;
        o.argv = std::move(argv);
        o.timeout = 20s;
        const RunResult r = run_program(o);
        return r.started && r.exited && r.exit_code == 0;
    }
    bool add_raw_queue(const std::string& name, int port) {
        return run({"lpadmin", "-h", socket_path, "-p", name, "-E", "-v", "socket://127.0.0.1:" + std::to_string(port),
                    "-m", "raw"}) &&
               run({"lpadmin", "-h", socket_path, "-d", name});
    }

    // A run of client 111.444.777-35 whose print file is routed to `output` through `cups`.
    struct Routing {
        Routing(CupsTest& test, const std::string& output, CupsService& cups) {
            selection.MOSIMP = selection.MOSTEL = "N";
            PrintSettings settings;
            settings.work_folder = (test.root / "work").string();
            settings.NOMEIMP = output;
            run = std::make_unique<PrintRun>(access, selection, settings);
            run->service = &cups;
            run->CPF = "11144477735";
        }
        ScriptedOperator op;
        store::Access access{op};
        PrintSelection selection;
        std::unique_ptr<PrintRun> run;
    };

    fs::path root;
    std::string socket_path;
    pid_t daemon = -1;
};

TEST_F(CupsTest, NaoDosSendsThePrintFileAsItIsUnderTheDocumentName) {
    Capture capture;
    ASSERT_GT(capture.port(), 0);
    ASSERT_TRUE(add_raw_queue("TEXTO", capture.port()));
    CupsService cups(socket_path);
    EXPECT_EQ(cups.printers(), std::vector<std::string>{"TEXTO"});
    EXPECT_EQ(cups.default_printer(), "TEXTO");

    // The routing of a finished print file with the output "NAO DOS".
    Routing routing(*this, "NAO DOS", cups);
    PrintRun& r = *routing.run;
    ScriptedOperator& op = routing.op;
    const std::string bytes = std::string("\x12") + "DECLARACAO\r\n\x0F" "LINHA CONDENSADA \xA0\xB5\r\n\x0C\x0D" "FIM";
    std::ofstream(r.run_file(), std::ios::binary) << bytes;
    ASSERT_TRUE(IMP_TXT(r, 2)) << (op.events().empty() ? "" : op.events().back().text);
    std::string received;
    ASSERT_TRUE(capture.receive(received, 30s)) << "the queue sent nothing";
    EXPECT_EQ(received, bytes);
    // The copy of the document for the office, and the job named after the document.
    EXPECT_TRUE(fs::exists(root / "work" / "Decla-21-11144477735.txt"));
    for (int i = 0; i < 50; ++i) {
        bool found = false;
        for (int job = 1; job < 5 && !found; ++job) found = cups.job_title(job) == "Decla-21-11144477735";
        if (found) break;
        std::this_thread::sleep_for(100ms);
        if (i == 49) ADD_FAILURE() << "no job named Decla-21-11144477735";
    }
}

TEST_F(CupsTest, APrinterThatTakesNoTextGetsThePdf) {
    Capture capture;
    ASSERT_GT(capture.port(), 0);
    ASSERT_TRUE(add_raw_queue("LASER", capture.port()));
    CupsService cups(socket_path);
    Routing routing(*this, "LASER", cups);
    PrintRun& r = *routing.run;
    std::ofstream(r.run_file(), std::ios::binary) << "\x0F" "UMA LINHA\r\n\x0C\x0D";
    ASSERT_TRUE(IMP_TXT(r, 2));
    std::string received;
    ASSERT_TRUE(capture.receive(received, 30s));
    EXPECT_EQ(received.substr(0, 5), "%PDF-");
    EXPECT_TRUE(fs::exists(root / "work" / "Decla-21-11144477735.pdf"));
}

}  // namespace
}  // namespace tarvo::reports
