// Rows of main.presets and main.tagMap: insert, remove, find, rename, tags and favourite marks.
#include "foundation/AM_Log.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetFormats.h"

#include <chrono>
#include <sqlite3.h>
#include <stdexcept>
#include <thread>

namespace AM_Presets {

namespace {

// Reads and writes single preset rows and their tag rows through the connection held by
// Database::Impl. Inserting a preset and reading its details use the long-lived statements
// insert_, meta_ and tags_, which are acquired before use and released afterwards; the other
// queries prepare a statement on the spot. Most methods turn a database error into a log line and
// a neutral result such as false or nullopt. Removing, renaming and tagging bump the change
// counter, while insertPreset and tagsNoCheck do not. Favourite marks have tag ids below 10000,
// category tags start there.
constexpr int kMaxCategoryTags = 10;
// Each attempt waits up to the connection's busy timeout for the other writers.
constexpr int kInsertAttempts = 5;

// Extended result codes keep the primary code in the low byte, so the mask catches the variants
// too: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5, which is SQLITE_BUSY.
bool isBusy(int rc) {
    return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
}

// The first group named "Favourites": the range of the favourite marks.
const AM_Tags::TagGroup* favouritesGroup(const AM_Tags::Description& model) {
    // An empty group counts as no group, so callers may take the first and last tag of the result
    // without checking.
    const AM_Tags::TagGroup* group = AM_Tags::findGroup(model, "Favourites", AM_Tags::compareBytes);
    return group && !group->tags.empty() ? group : nullptr;
}

} // namespace

// Returns the id of the written row, or -1 after logging the error. A given presetID is used as it
// stands and leaves nextPresetId_ alone; without one the id is the highest in the table plus one.
// Inside a caller's transaction there is one attempt, and nothing is committed or rolled back
// here.
std::int64_t Database::Impl::insertPreset(std::optional<std::int64_t> presetID, const std::string& name,
                                          int format, const std::string& databaseFolder,
                                          std::int64_t lastWrite, const std::string& author,
                                          const std::string& description, const std::string& usage,
                                          const std::string& bank) {
    sqlite3* db = connection_.get();
    // Another process may write the same file. Outside a caller's transaction the new id is read
    // and its row written inside one immediate transaction, so no other writer can take the id in
    // between; a busy database is waited for (the connection's busy timeout) and tried again.
    const bool ownTransaction = sqlite3_get_autocommit(db) != 0;
    int rc = SQLITE_OK;
    std::int64_t id = 0;
    for (int attempt = 0; attempt < kInsertAttempts; ++attempt) {
        // The second to fifth attempts wait 5, 10, 15 and 20 ms on top of the busy timeout; the
        // first starts at once.
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
        if (ownTransaction) {
            rc = sqlite3_exec(db, "BEGIN IMMEDIATE TRANSACTION", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                if (isBusy(rc)) continue;
                break;
            }
        }
        try {
            // Read anew on each attempt, since another process may have added rows while this one
            // waited.
            id = presetID ? *presetID
                          : AM_Sqlite::queryInt(connection_, "SELECT MAX(presetID) FROM main.presets;") + 1;
            insert_.acquire();
            insert_.bind(id)
                .bind(name)
                .bind(static_cast<std::int64_t>(format))
                .bind(databaseFolder)
                .bind(lastWrite);
            insert_.bind(author).bind(description).bind(usage).bind(bank);
            insert_.setPosition(0);
            rc = insert_.step();
            insert_.release();
        } catch (const std::runtime_error&) {
            insert_.release();
            rc = sqlite3_errcode(db);
            // The connection's code can read as success although an exception was thrown. It is
            // replaced so that a failed insert is neither committed nor returned as saved.
            if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) rc = SQLITE_ERROR;
        }
        if (ownTransaction) {
            if (rc == SQLITE_DONE) {
                rc = sqlite3_exec(db, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
                // COMMIT reports SQLITE_OK where the insert reports SQLITE_DONE; mapping one to
                // the other leaves a single success value for the checks below.
                if (rc == SQLITE_OK) rc = SQLITE_DONE;
            }
            // A commit that came back busy leaves the transaction open, while some errors make
            // SQLite roll back by itself, so the autocommit flag decides whether a rollback is
            // still due.
            if (rc != SQLITE_DONE && sqlite3_get_autocommit(db) == 0)
                sqlite3_exec(db, "ROLLBACK TRANSACTION", nullptr, nullptr, nullptr);
        }
        // Inside a caller's transaction a busy result is the caller's to handle.
        if (rc == SQLITE_DONE || !ownTransaction || !isBusy(rc)) break;
    }
    if (rc != SQLITE_DONE) {
        AM_printMessage("preset %s @ %s format: %d could not be saved with error code: %d\n", name,
                        databaseFolder, format, rc);
        return -1;
    }
    if (!presetID) nextPresetId_ = id + 1;
    return id;
}

// Deletes the tag rows, then the preset row, and stops at the first failure. It opens no
// transaction, so a caller that needs both deletes or neither uses removePresetInTransaction. With
// keepMarks the tag rows below 10000 stay in tagMap.
bool Database::Impl::removePreset(std::int64_t presetID, bool keepMarks) {
    AM_Sqlite::Statement marks(connection_,
                               keepMarks ? "DELETE FROM main.tagMap WHERE presetID=? AND tagID >= 10000;"
                                         : "DELETE FROM main.tagMap WHERE presetID=?;");
    marks.bindInt64(1, presetID);
    if (marks.step() != SQLITE_DONE) return false;
    AM_Sqlite::Statement row(connection_, "DELETE FROM main.presets WHERE presetID=?;");
    row.bindInt64(1, presetID);
    if (row.step() != SQLITE_DONE) return false;
    bumpChangeCounter();
    return true;
}

// A thrown error and a plain false from removePreset end alike: rollback, then false.
bool Database::Impl::removePresetInTransaction(std::int64_t presetID, bool keepMarks) {
    AM_Sqlite::endTransaction transaction(connection_);
    bool removed = false;
    try {
        removed = removePreset(presetID, keepMarks);
    } catch (const std::runtime_error& e) {
        transaction.rollback();
        AM_printMessage("could not delete preset with id=%d, error: %s\n", static_cast<int>(presetID),
                        std::string(e.what()));
        return false;
    }
    // Half a removal (tags gone, row kept) would lose the tags of a preset that stays listed.
    if (!removed) {
        transaction.rollback();
        return false;
    }
    transaction.commit();
    return true;
}

// Matches name and format but not the folder, so presets of the same name in different folders all
// come back. After an error the ids read so far are returned.
std::vector<std::int64_t> Database::Impl::queryPresetColumn(const std::string& name, int format) {
    std::vector<std::int64_t> ids;
    try {
        const std::string sql = std::string("SELECT ") + "presetID" + " FROM main.presets WHERE " + "name" +
                                "=? AND " + "format" + "=?;";
        AM_Sqlite::Statement s(connection_, sql.c_str());
        s.bindText(1, name);
        s.bindInt64(2, format);
        while (s.step() == SQLITE_ROW)
            ids.push_back(s.columnInt64(0));
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
    return ids;
}

// SQLite's NOCASE folds ASCII letters only: "Pad" finds "PAD", but "é" does not find "É". The
// folder comparison has no NOCASE. Nullopt means no row or an error, and a row with a null id
// gives -1.
std::optional<std::int64_t> Database::Impl::findPresetID(const std::string& name,
                                                         const std::string& extension,
                                                         const std::string& databaseFolder) {
    try {
        AM_Sqlite::Statement s(
            connection_,
            "SELECT presetID FROM main.presets WHERE name=? COLLATE NOCASE AND format=? AND path=?;");
        s.bindText(1, name);
        s.bindInt64(2, formatFromExtension(extension));
        s.bindText(3, databaseFolder);
        if (s.step() == SQLITE_ROW) return s.isNull(0) ? -1 : s.columnInt64(0);
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
    return std::nullopt;
}

// The kind selects the column, 1 for author and 7 for bank; other kinds do nothing. One statement
// changes all presets that carry the old text.
void Database::Impl::updateBankName(int kind, const std::string& oldName, const std::string& newName) {
    const char* sql = kind == 1   ? "UPDATE main.presets SET author=? WHERE author=?;"
                      : kind == 7 ? "UPDATE main.presets SET bank=? WHERE bank=?;"
                                  : nullptr;
    if (!sql) return;
    try {
        AM_Sqlite::Statement s(connection_, sql);
        s.bindText(1, newName);
        s.bindText(2, oldName);
        s.step();
        bumpChangeCounter();
    } catch (const std::runtime_error& e) {
        AM_printMessage("ERROR: Database::Impl::updateBankName() query '%s' sqlite error:%s\n",
                        std::string(sql), std::string(e.what()));
    }
}

bool Database::Impl::hasTag(std::int64_t presetID, std::int64_t tagID) {
    try {
        AM_Sqlite::Statement s(connection_,
                               "SELECT COUNT(presetID) FROM main.tagMap WHERE presetID=? AND tagID=?;");
        s.bindInt64(1, presetID);
        s.bindInt64(2, tagID);
        return s.step() == SQLITE_ROW && s.columnInt64(0) != 0;
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
    return false;
}

// A tag that is already there counts as success and gets no second row. A tag whose group has a
// parent is first held against the category limit; other tags skip that check. The id -1 is
// refused.
bool Database::Impl::addTag(std::int64_t presetID, std::int64_t tagID) {
    if (tagID == -1) return false;
    try {
        const AM_Tags::Description& model = *tagModel_;
        const AM_Tags::TagGroup* group = AM_Tags::groupOfTag(model, tagID);
        if (group && group->parentID) {
            const AM_Tags::TagGroup* categories =
                AM_Tags::findGroup(model, "Categories", AM_Tags::compareBytes);
            // Sums the preset's tags over the subgroups of "Categories". With four tags in one
            // subgroup and five in another the count is 9, so a tenth may still be added; at 10
            // the next is refused.
            std::size_t count = 0;
            if (categories) {
                const PresetMeta meta = readPresetInfo(presetID);
                for (const AM_Tags::TagGroup* sub : AM_Tags::subGroups(model, *categories)) {
                    auto entry = meta.tags.find(sub->tagGroupID);
                    if (entry != meta.tags.end()) count += entry->second.size();
                }
            }
            if (count >= kMaxCategoryTags) return false;
        }
        if (hasTag(presetID, tagID)) return true;
        AM_Sqlite::Statement s(connection_, "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);");
        s.bindInt64(1, presetID);
        s.bindInt64(2, tagID);
        const bool done = s.step() == SQLITE_DONE;
        bumpChangeCounter();
        return done;
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
    return false;
}

// Looks for neither duplicates nor the category limit. It stops at the first failure, and the rows
// written before it stay unless a surrounding transaction is rolled back. An empty list succeeds.
bool Database::Impl::tagsNoCheck(std::int64_t presetID, const std::vector<std::int64_t>& tagIDs) {
    try {
        AM_Sqlite::Statement s(connection_, "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);");
        for (std::int64_t tagID : tagIDs) {
            s.bindInt64(1, presetID);
            s.bindInt64(2, tagID);
            if (s.step() != SQLITE_DONE) return false;
            s.reset();
            s.clearBindings();
        }
        return true;
    } catch (const std::runtime_error& e) {
        AM_printMessage("Database::Impl::tagsNoCheck - sqlite error:%s\n", std::string(e.what()));
    }
    return false;
}

bool Database::Impl::removeTag(std::int64_t presetID, std::int64_t tagID) {
    return removeTagsInRange(presetID, tagID, tagID);
}

// Both ends are included. Equal ends use the query with two placeholders, so the third value is
// bound only for a real range. True means that the statement ran, not that a row was deleted.
bool Database::Impl::removeTagsInRange(std::int64_t presetID, std::int64_t lowest, std::int64_t highest) {
    try {
        AM_Sqlite::Statement s(connection_,
                               lowest == highest
                                   ? "DELETE FROM main.tagMap WHERE presetID=? AND tagID=?;"
                                   : "DELETE FROM main.tagMap WHERE presetID=? AND tagID>=? AND tagID<=?;");
        s.bindInt64(1, presetID);
        s.bindInt64(2, lowest);
        if (lowest != highest) s.bindInt64(3, highest);
        const bool done = s.step() == SQLITE_DONE;
        bumpChangeCounter();
        return done;
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
    return false;
}

// Counts by id alone, without the tag model, so tags of an unknown group are included; the limit
// in addTag counts through the groups instead. An error gives 0.
std::int64_t Database::Impl::countCategoryTags(std::int64_t presetID) {
    try {
        AM_Sqlite::Statement s(connection_,
                               "SELECT COUNT(tagID) FROM main.tagMap WHERE presetID=? AND tagID >= 10000;");
        s.bindInt64(1, presetID);
        if (s.step() == SQLITE_ROW) return s.columnInt64(0);
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
    return 0;
}

// The first and last tag of the group serve as bounds, so the group's tags must be in ascending id
// order. The result is a tag id, not the index that setTagInRange takes.
std::optional<std::int32_t> Database::Impl::tagInRange(std::int64_t presetID) {
    const AM_Tags::TagGroup* marks = favouritesGroup(*tagModel_);
    if (!marks) return std::nullopt;
    try {
        AM_Sqlite::Statement s(
            connection_, "select tagID FROM main.tagMap WHERE presetID = ? AND tagID >= ? AND tagID <= ?;");
        s.bindInt64(1, presetID);
        s.bindInt64(2, marks->tags.front().tagID);
        s.bindInt64(3, marks->tags.back().tagID);
        if (s.step() == SQLITE_ROW) return static_cast<std::int32_t>(s.columnInt64(0));
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
    return std::nullopt;
}

// The index is a position in the group's tag list, and -1 clears the mark: a group of three marks
// accepts -1, 0, 1 and 2. An existing mark is rewritten in place, so the preset does not gain a
// second one.
void Database::Impl::setTagInRange(std::int64_t presetID, std::int32_t markIndex) {
    const AM_Tags::TagGroup* marks = favouritesGroup(*tagModel_);
    // Without marks, or for an index the group does not have, there is nothing to set.
    if (!marks || markIndex < -1 || markIndex >= static_cast<std::int32_t>(marks->tags.size())) return;
    try {
        const std::optional<std::int32_t> current = tagInRange(presetID);
        const std::int64_t newTag =
            markIndex >= 0 ? marks->tags[static_cast<std::size_t>(markIndex)].tagID : -1;
        if (current) {
            if (markIndex == -1) {
                AM_Sqlite::Statement s(connection_, "DELETE FROM main.tagMap WHERE presetID=? AND tagID=?;");
                s.bindInt64(1, presetID);
                s.bindInt64(2, *current);
                s.step();
            } else {
                AM_Sqlite::Statement s(connection_,
                                       "UPDATE main.tagMap SET tagID=? WHERE presetID=? AND tagID=?;");
                s.bindInt64(1, newTag);
                s.bindInt64(2, presetID);
                s.bindInt64(3, *current);
                s.step();
            }
        } else {
            // Clearing a mark that is not there changes nothing, so the change counter is left
            // alone too.
            if (markIndex == -1) return;
            AM_Sqlite::Statement s(connection_, "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);");
            s.bindInt64(1, presetID);
            s.bindInt64(2, newTag);
            s.step();
        }
        bumpChangeCounter();
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
}

// An unknown id gives empty texts. There is no catch here, so errors reach the caller; addTag
// calls this inside its own try block.
PresetMeta Database::Impl::readPresetInfo(std::int64_t presetID) {
    PresetMeta meta;
    meta_.acquire();
    meta_.bind(presetID);
    if (meta_.step() == SQLITE_ROW) {
        // The texts are read by position, so this order must match the columns of the prepared
        // query.
        meta_.setPosition(0);
        meta.author = meta_.nextText();
        meta.description = meta_.nextText();
        meta.usage = meta_.nextText();
        meta.bank = meta_.nextText();
    }
    meta_.release();
    tags_.acquire();
    tags_.bind(presetID);
    while (tags_.step() == SQLITE_ROW) {
        const std::int64_t tagID = tags_.statement().columnInt64(0);
        const AM_Tags::TagGroup* group = AM_Tags::groupOfTag(*tagModel_, tagID);
        // Tags that the model does not know, or whose group id is 0, are left out of the result.
        if (group && group->tagGroupID != 0) meta.tags[group->tagGroupID].push_back(tagID);
    }
    tags_.release();
    return meta;
}

} // namespace AM_Presets
