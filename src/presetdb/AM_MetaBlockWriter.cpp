// Rewrites the meta block at the head of a native preset file, keeping the body byte for byte.
#include "foundation/AM_FinalAction.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Text.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetManager.h"
#include "presetdb/AM_TagModel.h"
#include "sdk/win32/MoveFile.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

namespace AM_Presets {

namespace fs = std::filesystem;

namespace {

// Turns the error number into an exception, so that writeMetaBlock handles a failed rename in the
// same catch as a failed read or write.
void renameOrThrow(const fs::path& from, const fs::path& to) {
    if (const int err = win32::moveFileReplacing(from, to))
        throw fs::filesystem_error("boost::filesystem::rename", from, to,
                                   std::error_code(err, std::generic_category()));
}

// Where the body starts: after an old block's "*/" and its line end. Only a text that begins with
// a meta marker has a block; without its end the whole text is body.
std::size_t bodyStart(const std::string& text) {
    if (text.rfind("/*@meta", 0) != 0 && text.rfind("/*@Meta", 0) != 0) return 0;
    const std::size_t end = text.find("*/");
    if (end == std::string::npos) return 0;
    std::size_t at = end + 2;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    return at;
}

// An empty value writes no entry at all, not even its key.
void appendQuoted(std::string& out, const char* key, const std::string& value) {
    if (value.empty()) return;
    out.append(key).append(":\n'").append(AM_STD::escape(value)).append("'\n\n");
}

} // namespace

// Moves the file to a ".bkp" name, writes the new file from that copy and then deletes the copy.
// While "restore" is set, leaving the function puts the copy back, so a false result normally
// means that the old content is in place again.
bool writeMetaBlock(const fs::path& file, const PresetMeta& meta, Database* database) {
    fs::path backup = file;
    backup += ".bkp";
    bool restore = false;
    const AM_STD::FinalAction guard([&] {
        if (!restore) return;
        // The error_code forms keep these calls from throwing while the function is being left.
        std::error_code ec;
        if (fs::exists(file, ec)) fs::remove(file, ec);
        if (win32::moveFileReplacing(backup, file) != 0)
            AM_printMessage("Error: failed to rewrite preset data: %s", "the backup could not be restored");
    });
    try {
        if (fs::exists(backup)) fs::remove(backup);
        renameOrThrow(file, backup);
        // Set only after the rename: until then the original still has its own name, and the guard
        // would delete it.
        restore = true;

        std::ifstream in(backup, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + backup.string());
        const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Closed before the cleanup, since Windows may refuse to delete a file that is still open.
        in.close();

        std::string out = "/*@Meta\n\n";
        appendQuoted(out, "Bank", meta.bank);
        appendQuoted(out, "Author", meta.author);
        appendQuoted(out, "Description", meta.description);
        appendQuoted(out, "Usage", meta.usage);
        if (database) {
            const AM_Tags::Description& model = database->impl().tagModel();
            for (const auto& group : model.groups) {
                // Only top-level groups get an entry; a group with a parent has no line of its
                // own.
                if (group->parentID) continue;
                const auto tags = AM_Tags::tagsOfGroupForPreset(model, group->tagGroupID, meta.tags);
                if (tags.empty()) continue;
                out.append(group->name).append(":\n'");
                for (std::size_t i = 0; i < tags.size(); ++i)
                    out.append(i ? ", " : "").append(tags[i].name);
                out.append("'\n\n");
            }
        }
        out.append("*/\n");
        out.append(old, bodyStart(old), std::string::npos);

        std::ofstream o(file, std::ios::binary | std::ios::trunc);
        if (!o) throw std::runtime_error("cannot create " + file.string());
        o.write(out.data(), static_cast<std::streamsize>(out.size()));
        // Closing flushes the buffer, so a write error that appears only then is still caught by
        // the check below.
        o.close();
        if (!o) throw std::runtime_error("cannot write " + file.string());
    } catch (const std::exception& e) {
        AM_printMessage("Error: failed to rewrite preset data: %s", std::string(e.what()));
        return false;
    }
    try {
        // Another process may hold the copy for a moment, so deletion is tried up to 100 times
        // with 100 ms between tries, about ten seconds in all. If it still fails, "restore" is
        // still set and the old file comes back.
        for (int attempt = 1;; ++attempt) {
            std::error_code ec;
            fs::remove(backup, ec);
            if (!ec) break;
            if (attempt == 100) throw fs::filesystem_error("remove", backup, ec);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        restore = false;
    } catch (const std::exception& e) {
        AM_printMessage("Error: failed to cleanup after rewrite preset data: %s", std::string(e.what()));
        return false;
    }
    return true;
}

} // namespace AM_Presets
