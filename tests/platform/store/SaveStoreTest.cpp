/*
 * Checks SaveStore against real files in a temporary folder. The usual path is to open a store,
 * write through it, end it by leaving a scope or killing a child process, and open the folder
 * again to see what lasted; origin() tells whether the file was found, made, replaced or given up
 * for memory. Plain SQLite connections play the other programs that alter the file, lock it or
 * read it back. A store must be closed before the bytes of its database file are copied or
 * overwritten, since recent writes may still sit in the write-ahead log.
 */
#include "platform/store/SaveStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "platform/core/Log.h"
#include "platform/store/DataFolder.h"

namespace tether {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class SaveStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tether_store_XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs the string's own
        // buffer, and the name is taken only after it has succeeded.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // The file name is fixed by the store, not by the test; the first test compares it with
        // store.path().
        path = (fs::path(folder) / "save.db").string();
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed cleanup cannot turn into a
        // test failure.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    static std::string ReadBytes(const std::string& file) {
        // A file that cannot be opened gives an empty string, not an error.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteBytes(const std::string& file, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a store opens it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Runs SQL on a database file outside the store.
    static void RawSql(const std::string& file, const std::string& sql) {
        // An ASSERT here returns from this helper only; the calling test goes on with the failure
        // noted.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
        // SQLite allocates the message, so SQLite must free it; after a success it is null, which
        // sqlite3_free accepts.
        sqlite3_free(error);
        sqlite3_close(db);
    }
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to make the list
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder;
    std::string path;
};

TEST_F(SaveStoreTest, ValuesOutliveTheStore) {
    {
        SaveStore store = SaveStore::Open(folder);
        EXPECT_EQ(store.origin(), SaveStoreOrigin::Created);
        EXPECT_EQ(store.path(), path);
        ASSERT_TRUE(store.SetInt("LEVEL", 3));
        ASSERT_TRUE(store.SetInt("LEVEL", 4));  // an overwrite, not a second row
        ASSERT_TRUE(store.SetInt("ScreenShot", -17));
        // Both ends of the int range must come back unchanged.
        ASSERT_TRUE(store.SetInt("min", INT_MIN));
        ASSERT_TRUE(store.SetInt("max", INT_MAX));
        ASSERT_TRUE(store.SetInt("gone", 1));
        ASSERT_TRUE(store.DeleteKey("gone"));
        // Deleting an absent key counts as success.
        ASSERT_TRUE(store.DeleteKey("never there"));
    }
    // A clean close leaves only the database: the write-ahead log was folded back in.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"save.db"});
    SaveStore store = SaveStore::Open(folder);
    EXPECT_EQ(store.origin(), SaveStoreOrigin::Existing);
    // The defaults passed from here on differ from the stored values, so a lost value would show:
    // LEVEL would read as -1 instead of 4.
    EXPECT_EQ(store.GetInt("LEVEL", -1), 4);
    EXPECT_EQ(store.GetInt("ScreenShot", 0), -17);
    EXPECT_EQ(store.GetInt("min", 0), INT_MIN);
    EXPECT_EQ(store.GetInt("max", 0), INT_MAX);
    EXPECT_FALSE(store.HasKey("gone"));
    EXPECT_EQ(store.GetInt("gone", 99), 99);
}

TEST_F(SaveStoreTest, AbsentKeyGivesTheDefaultButAStoredZeroIsKept) {
    SaveStore store = SaveStore::Open(folder);
    EXPECT_EQ(store.GetInt("LEVEL", 7), 7);
    EXPECT_EQ(store.GetInt("LEVEL"), 0);
    EXPECT_FALSE(store.HasKey("LEVEL"));
    // A stored 0 equals the built-in default, so HasKey and a read with default 7 are needed to
    // tell it from an absent key.
    ASSERT_TRUE(store.SetInt("LEVEL", 0));
    EXPECT_TRUE(store.HasKey("LEVEL"));
    EXPECT_EQ(store.GetInt("LEVEL", 7), 0);
    // Keys are compared exactly.
    EXPECT_FALSE(store.HasKey("level"));
    EXPECT_FALSE(store.HasKey("LEVEL "));
}

// The process dies right after a write returns, without closing the store.
TEST_F(SaveStoreTest, WriteSurvivesTheProcessDyingRightAfterIt) {
    // Both deaths skip the store's destructor: _exit ends the process without unwinding the stack,
    // and SIGKILL cannot be caught. What the next open finds must have been written by SetInt
    // itself.
    const std::vector<std::pair<const char*, std::function<void()>>> deaths = {
        {"_exit", [] { _exit(0); }},
        {"SIGKILL", [] { raise(SIGKILL); }},
    };
    for (const auto& [name, die] : deaths) {
        SCOPED_TRACE(name);
        {
            // This store is closed before the fork, because an SQLite connection must not be
            // carried into a child process. Its 3 lets the child's 4 be recognised as a new write.
            SaveStore store = SaveStore::Open(folder);
            ASSERT_TRUE(store.SetInt("LEVEL", 3));
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SaveStore store = SaveStore::Open(folder);
            const bool ok = store.SetInt("LEVEL", 4) && store.SetInt("ScreenShot", 12);
            // The child reports through exit codes, since a gtest failure noted in its copy of the
            // process would never reach the parent. 3 means a write failed, 4 that the death did
            // not happen. It must not return into the test runner.
            if (!ok) _exit(3);
            die();
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The SIGKILL child ends by signal and has no exit code, so only the _exit case is checked
        // here.
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0) << "the child's writes failed";
        }

        SaveStore store = SaveStore::Open(folder);
        // What a killed process leaves behind must not be mistaken for damage, so this is
        // Existing, not Recovered.
        EXPECT_EQ(store.origin(), SaveStoreOrigin::Existing);
        EXPECT_EQ(store.GetInt("LEVEL", -1), 4);
        EXPECT_EQ(store.GetInt("ScreenShot", -1), 12);
    }
}

// Each case leaves a bad save.db; every one must be moved aside intact and replaced by a working store.
struct BadFile {
    const char* name;
    // The folder is working space for building the bytes; the helpers below remove their own files
    // from it again.
    std::function<std::string(const std::string& folder)> make;  // returns the bytes of the bad save.db
    const char* reason;                                          // part of the log line
};

// Builds a healthy store in a subfolder and returns its file as bytes, for the cases to cut or
// damage. The inner scope closes the store first, which folds the write-ahead log into save.db;
// otherwise the bytes could lack the rows.
std::string ValidStoreBytes(const std::string& folder, int keys) {
    const std::string scratch = (fs::path(folder) / "scratch").string();
    {
        SaveStore store = SaveStore::Open(scratch);
        for (int i = 0; i < keys; ++i)
            EXPECT_TRUE(
                store.SetInt("a fairly long key so that the rows fill many pages " + std::to_string(i), i));
    }
    std::ifstream in(scratch + "/save.db", std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove_all(scratch);
    return bytes;
}

// Makes a database without the store's help, so its header and tables are exactly what the SQL
// sets. The connection is closed before the file is read.
std::string ForeignDatabase(const std::string& folder, const std::string& sql) {
    const std::string file = (fs::path(folder) / "foreign.db").string();
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(file);
    return bytes;
}

const BadFile kBadFiles[] = {
    {"garbage",
     [](const std::string&) {
         // A fixed seed gives the same 8192 bytes on each run. The state wraps at 32 bits and its
         // top byte is used; the first one is 0xD3, so the file cannot begin with SQLite's text
         // header.
         std::string bytes;
         uint32_t x = 12345;
         for (int i = 0; i < 8192; ++i) bytes.push_back(char((x = x * 1103515245u + 12345u) >> 24));
         return bytes;
     },
     "not a database"},
    {"empty", [](const std::string&) { return std::string(); }, "the file is empty"},
    {"cut inside the header", [](const std::string& f) { return ValidStoreBytes(f, 3).substr(0, 10); },
     "not a database"},
    {"truncated database",
     [](const std::string& f) {
         // Half the file keeps the header and the first pages, so it still looks like a database;
         // the loss shows only when the pages it refers to are checked.
         const std::string bytes = ValidStoreBytes(f, 400);
         // Guards the case itself: with too few pages, halving might not cut off any rows.
         EXPECT_GT(bytes.size(), 8u * 4096u);
         return bytes.substr(0, bytes.size() / 2);
     },
     "integrity check failed"},
    {"damaged page",
     [](const std::string& f) {
         std::string bytes = ValidStoreBytes(f, 400);
         // Overwrites 192 bytes, offsets 4104 to 4295, in the second 4096-byte page and past its
         // first 8 header bytes. The first page stays whole, so the file header gives no hint of
         // the damage.
         for (size_t i = 4096 + 8; i < 4096 + 200; ++i) bytes[i] = char(0xA5);
         return bytes;
     },
     "integrity check failed"},
    {"another program's table",
     [](const std::string& f) { return ForeignDatabase(f, "CREATE TABLE scores (name TEXT, points REAL)"); },
     "wrong schema"},
    {"a kv table that is not ours",
     [](const std::string& f) {
         // The table name alone must not be enough to accept a file.
         return ForeignDatabase(f, "CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT)");
     },
     "wrong schema"},
    {"our id with the wrong columns",
     [](const std::string& f) {
         // The id and version are set, so the refusal has to come from the table: its value column
         // is TEXT, not INTEGER.
         return ForeignDatabase(f,
                                "PRAGMA application_id=1414809682; PRAGMA user_version=1; "
                                "CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT)");
     },
     "wrong schema"},
    {"a newer schema version",
     [](const std::string& f) {
         // The columns are in order here and only the version differs, so this file must be
         // refused for its version, and the log has to name it.
         return ForeignDatabase(f,
                                "PRAGMA application_id=1414809682; PRAGMA user_version=2; "
                                "CREATE TABLE kv (key TEXT NOT NULL PRIMARY KEY, value INTEGER NOT NULL) "
                                "STRICT, WITHOUT ROWID");
     },
     "wrong schema: version 2"},
};

TEST_F(SaveStoreTest, UnusableFileIsMovedAsideAndReplaced) {
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.name);
        // Each round starts with an empty folder, so the file is moved to .corrupt-1 every time
        // and nothing from the round before is found.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string bytes = bad.make(folder);
        WriteBytes(path, bytes);

        // Created after make has run, because some cases open a scratch store and the count of log
        // lines below is for this open alone.
        RecordingLogSink log;
        {
            SaveStore store = SaveStore::Open(folder);
            const std::string aside = path + ".corrupt-1";
            EXPECT_EQ(store.origin(), SaveStoreOrigin::Recovered);
            EXPECT_EQ(store.movedAsidePath(), aside);
            const std::string kept = ReadBytes(aside);
            // Compared with == inside EXPECT_TRUE so that a failure prints the sizes instead of
            // pages of binary data.
            EXPECT_TRUE(kept == bytes) << "the bad file must be kept as it was: " << kept.size()
                                       << " bytes kept of " << bytes.size();
            EXPECT_EQ(store.GetInt("LEVEL", -1), -1);
            ASSERT_TRUE(store.SetInt("LEVEL", 2));

            ASSERT_EQ(log.lines.size(), 1u);
            const std::string& line = log.lines[0];
            // The space after the path matters: the moved file's name begins with the same text,
            // so without it a line naming only save.db.corrupt-1 would pass.
            EXPECT_NE(line.find(path + " "), std::string::npos) << line;
            EXPECT_NE(line.find(aside), std::string::npos) << line;
            EXPECT_NE(line.find(bad.reason), std::string::npos) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        }
        // The replacement must be a sound store in its own right. It is found as Existing with its
        // value, and the log still has one line, so no second recovery took place.
        SaveStore again = SaveStore::Open(folder);
        EXPECT_EQ(again.origin(), SaveStoreOrigin::Existing);
        EXPECT_EQ(again.GetInt("LEVEL", -1), 2);
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

TEST_F(SaveStoreTest, EarlierBadFilesAreNeverOverwritten) {
    WriteBytes(path, "first bad file");
    { SaveStore store = SaveStore::Open(folder); }
    // The working store made by the first recovery is closed by now and gets overwritten with new
    // garbage.
    WriteBytes(path, "second bad file");
    SaveStore store = SaveStore::Open(folder);
    // .corrupt-1 is taken, so the next free number is used.
    EXPECT_EQ(store.movedAsidePath(), path + ".corrupt-2");
    EXPECT_EQ(ReadBytes(path + ".corrupt-1"), "first bad file");
    EXPECT_EQ(ReadBytes(path + ".corrupt-2"), "second bad file");
}

// After a kill the write-ahead log holds the last writes. If save.db itself then goes missing, that log
// must not be replayed into the new store (its pages belong to another file).
TEST_F(SaveStoreTest, WriteAheadLogWithoutItsDatabaseIsMovedAside) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SaveStore store = SaveStore::Open(folder);
        for (int i = 0; i < 50; ++i) store.SetInt("key " + std::to_string(i), i);
        // Killed with the store open, so no clean close folds the log into save.db and removes it.
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(fs::exists(path + "-wal"));
    const std::string wal = ReadBytes(path + "-wal");
    // Now only the log is left, as if save.db had been lost.
    fs::remove(path);

    RecordingLogSink log;
    SaveStore store = SaveStore::Open(folder);
    // There was no bad save.db to replace, so this is Created and not Recovered, although a file
    // was moved aside.
    EXPECT_EQ(store.origin(), SaveStoreOrigin::Created);
    // The child wrote keys 0 to 49, so finding key 3 would mean that the old log had been
    // replayed.
    EXPECT_FALSE(store.HasKey("key 3"));
    // The number goes before the -wal ending, so the moved log keeps the name SQLite would expect
    // beside a save.db.corrupt-1.
    EXPECT_TRUE(ReadBytes(path + ".corrupt-1-wal") == wal);
    EXPECT_TRUE(log.Contains(path + "-wal"));
    ASSERT_TRUE(store.SetInt("LEVEL", 1));
}

TEST_F(SaveStoreTest, FolderThatCannotHoldAStoreFallsBackToMemory) {
    const std::string notAFolder = (fs::path(folder) / "plain file").string();
    WriteBytes(notAFolder, "x");
    // A plain file where the folder should be, a folder below a plain file, and no path at all:
    // none of them can be created.
    const std::string cases[] = {notAFolder, notAFolder + "/below", ""};
    for (const std::string& where : cases) {
        SCOPED_TRACE(where);
        RecordingLogSink log;
        SaveStore store = SaveStore::Open(where);
        EXPECT_EQ(store.origin(), SaveStoreOrigin::InMemory);
        EXPECT_FALSE(store.IsPersistent());
        EXPECT_EQ(store.GetInt("LEVEL", 5), 5);
        // Writes succeed in memory, so the game can go on for this run; only IsPersistent and
        // origin show that nothing will last.
        EXPECT_TRUE(store.SetInt("LEVEL", 6));
        EXPECT_EQ(store.GetInt("LEVEL", 5), 6);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("in memory"), std::string::npos) << log.lines[0];
        // An empty text is found in every line, so that case would prove nothing.
        if (!where.empty()) {
            EXPECT_NE(log.lines[0].find(where), std::string::npos) << log.lines[0];
        }
        EXPECT_EQ(ReadBytes(notAFolder), "x");
    }
}

TEST_F(SaveStoreTest, MissingFolderIsMade) {
    // Both levels are missing, so the store has to create parents as well.
    const std::string nested = (fs::path(folder) / "a" / "b").string();
    SaveStore store = SaveStore::Open(nested);
    EXPECT_EQ(store.origin(), SaveStoreOrigin::Created);
    EXPECT_TRUE(fs::exists(fs::path(nested) / "save.db"));
}

// Values written by something other than the store: out of the integer range. Read as the default.
TEST_F(SaveStoreTest, ValueOutsideTheIntegerRangeReadsAsTheDefault) {
    { SaveStore store = SaveStore::Open(folder); }
    // The number is 2 to the power of 40: it fits SQLite's 64-bit column but lies far above
    // INT_MAX, 2147483647.
    RawSql(path, "INSERT INTO kv VALUES ('LEVEL', 1099511627776)");
    RecordingLogSink log;
    SaveStore store = SaveStore::Open(folder);
    // One unreadable value does not condemn the file, so it is not moved aside and its other keys
    // stay reachable.
    EXPECT_EQ(store.origin(), SaveStoreOrigin::Existing);
    EXPECT_EQ(store.GetInt("LEVEL", 0), 0);
    EXPECT_TRUE(log.Contains("\"LEVEL\""));
}

TEST_F(SaveStoreTest, MovedStoreKeepsWorkingAndTheOldOneIsEmpty) {
    SaveStore a = SaveStore::Open(folder);
    ASSERT_TRUE(a.SetInt("LEVEL", 8));
    SaveStore b = std::move(a);
    EXPECT_EQ(b.GetInt("LEVEL", 0), 8);
    // Using the emptied store is allowed: reads give the default and writes report failure.
    EXPECT_EQ(a.GetInt("LEVEL", 0), 0);  // NOLINT(bugprone-use-after-move): a moved-from store is empty
    EXPECT_FALSE(a.SetInt("LEVEL", 1));
}

// A save.db that is a folder (or any other non-file) is as unreadable as garbage: moved aside whole and
// replaced, never left in the way of every later write.
TEST_F(SaveStoreTest, FolderInPlaceOfTheFileIsMovedAsideAndReplaced) {
    fs::create_directories(path);
    // A file inside shows that the folder is renamed with its content, not emptied or deleted.
    WriteBytes(path + "/inside", "kept");
    RecordingLogSink log;
    {
        SaveStore store = SaveStore::Open(folder);
        EXPECT_EQ(store.origin(), SaveStoreOrigin::Recovered);
        EXPECT_EQ(store.movedAsidePath(), path + ".corrupt-1");
        ASSERT_TRUE(store.SetInt("LEVEL", 4));
        EXPECT_TRUE(log.Contains("not a file")) << (log.lines.empty() ? "" : log.lines[0]);
    }
    EXPECT_EQ(ReadBytes(path + ".corrupt-1/inside"), "kept");
    SaveStore again = SaveStore::Open(folder);
    EXPECT_EQ(again.origin(), SaveStoreOrigin::Existing);
    EXPECT_EQ(again.GetInt("LEVEL", -1), 4);
}

// Objects beside an intact kv (another tool's table, an index, a view) do not make the store unusable.
TEST_F(SaveStoreTest, StoreWithMoreObjectsBesideAnIntactKvIsKept) {
    const char* extras[] = {
        "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)",
        "CREATE INDEX kv_by_value ON kv (value)",
        "CREATE VIEW big AS SELECT key FROM kv WHERE value > 10",
    };
    for (const char* extra : extras) {
        SCOPED_TRACE(extra);
        // Open makes the folder again, so each round has a store with just one extra object.
        fs::remove_all(folder);
        {
            SaveStore store = SaveStore::Open(folder);
            ASSERT_TRUE(store.SetInt("LEVEL", 7));
        }
        RawSql(path, extra);
        RecordingLogSink log;
        SaveStore store = SaveStore::Open(folder);
        EXPECT_EQ(store.origin(), SaveStoreOrigin::Existing);
        EXPECT_EQ(store.GetInt("LEVEL", -1), 7);
        EXPECT_TRUE(store.SetInt("LEVEL", 8));
        // The message after << is evaluated only when the check fails, so lines[0] is not touched
        // while the list is empty.
        EXPECT_TRUE(log.lines.empty()) << log.lines[0];
        EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
    }
}

// Reads a key straight from the file, as the next run would find it; -1 when absent.
long long ValueInFile(const std::string& file, const std::string& key) {
    // A separate read-only connection sees committed data only, so a value that is still pending
    // in an open store does not show up here.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1", -1, &stmt, nullptr);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the key.
    sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    const long long value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

// Another process holding the write lock: the write waits a little, then stays pending (reads see it) and
// goes in with the next write, or at the latest when the store closes.
class LockedStoreTest : public SaveStoreTest {
  protected:
    void SetUp() override {
        // Runs first so that folder and path are set before the skip; TearDown runs after a skip
        // too.
        SaveStoreTest::SetUp();
#if defined(__EMSCRIPTEN__)
        GTEST_SKIP() << "the web build's store holds its file exclusively, and no other process shares it";
#endif
    }
    // Call it once a store has been opened, so that the file and its table exist. BEGIN EXCLUSIVE
    // takes the write lock at once, where a plain BEGIN would wait for the first write.
    void Lock() {
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void Unlock() {
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        // TearDown reads the null as "not locked", so the connection is not closed twice.
        other = nullptr;
    }
    void TearDown() override {
        // A failed ASSERT can leave a test with the lock still held; it is released before the
        // folder is removed.
        if (other) Unlock();
        SaveStoreTest::TearDown();
    }
    sqlite3* other = nullptr;
};

TEST_F(LockedStoreTest, FailedWriteIsKeptAndGoesInWithTheNextWrite) {
    SaveStore store = SaveStore::Open(folder);
    ASSERT_TRUE(store.SetInt("LEVEL", 3));
    Lock();
    RecordingLogSink log;
    EXPECT_FALSE(store.SetInt("LEVEL", 4));
    EXPECT_TRUE(log.Contains("database is locked")) << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_TRUE(store.HasPendingWrites());
    EXPECT_EQ(store.GetInt("LEVEL", -1), 4) << "the game reads its own write";
    // Deleting an absent key normally succeeds; here it fails because the database cannot be
    // written at all.
    EXPECT_FALSE(store.DeleteKey("SOUND"));
    Unlock();
    // Releasing the lock writes nothing by itself: the file keeps 3 while the store answers 4.
    EXPECT_EQ(ValueInFile(path, "LEVEL"), 3);

    // This write takes the pending one along, so the file goes from LEVEL 3 to 4 and gains COINS
    // 50.
    ASSERT_TRUE(store.SetInt("COINS", 50));
    EXPECT_FALSE(store.HasPendingWrites());
    EXPECT_EQ(ValueInFile(path, "LEVEL"), 4);
    EXPECT_EQ(ValueInFile(path, "COINS"), 50);
}

TEST_F(LockedStoreTest, PendingWriteIsFlushedAtExitWaitingForTheLock) {
    {
        SaveStore store = SaveStore::Open(folder);
        Lock();
        EXPECT_FALSE(store.SetInts({{"LEVEL", 9}, {"COINS", 450}}));
        // Released while the store is closing: the close waits for it.
        std::thread release([this] {
            // Gives the main thread time to reach the close while the lock is still held; the
            // close has to wait longer than this for the values to get in.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            Unlock();
        });
        // Assigning another store closes the old one, which is its last chance to write what is
        // pending.
        store = SaveStore::OpenInMemory();
        // The thread uses the fixture's connection and must be joined before its object is
        // destroyed, or the program terminates.
        release.join();
    }
    EXPECT_EQ(ValueInFile(path, "LEVEL"), 9);
    EXPECT_EQ(ValueInFile(path, "COINS"), 450);
}

// Values written together are in the file together or not at all: a write of the second one that the
// database refuses takes the first one back too, and both stay pending until they can go in.
TEST_F(SaveStoreTest, ValuesWrittenTogetherLandTogether) {
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "the refusal is made through a second connection; the web build's store holds its file "
                    "exclusively";
#endif
    SaveStore store = SaveStore::Open(folder);
    // The trigger lets LEVEL in and refuses COINS. ABORT undoes only the failing statement and
    // leaves the transaction open, so LEVEL disappears only if the store rolls back the whole
    // group.
    RawSql(path,
           "CREATE TRIGGER refuse BEFORE INSERT ON kv WHEN NEW.key = 'COINS' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    RecordingLogSink log;
    EXPECT_FALSE(store.SetInts({{"LEVEL", 5}, {"COINS", 250}}));
    EXPECT_EQ(ValueInFile(path, "LEVEL"), -1);
    EXPECT_EQ(ValueInFile(path, "COINS"), -1);
    EXPECT_TRUE(log.Contains("refused"));

    RawSql(path, "DROP TRIGGER refuse");
    // Flush writes the pending values without a new one to carry them, so both appear together.
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(ValueInFile(path, "LEVEL"), 5);
    EXPECT_EQ(ValueInFile(path, "COINS"), 250);
}

TEST_F(SaveStoreTest, DataFolderIsTheGivenOneOrThePerUserFolder) {
    EXPECT_EQ(ResolveDataFolder("/some/where").ValueOr(""), "/some/where");

    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    Result<std::string> resolved = ResolveDataFolder("");
    // Restored before the checks, since a failed ASSERT leaves the test and would otherwise pass
    // the changed variable on to later ones.
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    ASSERT_TRUE(resolved) << resolved.error();
    // The empty last part stands for a trailing separator, which lexically_normal keeps and path
    // comparison takes into account.
    EXPECT_EQ(fs::path(resolved.value()).lexically_normal(), (fs::path(folder) / "tether" / "tether" / ""));
    EXPECT_TRUE(fs::is_directory(resolved.value()));
}

}  // namespace
}  // namespace tether
