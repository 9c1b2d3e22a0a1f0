#include "platform/store/SaveStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/core/Log.h"

namespace tether {
namespace {

namespace fs = std::filesystem;

// Marks a database as ours ("TTHR"), so a foreign file with a table that happens to be called kv is not
// mistaken for a save store. kSchemaVersion moves on whenever the table changes.
constexpr int kApplicationId = 0x54544852;
constexpr int kSchemaVersion = 1;
constexpr const char* kCreateTable =
    "CREATE TABLE kv (key TEXT NOT NULL PRIMARY KEY, value INTEGER NOT NULL) STRICT, WITHOUT ROWID";
// A second game instance writing at the same moment waits this long for the lock instead of failing.
// Writes are rare (a level completed, a coin grant), so the wait cannot become a steady frame cost.
constexpr int kBusyTimeoutMs = 100;
// At exit there is no frame to keep: a write still pending may wait this long for the lock.
constexpr int kCloseBusyTimeoutMs = 2000;
constexpr char kHeader[] = "SQLite format 3";  // with its terminating zero: the first 16 bytes of a db

// Why a file could not be used. Unusable content is moved aside and replaced; an unavailable file is
// left exactly as it is (it may be perfectly good: the folder is read-only, the disk is gone).
enum class Failure { None, Unusable, Unavailable };

struct Attempt {
    sqlite3* db = nullptr;
    Failure failure = Failure::None;
    std::string reason;
};

Attempt Fail(sqlite3*& db, Failure failure, std::string reason) {
    if (db) sqlite3_close_v2(db);
    db = nullptr;
    return {nullptr, failure, std::move(reason)};
}

bool IsContentError(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

Failure Classify(int rc) {
    return IsContentError(rc) ? Failure::Unusable : Failure::Unavailable;
}

// SQLite's messages as one log line: integrity reports come as several lines under a banner.
std::string OneLine(std::string text) {
    static constexpr std::string_view kBanner = "*** in database main ***";
    if (const size_t at = text.find(kBanner); at != std::string::npos) text.erase(at, kBanner.size());
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string ErrorText(sqlite3* db, int rc) {
    return OneLine(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

// Runs SQL whose rows are not needed. Returns the SQLite result code.
int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs a statement that yields one text or integer cell and returns it as text.
int QueryText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        out = text ? reinterpret_cast<const char*>(text) : "";
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        out.clear();
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

// Journal and durability settings for every connection.
//
// synchronous=FULL rather than NORMAL: in WAL mode NORMAL already survives the process being killed
// (the commit is in the WAL, in the OS's cache), but a power cut or OS crash right after a write may
// roll it back. The store is written a handful of times per level, never per frame, so one fsync per
// commit costs nothing the player notices, and a completed level is never lost to a phone dying.
int Configure(sqlite3* db, std::string& reason) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    std::string mode;
    int rc = QueryText(db, "PRAGMA journal_mode=WAL", mode);
    if (rc != SQLITE_OK) {
        reason = "cannot set the journal mode: " + ErrorText(db, rc);
        return rc;
    }
    if (mode != "wal") {
        reason = "journal mode is \"" + mode + "\", not wal";
        return SQLITE_CANTOPEN;
    }
    rc = Exec(db, "PRAGMA synchronous=FULL");
    if (rc != SQLITE_OK) reason = "cannot set synchronous mode: " + ErrorText(db, rc);
    return rc;
}

int CreateSchema(sqlite3* db, std::string& reason) {
    const std::string sql = "BEGIN IMMEDIATE; PRAGMA application_id=" + std::to_string(kApplicationId) +
                            "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; " + kCreateTable +
                            "; COMMIT;";
    const int rc = Exec(db, sql.c_str());
    if (rc != SQLITE_OK) {
        reason = "cannot create the table: " + ErrorText(db, rc);
        Exec(db, "ROLLBACK");
    }
    return rc;
}

// Checks, without writing, that the database is ours and has exactly the table we write. A blank
// database (no tables, no application id) is accepted (`blank` is set) and given the table later; anything
// else that differs is unusable.
Attempt CheckSchema(sqlite3*& db, bool& blank) {
    blank = false;
    std::string appId, version, objects;
    int rc = QueryText(db, "PRAGMA application_id", appId);
    if (rc == SQLITE_OK) rc = QueryText(db, "PRAGMA user_version", version);
    if (rc == SQLITE_OK) rc = QueryText(db, "SELECT count(*) FROM sqlite_schema", objects);
    std::string hasKv;
    if (rc == SQLITE_OK)
        rc = QueryText(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'kv'", hasKv);
    if (rc != SQLITE_OK) return Fail(db, Classify(rc), "cannot read the schema: " + ErrorText(db, rc));

    if (appId == "0" && version == "0" && objects == "0") {
        blank = true;
        return {db, Failure::None, {}};
    }
    if (appId != std::to_string(kApplicationId))
        return Fail(db, Failure::Unusable,
                    "wrong schema: application id " + appId + " is not a save store's");
    if (version != std::to_string(kSchemaVersion))
        return Fail(db, Failure::Unusable,
                    "wrong schema: version " + version + ", expected " + std::to_string(kSchemaVersion));
    // Tables or indexes beside kv (another tool's, a later version's) are left alone: only kv is ours.
    if (hasKv != "1") return Fail(db, Failure::Unusable, "wrong schema: no table kv");

    // The table must be the one kCreateTable makes: same columns, types, key, STRICT and WITHOUT ROWID.
    std::string columns;
    rc = QueryText(db,
                   "SELECT group_concat(name || ':' || type || ':' || \"notnull\" || ':' || pk, ',') "
                   "FROM pragma_table_info('kv')",
                   columns);
    std::string flags;
    if (rc == SQLITE_OK)
        rc = QueryText(db, "SELECT wr || ':' || strict FROM pragma_table_list WHERE name = 'kv'", flags);
    if (rc != SQLITE_OK) return Fail(db, Classify(rc), "cannot read the table: " + ErrorText(db, rc));
    if (columns != "key:TEXT:1:1,value:INTEGER:1:0" || flags != "1:1")
        return Fail(db, Failure::Unusable, "wrong schema: table kv has columns [" + columns + "]");
    return {db, Failure::None, {}};
}

// The cheap checks SQLite itself only makes lazily: an empty file would silently open as a new database,
// and a file that is not a database at all fails with a vaguer message.
Attempt CheckFileHeader(const std::string& path) {
    sqlite3* none = nullptr;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!ec && status.type() != fs::file_type::regular) return Fail(none, Failure::Unusable, "not a file");
    const auto size = fs::file_size(path, ec);
    if (ec) return Fail(none, Failure::Unavailable, "cannot read its size: " + ec.message());
    if (size == 0) return Fail(none, Failure::Unusable, "the file is empty");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return Fail(none, Failure::Unavailable, std::string("cannot read it: ") + std::strerror(errno));
    char header[sizeof(kHeader)] = {};
    const size_t got = std::fread(header, 1, sizeof(header), file);
    std::fclose(file);
    if (got != sizeof(header) || std::memcmp(header, kHeader, sizeof(kHeader)) != 0)
        return Fail(none, Failure::Unusable, "not a database");
    return {};
}

// Opens a file that exists, checks it through to the schema and readies it for writing.
Attempt OpenChecked(const std::string& path) {
    Attempt header = CheckFileHeader(path);
    if (header.failure != Failure::None) return header;

    // First look without writing: a file that turns out unusable is moved aside exactly as it was found
    // (a read-write connection would switch its journal mode and fold its write-ahead log in on close).
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) return Fail(db, Classify(rc), "cannot open it: " + ErrorText(db, rc));
    std::string check;
    rc = QueryText(db, "PRAGMA quick_check(1)", check);
    if (rc != SQLITE_OK) return Fail(db, Classify(rc), "integrity check failed: " + ErrorText(db, rc));
    if (check != "ok") return Fail(db, Failure::Unusable, "integrity check failed: " + OneLine(check));
    bool blank = false;
    Attempt schema = CheckSchema(db, blank);
    if (schema.failure != Failure::None) return schema;
    sqlite3_close_v2(db);
    db = nullptr;

    rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) return Fail(db, Classify(rc), "cannot open it for writing: " + ErrorText(db, rc));
    if (sqlite3_db_readonly(db, "main") == 1) return Fail(db, Failure::Unavailable, "it is read-only");
    std::string reason;
    rc = Configure(db, reason);
    if (rc == SQLITE_OK && blank) rc = CreateSchema(db, reason);
    if (rc != SQLITE_OK) return Fail(db, Classify(rc), reason);
    return {db, Failure::None, {}};
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Makes the file durable under its name: the rename itself lives in the folder's entry.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Renames `path` and its WAL companions to the first free `path.corrupt-<n>` name. Never deletes.
Result<std::string> MoveAside(const std::string& path) {
    static constexpr const char* kCompanions[] = {"", "-wal", "-shm"};
    for (int n = 1; n < 100000; ++n) {
        const std::string aside = path + ".corrupt-" + std::to_string(n);
        bool free = true;
        for (const char* suffix : kCompanions) free = free && !Exists(aside + suffix);
        if (!free) continue;
        for (const char* suffix : kCompanions) {
            if (!Exists(path + suffix)) continue;
            std::error_code ec;
            fs::rename(path + suffix, aside + suffix, ec);
            if (ec) return Error{"cannot rename " + path + suffix + ": " + ec.message()};
        }
        return aside;
    }
    return Error{"no free name beside " + path};
}

// Makes a new store under a temporary name and renames it into place, so that `path` is either absent
// or a complete store, even if the process dies half-way.
Attempt CreateFresh(const std::string& path, const std::string& folder) {
    sqlite3* db = nullptr;
    const std::string temp = path + ".new";
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        fs::remove(temp + suffix, ec);  // our own leftover from an interrupted creation, never saved data
    }
    int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        return Fail(db, Failure::Unavailable, "cannot create " + temp + ": " + ErrorText(db, rc));
    std::string reason;
    rc = Configure(db, reason);
    if (rc == SQLITE_OK) rc = CreateSchema(db, reason);
    if (rc != SQLITE_OK) return Fail(db, Failure::Unavailable, "cannot create " + temp + ": " + reason);
    rc = sqlite3_close(db);  // the last connection checkpoints the WAL into the file and removes it
    db = nullptr;
    if (rc != SQLITE_OK) return Fail(db, Failure::Unavailable, "cannot finish " + temp);
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) return Fail(db, Failure::Unavailable, "cannot rename " + temp + ": " + ec.message());
    SyncFolder(folder);
    return OpenChecked(path);
}

// Why nothing can be written beside `path`, found by writing a little file there: the system's own
// answer (a read-only file system, a full disk, no permission) rather than SQLite's, which names
// whichever of its files failed first. Empty when the folder takes the write.
std::string WhyNotWritable(const std::string& path) {
    const std::string probe = path + ".probe";
    ::unlink(probe.c_str());  // our own leftover from a run killed mid-probe, never saved data
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return std::string("the folder cannot be written: ") + std::strerror(errno);
    static const char kBlock[4096] = {};
    const ssize_t wrote = ::write(fd, kBlock, sizeof kBlock);
    const int error = wrote == ssize_t(sizeof kBlock) ? 0 : (wrote < 0 ? errno : ENOSPC);
    ::close(fd);
    ::unlink(probe.c_str());
    return error ? std::string("the folder cannot be written: ") + std::strerror(error) : std::string();
}

// "file:" URI of a path, for the query parameters below.
std::string FileUri(const std::string& path) {
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '?' || c == '#' || c == '%') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri;
}

// Reads a file that the store cannot write into an in-memory database of the same content.
//
// A plain read-only connection comes first: it also reads what the write-ahead log holds. It needs to make
// the log's shared index beside the file, which a read-only folder or a full disk refuses; the file is
// then read as immutable, which needs nothing beside it (a write-ahead log left by a killed run is then
// not read: the file's own pages are what there is). Either way the file is left exactly as it was.
Attempt ReadSnapshot(const std::string& path) {
    Attempt header = CheckFileHeader(path);
    if (header.failure != Failure::None) return header;
    std::string reason;
    for (const bool immutable : {false, true}) {
        sqlite3* file = nullptr;
        const std::string name = immutable ? FileUri(path) + "?immutable=1" : path;
        int rc = sqlite3_open_v2(name.c_str(), &file, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        std::string check;
        if (rc == SQLITE_OK) rc = QueryText(file, "PRAGMA quick_check(1)", check);
        if (rc != SQLITE_OK) {
            reason = "cannot read it: " + ErrorText(file, rc);
            Fail(file, Classify(rc), reason);
            continue;
        }
        if (check != "ok") return Fail(file, Failure::Unusable, "integrity check failed: " + OneLine(check));
        bool blank = false;
        Attempt schema = CheckSchema(file, blank);
        if (schema.failure != Failure::None) return schema;

        sqlite3* memory = nullptr;
        rc = sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_backup* copy = sqlite3_backup_init(memory, "main", file, "main");
            rc = copy ? sqlite3_backup_step(copy, -1) : sqlite3_errcode(memory);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
            if (copy && sqlite3_backup_finish(copy) != SQLITE_OK && rc == SQLITE_OK)
                rc = sqlite3_errcode(memory);
        }
        if (rc != SQLITE_OK) reason = "cannot copy it into memory: " + ErrorText(memory, rc);
        sqlite3_close_v2(file);
        if (rc == SQLITE_OK && blank) rc = CreateSchema(memory, reason);
        if (rc != SQLITE_OK) return Fail(memory, Failure::Unavailable, reason);
        return {memory, Failure::None, {}};
    }
    return {nullptr, Failure::Unavailable, reason};
}

}  // namespace

const char* SaveStoreOriginName(SaveStoreOrigin origin) {
    switch (origin) {
        case SaveStoreOrigin::Existing:
            return "existing";
        case SaveStoreOrigin::Created:
            return "created";
        case SaveStoreOrigin::Recovered:
            return "recovered";
        case SaveStoreOrigin::InMemory:
            return "in memory";
        case SaveStoreOrigin::ReadOnly:
            return "read-only";
    }
    return "?";
}

SaveStore SaveStore::OpenInMemory() {
    SaveStore store;
    store.origin_ = SaveStoreOrigin::InMemory;
    std::string reason;
    int rc = sqlite3_open_v2(":memory:", &store.db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) rc = CreateSchema(store.db_, reason);
    Status prepared = rc == SQLITE_OK ? store.PrepareStatements() : Status(Error{reason});
    if (!prepared) {
        // Only out of memory gets here; the store then answers every read with the default.
        Log::Write("save store: cannot make an in-memory store: " + prepared.error());
        store.Close();
    }
    return store;
}

SaveStore SaveStore::Open(const std::string& folder) {
    auto inMemory = [](const std::string& where, const std::string& why) {
        Log::Write("save store: cannot open " + where + " (" + why +
                   "); progress is kept in memory for this run");
        return OpenInMemory();
    };
    if (folder.empty()) return inMemory("a save file", "no data folder given");

    const std::string path = (fs::path(folder) / kFileName).string();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return inMemory(path, "cannot make the folder " + folder + ": " + ec.message());
    if (!fs::is_directory(folder, ec)) return inMemory(path, folder + " is not a folder");

    SaveStore store;
    store.path_ = path;
    Attempt attempt;
    if (!Exists(path)) {
        // Write-ahead files with no database beside them would be replayed into the new one.
        if (Exists(path + "-wal") || Exists(path + "-shm")) {
            Result<std::string> aside = MoveAside(path);
            if (!aside) return inMemory(path, aside.error());
            Log::Write("save store: " + path + "-wal has no save file beside it; moved it to " +
                       aside.value() + "-wal");
        }
        attempt = CreateFresh(path, folder);
        store.origin_ = SaveStoreOrigin::Created;
    } else {
        attempt = OpenChecked(path);
        store.origin_ = SaveStoreOrigin::Existing;
        if (attempt.failure == Failure::Unavailable) {
            // The file may well be intact and only the folder refuses writes (read-only, full): play on
            // from what it holds, and keep trying to write there.
            std::string cause = WhyNotWritable(path);
            if (cause.empty()) cause = attempt.reason;
            Attempt snapshot = ReadSnapshot(path);
            if (snapshot.failure == Failure::None) {
                Log::Write("save store: cannot write " + path + " (" + cause +
                           "); playing on from its saved values, new progress is kept in memory and "
                           "written there once it can be");
                store.db_ = snapshot.db;
                store.origin_ = SaveStoreOrigin::ReadOnly;
                Status prepared = store.PrepareStatements();
                if (!prepared) return inMemory(path, prepared.error());
                return store;
            }
            // Damaged after all: moved aside where the folder allows it (a full disk may), as below.
            if (snapshot.failure == Failure::Unusable) attempt.failure = Failure::Unusable;
            attempt.reason =
                snapshot.failure == Failure::Unusable ? snapshot.reason : cause + "; " + snapshot.reason;
        }
        if (attempt.failure == Failure::Unusable) {
            Result<std::string> aside = MoveAside(path);
            if (!aside) {
                Log::Write("save store: " + path + " is not a usable save file (" + attempt.reason +
                           ") and cannot be moved aside (" + aside.error() +
                           "); it is left untouched and progress is kept in memory for this run");
                return OpenInMemory();
            }
            Log::Write("save store: " + path + " is not a usable save file (" + attempt.reason +
                       "); moved it to " + aside.value() + " and started a fresh store");
            store.movedAsidePath_ = aside.value();
            store.origin_ = SaveStoreOrigin::Recovered;
            attempt = CreateFresh(path, folder);
        }
    }
    if (attempt.failure != Failure::None) return inMemory(path, attempt.reason);
    store.db_ = attempt.db;
    Status prepared = store.PrepareStatements();
    if (!prepared) return inMemory(path, prepared.error());
    return store;
}

Status SaveStore::PrepareStatements() {
    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } const statements[] = {
        {&get_, "SELECT value FROM kv WHERE key = ?1"},
        {&set_,
         "INSERT INTO kv (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = "
         "excluded.value"},
        {&delete_, "DELETE FROM kv WHERE key = ?1"},
    };
    for (const auto& s : statements) {
        const int rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
        if (rc != SQLITE_OK) return Error{"cannot prepare a statement: " + ErrorText(db_, rc)};
    }
    return {};
}

SaveStore::SaveStore(SaveStore&& other) noexcept {
    *this = std::move(other);
}

SaveStore& SaveStore::operator=(SaveStore&& other) noexcept {
    if (this == &other) return *this;
    Close();
    db_ = std::exchange(other.db_, nullptr);
    get_ = std::exchange(other.get_, nullptr);
    set_ = std::exchange(other.set_, nullptr);
    delete_ = std::exchange(other.delete_, nullptr);
    origin_ = std::exchange(other.origin_, SaveStoreOrigin::InMemory);
    path_ = std::move(other.path_);
    movedAsidePath_ = std::move(other.movedAsidePath_);
    pending_ = std::move(other.pending_);
    other.pending_.clear();
    onCommitted_ = std::move(other.onCommitted_);
    other.path_.clear();
    other.movedAsidePath_.clear();
    other.onCommitted_ = nullptr;
    return *this;
}

SaveStore::~SaveStore() {
    Close();
}

std::string SaveStore::Where() const {
    return path_.empty() ? std::string("the in-memory store") : path_;
}

void SaveStore::Close() {
    if (db_ && !pending_.empty()) {
        if (!Flush(kCloseBusyTimeoutMs))
            Log::Write("save store: " + std::to_string(pending_.size()) + " write(s) to " + Where() +
                       " are lost: the store is closing");
    }
    pending_.clear();
    for (sqlite3_stmt** stmt : {&get_, &set_, &delete_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SaveStore::Read(std::string_view key, long long& out) const {
    if (!pending_.empty()) {
        if (const auto it = pending_.find(key); it != pending_.end()) {
            if (it->second) out = *it->second;
            return it->second.has_value();
        }
    }
    if (!get_) return false;
    // The key is only read during the step below, so SQLite need not copy it (no allocation per read).
    sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(get_);
    const bool found = rc == SQLITE_ROW;
    if (found) out = sqlite3_column_int64(get_, 0);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Log::Write("save store: cannot read \"" + std::string(key) + "\" from " + Where() + ": " +
                   ErrorText(db_, rc));
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    return found;
}

int SaveStore::GetInt(std::string_view key, int defaultValue) const {
    long long value = 0;
    if (!Read(key, value)) return defaultValue;
    if (value < INT_MIN || value > INT_MAX) {
        Log::Write("save store: \"" + std::string(key) + "\" in " + Where() + " holds " +
                   std::to_string(value) + ", outside the integer range; using " +
                   std::to_string(defaultValue));
        return defaultValue;
    }
    return static_cast<int>(value);
}

bool SaveStore::HasKey(std::string_view key) const {
    long long value = 0;
    return Read(key, value);
}

Status SaveStore::Committed() {
    if (onCommitted_) onCommitted_();
    return {};
}

Status SaveStore::SetInt(std::string_view key, int value) {
    return SetInts({{key, value}});
}

Status SaveStore::SetInts(std::span<const KeyValue> values) {
    if (!set_) return Error{"the save store is not open"};
    for (const KeyValue& kv : values) pending_.insert_or_assign(std::string(kv.key), kv.value);
    return CommitPending();
}

Status SaveStore::DeleteKey(std::string_view key) {
    if (!delete_) return Error{"the save store is not open"};
    pending_.insert_or_assign(std::string(key), std::nullopt);
    return CommitPending();
}

Status SaveStore::Flush(int busyTimeoutMs) {
    if (pending_.empty()) return {};
    if (!set_) return Error{"the save store is not open"};
    if (busyTimeoutMs >= 0) sqlite3_busy_timeout(db_, busyTimeoutMs);
    Status status = CommitPending();
    if (busyTimeoutMs >= 0) sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    return status;
}

std::string SaveStore::PendingKeys() const {
    std::string keys;
    for (const auto& entry : pending_) keys += (keys.empty() ? "\"" : ", \"") + entry.first + "\"";
    return keys;
}

Status SaveStore::OpenForWriting() {
    Attempt attempt =
        Exists(path_) ? OpenChecked(path_) : Attempt{nullptr, Failure::Unavailable, "it is gone"};
    if (attempt.failure != Failure::None) {
        const std::string cause = WhyNotWritable(path_);
        return Error{cause.empty() ? attempt.reason : cause};
    }
    // The file's statements replace the in-memory copy's only once they are all prepared.
    SaveStore file;
    file.db_ = attempt.db;
    if (Status prepared = file.PrepareStatements(); !prepared) return prepared;
    std::swap(db_, file.db_);
    std::swap(get_, file.get_);
    std::swap(set_, file.set_);
    std::swap(delete_, file.delete_);
    origin_ = SaveStoreOrigin::Existing;
    Log::Write("save store: " + path_ + " can be written again; the progress kept in memory goes there");
    return {};
}

Status SaveStore::CommitPending() {
    if (origin_ == SaveStoreOrigin::ReadOnly) {
        if (Status reopened = OpenForWriting(); !reopened) {
            std::string message = "save store: cannot write " + PendingKeys() + " to " + path_ + ": " +
                                  reopened.error() +
                                  "; kept in memory, retried at the next write and at exit";
            Log::Write(message);
            return Error{std::move(message)};
        }
    }
    // One statement at a time inside one transaction; any failure rolls all of them back and keeps
    // them pending, so that a later commit writes them together again.
    auto step = [](sqlite3_stmt* stmt, const std::string& key, const std::optional<int>& value) {
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (value) sqlite3_bind_int64(stmt, 2, *value);
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    };
    int rc = Exec(db_, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
        for (const auto& [key, value] : pending_) {
            rc = step(value ? set_ : delete_, key, value);
            if (rc != SQLITE_OK) break;
        }
    }
    if (rc == SQLITE_OK) rc = Exec(db_, "COMMIT");
    if (rc == SQLITE_OK) {
        pending_.clear();
        return Committed();
    }
    std::string message = "save store: cannot write " + PendingKeys() + " to " + Where() + ": " +
                          ErrorText(db_, rc) + "; kept pending, retried at the next write and at exit";
    if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
    Log::Write(message);
    return Error{std::move(message)};
}

}  // namespace tether
