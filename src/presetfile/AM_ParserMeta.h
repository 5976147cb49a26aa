// The meta block parser: walks the "/*@Meta" ... "*/" block at the top of a preset text (or a whole
// tag definition file, which has no marker) once and reports keys, values, category groups and
// sub-values to a delegate. Nothing is loaded; the text is only read inside the given view.
#pragma once

#include <string>
#include <string_view>

namespace AM_Parser {

// Encoding code handed with every value: which marker opened the block.
enum MetaEncoding : int { kNoMarker = 0, kLegacyMarker = 2, kUtf8Marker = 3 };

// Callbacks of parseMeta. The texts are views into the parsed text, valid during the call only.
class Delegate {
public:
    virtual ~Delegate() = default;
    virtual void onFavourite(int number) = 0;
    virtual void onKey(std::string_view key) = 0;
    // A category list switched to a new group.
    virtual void onSubCategory(std::string_view key, std::string_view group, std::string_view subPart) = 0;
    // Escapes of quoted values are not undone; converting legacy texts is the delegate's business.
    virtual void onValue(std::string_view key, std::string_view group, std::string_view value,
                         std::string_view subPart, int encoding) = 0;
    virtual void onEnd() = 0;
    // True: in a category list a value without a group becomes its own group, cleared after the value.
    virtual bool groupsEachValue() const = 0;
    // True: a text without the marker is refused.
    virtual bool needsMetaMarker() const = 0;
    // For the key "CategoriesHidden", which is then reported as "Categories".
    virtual void onHiddenCategories(int flag) = 0;
};

// The four quoted texts a preset list shows of a preset.
struct PresetMeta {
    std::string author;
    std::string usage;
    std::string description;
    std::string bank;
};

// Fills a PresetMeta from the quoted values of "Author", "Usage", "Description" and "Bank".
class MetaDelegate : public Delegate {
public:
    explicit MetaDelegate(PresetMeta& meta) : meta_(meta) {}
    void onFavourite(int) override {}
    void onKey(std::string_view) override {}
    void onSubCategory(std::string_view, std::string_view, std::string_view) override {}
    void onValue(std::string_view key, std::string_view group, std::string_view value,
                 std::string_view subPart, int encoding) override;
    void onEnd() override {}
    bool groupsEachValue() const override { return true; }
    bool needsMetaMarker() const override { return true; }
    void onHiddenCategories(int) override {}

private:
    PresetMeta& meta_;
};

// False when the delegate needs the marker and the text has none, or when a text without marker
// holds "*/"; true otherwise, after onEnd.
bool parseMeta(std::string_view text, Delegate& delegate);

// Resets meta and fills it from text; the texts stay empty when the text has no marker.
PresetMeta& readPresetMeta(PresetMeta& meta, std::string_view text);

} // namespace AM_Parser
