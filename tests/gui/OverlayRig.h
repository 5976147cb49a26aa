// An offscreen editor for the layer selector, grid and MIDI-learn overlay tests: the window-level
// manager over a view interface that answers "PCore" parameters (the learn target "MidiC", a page
// parameter, float parameters to learn and the grid's block), keeps preferences in a test data
// folder and leaves menus in the table for the test to read.
#pragma once

#include "EditorInitRig.h"
#include "engine/AM_GridStructure.h"
#include "gui/AM_ViewMenuTable.h"
#include "gui/AM_View_Pane.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace koverlay {

// Builds an offscreen editor: OverlayInterface supplies parameters and their values, and
// OverlayEditor puts an initialized manager and a visible root pane over it. What is sent to the
// interface arrives in view_setParameter, which notes it for the test; a grid block is stored
// right there and read back through getParameterValue, while other values go on to the base class.
// GridBuilder makes tagged grid blocks cell by cell. The manager is given the address of the
// interface, so the interface has to exist before it and outlive it.
class OverlayInterface : public kinit::CoreInterface {
public:
    OverlayInterface() {
        add("Page", AM_ParamKind::kInteger, -1.0f, 3.0f)->defaultValue = -1.0f;
        add("Tab", AM_ParamKind::kInteger, 0.0f, 2.0f);
        for (const char* n : {"A", "B", "C", "D"})
            add(n, AM_ParamKind::kFloat, 0.0f, 1.0f);
        add("Grid", AM_ParamKind::kComplex, 0.0f, 780.0f);
        add("BigGrid", AM_ParamKind::kComplex, 0.0f, 4000.0f); // claims more than a grid holds
        // The block sizes equal the upper bounds of the two complex parameters, 780 and 4000
        // bytes, and have to change together with them.
        block.assign(780, 0);
        bigBlock.assign(4000, 0);
    }
    bool connect(AM_ViewPort*, std::int32_t, bool) override { return true; }
    // The complex parameters answer with the address of storage owned by this object, so a reader
    // sees later grid sends through the same pointer. Other ids get the base class's answer.
    const void* getParameterValue(std::int32_t id) override {
        if (id == idOf("Grid")) return block.data();
        if (id == idOf("BigGrid")) return bigBlock.data();
        return kinit::CoreInterface::getParameterValue(id);
    }
    void view_setParameter(std::int32_t id, const void* value) override {
        // The copy takes block.size() bytes, so a sender has to pass a whole grid block. The early
        // return keeps the block away from the float handling below; a null value is not a grid
        // send and falls through to the base class.
        if (id == idOf("Grid") && value) {
            std::memcpy(block.data(), value, block.size());
            ++gridSends;
            sent.push_back(id);
            return;
        }
        // The first four bytes are read as a float with memcpy, which needs no aligned source.
        // Sends to "MidiC" and null values are passed on without being noted in sentValues.
        if (value && id != idOf("MidiC")) {
            float v;
            std::memcpy(&v, value, sizeof v);
            sentValues.emplace_back(id, v);
        }
        kinit::CoreInterface::view_setParameter(id, value);
    }
    // Value texts "Page 0" ...; the tab parameter's texts are longer than a row.
    void formatParameterValue(std::int32_t id, const void* value, char* out, std::size_t size) override {
        // A missing value is formatted as 0, and the cast drops the fraction, so 1.9 gives "Page
        // 1".
        float v = 0.0f;
        if (value) std::memcpy(&v, value, sizeof v);
        if (id == idOf("Tab"))
            std::snprintf(out, size, "A very long page title number %d that goes on", static_cast<int>(v));
        else
            std::snprintf(out, size, "Page %d", static_cast<int>(v));
    }
    // The result points into modules, so a later addModule may move the records and leave it
    // dangling. A null name finds nothing.
    const AM_ViewModuleRecord* findModuleByName(const char* moduleName) override {
        for (auto& m : modules)
            if (moduleName && std::strcmp(m.shortName, moduleName) == 0) return &m;
        return nullptr;
    }
    void addModule(const char* moduleName, std::int32_t number) {
        AM_ViewModuleRecord r;
        std::snprintf(r.shortName, sizeof r.shortName, "%s", moduleName);
        r.moduleNumber = number;
        modules.push_back(r);
    }
    std::vector<std::uint8_t> block, bigBlock;
    std::vector<AM_ViewModuleRecord> modules;
    std::vector<std::pair<std::int32_t, float>> sentValues;
    int gridSends = 0;
};

class OverlayEditor {
public:
    explicit OverlayEditor(float width = 400.0f, float height = 300.0f) {
        manager = std::make_unique<kinit::InitViewMan>(&vi);
        AM_ViewPluginDescription d;
        d.product = kviewman::product();
        d.instanceKey = "overlay-tests";
        // The description has to be set before initialize, so that the instance key is known when
        // the manager starts up.
        manager->setPluginDescription(d);
        manager->initialize(AM_Rect{0.0f, 0.0f, width, height});
        top = new AM_View_Pane(manager.get(), {0.0f, 0.0f, width, height});
        top->setName("root");
        manager->registerControl(top, nullptr);
        top->setScriptPersistent(false);
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
    }
    // Both steps run in the body, while the interface and the data folder still exist;
    // beforeDelete needs the whole manager and so comes before the reset.
    ~OverlayEditor() {
        manager->beforeDelete();
        manager.reset();
    }
    OverlayEditor(const OverlayEditor&) = delete;
    OverlayEditor& operator=(const OverlayEditor&) = delete;

    void script(const std::string& text) {
        manager->interpretScriptLine(text.c_str(), static_cast<std::int32_t>(text.size()), false);
    }
    // Null means either that no descendant of the root has this name or that it has another type
    // than T.
    template <typename T = AM_ViewControl> T* find(const char* name) {
        return dynamic_cast<T*>(AM_GuiObject::findDescendantByName(top, name));
    }
    const ParameterInfo* param(const char* name) { return vi.findParameterByName("PCore", name); }
    std::int32_t id(const char* name) { return vi.idOf(name); }
    // The texts of the menu items now in the table (separators as "-").
    std::vector<std::string> menuTexts() const {
        std::vector<std::string> out;
        const AM_ViewMenuTable& t = manager->getMenuTable();
        for (std::int32_t i = 0; i <= t.getItemCount(); ++i)
            out.emplace_back(t.getItem(i).text ? t.getItem(i).text : "");
        return out;
    }
    // Returns the first item whose text matches exactly. The pointer goes into the manager's
    // table, so read it before another menu is built.
    const AM_ViewMenuItem* menuItem(const char* text) const {
        const AM_ViewMenuTable& t = manager->getMenuTable();
        for (std::int32_t i = 0; i <= t.getItemCount(); ++i)
            if (t.getItem(i).text && std::strcmp(t.getItem(i).text, text) == 0) return &t.getItem(i);
        return nullptr;
    }
    AM_AGG_Context& context() { return manager->getWindowContext(); }
    std::uint32_t pixel(int x, int y) {
        AM_AGG_Context& c = context();
        // The row length counts pixels, not bytes: with a row length of 400, the pixel (10, 2) is
        // at 2 * 400 + 10 = 810.
        return c.getPixels()[static_cast<std::size_t>(y) * c.getRowLength() + x];
    }

    // Declared first so that the test data folder is in place before the manager starts and is
    // removed only after it is gone.
    kviewman::DataFolder data;
    OverlayInterface vi;
    std::unique_ptr<kinit::InitViewMan> manager;
    AM_View_Pane* top = nullptr;
};

// Grid blocks for the tests.
class GridBuilder {
public:
    GridBuilder(std::uint32_t channels, std::uint32_t rowCount) {
        // Clears the padding and the unused cells too, so two blocks built alike are equal byte
        // for byte.
        std::memset(&g, 0, sizeof g);
        g.tag = AM_GridStructure::kTag;
        g.gridChannels = channels;
        g.gridRows = rowCount;
    }
    // Takes the row before the column, while the constructor takes the channels before the rows. A
    // name is cut after eight bytes, and a shorter one is followed by zeros because the field is
    // cleared first. Returning the builder lets calls be chained.
    GridBuilder& cell(int row, int column, const char* cellName, std::uint32_t flags) {
        AM_GridCell& c = g.cells[row][column];
        std::memset(c.name, 0, sizeof c.name);
        std::memcpy(c.name, cellName, std::min<std::size_t>(std::strlen(cellName), 8));
        c.flags = flags;
        return *this;
    }
    AM_GridStructure g;
};

} // namespace koverlay
