// Favourites files arrive from outside (drag and drop, shared files): the summary reads any file,
// and the import applies one to a small preset database. The first byte picks the source and
// target marks of the import; the rest is the file.
#include "FuzzFiles.h"
#include "presetdb/AM_FavouritesFile.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_TagModel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace {

// Marks 0..3 and a few rows, made once: the import only changes marks.
AM_Presets::Database::Impl& database() {
    static AM_Presets::Database* db = [] {
        auto* made = new AM_Presets::Database(":memory:");
        AM_Presets::Database::Impl& impl = made->impl();
        impl.createPresetTables();
        AM_Sqlite::exec(
            impl.connection(),
            "CREATE TABLE main.globals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT "
            "NULL,lastUp INT,count INT,dbcc INT NOT NULL,scan INT NOT NULL,tagCreate INT NOT NULL);"
            "INSERT INTO main.globals VALUES(9, 'Fuzz', 0, 0, 1, 0, 0, 0);"
            "INSERT INTO main.presets(presetID, name, format, path, last) VALUES"
            "(0, 'Warm Pad', 1, 'User\\Pads', 0), (1, 'Strings', 4, 'User\\Other', 0),"
            "(2, 'Caf\xc3\xa9', 1, 'User', 0);"
            "INSERT INTO main.tagMap VALUES(0, 1), (1, 0);");
        auto model = std::make_unique<AM_Tags::Description>();
        auto group = std::make_unique<AM_Tags::TagGroup>();
        group->name = "Favourites";
        for (std::int64_t id = 0; id < 4; ++id)
            group->tags.push_back({id, id == 0 ? "Junk" : std::to_string(id), {}});
        group->minTagID = 0;
        group->maxTagID = 3;
        model->groups.push_back(std::move(group));
        impl.setTagModel(std::move(model));
        return made;
    }();
    return db->impl();
}

std::optional<std::int32_t> markOf(unsigned bits) {
    return bits < 5 ? std::optional<std::int32_t>(static_cast<std::int32_t>(bits) - 1) : std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 16)) return 0;
    kfuzz::ScratchFolder& scratch = kfuzz::ScratchFolder::get();
    const std::filesystem::path file = scratch.write("In.tavr-fav", data + 1, size - 1);
    AM_Presets::readFavouritesFile(file);
    database().importFavourites(file, "Tavr", "Korvane", "Korvane", markOf(data[0] & 7u),
                                markOf((data[0] >> 3) & 7u));
    scratch.clear();
    return 0;
}
