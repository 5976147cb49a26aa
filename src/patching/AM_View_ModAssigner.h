// A small labelled control standing for one modulation source. Dragged onto a control whose
// parameter can be modulated it routes the source there through a free "MM" slot; dropped on a
// source selector it selects the source. While it is published the knobs and sliders that are
// destinations of its routings show their matrix spots (AM_View_ModClient), kept current from
// its timer. Only one assigner is published at a time.
#pragma once

#include "controls/AM_IModAssigner.h"
#include "graphics/AM_Point.h"
#include "gui/AM_FontControl.h"
#include "voices/AM_ModMatrixAccess.h"

#include <cstdio>
#include <vector>

class AM_View_ModClient;

class AM_View_ModAssigner : public AM_FontControl, public AM_IModAssigner {
public:
    static constexpr const char* kTypeName = "ModAssigner";
    static constexpr int32_t kMsgModulation = 29, kMsgWithdraw = 77;
    static constexpr int kColourBackground = 0, kColourText = 1, kColourTextHilite = 2, kColourMod = 3,
                         kColourBeamHighlight = 4;
    static constexpr int kGraphicBackground = 0, kGraphicForeground = 1, kGraphicHighlight = 2;
    static constexpr uint32_t kCommandSource = 65541, kCommandDisplayText = 0x20005;
    static constexpr int kMaxClients = 100;
    static constexpr std::size_t kSourceRoom = 46, kDisplayRoom = 32;

    explicit AM_View_ModAssigner(AM_IViewMan* manager, const AM_Rect& rect = {0, 0, 64, 12});
    ~AM_View_ModAssigner() override;

    const char* getTypeName() const override { return kTypeName; }
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    bool mouseEntered(float x, float y) override;
    void mouseExited() override;
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void paintInZLayer(AM_Context& context) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // The position of the source in the engine's modulation-source list; 0 when it is not there.
    int32_t resolveSourceIndex();
    // Withdraws every spot, then publishes the depth of each routing of the source to its destination.
    void publish() override;
    int32_t routingHash();
    void updateBeamRect(bool replace);
    void paintBeam(AM_Context& context, const AM_Point& from, const AM_Point& to);
    void paintBeamMarker(AM_Context& context, const AM_Point& point, bool small);
    // A client that took a depth parameter from this assigner (at most kMaxClients are kept).
    void addClient(AM_View_ModClient* client) override;
    void forgetClient(const AM_View_ModClient* client) override;

    void setModSource(const char* text);
    const char* getModSource() const { return modSource; }
    bool isPublished() const { return published; }
    bool showsMatrix() const override { return showMatrix; }
    AM_ViewControl* getDropTarget() const { return dropTarget; }
    const AM_Rect& getBeamRect() const { return beamRect; }
    int clientCount() const { return static_cast<int>(clients.size()); }
    AM_Colour* beamColour() const override;
    AM_Colour* beamHighlightColour() const override;

private:
    void openRoutingMenu(float x, float y);
    void withdraw();

    bool showMatrix = true;
    AM_Point pointer, beamStart;
    AM_ViewControl* dropTarget = nullptr;
    AM_Rect beamRect;
    bool dropAsSource = false, dropAsModulation = false;
    // Which overlay panes the drag hid, to show them again on release.
    bool overlayState[3] = {};
    char displayText[kDisplayRoom] = {};
    char modSource[kSourceRoom] = {};
    int32_t mouseOverAlign = 1;
    int32_t lastRoutingHash = 0;
    int32_t sourceIndex = -1;
    bool published = false;
    bool mouseOver = false;
    std::vector<AM_View_ModClient*> clients;
    std::vector<AM_ModMatrixSlotEntry> menuRoutings;
};
