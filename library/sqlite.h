// A thin wrapper of the system SQLite: a connection, prepared statements whose values
// are always bound as parameters (never pasted into the SQL text), and transactions
// that roll back unless committed. Every failure throws VRESqliteError, so that a
// transaction left by an exception is undone by its destructor.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class VRESqliteError : public std::runtime_error {
public:
    VRESqliteError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
    // The primary SQLite result code (SQLITE_BUSY, SQLITE_CORRUPT, SQLITE_NOTADB, ...).
    int code() const { return code_; }

private:
    int code_;
};

class VRESqliteDatabase {
public:
    VRESqliteDatabase() = default;
    ~VRESqliteDatabase();
    VRESqliteDatabase(const VRESqliteDatabase&) = delete;
    VRESqliteDatabase& operator=(const VRESqliteDatabase&) = delete;

    // Opens (creating when missing) the database file; throws on failure.
    void open(const std::string& path);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // The next close leaves the WAL's pages in the WAL: the last connection to close would
    // otherwise write them into the database file.
    void keepWalOnClose();

    // Runs SQL without parameters (schema steps, pragmas); several statements may follow
    // each other.
    void exec(const char* sql);
    int64_t lastInsertId() const;
    int changes() const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

class VRESqliteStatement {
public:
    VRESqliteStatement(VRESqliteDatabase& db, const char* sql);
    ~VRESqliteStatement();
    VRESqliteStatement(const VRESqliteStatement&) = delete;
    VRESqliteStatement& operator=(const VRESqliteStatement&) = delete;

    // Parameters count from 1, as in SQLite. Text and blobs are copied.
    VRESqliteStatement& bind(int index, int64_t value);
    VRESqliteStatement& bind(int index, double value);
    VRESqliteStatement& bind(int index, const std::string& value);
    VRESqliteStatement& bind(int index, const void* data, size_t size); // a blob
    VRESqliteStatement& bindNull(int index);

    // Advances to the next row: true when there is one, false when done.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Makes the statement ready to run again; bindings are cleared.
    void reset();

    int64_t columnInt(int column) const;
    double columnDouble(int column) const;
    std::string columnText(int column) const;
    std::vector<uint8_t> columnBlob(int column) const;
    bool columnIsNull(int column) const;

private:
    VRESqliteDatabase& db_;
    sqlite3_stmt* statement_ = nullptr;
};

// BEGIN IMMEDIATE takes the write lock at once: a reader that later wants to write could
// otherwise fail with SQLITE_BUSY past the busy timeout when another process writes.
class VRESqliteTransaction {
public:
    explicit VRESqliteTransaction(VRESqliteDatabase& db);
    ~VRESqliteTransaction();
    VRESqliteTransaction(const VRESqliteTransaction&) = delete;
    VRESqliteTransaction& operator=(const VRESqliteTransaction&) = delete;

    void commit();

private:
    VRESqliteDatabase& db_;
    bool done_ = false;
};
