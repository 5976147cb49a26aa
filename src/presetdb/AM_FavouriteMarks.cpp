// Marks across rebuilds: the dump of every mark into main.favDump before a full rescan, its
// restore onto the new rows and its clean; and the one-time import of the old text lists.
#include "foundation/AM_FileView.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetFormats.h"
#include "presetdb/AM_ProfileTime.h"

#include <sqlite3.h>
#include <string_view>

namespace AM_Presets {

namespace {

// Carries marks over a full rescan by remembering them under path, name and format, because a
// preset's ID may differ once the rows are rebuilt. dumpFavourites copies the current marks aside,
// restoreFavourites looks each one up among the new rows and maps it to the ID found there, and
// cleanFavourites empties the copy, also ahead of a new dump. restoreOldFavourites works without
// the dump: it reads a text list of folder and file lines and sets one mark on the presets it
// finds. Database errors are logged instead of being passed on.
const char* const kCreateDumpSql =
    "CREATE TABLE main.favDump AS SELECT p.path, p.name, p.format, m.tagID FROM main.presets p, main.tagMap "
    "m WHERE "
    "m.presetID = p.presetID AND m.tagID <= 9999 ORDER BY p.name COLLATE NOCASE;";
// Same selection and column order as the CREATE above; the two must change together, since the
// INSERT fills the columns by position.
const char* const kInsertDumpSql =
    "INSERT INTO main.favDump SELECT p.path, p.name, p.format, m.tagID FROM main.presets p, main.tagMap m "
    "WHERE "
    "m.presetID = p.presetID AND m.tagID <= 9999 ORDER BY p.name COLLATE NOCASE;";

void logStep(bool profile, const char* label, const StepTimer& timer) {
    if (profile) logTiming(label, timer.seconds());
}

// Printable ASCII and every byte of a UTF-8 sequence belong to a line; control bytes end it.
bool isLineByte(unsigned char c) {
    return c >= 0x20 && c != 0x7f;
}

} // namespace

// Marks are taken to be numbered from 0 to this count minus one. Without the group the count is 0,
// and restoreFavourites then drops every dumped mark.
std::int32_t Database::Impl::markCount() const {
    const AM_Tags::TagGroup* group = AM_Tags::findGroup(*tagModel_, "Favourites", AM_Tags::compareBytes);
    return group ? static_cast<std::int32_t>(group->tags.size()) : 0;
}

bool Database::Impl::dumpFavourites(bool profile) {
    const std::lock_guard<std::mutex> guard(mutex_);
    const StepTimer timer;
    bool exists = false;
    try {
        exists = AM_Sqlite::tableExists(connection_, "main.favDump");
        // Old rows have to go first, or the INSERT would add the current marks to those of an
        // earlier dump and bring back marks removed since.
        if (exists) cleanFavourites(connection_, profile);
    } catch (const std::runtime_error& e) {
        // The copy is still tried; a failing check is taken as an existing table.
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
        exists = true;
    }
    try {
        // CREATE TABLE AS SELECT makes and fills the table in one statement, so both ways need a
        // single step; a result other than SQLITE_DONE returns false.
        AM_Sqlite::Statement copy(connection_, exists ? kInsertDumpSql : kCreateDumpSql);
        const bool done = copy.step() == SQLITE_DONE;
        logStep(profile, exists ? "dump favourites" : "create & dump favourites", timer);
        return done;
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
    return false;
}

void Database::Impl::cleanFavourites(const AM_Sqlite::Connection& connection, bool profile) {
    const StepTimer timer;
    try {
        // A missing table is the normal state before the first dump, not an error.
        if (!AM_Sqlite::tableExists(connection, "main.favDump")) return;
        AM_Sqlite::exec(connection, "DELETE FROM main.favDump");
        logStep(profile, "clean favourites", timer);
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
}

void Database::Impl::restoreFavourites(const AM_Sqlite::Connection& connection, bool profile) {
    const StepTimer timer;
    try {
        if (!AM_Sqlite::tableExists(connection, "main.favDump")) return;
        // With 10 marks, a dumped tagID 9 is restored and 10 is dropped.
        const std::int64_t marks = markCount();
        AM_Sqlite::Statement rows(connection, "SELECT path, name, format, tagID FROM main.favDump;");
        AM_Sqlite::Statement lookup(
            connection, "SELECT presetID FROM main.presets WHERE path=? AND name=? and format=?;");
        AM_Sqlite::Statement insert(connection, "INSERT INTO main.tagMap(presetID, tagID) VALUES(?, ?);");
        for (;;) {
            const int rc = rows.step();
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) AM_Sqlite::throwOnError(rc);
            const std::int64_t tagID = rows.columnInt64(3);
            // A mark the tag definition no longer has is dropped.
            if (tagID >= marks) continue;
            // Paths are matched as text, so a dumped /Local/Pads is looked up as \Local\Pads.
            std::string path = rows.columnText(0);
            for (char& c : path)
                if (c == '/') c = '\\';
            lookup.bindText(1, path);
            lookup.bindText(2, rows.columnText(1));
            lookup.bindInt64(3, rows.columnInt64(2));
            const int found = lookup.step();
            // A preset that did not come back gives SQLITE_DONE, and its mark is skipped without
            // an error.
            if (found == SQLITE_ROW) {
                insert.bindInt64(1, lookup.columnInt64(0));
                insert.bindInt64(2, tagID);
                insert.run();
                insert.reset();
                insert.clearBindings();
            } else if (found != SQLITE_DONE) {
                AM_Sqlite::throwOnError(found);
            }
            // SQLite refuses new bindings on a statement that was stepped but not reset. The ID
            // has to be read before this, as the reset drops the row.
            lookup.reset();
            lookup.clearBindings();
        }
    } catch (const std::runtime_error& e) {
        // The marks restored so far stay.
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
    logStep(profile, "favourites restore", timer);
}

void Database::Impl::restoreOldFavourites(const std::filesystem::path& file, std::int32_t mark,
                                          bool profile) {
    const StepTimer timer;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return;
    // An empty list holds no lines (and cannot be mapped).
    if (std::filesystem::file_size(file, ec) == 0 || ec) return;
    const AM_FileView::View view = AM_FileView::open(file);
    if (!view) return;
    // Points straight into the mapped file, so view must stay open until the last line is read.
    const std::string_view text(reinterpret_cast<const char*>(AM_FileView::getData(view)),
                                static_cast<std::size_t>(AM_FileView::getSize(view)));
    try {
        AM_Sqlite::Statement lookup(
            connection_, "SELECT presetID FROM main.presets WHERE path=? AND name=? AND format=?;");
        const auto find = [&lookup](const std::string& folder, const std::string& name,
                                    int format) -> std::optional<std::int64_t> {
            // Resetting on entry rather than on exit also covers the early return that leaves a
            // row pending.
            lookup.reset();
            lookup.clearBindings();
            lookup.bindText(1, folder);
            lookup.bindText(2, name);
            lookup.bindInt64(3, format);
            const int rc = lookup.step();
            if (rc == SQLITE_ROW) return lookup.columnInt64(0);
            if (rc != SQLITE_DONE) AM_Sqlite::throwOnError(rc);
            return std::nullopt;
        };
        // Lines before the first folder line name no folder.
        std::string localFolder;
        std::string userFolder;
        std::size_t at = 0;
        while (at < text.size()) {
            // Skips line ends and blank lines, so lists with CR LF and with LF read the same.
            while (at < text.size() && !isLineByte(static_cast<unsigned char>(text[at])))
                ++at;
            const std::size_t start = at;
            while (at < text.size() && isLineByte(static_cast<unsigned char>(text[at])))
                ++at;
            if (at == start) break;
            const std::string line(text.substr(start, at - start));
            if (line.front() == '\\') {
                const std::string folder = line.substr(0, line.size() - 1);
                if (profile) AM_printMessage("old favourite path: '%s'", folder);
                // The empty folder is the root itself.
                const std::string separator = folder.empty() || folder.front() == '\\' ? "" : "\\";
                localFolder = "\\Local" + separator + folder;
                userFolder = "\\User" + separator + folder;
                continue;
            }
            // The name runs to the last dot; a '/' in it is just a character.
            const std::size_t dot = line.rfind('.');
            // bass.v2.ext splits into the stem bass.v2 and the extension .ext with its dot. Format
            // 0 means no usable format, and such a line is not looked up.
            const int format =
                dot == std::string::npos ? 0 : formatFromExtension(std::string_view(line).substr(dot));
            std::optional<std::int64_t> presetID;
            if (format != 0) {
                const std::string stem = line.substr(0, dot);
                // The local folder wins; the user folder is searched only when the local one has
                // no such preset.
                presetID = find(localFolder, stem, format);
                if (!presetID) presetID = find(userFolder, stem, format);
            }
            if (presetID) setTagInRange(*presetID, mark);
            if (profile)
                AM_printMessage("old favourite file: '%s' %s", line, presetID ? "found" : "not found");
        }
    } catch (const std::runtime_error& e) {
        // Must not end the scan thread: the marks set so far stay.
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
    logStep(profile, "restore old favourites", timer);
}

} // namespace AM_Presets
