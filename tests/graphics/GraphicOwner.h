// A real graphic tree for tests: the part of the view manager that graphics ask of their owner
// (registry, theme, gamma preference, edit mode, offscreen contexts, Images folder, skin name).
#pragma once

#include "foundation/AM_ObjectHost.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Graphic.h"
#include "guibase/AM_IViewMan.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ktest {

class GraphicOwner : public AM_IViewMan {
public:
    GraphicOwner() : host(64) {}
    ~GraphicOwner() override { delete root; }
    GraphicOwner(const GraphicOwner&) = delete;
    GraphicOwner& operator=(const GraphicOwner&) = delete;

    int32_t nextRunningNumber() override { return running++; }
    AM_Colour* findColour(const char*) override { return nullptr; }
    void addColour(AM_Colour*) override {}

    bool addGraphic(AM_Graphic* graphic) override {
        graphic->setHost(&host);
        if (root)
            root->appendSibling(graphic);
        else
            root = graphic;
        return true;
    }
    AM_Graphic* findGraphicInTheme(const char* name, int32_t theme) override {
        return root ? root->findGraphic(name, theme) : nullptr;
    }
    int32_t getCurrentTheme() const override { return theme; }
    int32_t getGraphicsGamma() const override { return gamma; }
    bool isEditMode() const override { return editMode; }
    AM_Context* createContext(int w, int h) override {
        ++contextsMade;
        return new AM_AGG_Context(w, h);
    }
    std::optional<std::filesystem::path> getImagesPath() const override { return images; }
    const char* getSkinName() const override { return skin.c_str(); }

    // The registered graphics in list order.
    std::vector<AM_Graphic*> graphics() const {
        std::vector<AM_Graphic*> out;
        for (AM_Tree* g = root; g; g = g->getNextSibling())
            out.push_back(static_cast<AM_Graphic*>(g));
        return out;
    }
    // Sends a framework message to every registered graphic.
    void broadcast(int32_t selector, void* data) {
        host.broadcast(nullptr, AM_Graphic::kKindGraphic, selector, 0, data);
    }

    AM_ObjectHost host;
    AM_Graphic* root = nullptr; // owns the list
    int32_t running = 0;
    int32_t theme = 0;
    int32_t gamma = 2;
    bool editMode = false;
    int contextsMade = 0;
    std::optional<std::filesystem::path> images;
    std::string skin = "Default";
};

// The fixture folder of the PNG tests.
inline std::filesystem::path pngFixture(const std::string& name) {
    return std::filesystem::path(KORVANE_FIXTURES_DIR) / "png" / name;
}

} // namespace ktest
