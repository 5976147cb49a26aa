// The read-only look at a preset database file before it is opened for use.
#include "presetdb/AM_DatabaseProbe.h"

#include "foundation/AM_Log.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <memory>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace AM_Presets {

namespace {

DatabaseProbe probeOfCode(int rc, const char* message) {
    const std::string what = message ? message : sqlite3_errstr(rc);
    // The low byte of an extended SQLite code is its primary code: SQLITE_BUSY_SNAPSHOT, 517 or
    // 0x205, becomes 5, SQLITE_BUSY.
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return {DatabaseProbe::Result::kLocked, what};
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return {DatabaseProbe::Result::kDamaged, what};
    default:
        return {DatabaseProbe::Result::kSound, what};
    }
}

fs::path withSuffix(const fs::path& file, const std::string& suffix) {
    fs::path out = file;
    // Appends to the file name itself; the / operator would make a path inside it.
    out += suffix;
    return out;
}

} // namespace

DatabaseProbe probeDatabase(const fs::path& file, int waitMs) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return {DatabaseProbe::Result::kMissing, {}};
    sqlite3* handle = nullptr;
    const int opened =
        sqlite3_open_v2(file.string().c_str(), &handle,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_PRIVATECACHE, nullptr);
    // SQLite usually hands back a handle even when opening fails, and it must still be closed.
    // Taking ownership before the check covers the early return too; closing a null handle does
    // nothing.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(handle, &sqlite3_close_v2);
    if (opened != SQLITE_OK) return probeOfCode(opened, handle ? sqlite3_errmsg(handle) : nullptr);
    sqlite3_busy_timeout(handle, waitMs);
    sqlite3_stmt* statement = nullptr;
    // The argument 1 ends the check at its first finding; a sound database yields the single row
    // "ok".
    int rc = sqlite3_prepare_v2(handle, "PRAGMA quick_check(1);", -1, &statement, nullptr);
    std::string first;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            if (const unsigned char* text = sqlite3_column_text(statement, 0))
                first = reinterpret_cast<const char*>(text);
    }
    DatabaseProbe probe;
    if (rc == SQLITE_ROW)
        probe = first == "ok" ? DatabaseProbe{} : DatabaseProbe{DatabaseProbe::Result::kDamaged, first};
    else
        probe = probeOfCode(rc, sqlite3_errmsg(handle));
    sqlite3_finalize(statement);
    return probe;
}

std::optional<fs::path> keepDamagedAside(const fs::path& file) {
    std::error_code ec;
    fs::path aside = withSuffix(file, ".damaged");
    // A leftover "-wal" also makes a name count as taken, since rename would silently replace it.
    // If "x.damaged" is taken, "x.damaged2" is tried next, up to 999.
    for (int n = 2; fs::exists(aside, ec) || fs::exists(withSuffix(aside, "-wal"), ec); ++n) {
        if (n > 999) return std::nullopt;
        aside = withSuffix(file, ".damaged" + std::to_string(n));
    }
    // The main file goes first: if this fails, nothing has moved and there is nothing to undo.
    fs::rename(file, aside, ec);
    if (ec) {
        AM_printMessage("%s", fmt::format("ERROR: could not move the damaged preset database {} aside: {}",
                                          file.string(), ec.message()));
        return std::nullopt;
    }
    // The journals belong to the damaged file; beside a new file they would be read into it.
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        const fs::path from = withSuffix(file, companion);
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, withSuffix(aside, companion), ec);
        if (ec) {
            // Nothing of the damaged file is lost: it goes back whole and stays in use.
            AM_printMessage("%s",
                            fmt::format("ERROR: could not move {} aside: {}", from.string(), ec.message()));
            // Only the companions handled before the failing one go back: when "-shm" fails, just
            // "-wal" is tried. One that never existed merely sets ec, which is not read here.
            for (const char* moved : {"-wal", "-shm", "-journal"}) {
                if (std::string_view(moved) == companion) break;
                fs::rename(withSuffix(aside, moved), withSuffix(file, moved), ec);
            }
            fs::rename(aside, file, ec);
            return std::nullopt;
        }
    }
    return aside;
}

} // namespace AM_Presets
