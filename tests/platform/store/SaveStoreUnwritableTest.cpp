// A save file that reads well in a folder that takes no writes: a read-only file system, or a full one.
//
// How the folder is made unwritable: as root, where file permissions stop nothing, in a mount namespace
// of one thread of its own (no other thread or process sees it): the folder is bind-mounted onto itself
// read-only, or a 64 KiB file system is mounted over it, the folder's files are copied in and the rest is
// filled. As another user a read-only folder is one without write permission (a full disk needs root).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

#if !defined(__EMSCRIPTEN__)
#include <sched.h>
#include <sys/mount.h>
#endif

#include "platform/core/Log.h"
#include "platform/store/SaveStore.h"

namespace tether {
namespace {

namespace fs = std::filesystem;

enum class Unwritable { ReadOnly, Full };

std::string ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `body` while `folder` takes no writes; `body` may call its argument to make the folder writable
// again. False, with `why`, when this machine cannot make the condition.
bool WhileUnwritable(const std::string& folder, Unwritable kind,
                     const std::function<void(const std::function<void()>& makeWritable)>& body,
                     std::string& why) {
#if defined(__EMSCRIPTEN__)
    (void)folder, (void)kind, (void)body;
    why = "the web build has no mounts and no permissions";
    return false;
#else
    if (geteuid() != 0) {
        if (kind == Unwritable::Full) {
            why = "filling a file system needs a mount, which needs root";
            return false;
        }
        if (chmod(folder.c_str(), 0555) != 0) {
            why = std::string("chmod: ") + std::strerror(errno);
            return false;
        }
        body([&] { chmod(folder.c_str(), 0755); });
        chmod(folder.c_str(), 0755);
        return true;
    }
    bool ran = false;
    std::thread own([&] {
        // Mounts made after this are this thread's alone, and none travels back to the machine's.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why = std::string("no mount namespace: ") + std::strerror(errno);
            return;
        }
        std::function<void()> makeWritable;
        const std::string filler = (fs::path(folder) / "filler").string();
        if (kind == Unwritable::ReadOnly) {
            if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
                why = std::string("no read-only bind mount: ") + std::strerror(errno);
                return;
            }
            makeWritable = [&] { mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr); };
        } else {
            std::map<std::string, std::string> files;
            for (const auto& e : fs::directory_iterator(folder))
                files[e.path().filename().string()] = ReadBytes(e.path().string());
            if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
                why = std::string("no small file system: ") + std::strerror(errno);
                return;
            }
            for (const auto& [name, bytes] : files)
                std::ofstream(fs::path(folder) / name, std::ios::binary) << bytes;
            std::ofstream fill(filler, std::ios::binary);
            const std::string block(4096, 'x');
            for (int i = 0; i < 64 && fill.write(block.data(), block.size()) && fill.flush(); ++i) {
            }
            fill.close();
            makeWritable = [filler] { fs::remove(filler); };
        }
        ran = true;
        body(makeWritable);
        umount2(folder.c_str(), MNT_DETACH);
    });
    own.join();
    return ran;
#endif
}

// A key as the next run would read it; -1 when absent. The file is read with its write-ahead log where
// the folder allows that, as it is otherwise.
long long ValueInFile(const std::string& file, const std::string& key) {
    for (const std::string& name : {file, "file:" + file + "?immutable=1"}) {
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
                SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            const long long value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
            sqlite3_finalize(stmt);
            sqlite3_close(db);
            return value;
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    return -2;
}

class UnwritableFolderTest : public ::testing::TestWithParam<Unwritable> {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tether_unwritable_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = (fs::path(folder) / SaveStore::kFileName).string();
        SaveStore store = SaveStore::Open(folder);
        ASSERT_TRUE(store.SetInts({{"LEVEL", 5}, {"COINS", 250}}));
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // What the system says when the folder refuses a write.
    std::string Cause() const {
        if (GetParam() == Unwritable::Full) return std::strerror(ENOSPC);
        return std::strerror(geteuid() == 0 ? EROFS : EACCES);
    }
    std::string folder;
    std::string path;
};

// The saved level and coins are played on; new progress is read back at once, kept in memory, and goes
// into the file with the first write after the folder takes writes again.
TEST_P(UnwritableFolderTest, SavedValuesArePlayedOnAndNewProgressGoesInOnceItCan) {
    std::string why;
    const bool made = WhileUnwritable(
        folder, GetParam(),
        [&](const std::function<void()>& makeWritable) {
            const std::string before = ReadBytes(path);
            RecordingLogSink log;
            SaveStore store = SaveStore::Open(folder);
            EXPECT_EQ(store.origin(), SaveStoreOrigin::ReadOnly);
            EXPECT_FALSE(store.KeepsProgress());
            EXPECT_EQ(store.path(), path);
            EXPECT_EQ(store.GetInt("LEVEL", -1), 5);
            EXPECT_EQ(store.GetInt("COINS", -1), 250);
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_NE(log.lines[0].find(path), std::string::npos) << log.lines[0];
            EXPECT_NE(log.lines[0].find(Cause()), std::string::npos) << log.lines[0];

            EXPECT_FALSE(store.SetInts({{"LEVEL", 6}, {"COINS", 300}}));
            EXPECT_TRUE(store.HasPendingWrites());
            EXPECT_EQ(store.GetInt("LEVEL", -1), 6);
            EXPECT_EQ(store.GetInt("COINS", -1), 300);
            EXPECT_FALSE(store.Flush());
            EXPECT_TRUE(ReadBytes(path) == before) << "the file is left as it was";
            EXPECT_FALSE(fs::exists(path + ".corrupt-1"));

            makeWritable();
            EXPECT_TRUE(store.Flush());
            EXPECT_FALSE(store.HasPendingWrites());
            EXPECT_EQ(store.origin(), SaveStoreOrigin::Existing);
            EXPECT_TRUE(store.KeepsProgress());
            EXPECT_EQ(ValueInFile(path, "LEVEL"), 6);
            EXPECT_EQ(ValueInFile(path, "COINS"), 300);
            ASSERT_TRUE(store.SetInt("LEVEL", 7));
            EXPECT_EQ(ValueInFile(path, "LEVEL"), 7);
        },
        why);
    if (!made) GTEST_SKIP() << why;
}

// A run that ends before the folder takes writes loses only that run's progress: the file still holds
// what it held.
TEST_P(UnwritableFolderTest, ProgressStillInMemoryAtExitLeavesTheFileAsItWas) {
    std::string why;
    const bool made = WhileUnwritable(
        folder, GetParam(),
        [&](const std::function<void()>&) {
            RecordingLogSink log;
            {
                SaveStore store = SaveStore::Open(folder);
                EXPECT_FALSE(store.SetInt("LEVEL", 6));
            }
            EXPECT_TRUE(log.Contains("lost")) << log.lines.back();
            EXPECT_EQ(ValueInFile(path, "LEVEL"), 5);
            EXPECT_EQ(SaveStore::Open(folder).GetInt("LEVEL", -1), 5);
        },
        why);
    if (!made) GTEST_SKIP() << why;
}

// A damaged file in such a folder is still not taken for a save, and never lost: moved aside where the
// folder lets it be renamed (a full disk), left untouched where it cannot be (read-only); the run keeps
// its progress in memory.
TEST_P(UnwritableFolderTest, DamagedFileIsNotReadAsASave) {
    {
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(4096);
        file << std::string(4096, '\x5a');
    }
    std::string why;
    const bool made = WhileUnwritable(
        folder, GetParam(),
        [&](const std::function<void()>&) {
            const std::string before = ReadBytes(path);
            RecordingLogSink log;
            SaveStore store = SaveStore::Open(folder);
            EXPECT_EQ(store.origin(), SaveStoreOrigin::InMemory);
            EXPECT_FALSE(store.KeepsProgress());
            EXPECT_EQ(store.GetInt("LEVEL", -1), -1);
            const std::string kept = GetParam() == Unwritable::Full ? path + ".corrupt-1" : path;
            EXPECT_TRUE(ReadBytes(kept) == before) << kept;
            EXPECT_TRUE(log.Contains("in memory")) << (log.lines.empty() ? "" : log.lines[0]);
        },
        why);
    if (!made) GTEST_SKIP() << why;
}

INSTANTIATE_TEST_SUITE_P(Folders, UnwritableFolderTest,
                         ::testing::Values(Unwritable::ReadOnly, Unwritable::Full),
                         [](const ::testing::TestParamInfo<Unwritable>& info) {
                             return info.param == Unwritable::ReadOnly ? std::string("ReadOnlyFileSystem")
                                                                       : std::string("FullDisk");
                         });

}  // namespace
}  // namespace tether
