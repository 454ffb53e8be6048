// The kept folder listings behind the case-insensitive file names: what other processes
// create, rename and delete is seen at once, however soon after the listing was read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/text.h"
#include "store/durable.h"
#include "store/names.h"
#include "tests/store/store_fixture.h"

namespace tarvo::store::test {
namespace {

class NamesTest : public StoreTest {
protected:
    // Runs a shell command in another process (as another terminal's program would act).
    void elsewhere(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }
    std::vector<std::string> listed() {
        return folder_entries(dir_, [](const std::string&) { return true; });
    }
    bool listed(const std::string& name) {
        const std::vector<std::string> all = listed();
        return std::find(all.begin(), all.end(), at(name)) != all.end();
    }
    void make(const std::string& name) { ::close(::open(at(name).c_str(), O_CREAT | O_WRONLY, 0666)); }
};

TEST_F(NamesTest, FilesMadeRenamedAndRemovedByAnotherProcessAreSeenAtOnce) {
    make("IMP0121.DBF");
    // Read and kept; each change below follows at once, within the folder's time precision.
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(find_file(at("imp0121.dbf")), at("IMP0121.DBF"));
        ASSERT_TRUE(listed("IMP0121.DBF"));
        const std::string made = "imp" + std::to_string(round) + ".dbf";
        ASSERT_EQ(find_file(at(UPPER(made))), "") << round;
        ASSERT_FALSE(listed(made));
        elsewhere("touch " + at(made));
        EXPECT_EQ(find_file(at(UPPER(made))), at(made)) << round;
        EXPECT_TRUE(listed(made)) << round;
        EXPECT_EQ(known_entries_starting(dir_, "IMP" + std::to_string(round) + "."), std::vector<std::string>{at(made)});
        const std::string renamed = "Moved" + std::to_string(round) + ".Dbf";
        elsewhere("mv " + at(made) + " " + at(renamed));
        EXPECT_EQ(find_file(at(UPPER(made))), "") << round;
        EXPECT_EQ(find_file(at(UPPER(renamed))), at(renamed)) << round;
        EXPECT_FALSE(listed(made));
        EXPECT_TRUE(listed(renamed));
        elsewhere("rm " + at(renamed));
        EXPECT_EQ(find_file(at(UPPER(renamed))), "") << round;
        EXPECT_FALSE(listed(renamed));
    }
}

TEST_F(NamesTest, AFileReplacedByRenameOverItIsFoundUnderItsName) {
    make("a.cdx");
    ASSERT_EQ(find_file(at("A.CDX")), at("a.cdx"));
    elsewhere("touch " + at("new.tmp") + " && mv " + at("new.tmp") + " " + at("a.cdx"));
    EXPECT_EQ(find_file(at("A.CDX")), at("a.cdx"));
    EXPECT_FALSE(listed("new.tmp"));
}

TEST_F(NamesTest, AFolderPutInPlaceOfTheOneListedIsReadAgain) {
    const std::string inner = at("JOURNAL");
    std::filesystem::create_directory(inner);
    ::close(::open((inner + "/old.jrn").c_str(), O_CREAT | O_WRONLY, 0666));
    ASSERT_EQ(find_file(inner + "/OLD.JRN"), inner + "/old.jrn");
    // Another process moves the folder away and puts another there, with other files.
    elsewhere("mv " + inner + " " + at("AWAY") + " && mkdir " + inner + " && touch " + inner + "/new.jrn");
    EXPECT_EQ(find_file(inner + "/OLD.JRN"), "");
    EXPECT_EQ(find_file(inner + "/NEW.JRN"), inner + "/new.jrn");
    // And when a folder above it is renamed, the path names yet another folder.
    std::filesystem::create_directories(at("top/JOURNAL"));
    ::close(::open(at("top/JOURNAL/one.jrn").c_str(), O_CREAT | O_WRONLY, 0666));
    ASSERT_EQ(find_file(at("top/JOURNAL/ONE.JRN")), at("top/JOURNAL/one.jrn"));
    elsewhere("mv " + at("top") + " " + at("top2") + " && mkdir -p " + at("top/JOURNAL") + " && touch " +
              at("top/JOURNAL/two.jrn"));
    EXPECT_EQ(find_file(at("top/JOURNAL/ONE.JRN")), "");
    EXPECT_EQ(find_file(at("top/JOURNAL/TWO.JRN")), at("top/JOURNAL/two.jrn"));
}

// A forked process starts with a listing of its own: what it reads of the folder's changes
// is not taken from its parent, nor the parent's from it.
TEST_F(NamesTest, AForkedProcessAndItsParentEachSeeTheOthersChanges) {
    make("first.dbf");
    ASSERT_TRUE(listed("first.dbf"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool ok = find_file(at("FIRST.DBF")) == at("first.dbf");
        make("child.dbf");
        ok = ok && find_file(at("CHILD.DBF")) == at("child.dbf") && listed("child.dbf");
        // The parent's file, made after this process read the folder.
        for (int i = 0; i < 500 && find_file(at("PARENT.DBF")).empty(); ++i) ::usleep(10000);
        ok = ok && find_file(at("PARENT.DBF")) == at("parent.dbf");
        ::_exit(ok ? 0 : 1);
    }
    for (int i = 0; i < 500 && find_file(at("CHILD.DBF")).empty(); ++i) ::usleep(10000);
    EXPECT_EQ(find_file(at("CHILD.DBF")), at("child.dbf"));
    EXPECT_TRUE(listed("child.dbf"));
    make("parent.dbf");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace tarvo::store::test
