// Finding cexpr.json from a folder: the nearest one up the tree, files only, from absolute and
// relative paths.
//
// SPDX-License-Identifier: MIT
#include "cexpr_declarations/find_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using cexpr_declarations::FindDeclarationsFile;

// Gives each test a folder tree of its own under the temporary folder and removes it afterwards.
// SetUp puts one real cexpr.json in project and a folder of that name in project/sub, so a search
// from sub or deeper has to pass over the folder to reach the file. Tests that expect no file use
// Outside, since the walk goes on above the tree.
class FindFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_Root = fs::temp_directory_path() /
                 ("cexpr_find_file_" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same seed may have left, such as the file one test
        // adds in deeper.
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "project" / "sub" / "deeper");
        fs::create_directories(m_Root / "project" / "sub" / "cexpr.json"); // a folder, not a file
        fs::create_directories(m_Root / "elsewhere");
        Touch(m_Root / "project" / "cexpr.json");
    }
    void TearDown() override { fs::remove_all(m_Root); }
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // function returns.
    static void Touch(const fs::path& file) { std::ofstream(file) << "{\"variables\": {}}"; }
    // Whether a result lies outside this test's tree (the machine may have a cexpr.json above it).
    bool Outside(const std::optional<fs::path>& found) const {
        if (!found) {
            return true;
        }
        // The root is normalized because the finder's results are compared as normalized text,
        // here by their leading part.
        const std::string root = m_Root.lexically_normal().string();
        return found->string().compare(0, root.size(), root) != 0;
    }
    fs::path m_Root;
};

TEST_F(FindFile, TheNearestFileUpTheTree) {
    const fs::path expected = (m_Root / "project" / "cexpr.json").lexically_normal();
    EXPECT_EQ(FindDeclarationsFile(m_Root / "project"), expected);
    EXPECT_EQ(FindDeclarationsFile(m_Root / "project" / "sub" / "deeper"), expected);
    // The empty last part adds a trailing separator, which must not change the answer.
    EXPECT_EQ(FindDeclarationsFile(m_Root / "project" / "sub" / "deeper" / ""), expected);
    Touch(m_Root / "project" / "sub" / "deeper" / "cexpr.json");
    EXPECT_EQ(FindDeclarationsFile(m_Root / "project" / "sub" / "deeper"),
              (m_Root / "project" / "sub" / "deeper" / "cexpr.json").lexically_normal());
}

TEST_F(FindFile, DotDotIsResolvedByName) {
    // Walked up unresolved, this path would pass through project and find its file; resolved
    // first, it is elsewhere, beside project.
    EXPECT_TRUE(Outside(FindDeclarationsFile(m_Root / "project" / ".." / "elsewhere")));
    EXPECT_EQ(FindDeclarationsFile(m_Root / "elsewhere" / ".." / "project" / "sub"),
              (m_Root / "project" / "cexpr.json").lexically_normal());
}

TEST_F(FindFile, RelativeFoldersStartFromTheCurrentOne) {
    const fs::path before = fs::current_path();
    fs::current_path(m_Root / "project" / "sub");
    const auto found = FindDeclarationsFile("deeper");
    const auto here = FindDeclarationsFile("");
    // The current folder belongs to the whole process, so it is restored before the assertions,
    // which may leave the test early, and before TearDown removes the tree.
    fs::current_path(before);
    ASSERT_TRUE(found);
    // The current folder may come back with symbolic links resolved, so both sides are made
    // canonical before comparing.
    EXPECT_EQ(fs::canonical(*found), fs::canonical(m_Root / "project" / "cexpr.json"));
    ASSERT_TRUE(here);
    EXPECT_EQ(fs::canonical(*here), fs::canonical(m_Root / "project" / "cexpr.json"));
}

TEST_F(FindFile, NoneWhenNoFolderUpTheTreeHasOne) {
    EXPECT_TRUE(Outside(FindDeclarationsFile(m_Root / "elsewhere")));
    // A folder that does not exist is walked up by name all the same.
    EXPECT_EQ(FindDeclarationsFile(m_Root / "project" / "missing" / "folder"),
              (m_Root / "project" / "cexpr.json").lexically_normal());
}

} // namespace
