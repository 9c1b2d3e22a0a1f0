// The save store's after-commit call, which the web build uses to copy the data folder to the
// browser's storage: the copy must see the write, so the call comes only once the write is in the file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/SaveStore.h"
#include "support/StoreFolderCopy.h"

namespace tether {
namespace {

namespace fs = std::filesystem;

class SaveStoreCommitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tether_commit_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string folder;
};

TEST_F(SaveStoreCommitTest, CalledOncePerWriteWithTheWriteAlreadyInTheFile) {
    const std::string live = folder + "/live";
    SaveStore store = SaveStore::Open(live);
    ASSERT_TRUE(store.IsPersistent());
    int calls = 0;
    store.SetOnCommitted([&] { test::CopyStoreFolder(live, folder + "/copy" + std::to_string(calls++)); });

    ASSERT_TRUE(store.SetInt("LEVEL", 3));
    ASSERT_TRUE(store.SetInt("LEVEL", 4));
    ASSERT_TRUE(store.DeleteKey("LEVEL"));
    ASSERT_TRUE(store.DeleteKey("never there"));  // succeeds, so it is a write too
    (void)store.GetInt("LEVEL", 0);               // reads are not
    (void)store.HasKey("LEVEL");
    ASSERT_EQ(calls, 4);
    // What each copy holds: the write that its call followed.
    const int expected[] = {3, 4, -1, -1};
    for (int i = 0; i < 4; ++i) {
        SaveStore copy = SaveStore::Open(folder + "/copy" + std::to_string(i));
        EXPECT_EQ(copy.origin(), SaveStoreOrigin::Existing) << "copy " << i;
        EXPECT_EQ(copy.GetInt("LEVEL", -1), expected[i]) << "copy " << i;
    }
}

TEST_F(SaveStoreCommitTest, GoesWithAMovedStoreAndNeverFollowsAFailedWrite) {
    SaveStore a = SaveStore::Open(folder);
    int calls = 0;
    a.SetOnCommitted([&] { ++calls; });
    SaveStore b = std::move(a);
    EXPECT_FALSE(a.SetInt("LEVEL", 1));  // NOLINT(bugprone-use-after-move): a moved-from store is empty
    EXPECT_FALSE(a.DeleteKey("LEVEL"));  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(b.SetInt("LEVEL", 2));
    EXPECT_EQ(calls, 1);
    // A store given a new one after the move calls only that one.
    int other = 0;
    a = SaveStore::Open(folder + "/second");
    a.SetOnCommitted([&] { ++other; });
    ASSERT_TRUE(a.SetInt("LEVEL", 5));
    EXPECT_EQ(other, 1);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tether
