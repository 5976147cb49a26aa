// Rows of main.dirCache are outside data (any process, any older version may have written them):
// the bytes become rows (a signed level byte, then two NUL-ended texts), which are loaded into a
// tree, saved and loaded again.
#include "presetdb/AM_DirectoryCache.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_Sqlite.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::size_t countNodes(const AM_Presets::Database::DirectoryCache& node) {
    std::size_t n = 1;
    for (const auto& child : node.children)
        n += countNodes(child);
    return n;
}

std::string nextText(const std::uint8_t* data, std::size_t size, std::size_t& at) {
    std::string text;
    while (at < size && data[at] != 0)
        text += static_cast<char>(data[at++]);
    if (at < size) ++at;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static AM_Presets::Database db(":memory:");
    auto& impl = db.impl();
    const auto& c = impl.connection();
    AM_Sqlite::exec(
        c, "DROP TABLE IF EXISTS dirCache; CREATE TABLE main.dirCache(level INTEGER NOT NULL,fsPath TEXT "
           "NOT NULL,dbPath TEXT NOT NULL);");
    AM_Sqlite::Statement insert(c, "INSERT INTO main.dirCache VALUES(?, ?, ?);");
    std::size_t rows = 0;
    for (std::size_t at = 0; at < size && rows < 2000; ++rows) {
        const auto level = static_cast<std::int8_t>(data[at++]);
        const std::string fsPath = nextText(data, size, at);
        const std::string dbPath = nextText(data, size, at);
        insert.bindInt64(1, level);
        insert.bindText(2, fsPath);
        insert.bindText(3, dbPath);
        insert.run();
        insert.reset();
    }
    insert.release();
    AM_Presets::Database::DirectoryCache first;
    if (!impl.loadDirectoryCache(first, c, false)) __builtin_trap();
    if (countNodes(first) > rows + 1) __builtin_trap();
    impl.saveDirectoryCache(first, c, false);
    AM_Presets::Database::DirectoryCache second;
    impl.loadDirectoryCache(second, c, false);
    // A saved tree loads back as the same tree.
    if (countNodes(second) != countNodes(first)) __builtin_trap();
    return 0;
}
