#pragma once
// Save store: integer values by text key, kept in the SQLite file `save.db` inside a data folder.
//
// Contract:
// - Main thread only; one store per data folder per process. Not copyable; movable.
// - Each SetInt / DeleteKey that returns ok is committed before it returns: a process killed right after
//   the call (and, see SaveStore.cpp, a power cut right after it) still finds the value on the next Open.
// - Open never fails and never throws. A file that is not a usable save store (not a database, damaged
//   pages, another schema, an empty file) is reported in one log line naming it, renamed to
//   `save.db.corrupt-<n>` in the same folder (never deleted) and replaced by a fresh, empty store. An
//   intact file that cannot be written (a read-only folder, a full disk) is read as it is, and the log
//   line says why it cannot be written; new values stay pending in memory (see below). A folder where
//   no store can be opened at all (not creatable, not a folder, no readable save.db) is reported and
//   the store keeps its values in memory for this run. Either way the game starts.
// - A file that reads as a save store (our id and version, an intact `kv` table) is kept as it is, even
//   when it holds more tables or indexes beside `kv`. Anything at the path that is not a regular file
//   (a folder, say) counts as unusable and is moved aside like a damaged file.
// - Reads that fail while the game runs are logged and give the caller's default; writes that fail are
//   logged and returned as a failed Status. The game may ignore both: a failed write (the file locked by
//   another process for longer than the busy timeout, a full disk) stays pending in memory, reads see
//   it, and it is retried with the next write, by Flush, and when the store closes.
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/store/Result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tether {

// How Open came by the store it returned.
enum class SaveStoreOrigin {
    Existing,   // the folder's save.db, read as it was
    Created,    // there was no save.db: a new one was made
    Recovered,  // save.db was unusable: moved aside (movedAsidePath()) and replaced by a new one
    InMemory,   // no file could be used: values last until the store is destroyed
    // save.db reads well but cannot be written (a read-only folder, a full disk): its values are read
    // from a copy in memory; every write stays pending and is retried on the file, and the first that
    // goes in makes the store Existing
    ReadOnly,
};

class SaveStore {
  public:
    static constexpr const char* kFileName = "save.db";

    // Opens `folder`/save.db, creating the folder and the file when missing.
    static SaveStore Open(const std::string& folder);
    // A store that never touches the disk (headless tests, or the fallback of Open).
    static SaveStore OpenInMemory();

    SaveStore(SaveStore&& other) noexcept;
    SaveStore& operator=(SaveStore&& other) noexcept;
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;
    ~SaveStore();

    // The stored value, or `defaultValue` when the key is absent or cannot be read.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    Status SetInt(std::string_view key, int value);
    // Writes every value in one transaction: after a crash the next Open finds all of them or none.
    struct KeyValue {
        std::string_view key;
        int value;
    };
    Status SetInts(std::span<const KeyValue> values);
    Status SetInts(std::initializer_list<KeyValue> values) {
        return SetInts({values.begin(), values.size()});
    }
    bool HasKey(std::string_view key) const;
    // Deleting an absent key succeeds.
    Status DeleteKey(std::string_view key);
    // Retries the writes still pending (see above); ok when none is left. `busyTimeoutMs` is how long to
    // wait for another process's lock (the store's short default when negative).
    Status Flush(int busyTimeoutMs = -1);
    bool HasPendingWrites() const { return !pending_.empty(); }

    SaveStoreOrigin origin() const { return origin_; }
    // Backed by a file: its values were read from save.db (ReadOnly included).
    bool IsPersistent() const { return origin_ != SaveStoreOrigin::InMemory; }
    // Whether new progress outlives the run: false for a store in memory and for a file that cannot be
    // written (until a retried write goes in), which a game may tell the player. A write that failed on a
    // writable file shows in HasPendingWrites instead.
    bool KeepsProgress() const {
        return origin_ != SaveStoreOrigin::InMemory && origin_ != SaveStoreOrigin::ReadOnly;
    }
    // Full path of the file in use; empty in memory.
    const std::string& path() const { return path_; }
    // Where the unusable file went when origin() is Recovered; empty otherwise.
    const std::string& movedAsidePath() const { return movedAsidePath_; }

    // Called after each write that returned ok, once it is committed to the file (the web build copies
    // the folder to the browser's storage then). Moves with the store.
    void SetOnCommitted(std::function<void()> onCommitted) { onCommitted_ = std::move(onCommitted); }

  private:
    SaveStore() = default;
    void Close();
    std::string Where() const;  // for log lines
    Status PrepareStatements();
    Status Committed();  // runs onCommitted_; the ok Status of a write
    // Reads `key`; false when absent or unreadable (already logged).
    bool Read(std::string_view key, long long& out) const;
    // Commits every pending write in one transaction; on failure they all stay pending.
    Status CommitPending();
    // A ReadOnly store: opens the file for writing and becomes Existing, or says why not.
    Status OpenForWriting();
    std::string PendingKeys() const;  // for log lines

    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    SaveStoreOrigin origin_ = SaveStoreOrigin::InMemory;
    std::string path_;
    std::string movedAsidePath_;
    // Writes not yet committed: a value, or nullopt for a deletion. Empty in steady state.
    std::map<std::string, std::optional<int>, std::less<>> pending_;
    std::function<void()> onCommitted_;
};

const char* SaveStoreOriginName(SaveStoreOrigin origin);

}  // namespace tether
