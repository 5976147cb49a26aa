// Marks a rectangle of the editor for documentation. A click on any hotspot writes an HTML page
// with an image map of all hotspots into the log: the editor image as background, one positioned
// link per hotspot and one tooltip box per hotspot, ready to be completed by hand.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

#include <string>

class AM_View_Hotspot : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "Hotspot";
    // Asks every hotspot for one part of the page: index 0 style rule, 1 link, 2 tooltip box.
    static constexpr int32_t kMsgPagePart = 104;
    enum Part : int32_t { kStyleRule = 0, kLink = 1, kTooltip = 2 };
    // The web folder of the page's images when the editor's preferences name none.
    static constexpr const char* kDefaultWebFolder = "images/";

    explicit AM_View_Hotspot(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 24.0f, 24.0f});
    ~AM_View_Hotspot() override;
    const char* getTypeName() const override { return kTypeName; }

    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void paint(AM_Context& context) override;

    // The address the two background rules start with: the preference "HotspotWebFolder" of the
    // section "AllViews", else kDefaultWebFolder.
    std::string webFolder() const;
    // The page's lines into the log.
    void writePage();

private:
    void writePart(int32_t part);
};
