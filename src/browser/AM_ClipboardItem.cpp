// Clipboard items and contents: building entries, finding them, reading their data.
#include "browser/AM_ClipboardItem.h"

#include "foundation/AM_FileNames.h"
#include "foundation/AM_Log.h"
#include "presetfile/AM_FileKind.h"
#include "presetfile/AM_ParserScan.h"

#include <algorithm>
#include <fmt/format.h>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace AM_Clipboard {

// The conditions are joined by "and", and one that is not switched on lets the entry pass. source
// and promised count only when their match flags are set, so a query from ofKinds accepts the kind
// from a file, bytes or text, promised or not.
bool Query::matches(const Entry& entry) const {
    if (!kinds.empty() && std::find(kinds.begin(), kinds.end(), entry.kind) == kinds.end()) return false;
    if (matchSource && entry.source != source) return false;
    if (matchPromised && entry.promised != promised) return false;
    return true;
}

Item::Item(fs::path path, Type kind) {
    // The content's C++ type picks the variant alternative, and the source must agree with it,
    // because the readers below look at the source first and then ask for the alternatives that
    // belong to it.
    entries.push_back({Entry::kFile, kind, false, std::move(path)});
}

Item Item::fromText(std::string text, Type kind) {
    Item item;
    item.addText(std::move(text), kind);
    return item;
}

// Appends without looking for an entry of the same kind. Lookups return the first match, so when a
// kind is added twice the earlier text is the one that getData finds.
void Item::addText(std::string text, Type kind) {
    entries.push_back({Entry::kText, kind, false, std::move(text)});
}

void Item::addCString(const char* text, Type kind) {
    // A null pointer becomes an empty text, since building a std::string from null is undefined.
    // The entry is added all the same, so the kind can be found.
    addText(text ? std::string(text) : std::string(), kind);
}

void Item::addProvider(FileProvider provider, Type kind) {
    // Marked as promised because no file exists yet; the provider is stored here and runs when
    // callProvider picks this entry.
    entries.push_back({Entry::kFile, kind, true, std::move(provider)});
}

// The added entries hold no data of their own. Their providers capture just the kind and receive
// the item as an argument when they are called, so they still work after the item has been copied
// or moved into a Content, where a captured this pointer would dangle.
void Item::addAncestorKindEntries(Type kind) {
    const std::vector<int> chain = AM_FileKind::parentChain(kind);
    const bool text = AM_FileKind::isTextKind(kind);
    // Starts at index 1 and so leaves out the chain's first element; a chain of a single kind adds
    // nothing.
    for (std::size_t i = 1; i < chain.size(); ++i) {
        if (text)
            entries.push_back({Entry::kText, chain[i], true,
                               TextProvider([kind](const Item& item) { return item.getData(kind); })});
        else
            entries.push_back({Entry::kBytes, chain[i], true,
                               BytesProvider([kind](const Item& item) { return item.getBytes(kind); })});
    }
}

// Writes the entries that checkProductCompatibility reads back on the receiving side. The kind
// chosen from the list serves just to decide whether the product texts belong on the item; it is
// not stored itself.
void Item::addProductEntries(const ListIdentity& list) {
    Type kind = 0;
    switch (list.listKind) {
    case 0:
        kind = AM_FileKind::Patch;
        break;
    case 2:
        kind = AM_FileKind::ModulePreset;
        break;
    case 4:
        kind = AM_FileKind::Tuning;
        break;
    default:
        // Thrown before the first addText, so a refused list kind leaves the item's entries
        // unchanged.
        throw std::runtime_error("unsupported type");
    }
    if (AM_FileKind::isProductSpecific(kind)) {
        addText(list.product, AM_FileKind::Product);
        addText(list.subProduct, AM_FileKind::SubProduct);
    }
    // Added outside the condition because checkProductCompatibility answers 3 for an item without
    // this entry.
    addText(list.moduleType, AM_FileKind::ShortModuleType);
}

// The pointer leads into the entries vector, so adding an entry can invalidate it. The order of
// adding decides which of several matches is returned.
const Entry* Item::findEntry(const Query& query) const {
    for (const Entry& e : entries)
        if (query.matches(e)) return &e;
    return nullptr;
}

bool Item::hasEntry(Type kind, int source, bool promised) const {
    // Both match flags are set, so promised = false means "not promised" and not "either". A
    // caller that accepts both has to ask twice, as getPromisedPath does.
    return findEntry(Query{{kind}, source, true, promised, true}) != nullptr;
}

// Without a kind, the first entry's kind is taken, and the search then ends at that very entry.
// The empty test has to come first because front() on an empty vector is undefined.
const Entry* Item::firstOfKind(std::optional<Type> kind) const {
    if (entries.empty()) return nullptr;
    const Type wanted = kind ? *kind : entries.front().kind;
    return findEntry(Query::ofKinds({wanted}));
}

// The first entry of the kind decides alone. If a file entry of the kind stands before a text
// entry of the same kind, the result is nullopt, because the later entry is not tried.
std::optional<std::string> Item::getData(std::optional<Type> kind) const {
    const Entry* e = firstOfKind(kind);
    if (!e) return std::nullopt;
    if (e->source == Entry::kText) {
        if (const auto* text = std::get_if<std::string>(&e->content)) return *text;
        if (const auto* provider = std::get_if<TextProvider>(&e->content)) return (*provider)(*this);
        return std::nullopt;
    }
    // Bytes are handed out as text just for kinds registered as text. They are copied one to one
    // into the string, with no change of encoding.
    if (e->source == Entry::kBytes && AM_FileKind::isTextKind(e->kind)) {
        if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&e->content))
            return std::string(bytes->begin(), bytes->end());
        if (const auto* provider = std::get_if<BytesProvider>(&e->content)) {
            const auto bytes = (*provider)(*this);
            if (bytes) return std::string(bytes->begin(), bytes->end());
        }
    }
    // File entries end up here: their path is not opened to read text from it. A bytes provider
    // that returned nothing arrives here too.
    return std::nullopt;
}

// The counterpart of getData. Text turns into bytes for any kind, whereas getData turns bytes into
// text for text kinds alone.
std::optional<std::vector<std::uint8_t>> Item::getBytes(std::optional<Type> kind) const {
    const Entry* e = firstOfKind(kind);
    if (!e) return std::nullopt;
    if (e->source == Entry::kBytes) {
        if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&e->content)) return *bytes;
        if (const auto* provider = std::get_if<BytesProvider>(&e->content)) return (*provider)(*this);
        return std::nullopt;
    }
    if (e->source == Entry::kText) {
        std::optional<std::string> text;
        // The variant holds one alternative at a time, so at most one of the two assignments runs.
        // The text "abc" gives three bytes with no terminator, and an empty text gives an empty
        // vector, not nullopt.
        if (const auto* t = std::get_if<std::string>(&e->content)) text = *t;
        if (const auto* provider = std::get_if<TextProvider>(&e->content)) text = (*provider)(*this);
        if (text) return std::vector<std::uint8_t>(text->begin(), text->end());
    }
    return std::nullopt;
}

std::optional<fs::path> Item::callProvider(const fs::path& folder, std::optional<Type> kind) const {
    for (const Entry& e : entries) {
        // Skips entries that are not promised files, and those of another kind when one was asked
        // for. The first entry that passes settles the result, even if its provider returns
        // nullopt.
        if (e.source != Entry::kFile || !e.promised || (kind && e.kind != *kind)) continue;
        if (const auto* provider = std::get_if<FileProvider>(&e.content)) return (*provider)(*this, folder);
        return std::nullopt;
    }
    return std::nullopt;
}

// Errors derived from std::exception do not leave this function: they are logged and the caller
// gets nullopt, as from a provider that has nothing to give.
std::optional<fs::path> Item::getPromisedPath(const Item& item, Type kind, const fs::path& folder) {
    try {
        std::string name;
        // The user data must hold exactly a std::string. Another type, even a const char*, makes
        // any_cast throw, which ends in the handler below.
        if (const boost::any* drop = item.findUserData("DropName"))
            name = boost::any_cast<std::string>(*drop);
        else
            name = std::string(AM_FileKind::nameOf(kind));
        const std::vector<std::string_view> extensions = AM_FileKind::extensionsOf(kind);
        const std::string extension = extensions.empty() ? std::string() : std::string(extensions.front());
        // The kind's first extension is appended as it is, with no separator added; a kind without
        // extensions gives the bare name.
        fs::path target = folder / (name + extension);
        if (fs::exists(target))
            target = AM_STD::nextNumberedPath(folder, name, static_cast<std::size_t>(-1), extension);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot create " + target.string());
        std::optional<std::vector<std::uint8_t>> bytes;
        // hasEntry compares the promised flag exactly, hence the two questions. Without a bytes
        // entry the data is fetched as text and copied byte by byte.
        if (item.hasEntry(kind, Entry::kBytes, false) || item.hasEntry(kind, Entry::kBytes, true))
            bytes = item.getBytes(kind);
        else if (const auto text = item.getData(kind))
            bytes = std::vector<std::uint8_t>(text->begin(), text->end());
        if (bytes)
            out.write(reinterpret_cast<const char*>(bytes->data()),
                      static_cast<std::streamsize>(bytes->size()));
        // Closing flushes the buffered data, so the stream is tested after it; a test before it
        // could miss a write that fails at the flush.
        out.close();
        if (!out) throw std::runtime_error("cannot write " + target.string());
        return target;
    } catch (const std::exception& e) {
        // The finished text is passed as an argument to "%s", so that a percent sign in a folder
        // name or error message is not taken for a format.
        AM_printMessage("%s", fmt::format("ERROR[AM_Clipboard::Item::getPromisedPath(Item,{},{})]: {}", kind,
                                          folder.string(), e.what()));
    }
    return std::nullopt;
}

// Works from the item's own texts and does not open the preset file.
int Item::checkProductCompatibility(const ListIdentity& list) const {
    const std::optional<std::string> moduleType =
        findEntry(Query{{AM_FileKind::ShortModuleType}, Entry::kText, true})
            ? getData(AM_FileKind::ShortModuleType)
            : std::nullopt;
    if (!moduleType) return 3;
    // A missing sub-product reads as an empty string. Between two "main" lists, an item without
    // one meets a list of "Solo" as "" against "Solo" and gets 1.
    const std::string subProduct = getData(AM_FileKind::SubProduct).value_or(std::string());
    // Another sub-product of whole presets reads as another product.
    if (list.moduleType == "main" && *moduleType == "main") return subProduct == list.subProduct ? 0 : 1;
    // The list's value comes before the item's in both pairs.
    return AM_Parser::isCompatiblePreset(list.subProduct, subProduct, list.moduleType, *moduleType);
}

// ---------------------------------------------------------------- contents

void Content::addItem(Item item) {
    // items and count are both public and are kept in step here; pushing to items directly would
    // leave count behind.
    items.push_back(std::move(item));
    ++count;
}

// The pointer leads into items and can be invalidated by a later addItem.
const Item* Content::findItem(const Query& query) const {
    for (const Item& item : items)
        if (item.findEntry(query)) return &item;
    return nullptr;
}

// Gives changeable items, so a caller can store user data on them. An item with several matching
// entries appears once, with the first. The pointers hold until items or an item's entries change.
std::vector<std::pair<Item*, const Entry*>> Content::collectEntries(const Query& query) {
    std::vector<std::pair<Item*, const Entry*>> out;
    for (Item& item : items)
        if (const Entry* e = item.findEntry(query)) out.emplace_back(&item, e);
    return out;
}

// The read-only twin, which collectEntriesForList needs because it is const itself.
std::vector<std::pair<const Item*, const Entry*>> Content::collectEntries(const Query& query) const {
    std::vector<std::pair<const Item*, const Entry*>> out;
    for (const Item& item : items)
        if (const Entry* e = item.findEntry(query)) out.emplace_back(&item, e);
    return out;
}

// Prefers a text entry anywhere in the content to another source in an earlier item: if item 0
// holds bytes of the kind and item 1 holds text, item 1 answers. When that text comes from a
// provider, its result is returned as it is, even nullopt.
std::optional<std::string> Content::makeKindQuery(Type kind) const {
    if (const Item* item = findItem(Query{{kind}, Entry::kText, true}))
        if (const Entry* e = item->findEntry(Query{{kind}, Entry::kText, true})) {
            if (const auto* text = std::get_if<std::string>(&e->content)) return *text;
            if (const auto* provider = std::get_if<TextProvider>(&e->content)) return (*provider)(*item);
        }
    // Reached when no item offers the kind as text. getData then converts bytes if the kind is a
    // text kind.
    if (const Item* item = findItem(Query::ofKinds({kind}))) return item->getData(kind);
    return std::nullopt;
}

std::vector<fs::path> Content::collectEntriesForList(const Query& query, const ListIdentity* list) const {
    std::vector<fs::path> out;
    for (const auto& [item, entry] : collectEntries(query)) {
        // A null list switches the check off; with a list, any code other than 0 drops the item.
        if (list && item->checkProductCompatibility(*list) != 0) continue;
        // path() throws std::bad_variant_access for an entry that holds something else, so the
        // query has to be narrowed to entries with a path, which leaves out promised files with
        // their providers.
        out.push_back(entry->path());
    }
    return out;
}

std::vector<fs::path> Content::resolvePaths(const ListIdentity& list,
                                            const std::optional<std::vector<Type>>& kinds) const {
    // Both choices are existing vectors, so the reference binds without a copy. A given but empty
    // vector is used as it stands and yields no paths; it does not fall back to the accepted
    // kinds.
    const std::vector<Type>& tried = kinds ? *kinds : list.accepted;
    std::vector<fs::path> out;
    for (const Item& item : items) {
        for (Type kind : tried) {
            const Entry* e = item.findEntry(Query{{kind}, Entry::kFile, true, false, true});
            // An item without a path for this kind goes on to the next kind in the list.
            if (!e || !e->holdsPath()) continue;
            if (item.checkProductCompatibility(list) == 0) out.push_back(e->path());
            // Leaves the loop whether or not the item was compatible, since that check depends on
            // the item and the list and not on the kind tried. An item with paths for both of two
            // tried kinds gives just the path of the first.
            break;
        }
    }
    return out;
}

} // namespace AM_Clipboard
