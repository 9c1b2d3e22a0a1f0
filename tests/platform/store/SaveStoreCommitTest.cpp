// The save store's after-commit call, which the web build uses to copy the data folder to the
// browser's storage: the copy must see the write, so the call comes only once the write is in the file.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/SaveStore.h"

namespace tether {
namespace {

namespace fs = std::filesystem;

// The value of `key` as another connection reads it from the file; empty when absent.
std::optional<long long> ReadFromFile(const std::string& file, const char* key) {
    sqlite3* db = nullptr;
    std::optional<long long> value;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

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
    SaveStore store = SaveStore::Open(folder);
    ASSERT_TRUE(store.IsPersistent());
    std::vector<std::optional<long long>> seen;  // what the file held at each call
    store.SetOnCommitted([&] { seen.push_back(ReadFromFile(store.path(), "LEVEL")); });

    ASSERT_TRUE(store.SetInt("LEVEL", 3));
    ASSERT_TRUE(store.SetInt("LEVEL", 4));
    ASSERT_TRUE(store.DeleteKey("LEVEL"));
    ASSERT_TRUE(store.DeleteKey("never there"));  // succeeds, so it is a write too
    (void)store.GetInt("LEVEL", 0);               // reads are not
    (void)store.HasKey("LEVEL");
    const std::vector<std::optional<long long>> expected{3, 4, std::nullopt, std::nullopt};
    EXPECT_EQ(seen, expected);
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
