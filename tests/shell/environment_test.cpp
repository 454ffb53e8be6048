#include <gtest/gtest.h>

#include <fstream>

#include "shell/environment.h"

using namespace tarvo;

TEST(Environment, TerminalNumberSources) {
    int asked = 0;
    std::string prefill_seen = "-";
    auto ask = [&](const std::string& prefill) {
        ++asked;
        prefill_seen = prefill;
        return std::string("12");
    };
    struct Case { TerminalSources s; const char* expected; int asks; };
    const Case cases[] = {
        {{"05", "07", false, {}}, "05", 0},         // TERMINAL beats the argument
        {{{}, "7", false, {}}, "07", 0},            // argument zero-padded
        {{{}, {}, false, {}}, "00", 0},             // local folder: no question
        {{{}, {}, true, {}}, "12", 1},              // network folder: asked
        {{{}, {}, true, "3"}, "12", 1},             // EQUIP pre-fills
        {{"", "", false, {}}, "00", 0},
    };
    for (const auto& c : cases) {
        asked = 0;
        EXPECT_EQ(decide_terminal(c.s, ask), c.expected);
        EXPECT_EQ(asked, c.asks);
    }
    decide_terminal({{}, {}, true, "3"}, ask);
    EXPECT_EQ(prefill_seen, "03");
    decide_terminal({{}, {}, true, "0"}, ask);
    EXPECT_EQ(prefill_seen, "");
    EXPECT_EQ(decide_terminal({{}, {}, true, {}}, [](const std::string&) { return std::string(); }), "00");
    EXPECT_EQ(normalise_terminal("123"), "23");
    EXPECT_EQ(normalise_terminal("x"), "00");
}

TEST(Environment, NetworkFolderFromMountinfo) {
    const std::string info = testing::TempDir() + "mountinfo_test";
    std::ofstream(info) << "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                           "40 22 0:50 / /srv/escritorio rw - nfs4 server:/x rw\n"
                           "41 22 0:51 / /mnt/com\\040espaco rw - cifs //s/x rw\n"
                           "42 22 0:52 / /mnt/ssh rw - fuse.sshfs u@h:/ rw\n";
    EXPECT_EQ(filesystem_type("/srv/escritorio/dados", info), "nfs4");
    EXPECT_EQ(filesystem_type("/mnt/com espaco/a", info), "cifs");
    EXPECT_EQ(filesystem_type("/srv/escritoriox", info), "ext4");
    EXPECT_EQ(filesystem_type("/mnt/ssh", info), "fuse.sshfs");
    for (const char* t : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs"}) EXPECT_TRUE(is_network_filesystem(t)) << t;
    for (const char* t : {"ext4", "tmpfs", "overlay", ""}) EXPECT_FALSE(is_network_filesystem(t)) << t;
}

TEST(Environment, SharesWhoseLocksStayOnOneMachine) {
    const std::string info = testing::TempDir() + "mountinfo_locks";
    std::ofstream(info) << "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                           "40 22 0:50 / /srv/a rw,relatime - nfs s:/a rw,vers=3,nolock,proto=tcp\n"
                           "41 22 0:51 / /srv/b rw - nfs4 s:/b rw,vers=4.2,local_lock=none\n"
                           "42 22 0:52 / /srv/c rw - cifs //s/c rw,nobrl,vers=3.0\n"
                           "43 22 0:53 / /srv/d rw - cifs //s/d rw,vers=3.0\n"
                           "44 22 0:54 / /srv/e rw - nfs4 s:/e rw,local_lock=all\n";
    struct Case { const char* path; bool local; };
    const Case cases[] = {{"/srv/a/x", true}, {"/srv/b/x", false}, {"/srv/c", true},
                          {"/srv/d/y", false}, {"/srv/e", true}, {"/home/x", false}};
    for (const auto& c : cases) EXPECT_EQ(locks_are_local(c.path, info), c.local) << c.path;
}

TEST(Environment, FoldersAndPaths) {
    const std::string base = testing::TempDir() + "env_folders/a/b/c";
    ASSERT_TRUE(create_folders(base));
    EXPECT_TRUE(folder_exists(base));
    EXPECT_EQ(strip_trailing_slash("/x/y//"), "/x/y");
    EXPECT_EQ(strip_trailing_slash("/"), "/");
    EXPECT_EQ(with_trailing_slash("/x"), "/x/");
    EXPECT_EQ(default_install_folder(2021), home_folder() + "/TARVO2021");
}
