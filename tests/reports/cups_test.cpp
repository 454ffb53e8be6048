// Printing through a private CUPS scheduler started by the test under /tmp, with a raw
// queue whose device is a socket the test listens on: the job must bring exactly the print
// file's bytes, under the document's name. Skipped, saying why, where cupsd cannot run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/operator.h"
#include "reports/print_run.h"
#include "reports/print_service.h"
#include "store/access.h"
#include "tests/support/private_cups.h"

namespace tarvo::reports {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::Capture;

class CupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!cups_.start(why)) GTEST_SKIP() << why;
        root = cups_.root;
        socket_path = cups_.socket_path;
    }
    void TearDown() override {
        set_print_service(nullptr);
        cups_.stop();
    }
    bool add_raw_queue(const std::string& name, int port) { return cups_.add_raw_queue(name, port); }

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

private:
    test::PrivateCups cups_;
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
