// Promised clipboard files made real: each fulfilment gets a fresh folder
// "com.tavr.clipboard-promises.<n>" of the temporary directory, and the record that made it
// removes it again when it goes.
#pragma once

#include "browser/AM_ClipboardItem.h"

#include <filesystem>
#include <optional>

namespace AM_Clipboard {

// folder / "com.tavr.clipboard-promises".
std::filesystem::path promisesFolder(const std::filesystem::path& folder);

// A newly created "<temp>/com.tavr.clipboard-promises.<n>"; none when no folder could be made.
std::optional<std::filesystem::path> tempFolder();

// One promise of an item: its kind, and once produced the path made and the folder it lies in.
class PromisedFile {
public:
    PromisedFile(const Item& item, Type kind, bool unpack) : item_(&item), kind_(kind), unpack_(unpack) {}
    ~PromisedFile();
    PromisedFile(PromisedFile&& other) noexcept;
    PromisedFile& operator=(PromisedFile&&) = delete;
    PromisedFile(const PromisedFile&) = delete;
    PromisedFile& operator=(const PromisedFile&) = delete;

    const Item& item() const { return *item_; }
    Type kind() const { return kind_; }
    bool unpack() const { return unpack_; }
    const std::optional<std::filesystem::path>& path() const { return path_; }
    bool produced() const { return produced_; }
    void setProduced(std::filesystem::path path, std::filesystem::path folder);

private:
    const Item* item_;
    Type kind_;
    bool unpack_;
    std::optional<std::filesystem::path> path_;
    std::optional<std::filesystem::path> folder_;
    bool produced_ = false;
};

// The record's file: produced before, a packed folder unpacked into a fresh promise folder, a
// promised file written there by its provider, or the item's plain file of the kind. A provider's
// answer outside its folder is refused and logged. Never throws.
std::optional<std::filesystem::path> unpackPromises(PromisedFile& record);

} // namespace AM_Clipboard
