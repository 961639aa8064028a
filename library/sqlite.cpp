/*
 * Wraps one SQLite connection, the statements prepared on it and a transaction guard in objects
 * that release what they hold and throw VRESqliteError when opening, preparing, binding or
 * stepping fails. A statement is bound, stepped row by row, read through its column methods and
 * reset before its parameters are bound again. Statements and transactions keep a reference to the
 * database object, so it must outlive them.
 */
#include "library/sqlite.h"

#include <sqlite3.h>

namespace {

// The mask keeps the primary result code: 266, a failed read, becomes 10, SQLITE_IOERR.
[[noreturn]] void fail(sqlite3* db, int code, const char* what) {
    std::string message = what;
    message += ": ";
    message += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw VRESqliteError(code & 0xFF, message);
}

} // namespace

VRESqliteDatabase::~VRESqliteDatabase() { close(); }

void VRESqliteDatabase::open(const std::string& path) {
    close();
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = std::string("cannot open the database: ") + (db ? sqlite3_errmsg(db) : "");
        // SQLite usually hands out a connection even when opening fails, so it is closed here,
        // after its message has been copied.
        sqlite3_close(db);
        throw VRESqliteError(rc & 0xFF, message);
    }
    sqlite3_extended_result_codes(db, 0);
    db_ = db;
}

void VRESqliteDatabase::close() {
    if (!db_) return;
    // With statements still unfinalized, close_v2 defers the real close until the last of them is
    // finalized.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Acts on the current connection only, so it must come before close(); a later open() starts with
// the default again.
void VRESqliteDatabase::keepWalOnClose() {
    if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void VRESqliteDatabase::exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(db_, rc, "database statement failed");
}

int64_t VRESqliteDatabase::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int VRESqliteDatabase::changes() const { return sqlite3_changes(db_); }

VRESqliteStatement::VRESqliteStatement(VRESqliteDatabase& db, const char* sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &statement_, nullptr);
    if (rc != SQLITE_OK) fail(db.handle(), rc, "database statement not prepared");
}

VRESqliteStatement::~VRESqliteStatement() { sqlite3_finalize(statement_); }

// Parameter indexes start at 1, column indexes at 0. Binding to a statement that was stepped but
// not reset fails.
VRESqliteStatement& VRESqliteStatement::bind(int index, int64_t value) {
    const int rc = sqlite3_bind_int64(statement_, index, value);
    if (rc != SQLITE_OK) fail(db_.handle(), rc, "database parameter not bound");
    return *this;
}

VRESqliteStatement& VRESqliteStatement::bind(int index, double value) {
    const int rc = sqlite3_bind_double(statement_, index, value);
    if (rc != SQLITE_OK) fail(db_.handle(), rc, "database parameter not bound");
    return *this;
}

VRESqliteStatement& VRESqliteStatement::bind(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may be a temporary.
    const int rc = sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) fail(db_.handle(), rc, "database parameter not bound");
    return *this;
}

VRESqliteStatement& VRESqliteStatement::bind(int index, const void* data, size_t size) {
    // A null data pointer binds NULL, not an empty blob.
    const int rc = sqlite3_bind_blob64(statement_, index, data, size, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) fail(db_.handle(), rc, "database parameter not bound");
    return *this;
}

VRESqliteStatement& VRESqliteStatement::bindNull(int index) {
    const int rc = sqlite3_bind_null(statement_, index);
    if (rc != SQLITE_OK) fail(db_.handle(), rc, "database parameter not bound");
    return *this;
}

bool VRESqliteStatement::step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The statement is reset so that a caller that catches the error may use it again.
    sqlite3_reset(statement_);
    fail(db_.handle(), rc, "database statement failed");
}

// Discards any rows and keeps the bindings, so the next run reuses the values not bound anew.
void VRESqliteStatement::run() {
    while (step()) {
    }
    sqlite3_reset(statement_);
}

void VRESqliteStatement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

int64_t VRESqliteStatement::columnInt(int column) const { return sqlite3_column_int64(statement_, column); }
double VRESqliteStatement::columnDouble(int column) const { return sqlite3_column_double(statement_, column); }

std::string VRESqliteStatement::columnText(int column) const {
    const auto* text = sqlite3_column_text(statement_, column);
    // The text is fetched before its size, as fetching may convert the value and change its byte
    // count. NULL reads as an empty string.
    return text ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(statement_, column)))
                : std::string();
}

std::vector<uint8_t> VRESqliteStatement::columnBlob(int column) const {
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
    return data ? std::vector<uint8_t>(data, data + sqlite3_column_bytes(statement_, column)) : std::vector<uint8_t>();
}

bool VRESqliteStatement::columnIsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

// IMMEDIATE takes the write lock now, so a busy database fails here and not midway through the
// writes. Transactions do not nest: a second BEGIN throws.
VRESqliteTransaction::VRESqliteTransaction(VRESqliteDatabase& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

VRESqliteTransaction::~VRESqliteTransaction() {
    // The result is ignored because a destructor must not throw.
    if (!done_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void VRESqliteTransaction::commit() {
    db_.exec("COMMIT");
    // Reached only when COMMIT succeeded; if it throws, the destructor still rolls back.
    done_ = true;
}
