// A tagged library for the tag views: native presets in "Local" and "User" scanned into a real
// database whose tag model has "Categories" with four sub-groups, "Features", the pairs of
// "Character" (mode 1) and eight favourite marks; presets tagged across the groups, one of them at
// the limit of ten category tags, with authors, banks and descriptions written back into their
// files. The editor side is the views rig over the list "Presets"; its "PCore" meta parameters
// follow the current preset (makeCurrent, follow).
#pragma once

#include "BrowserViewsRig.h"
#include "params/ParameterInfo.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_TagModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kbv {

// Groups: 0 Favourites (Junk, marks 1..8), 1 Categories, 2 Bass, 3 Pad, 4 Lead, 5 Keys, 6 Features,
// 7 Character. A sub-group's first tag carries its own name ("Bass" 20000).
inline const char* const kTagModelDefinition = "Favourites: 9\n"
                                               "Categories:\n"
                                               "'Bass: Sub, Reese,\n"
                                               "Pad: Warm, Glass,\n"
                                               "Lead/LD: Mono Lead, Poly Lead,\n"
                                               "Keys: Piano, Organ, Bell, Clav'\n"
                                               "\n"
                                               "Features:\n"
                                               "'Arp, Sequence/Seq, Chord, Mod Wheel/MW'\n"
                                               "\n"
                                               "Character:\n"
                                               "'Bright/B, Dark/D, Wide/W, Narrow/N, Soft/S, Hard/H'\n";

// The tag ids of kTagModelDefinition.
namespace TagIds {
constexpr std::int64_t kJunk = 0, kMark1 = 1;
constexpr std::int64_t kCategories = 1, kBassGroup = 2, kPadGroup = 3, kLeadGroup = 4, kKeysGroup = 5,
                       kFeaturesGroup = 6, kCharacterGroup = 7;
constexpr std::int64_t kBass = 20000, kSub = 20001, kReese = 20002;
constexpr std::int64_t kPad = 30000, kWarm = 30001, kGlass = 30002;
constexpr std::int64_t kLead = 40000, kMonoLead = 40001, kPolyLead = 40002;
constexpr std::int64_t kKeys = 50000, kPiano = 50001, kOrgan = 50002, kBell = 50003, kClav = 50004;
constexpr std::int64_t kArp = 60000, kSequence = 60001, kChord = 60002, kModWheel = 60003;
constexpr std::int64_t kBright = 70000, kDark = 70001, kWide = 70002, kNarrow = 70003, kSoft = 70004,
                       kHard = 70005;
} // namespace TagIds

// One preset of the library: its folder below a domain, name, meta texts and tags.
struct TaggedPreset {
    bool user = false; // "User" instead of "Local"
    std::string folder, name;
    std::string author, bank, description, usage;
    std::vector<std::int64_t> tags;
    std::int32_t mark = -1;
};

// Local: Bass (Sub Bass, Reese Bass), Pads (Warm Pad, Glass Pad, Plain Pad), Keys (Full Keys, ten
// category tags: the limit); User: Mine (Mine One). "Plain Pad" has no tags, no author, no bank.
inline std::vector<TaggedPreset> taggedPresets() {
    using namespace TagIds;
    return {
        {false,
         "Bass",
         "Sub Bass",
         "Ann",
         "Low End",
         "Deep\r\nround\r\nsub",
         "Play low",
         {kSub, kArp, kDark},
         -1},
        {false, "Bass", "Reese Bass", "Bo", "", "Detuned saws", "", {kReese, kChord, kWide, kHard}, 1},
        {false,
         "Pads",
         "Warm Pad",
         "Ann",
         "Soft Things",
         "Slow",
         "Hold chords",
         {kWarm, kChord, kBright, kSoft},
         -1},
        {false, "Pads", "Glass Pad", "", "Soft Things", "", "", {kPad, kSequence, kModWheel, kNarrow}, 2},
        {false, "Pads", "Plain Pad", "", "", "", "", {}, -1},
        {false,
         "Keys",
         "Full Keys",
         "Cy",
         "Keys Bank",
         "Everything",
         "",
         {kBass, kSub, kReese, kPad, kWarm, kGlass, kLead, kMonoLead, kPiano, kOrgan, kArp, kBright},
         -1},
        {true, "Mine", "Mine One", "Me", "Mine", "Mine", "", {kMonoLead, kArp, kSequence, kDark}, -1},
    };
}

// The database and the list "Presets" over the tagged library. definition replaces the tag model
// (the presets keep only the tags it knows).
struct TaggedLibrary : ktest::TagFiles {
    fs::path localDir = dir / "Presets" / "Solo";
    fs::path userDir = dir / "UserPresets" / "Solo";
    fs::path dbFile = dir / "Solo_Presets.presetsdb";
    std::shared_ptr<AM_Presets::Database> db;
    std::unique_ptr<ktest::RigList> main;
    std::vector<TaggedPreset> presets = taggedPresets();

    explicit TaggedLibrary(const std::string& definitionText = kTagModelDefinition) {
        writeDefinition(definitionText);
        writeMap();
        fs::create_directories(localDir);
        fs::create_directories(userDir);
        main = std::make_unique<ktest::RigList>(localDir, userDir);
        const std::string state = main->vm.presetWith("VCC", "Porta", 17.0f);
        for (const TaggedPreset& p : presets)
            ktest::writeFile(fileOf(p), state);
        db = std::make_shared<AM_Presets::Database>(dbFile, std::make_shared<AM_Presets::PresetScanSteps>());
        db->addScanRoot("\\Local", localDir);
        db->addScanRoot("\\User", userDir);
        db->open(definition, nksMap, false, false, false);
        ktest::waitForScan(db->impl());
        main->attach(db);
        main->list.setNameLimit(64);
        const AM_Tags::Description& model = impl().tagModel();
        for (const TaggedPreset& p : presets) {
            const std::int64_t id = presetId(p.name);
            if (id < 0) continue;
            impl().updatePresetField(id, 1, p.author);
            impl().updatePresetField(id, 2, p.description);
            impl().updatePresetField(id, 3, p.usage);
            impl().updatePresetField(id, 7, p.bank);
            for (std::int64_t tag : p.tags)
                if (AM_Tags::groupOfTag(model, tag)) impl().tagsNoCheck(id, {tag});
            if (p.mark >= 0) impl().setTagInRange(id, p.mark);
            main->list.writeMetaToFile(id);
        }
    }
    ~TaggedLibrary() { main.reset(); }
    TaggedLibrary(const TaggedLibrary&) = delete;
    TaggedLibrary& operator=(const TaggedLibrary&) = delete;

    ModulePresetList& list() { return main->list; }
    ktest::EngineViewMan& model() { return main->vm; }
    AM_Presets::Database::Impl& impl() { return db->impl(); }
    const AM_Tags::Description& tagModel() { return impl().tagModel(); }
    fs::path fileOf(const TaggedPreset& p) const {
        return (p.user ? userDir : localDir) / p.folder / (p.name + ".vkp");
    }
    fs::path fileOf(const std::string& name) const {
        for (const TaggedPreset& p : presets)
            if (p.name == name) return fileOf(p);
        return {};
    }
    std::string fileText(const std::string& name) const {
        std::ifstream in(fileOf(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // -1 when the database has no such preset.
    std::int64_t presetId(const std::string& name) {
        AM_Sqlite::Statement s(impl().connection(), "SELECT presetID FROM main.presets WHERE name=?;");
        s.bindText(1, name);
        return s.step() == SQLITE_ROW ? s.columnInt64(0) : -1;
    }
    // The preset's tag rows (marks and Junk included), ascending.
    std::vector<std::int64_t> tagRows(const std::string& name) {
        return ktest::tagRows(impl().connection(), presetId(name));
    }
    // Tree paths: "\Local\Bass", "\User\Mine".
    PresetFolder* folder(const std::string& treePath) { return main->folder(treePath); }
    void select(const std::string& treePath) {
        list().selectFolder(folder(treePath), false);
        list().clearSelection();
    }
};

// The names of the "PCore" meta parameters, in the order the list clears them.
inline const char* const kMetaParameterNames[] = {"MetaA",   "MetaD", "MetaH",  "MetaB",
                                                  "MetaCat", "MetaF", "MetaCha"};

// The tagged library with the views rig over its list. The model writes the meta parameters into
// its own engine; follow() hands them to the editor's engine, as the shared engine of the product
// would, and from there to the ports bound to them.
struct TagModelFixture {
    TaggedLibrary lib;
    ViewsRig views;

    explicit TagModelFixture(const std::string& definitionText = kTagModelDefinition)
        : lib(definitionText), views(&lib.list()) {}

    ModulePresetList& list() { return lib.list(); }
    AM_Presets::Database::Impl& impl() { return lib.impl(); }
    const AM_Tags::Description& tagModel() { return lib.tagModel(); }
    kvc::ControlViewMan& viewMan() { return views.rig.viewMan; }
    // The editor's meta parameter (nullptr when the core module lacks it).
    const ParameterInfo* metaParameter(const char* name) { return views.rig.param("PCore", name); }
    // The model's value of a meta parameter and the editor's.
    std::string modelMeta(const char* name) { return lib.model().text("PCore", name); }
    std::string editorMeta(const char* name) {
        const ParameterInfo* info = metaParameter(name);
        if (!info) return {};
        const auto* text = static_cast<const char*>(
            views.rig.vi.getParameterValue(static_cast<std::int32_t>(info->ParamID)));
        return text ? std::string(text) : std::string();
    }
    // Copies every meta parameter that differs from the model's engine into the editor's engine.
    void follow() {
        for (const char* name : kMetaParameterNames) {
            const std::string value = modelMeta(name);
            if (value == editorMeta(name)) continue;
            if (const ParameterInfo* info = metaParameter(name))
                views.rig.vi.view_setParameter(static_cast<std::int32_t>(info->ParamID), value.c_str());
        }
    }
    // Makes the preset current as a load would: the list's current preset, the author,
    // description, usage, bank and tag texts in the meta parameters, then follow().
    void makeCurrent(const std::string& name) {
        const std::int64_t id = lib.presetId(name);
        list().setCurrentPreset(name, ".vkp", id);
        const AM_Presets::PresetMeta meta = impl().readPresetInfo(id);
        lib.model().setText("PCore", "MetaA", meta.author);
        lib.model().setText("PCore", "MetaD", meta.description);
        lib.model().setText("PCore", "MetaH", meta.usage);
        list().writeBankMeta();
        list().writeCategoriesMeta();
        list().writeFeaturesMeta();
        list().writeCharacterMeta();
        follow();
    }
};

} // namespace kbv
