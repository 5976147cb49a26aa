// What GUI objects ask of the view manager that owns them: the running number, the colour
// registry, and what graphics need (their registry, the graphics gamma, edit mode, offscreen
// contexts, the Images folder and the skin's name). The view manager implements it; tests implement
// it with real colour and graphic trees.
#pragma once

#include "gui/AM_ParameterReadout.h"

#include <cstdint>
#include <filesystem>
#include <optional>

class AM_Colour;
class AM_Context;
class AM_Graphic;

class AM_IViewMan {
public:
    virtual ~AM_IViewMan() = default;
    // Returns the running counter and adds 1.
    virtual int32_t nextRunningNumber() = 0;
    // nullptr gives the colour root; otherwise the first colour of that name, depth first over the
    // colour list and every gradient's stops; nullptr when there is none.
    virtual AM_Colour* findColour(const char* name) = 0;
    // Registers the colour with the manager's object host and appends it to the colour list
    // (it becomes the root of an empty list). The list owns it from then on.
    virtual void addColour(AM_Colour* colour) = 0;

    // Registers the graphic with the manager's object host and appends it to the graphic list,
    // which owns it from then on. Without a registry the caller keeps it.
    virtual bool addGraphic(AM_Graphic* graphic) {
        (void)graphic;
        return false;
    }
    // The graphic of that name and theme; nullptr when there is none.
    virtual AM_Graphic* findGraphicInTheme(const char* name, int32_t theme) {
        (void)name, (void)theme;
        return nullptr;
    }
    // The graphic of that name in the current theme.
    virtual AM_Graphic* getGraphic(const char* name) { return findGraphicInTheme(name, getCurrentTheme()); }
    virtual int32_t getCurrentTheme() const { return 0; }
    // The "Graphics Gamma" preference index: 0 brighter .. 2 neutral .. 4 darker.
    virtual int32_t getGraphicsGamma() const { return 2; }
    // The layout editor is open (skin editing).
    virtual bool isEditMode() const { return false; }
    // A new offscreen context of the size in pixels, owned by the caller; nullptr when the manager
    // makes none (the caller then makes its own).
    virtual AM_Context* createContext(int width, int height) {
        (void)width, (void)height;
        return nullptr;
    }
    // The data folder's "Images" folder, when one is set.
    virtual std::optional<std::filesystem::path> getImagesPath() const { return std::nullopt; }
    // The skin's (GUI's) name; folders of other skins are not scanned.
    virtual const char* getSkinName() const { return ""; }
    // Readout record i (0 or 1) for the caller to fill; nullptr when the manager keeps none.
    virtual AM_ParameterReadout* getParameterReadout(int i) {
        (void)i;
        return nullptr;
    }
    // Stores the state into record i and passes the record on to the display chain.
    virtual void publishParameterReadout(int i, int32_t state) { (void)i, (void)state; }
};
