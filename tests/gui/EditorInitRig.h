// Helpers for the editor start-up, preference, command and pane-menu tests: a view interface that
// answers the "PCore" parameters the manager uses ("MidiC", "GScale", "GFile") and records what the
// manager sends, and an offscreen editor over it whose preferences live in a test data folder.
#pragma once

#include "ViewManInputRig.h"
#include "ViewManRig.h"
#include "graphics/PngWriter.h"
#include "gui/AM_AGG_ViewMan.h"
#include "params/ParameterInfo.h"
#include "platform/AM_ClipboardSessions.h"
#include "support/TempDir.h"

#include <filesystem>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kinit {

class CoreInterface : public kvm::RecordingInterface {
public:
    CoreInterface() {
        add("MidiC", AM_ParamKind::kComplex, 0.0f, 8.0f);
        add("GScale", AM_ParamKind::kInteger, -3.0f, 10.0f);
        add("GFile", AM_ParamKind::kComplexText, 0.0f, 64.0f);
    }
    ParameterInfo* add(const char* name, std::uint32_t type, float minValue, float maxValue) {
        auto record = std::make_unique<ParameterInfo>(name, name, type, minValue, maxValue, 0.0f, "");
        record->ParamID = static_cast<std::uint32_t>(records.size() + 1);
        ParameterInfo* made = record.get();
        records[name] = std::move(record);
        return made;
    }
    void remove(const char* name) { records.erase(name); }
    std::int32_t idOf(const char* name) const {
        auto it = records.find(name);
        return it == records.end() ? -1 : static_cast<std::int32_t>(it->second->ParamID);
    }

    ParameterInfo* findParameterByName(const char* module, const char* name) override {
        if (!module || std::strcmp(module, "PCore") != 0 || !name) return nullptr;
        auto it = records.find(name);
        return it == records.end() ? nullptr : it->second.get();
    }
    ParameterInfo* getParameterInfo(std::int32_t id, bool) override {
        for (auto& [name, record] : records)
            if (static_cast<std::int32_t>(record->ParamID) == id) return record.get();
        return nullptr;
    }
    const void* getParameterValue(std::int32_t id) override {
        const ParameterInfo* info = getParameterInfo(id, false);
        if (info && AM_ParamKind::isText(info->type)) return texts[id].c_str();
        return &floats[id];
    }
    void view_setParameter(std::int32_t id, const void* value) override {
        const ParameterInfo* info = getParameterInfo(id, false);
        if (!info || !value) return;
        if (std::strcmp(info->shortName, "MidiC") == 0) {
            std::int32_t record[2];
            std::memcpy(record, value, sizeof record);
            midi.emplace_back(record[0], record[1]);
        } else if (AM_ParamKind::isText(info->type)) {
            texts[id] = static_cast<const char*>(value);
        } else {
            std::memcpy(&floats[id], value, sizeof(float));
        }
        sent.push_back(id);
    }
    void sendInterComMessage(const char* to, const char* subject, const char* body) override {
        coms.push_back(std::string(to) + "|" + subject + "|" + (body ? body : ""));
    }
    void setWindowSize(std::int32_t w, std::int32_t h) override { windowSizes.emplace_back(w, h); }
    int comsWith(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : coms)
            n += c.rfind(prefix, 0) == 0;
        return n;
    }

    std::map<std::string, std::unique_ptr<ParameterInfo>> records;
    std::map<std::int32_t, float> floats;
    std::map<std::int32_t, std::string> texts;
    std::vector<std::pair<std::int32_t, std::int32_t>> midi;
    std::vector<std::string> coms;
    std::vector<std::pair<std::int32_t, std::int32_t>> windowSizes;
};

// A manager that counts its preference-file loads and records the image folders it is given.
class InitViewMan : public kvm::CountingViewMan {
public:
    using CountingViewMan::CountingViewMan;
    void loadPreferences() override {
        ++preferenceLoads;
        CountingViewMan::loadPreferences();
    }
    void setImagesPath(const std::filesystem::path& path, std::int32_t theme) override {
        imageFolders.push_back(path.filename().string() + ":" + std::to_string(theme));
        CountingViewMan::setImagesPath(path, theme);
    }
    // The menu stays in the table for the test to read; no popup window is shown.
    bool showPopupMenu(std::int32_t, std::int32_t) override { return false; }
    std::shared_ptr<AM::Copy::Session> getCopySession() override { return copy; }
    std::shared_ptr<AM::Paste::Session> getPasteSession() override { return paste; }
    int preferenceLoads = 0;
    std::vector<std::string> imageFolders;
    AM_GuiClipboard::Clipboard clipboard;
    std::shared_ptr<AM::Copy::Session> copy;
    std::shared_ptr<AM::Paste::Session> paste;
};

// An offscreen editor with a preference store in a test data folder; initialize is left to the
// test (start() runs the base start-up with the window rectangle).
class InitEditor {
public:
    explicit InitEditor(const char* key = "Korvane") { open(key); }
    ~InitEditor() {
        manager->beforeDelete();
        manager.reset();
    }
    // Closes the editor (the last one of its key saves the preferences) and makes a new one, not yet
    // started, over the same data folder and interface.
    void reopen(const char* key = "Korvane") {
        manager->beforeDelete();
        manager.reset();
        open(key);
    }
    InitEditor(const InitEditor&) = delete;
    InitEditor& operator=(const InitEditor&) = delete;

    // A top view of the size, for the tests that do not run the start-up.
    kvm::PaintControl* addTop(float width, float height) {
        top = new kvm::PaintControl(manager.get(), "Top", {0.0f, 0.0f, width, height}, 0x202020FFu, &log);
        top->setContainer(true);
        manager->registerControl(top, nullptr);
        return top;
    }
    const char* pref(const char* section, const char* name) {
        return manager->readPreference(section, name, 0);
    }
    // The skin folder's Scripts, Images and Fonts as the adapter hands them in.
    void setSkinFolder(const std::filesystem::path& folder) {
        manager->setPath(AM_ViewMan::kPathScripts, (folder / "Scripts").string().c_str());
        manager->setPath(AM_ViewMan::kPathImages, (folder / "Images").string().c_str());
        manager->setPath(AM_ViewMan::kPathFonts, (folder / "Fonts").string().c_str());
    }
    std::filesystem::path themes() const { return data.support() / "Themes"; }
    // The whole start-up in a window of 800 x 600; the rectangle it leaves.
    AM_Rect start() {
        AM_Rect window{0, 0, 800, 600};
        manager->initialize(window);
        return window;
    }

    kviewman::DataFolder data;
    CoreInterface vi;
    std::unique_ptr<InitViewMan> manager;

private:
    void open(const char* key) {
        manager = std::make_unique<InitViewMan>(&vi);
        AM_ViewPluginDescription d;
        d.product = kviewman::product();
        d.instanceKey = key;
        manager->setPluginDescription(d);
    }

public:
    kvm::PaintControl* top = nullptr;
    kvm::Log log;
};

// A skin folder: Scripts with the GUI script "Korvane.txt", Images with one PNG "knob.png".
class SkinFolder {
public:
    static constexpr const char* kScript = R"(// a small skin
COLOUR name='SkinBack' rgba='203040ff'
COLOUR name='SkinPanel' rgba='c08030ff'
CONTROL type='Pane' name='MainPane' bounds='10.00 20.00 300.00 200.00' parent='root' layerMask='ffffffff'
PROPERTY control='MainPane' name='colours' id='0' value='SkinBack'
CONTROL type='Pane' name='Panel' bounds='20.00 20.00 120.00 80.00' parent='MainPane' layerMask='ffffffff'
PROPERTY control='Panel' name='colours' id='0' value='SkinPanel'
CONTROL type='Pane' name='KnobPane' bounds='160.00 20.00 64.00 64.00' parent='MainPane' layerMask='ffffffff'
PROPERTY control='KnobPane' name='graphics' id='0' value='knob'
CONTROL type='Pane' name='Hidden' bounds='20.00 120.00 50.00 50.00' parent='MainPane' layerMask='ffffffff'
PROPERTY control='Hidden' name='colours' id='0' value='SkinPanel'
PROPERTY control='Hidden' name='hideOnInit' id='0' value='YES'
)";
    SkinFolder() {
        ktest::writeFile(dir / "Scripts" / "Korvane.txt", kScript);
        std::filesystem::create_directories(dir / "Images");
        std::filesystem::create_directories(dir / "Fonts");
        writeKnob(dir / "Images" / "knob.png");
    }
    // A 64 x 64 picture: an opaque green disc on transparent ground.
    static void writeKnob(const std::filesystem::path& file) {
        std::vector<std::uint32_t> pixels(64 * 64, 0u);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if ((x - 32) * (x - 32) + (y - 32) * (y - 32) < 28 * 28)
                    pixels[static_cast<std::size_t>(y * 64 + x)] = 0xFF20C040u;
        ktest::writeRgbaPngFile(file, pixels.data(), 64, 64, 64);
    }
    std::filesystem::path path() const { return dir.path(); }
    ktest::TempDir dir;
};

} // namespace kinit
