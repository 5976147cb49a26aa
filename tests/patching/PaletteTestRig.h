// The palette tests' one client, a drop target and an offscreen editor holding them: the client
// offers 30 items of every kind in four groups ("Tools", "Options", "Values", "Folds") and records
// every call the palette makes.
#pragma once

#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_View_SVG.h"
#include "gui/AM_View_Pane.h"
#include "gui/EditorInitRig.h"
#include "gui/iInternalPaletteDrag.h"
#include "patching/AM_View_Palette.h"
#include "patching/iPaletteClient.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace palettetest {

// The empty last row ends the list, so four names go with values 0 to 3. The items keep pointers
// to these rows, which therefore have static storage.
constexpr char kShapeNames[5][32] = {"Sine", "Saw", "Square", "Noise", ""};
constexpr char kFlatNames[2][32] = {"Only", ""};

// Identifiers: Tools 1..8, Options 11..18, Values 21..24, Folds 31..40.
class PaletteTestClient : public AM_ViewControl, public iPaletteClient {
public:
    // Fills the item list once. References returned by add are used up before the next add,
    // because a growing vector may move its items.
    explicit PaletteTestClient(AM_IViewMan* manager, const char* clientName = "Client")
        : AM_ViewControl(manager, {0.0f, 0.0f, 4.0f, 4.0f}) {
        setName(clientName);
        names = {"Tools", "Options", "Values", "Folds"};
        const char* tools[8] = {"Draw", "Erase", "Select", "Move", "Zoom", "Snap", "Grid", "Lock"};
        // Identifiers 1 to 5 become buttons and 6 to 8 toggles.
        for (int i = 0; i < 8; ++i)
            add(1 + i, 0, tools[i], i < 5 ? PaletteItem::kButton : PaletteItem::kToggle);
        add(11, 1, "Info", PaletteItem::kPlain);
        add(12, 1, "Fixed", PaletteItem::kInert);
        add(13, 1, "Loop", PaletteItem::kToggle);
        add(14, 1, "Reset", PaletteItem::kButton);
        add(15, 1, "Mute", PaletteItem::kToggle);
        add(16, 1, "Solo", PaletteItem::kToggle);
        PaletteItem& shape = add(21, 2, "Shape", PaletteItem::kChoice);
        shape.valueNames = kShapeNames;
        shape.maximum = 3;
        shape.column = PaletteItem::kTwo;
        PaletteItem& flat = add(22, 2, "Flat", PaletteItem::kChoice);
        flat.valueNames = kFlatNames; // minimum = maximum = 0
        PaletteItem& steps = add(23, 2, "Steps", PaletteItem::kInteger);
        steps.maximum = 16;
        // Steps starts inside its range, while Rate below starts at its maximum of 8, so stepping
        // up from there meets the limit.
        steps.value = 4;
        PaletteItem& rate = add(24, 2, "Rate", PaletteItem::kInteger);
        rate.minimum = 1;
        rate.maximum = 8;
        rate.value = 8;
        PaletteItem& line = add(31, 3, "Line", PaletteItem::kButton);
        // Line heads the fold and is also the member shown at first. The fold members 32 to 35
        // follow it directly, with a separator among them; Colour is the first item outside the
        // fold.
        line.foldHead = line.foldShown = true;
        add(32, 3, "Curve", PaletteItem::kButton).foldMember = true;
        add(33, 3, "Sep", PaletteItem::kSeparator).foldMember = true;
        add(34, 3, "Step", PaletteItem::kButton).foldMember = true;
        add(35, 3, "Ramp", PaletteItem::kButton).foldMember = true;
        add(36, 3, "Colour", PaletteItem::kPlain).draggable = true;
        add(37, 3, "Hidden", PaletteItem::kPlain).visible = false;
        add(38, 3, "Off", PaletteItem::kButton).enabled = false;
        add(39, 3, "Keep", PaletteItem::kPlain);
        add(40, 3, "Stray", PaletteItem::kPlain).group = 7; // a group without a heading
        // Looked up again only after the last add, when the items no longer move. The payload is a
        // member of this client, so the pointer is good only while the client lives.
        find(36)->dragKind = "Colour";
        find(36)->dragData = &dragPayload;
    }
    const char* getTypeName() const override { return "PaletteTestClient"; }

    // Only counts the call and leaves the items alone, so changes a test makes to them survive a
    // refresh.
    void updateItems() override { ++updates; }
    void itemClicked(int32_t identifier, int32_t value) override { clicks.emplace_back(identifier, value); }

    // Returns null for an unknown identifier. The pointer refers into the item vector and is lost
    // once a test adds or removes items.
    PaletteItem* find(int32_t identifier) {
        for (PaletteItem& item : items)
            if (item.identifier == identifier) return &item;
        return nullptr;
    }
    // Gives tests the live list, not a copy, so that they can change items behind the palette's
    // back.
    std::vector<PaletteItem>& own() { return items; }

    std::vector<std::pair<int32_t, int32_t>> clicks;
    int updates = 0;
    int dragPayload = 42;

private:
    // Copies the finished item into the list and returns the stored copy, so later changes by the
    // caller reach the list. The reference holds only until the next push_back.
    PaletteItem& add(int32_t identifier, int32_t group, const char* label, int32_t kind) {
        PaletteItem item;
        item.identifier = identifier;
        item.group = group;
        item.kind = kind;
        item.setLabel(label);
        items.push_back(item);
        return items.back();
    }
};

// A control that takes drops of one kind.
class PaletteDropTarget : public AM_ViewControl, public iInternalPaletteDrag {
public:
    PaletteDropTarget(AM_IViewMan* manager, const AM_Rect& rect, const char* accepted)
        : AM_ViewControl(manager, rect), accepted(accepted) {
        setName("DropTarget");
    }
    const char* getTypeName() const override { return "PaletteDropTarget"; }
    // The position is ignored. A null kind is refused before the comparison, which goes by text
    // and not by pointer.
    bool acceptsDrop(float, float, const char* kind) override { return kind && accepted == kind; }
    void drop(float, float, void* data, const char* kind) override {
        // A null kind is stored as an empty string, since a std::string can't be built from a null
        // pointer.
        drops.emplace_back(data, kind ? kind : "");
    }
    std::string accepted;
    std::vector<std::pair<void*, std::string>> drops;
};

// A graphic that records the frame positions it is drawn at.
class FrameRecorder : public AM_Graphic {
public:
    explicit FrameRecorder(AM_IViewMan* manager, const char* graphicName) : AM_Graphic(manager, 0) {
        setName(graphicName);
    }
    // Draws nothing and keeps the value argument of each call in drawing order, so a test can read
    // which frame was asked for.
    void drawFrame(AM_Context&, const AM_Rect&, float value, float, float) override {
        frames.push_back(value);
    }
    std::vector<float> frames;
};

// The data folder's default theme icons.
inline std::filesystem::path paletteIconFolder() {
    return std::filesystem::path(KORVANE_FIXTURES_DIR) / ".." / ".." / "data" / "Korvane.data" / "Data" /
           "Images" / "Icons";
}

// The offscreen editor: a 600 × 500 top pane holding the client and the palette (at 10, 10).
class PaletteTestRig {
public:
    // The order matters: the manager gets its description before initialize, the pane is
    // registered before it takes children, and the palette comes last because addPalette needs
    // both manager and pane. The palette isn't connected to the client yet.
    explicit PaletteTestRig(float width = 200.0f, float height = 300.0f) {
        manager = std::make_unique<kinit::InitViewMan>(&vi);
        AM_ViewPluginDescription d;
        d.product = kviewman::product();
        d.instanceKey = "palette-tests";
        manager->setPluginDescription(d);
        AM_Rect window{0.0f, 0.0f, 600.0f, 500.0f};
        manager->initialize(window);
        top = new AM_View_Pane(manager.get(), {0.0f, 0.0f, 600.0f, 500.0f});
        manager->registerControl(top, nullptr);
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        client = new PaletteTestClient(manager.get());
        top->addChild(client, AM_ViewControl::kAllLayers, false);
        palette = addPalette({10.0f, 10.0f, width, height});
    }
    // beforeDelete has to run while the manager still exists. The pane, client and palette
    // pointers must not be used after this.
    ~PaletteTestRig() {
        manager->beforeDelete();
        manager.reset();
    }
    // Also serves tests that need a second palette; the palette member keeps pointing to the first
    // one.
    AM_View_Palette* addPalette(const AM_Rect& rect) {
        auto* p = new AM_View_Palette(manager.get(), rect);
        top->addChild(p, AM_ViewControl::kAllLayers, false);
        p->setVisible(true, AM_ViewControl::kAllLayers, false);
        return p;
    }
    void connect() { AM_View_Palette::connectClient(palette, client, true); }
    // Registers the shipped icons under their file names, as the Images folder scan does.
    void loadIcons() {
        for (const char* file : {"Palette_Draw.svg", "Palette_Erase.svg", "Palette_Select.svg"}) {
            // A file that can't be opened yields an empty text here and no error, so a wrong
            // folder shows up only later, in the graphic.
            std::ifstream in(paletteIconFolder() / file, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            auto* svg = new AM_View_SVG(text, manager.get());
            svg->setName(file);
            // When addGraphic returns false the manager hasn't taken the graphic, and it has to be
            // deleted here.
            if (!manager->addGraphic(svg)) delete svg;
        }
    }
    // The entries now in the popup table.
    std::vector<AM_ViewMenuItem> menu() const {
        // Menu table positions run from 1 to the item count inclusive. The result is a snapshot of
        // the entries.
        std::vector<AM_ViewMenuItem> out;
        const AM_ViewMenuTable& t = manager->getMenuTable();
        for (int32_t i = 1; i <= t.getItemCount(); ++i)
            out.push_back(t.getItem(i));
        return out;
    }
    // Gives the first entry with this text, or null; entries without text are skipped. The pointer
    // leads into the manager's table, so it must not be kept once the menu is rebuilt.
    const AM_ViewMenuItem* entry(const std::string& text) const {
        const AM_ViewMenuTable& t = manager->getMenuTable();
        for (int32_t i = 1; i <= t.getItemCount(); ++i)
            if (t.getItem(i).text && text == t.getItem(i).text) return &t.getItem(i);
        return nullptr;
    }
    // The entries of the sub-menu that the entry titled `title` opens.
    std::vector<AM_ViewMenuItem> subMenu(const std::string& title) const {
        std::vector<AM_ViewMenuItem> out;
        const AM_ViewMenuItem* opener = entry(title);
        if (!opener) return out;
        // An opener's value holds the tag that its sub-menu's entries carry in their masked flag
        // bits. An unknown title gives an empty list, just like a sub-menu without entries.
        for (const AM_ViewMenuItem& i : menu())
            if ((i.flags & AM_ViewMenuItem::kSubMenuMask) == static_cast<uint32_t>(opener->value))
                out.push_back(i);
        return out;
    }
    // Chooses an entry of the held menu model as the popup would.
    bool choose(const std::string& text) {
        // False can mean that the entry is missing or that nobody handled it. The result is
        // delivered before endMenu, while the menu model is still held.
        const AM_ViewMenuItem* e = entry(text);
        if (!e) return false;
        const bool handled = manager->handleMenuResult(nullptr, e->value, 0, 0, nullptr);
        manager->endMenu();
        return handled;
    }
    std::string script(AM_ViewControl* control) {
        char buffer[16384] = {};
        // The stream gets one byte less than the zeroed buffer, so the text stays terminated even
        // when it is full. Closing the stream flushes it, which must happen before the buffer is
        // read.
        std::FILE* f = fmemopen(buffer, sizeof buffer - 1, "w");
        control->writeProperties(f);
        std::fclose(f);
        return buffer;
    }
    static AM_Rect rectOf(const PaletteItem& i) { return {i.x, i.y, i.width, i.height}; }

    kviewman::DataFolder data;
    // Declared before the manager, which is given its address, so that it is built earlier and
    // destroyed later.
    kinit::CoreInterface vi;
    std::unique_ptr<kinit::InitViewMan> manager;
    AM_View_Pane* top = nullptr;
    PaletteTestClient* client = nullptr;
    AM_View_Palette* palette = nullptr;
};

} // namespace palettetest
