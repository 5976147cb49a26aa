// The preset inspector over a real preset list and database: a tagged library ("Local" with Bass,
// Bass2, Pads and "[Pads]"), the views' engine with the "PCore" meta parameters bound to the
// inspector's ports, and an offscreen context the inspector measures its text with.
#pragma once

#include "BrowserViewsRig.h"
#include "browserviews/AM_View_PresetInspector.h"
#include "controls/AM_View_Header.h"
#include "layout/AM_View_Label.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_Sqlite.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kinspector {

namespace fs = std::filesystem;

// Groups: 0 Favourites, 1 Categories with the sub-groups 2 Bass and 3 Pad, 4 Features, 5 Character (pairs).
inline const char* const kInspectorTags =
    "Favourites: 9\n"
    "Categories:\n"
    "'Bass: Sub, Reese/RS, Acid, Wobble, Growl, Pluck, Fm, Dub, Slap, Mid, Drone,\n"
    "Pad/PD: Warm/WM, Glass/GL'\n"
    "\n"
    "Features:\n"
    "'Arp, Sequence/Seq, Chord'\n"
    "\n"
    "Character:\n"
    "'Bright/B, Dark/D, Wide, Narrow'\n";

// "PCore" with the preset format and the seven meta texts, each with storage of its own.
class InspectorCoreModule : public ktest::TestModule {
public:
    static constexpr int kTextSize = 512;
    using ktest::TestModule::TestModule;
    void* getParameterPointer(std::int32_t i) override {
        if (i >= 1 && i <= 7) return texts[i - 1];
        return ktest::TestModule::getParameterPointer(i);
    }
    char texts[7][kTextSize] = {};
};

inline void buildInspectorCore(ktest::TestEngine& e) {
    const auto text = [](const char* shortName) {
        return ParameterInfo(shortName, shortName, AM_ParamKind::kComplexText, 0,
                             InspectorCoreModule::kTextSize - 1, 0, "");
    };
    e.addModule(new InspectorCoreModule(
        &e, "PCore: Core",
        {ParameterInfo("PForm", "Preset Format", AM_ParamKind::kInteger, 0, 1, 0, ""), text("MetaA"),
         text("MetaB"), text("MetaD"), text("MetaH"), text("MetaCat"), text("MetaF"), text("MetaCha")}));
}

struct InspectorLibrary : ktest::TagFiles {
    fs::path localDir = dir / "Presets" / "Solo";
    fs::path userDir = dir / "UserPresets" / "Solo";
    fs::path dbFile = dir / "Solo_Presets.presetsdb";
    std::shared_ptr<AM_Presets::Database> db;
    std::unique_ptr<ktest::RigList> main;

    InspectorLibrary() {
        writeDefinition(kInspectorTags);
        writeMap();
        fs::create_directories(localDir);
        fs::create_directories(userDir);
        main = std::make_unique<ktest::RigList>(localDir, userDir);
        const std::string state = main->vm.presetWith("VCC", "Porta", 17.0f);
        for (const char* file : {"Bass/Sub One.vkp", "Bass/Punch.vkp", "Bass/Deep/Low.vkp", "Bass2/Other.vkp",
                                 "Pads/Air.vkp", "[Pads]/Bracket.vkp"})
            ktest::writeFile(localDir / file, state);
        ktest::writeFile(userDir / "Mine.vkp", state);
        db = std::make_shared<AM_Presets::Database>(dbFile, std::make_shared<AM_Presets::PresetScanSteps>());
        db->addScanRoot("\\Local", localDir);
        db->addScanRoot("\\User", userDir);
        db->open(definition, nksMap, false, false, false);
        ktest::waitForScan(db->impl());
        main->attach(db);
    }
    ~InspectorLibrary() { main.reset(); }
    ModulePresetList& list() { return main->list; }
    AM_Presets::Database::Impl& impl() { return db->impl(); }
    const AM_Tags::Description& model() { return impl().tagModel(); }
    std::int64_t idOf(const fs::path& file) { return impl().findPresetIDForFile(file).value_or(-1); }
    // The tag's id by its name within the named group.
    std::int64_t tag(const char* group, const char* name) {
        const AM_Tags::TagGroup* g = AM_Tags::findGroup(model(), group, AM_Tags::compareBytes);
        const AM_Tags::Tag* t = g ? g->findTag(name, AM_Tags::compareBytes) : nullptr;
        return t ? t->tagID : -1;
    }
    std::int64_t groupID(const char* group) {
        const AM_Tags::TagGroup* g = AM_Tags::findGroup(model(), group, AM_Tags::compareBytes);
        return g ? g->tagGroupID : -1;
    }
    // The preset becomes the list's current one, as a load would leave it.
    void makeCurrent(const fs::path& file) {
        list().setCurrentPreset(file.stem().string(), file.extension().string(), idOf(file));
    }
    std::vector<std::int64_t> tagsOf(std::int64_t presetID) {
        std::vector<std::int64_t> out;
        for (const auto& [group, ids] : impl().readPresetInfo(presetID).tags)
            out.insert(out.end(), ids.begin(), ids.end());
        return out;
    }
};

// The inspector in a control rig whose view interface hands it the library's list.
struct InspectorRig {
    InspectorLibrary lib;
    klabel::FallbackFont font;
    kvc::ControlRig rig{buildInspectorCore};
    kvc::TestControl* root = rig.makeRoot();
    AM_AGG_Context measuring{400, 400};
    AM_View_PresetInspector* inspector = nullptr;

    using Theme = std::vector<std::pair<const char*, std::uint32_t>>;

    // The theme's colours are there before the inspector takes its slots from them.
    explicit InspectorRig(bool bind = true, const AM_Rect& rect = {0, 0, 220, 300}, const Theme& theme = {}) {
        rig.viewMan.addNamedColour("black", 0x000000FFu);
        for (const auto& [colourName, rgba] : theme)
            rig.viewMan.addNamedColour(colourName, rgba);
        rig.vi.addList("Presets", 0)->model = &lib.list();
        inspector = new AM_View_PresetInspector(&rig.viewMan, rect);
        root->addChild(inspector, AM_ViewControl::kAllLayers, false);
        inspector->setControlFlags(0);
        inspector->setMeasuringContext(&measuring);
        if (bind) {
            const char* const bound[] = {nullptr,   nullptr, "MetaA",   "MetaD", "MetaH",
                                         "MetaCat", "MetaF", "MetaCha", "MetaB"};
            for (int port = 0; port < AM_View_PresetInspector::kPortCount; ++port)
                if (bound[port]) inspector->connectParameterPort(port, rig.param("PCore", bound[port]));
        }
    }
    // The views' engine text of a meta parameter, and a new value for it (as the engine would show
    // the loaded sound's meta data).
    std::string meta(const char* parameter) {
        return static_cast<const char*>(
            rig.vi.getParameterValue(static_cast<std::int32_t>(rig.param("PCore", parameter)->ParamID)));
    }
    void setMeta(const char* parameter, const std::string& text) {
        rig.vi.view_setParameter(static_cast<std::int32_t>(rig.param("PCore", parameter)->ParamID),
                                 text.c_str());
    }
    // The GUI was loaded: the inspector builds at once (its context can measure).
    void start() { inspector->receiveMessage(nullptr, AM_ViewControl::kMsgGuiInitialised, 0, nullptr); }
    void tick() { inspector->layoutPass(); }
    std::vector<std::string> buttonTexts(AM_View_Header* header) {
        std::vector<std::string> out;
        for (AM_StateButton::Control* b : inspector->tagButtons(header))
            out.push_back(b->getText());
        return out;
    }
};

} // namespace kinspector
