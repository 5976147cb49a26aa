// Clipboard and drag content: an item is a bag of typed entries (a file kind of the registry and a
// path, bytes, text or a provider that produces one of them on demand) plus named user data; a
// content is the item list of one copy, paste or drag. No GUI here: the preset lists make and read
// items, the editor's clipboard code carries them to and from the system.
#pragma once

#include "soundsets/AM_UserDataMixIn.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace AM_Clipboard {

using Type = int; // an AM_FileKind id

class Item;

// The compatibility code a receiver stores as "ClipboardError" on an item it refused:
// 1 another product, 2 another module type, 3 not a usable preset file or folder.
struct Error {
    int code = 0;
};

// What a preset list says of itself to its items.
struct ListIdentity {
    int listKind = 0;           // 0 presets, 2 module presets, 4 tunings
    std::string product;        // the running product ("Korvane")
    std::string subProduct;     // its sub-product ("Solo")
    std::string moduleType;     // the list's module type ("main" for whole presets)
    std::vector<Type> accepted; // the kinds the list takes
};

using FileProvider =
    std::function<std::optional<std::filesystem::path>(const Item&, const std::filesystem::path&)>;
using BytesProvider = std::function<std::optional<std::vector<std::uint8_t>>(const Item&)>;
using TextProvider = std::function<std::optional<std::string>(const Item&)>;

struct Entry {
    enum Source : int { kFile = 1, kBytes = 2, kText = 3 };
    int source = kFile;
    Type kind = 0;
    bool promised = false;
    std::variant<std::filesystem::path, std::vector<std::uint8_t>, std::string, FileProvider, BytesProvider,
                 TextProvider>
        content;

    // Raises std::bad_variant_access when the entry holds no path.
    const std::filesystem::path& path() const { return std::get<std::filesystem::path>(content); }
    bool holdsPath() const { return std::holds_alternative<std::filesystem::path>(content); }
};

struct Query {
    std::vector<Type> kinds; // empty: any kind
    int source = 0;
    bool matchSource = false;
    bool promised = false;
    bool matchPromised = false;

    static Query ofKinds(std::vector<Type> kinds) { return Query{std::move(kinds)}; }
    bool matches(const Entry& entry) const;
};

class Item : public AM_UserDataMixIn {
public:
    Item() = default;
    // One file entry, not promised.
    Item(std::filesystem::path path, Type kind);
    // One text entry, not promised.
    static Item fromText(std::string text, Type kind);

    void addText(std::string text, Type kind);
    void addCString(const char* text, Type kind);
    void addProvider(FileProvider provider, Type kind);
    // For every ancestor of the kind, a promised entry that fetches this item's data of the kind:
    // text for a text kind, else bytes. So a "JSON" item also offers "Text".
    void addAncestorKindEntries(Type kind);
    // "Product" and "Sub-Product" for a product-specific list content, then always
    // "Short-Module-Type". Raises std::runtime_error("unsupported type") for another list kind.
    void addProductEntries(const ListIdentity& list);

    const Entry* findEntry(const Query& query) const;
    bool hasEntry(Type kind, int source, bool promised) const;
    std::optional<std::string> getData(std::optional<Type> kind = std::nullopt) const;
    std::optional<std::vector<std::uint8_t>> getBytes(std::optional<Type> kind = std::nullopt) const;
    std::optional<std::filesystem::path> callProvider(const std::filesystem::path& folder,
                                                      std::optional<Type> kind = std::nullopt) const;
    // The default file provider: writes the item's data of the kind into a free file of the folder.
    static std::optional<std::filesystem::path> getPromisedPath(const Item& item, Type kind,
                                                                const std::filesystem::path& folder);
    // 0 compatible, 2 another module type, 3 no "Short-Module-Type"; between two whole-preset lists
    // any sub-product difference answers non-zero.
    int checkProductCompatibility(const ListIdentity& list) const;

    std::vector<Entry> entries;

private:
    const Entry* firstOfKind(std::optional<Type> kind) const;
};

class Content {
public:
    void addItem(Item item);
    const Item* findItem(const Query& query) const;
    // Every item with its first matching entry, in item order.
    std::vector<std::pair<Item*, const Entry*>> collectEntries(const Query& query);
    std::vector<std::pair<const Item*, const Entry*>> collectEntries(const Query& query) const;
    std::optional<std::string> makeKindQuery(Type kind) const;
    // The paths of matching path entries of the items that are compatible with the list (any item
    // without a list).
    std::vector<std::filesystem::path> collectEntriesForList(const Query& query,
                                                             const ListIdentity* list) const;
    // At most one not-promised file path per compatible item, the kinds tried in order (the list's
    // accepted kinds by default).
    std::vector<std::filesystem::path>
    resolvePaths(const ListIdentity& list,
                 const std::optional<std::vector<Type>>& kinds = std::nullopt) const;

    std::vector<Item> items;
    std::size_t count = 0;
    std::uint32_t headerKind = 0;
    std::uint32_t headerFlag = 0;
    std::uint32_t changeCount = 0;
};

} // namespace AM_Clipboard
