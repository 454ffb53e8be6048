#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "core/myrun.h"

using namespace tarvo;
using namespace std::chrono_literals;

TEST(Myrun, RunsWithArgumentVectorNeverAShell) {
    const std::string marker = testing::TempDir() + "myrun_marker_" + std::to_string(getpid());
    std::remove(marker.c_str());
    // A shell string would expand the ";" and the "$(...)": an argument vector does not.
    ASSERT_TRUE(MYRUN({"touch", marker + "; echo $(id)"}));
    std::ifstream weird(marker + "; echo $(id)");
    EXPECT_TRUE(weird.good());
    std::remove((marker + "; echo $(id)").c_str());
}

TEST(Myrun, ReportsExitStatusStartFailureAndTimeout) {
    RunOptions ok;
    ok.argv = {"sh", "-c", "exit 3"};
    RunResult r = run_program(ok);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 3);

    EXPECT_FALSE(MYRUN({"/nonexistent/program"}));
    EXPECT_FALSE(MYRUN({}));

    RunOptions hang;
    hang.argv = {"sleep", "30"};
    hang.timeout = 200ms;
    r = run_program(hang);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timed_out);
    EXPECT_FALSE(r.exited);
    EXPECT_FALSE(MYRUN({"sleep", "30"}, true, 100ms));
}

TEST(Myrun, DoesNotWaitWhenAsked) {
    EXPECT_TRUE(MYRUN({"sleep", "0.2"}, false));
    reap_background_programs();  // must not block
}
