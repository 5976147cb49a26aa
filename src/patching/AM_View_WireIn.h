// The input jack of a patch cable, bound to one source-selector parameter: its value names the
// output jack ("Wire@" + value name) the cable comes from; value 0 means no cable.
//
// A cable may continue from another input jack with the same source (a chained cable). Which
// input continues from which, and every cable's colour, live in the patch texts "WireSequence"
// and "WireColorMap"; the one jack bound to both (the wire boss) keeps the table of all input
// jacks and rewrites both texts after every cable change.
//
// Files: AM_View_WireIn.cpp (ports, values, properties, colours), AM_View_WireInBoss.cpp
// (messages, set-up, the boss's table, wire order, orphans, timer), AM_View_WireInInput.cpp
// (gestures, menus, z-layer raising), AM_View_WireInPaint.cpp (cable path, cache, painting).
#pragma once

#include "engine/AM_ModulationMenu.h"
#include "graphics/AM_Point.h"
#include "gui/AM_ViewControl.h"
#include "patching/AM_WireCacheUpdater.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class AM_View_WireOut;
class AM_WireKeyValueMap;

class AM_View_WireIn : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "Wire In";
    // The storage value of the two wire-look preferences (weight, transparency).
    static constexpr int32_t kLookPreferenceKind = 1;
    static constexpr int kPortSource = 0, kPortSequence = 1, kPortColourMap = 2;
    static constexpr int kColourRing = 0, kColourInner = 1, kColourOuter = 2, kColourWire = 3;
    // Messages among the jacks.
    static constexpr int32_t kMsgSetUp = 74, kMsgCount = 92, kMsgFindBoss = 93, kMsgRegister = 94,
                             kMsgMoveAll = 95, kMsgMoved = 96, kMsgLook = 101, kMsgStopPainter = 199;
    // Menu commands: kind 5 own entries, kind 27 source values.
    static constexpr uint32_t kKindOwn = 5, kKindSource = 27;
    static constexpr uint32_t kCommandCreateClones = 65541;

    explicit AM_View_WireIn(AM_IViewMan* manager, const AM_Rect& rect = {0, 0, 24, 24});
    ~AM_View_WireIn() override;

    const char* getTypeName() const override { return kTypeName; }
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t n, const void* value) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    // Picks up the input end of the cable (or, with modifier 1, clones a cable from its output jack).
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void paintInZLayer(AM_Context& context) override;
    // The cable's cache rectangle; a null out is refused with a log line.
    void copyBounds(AM_Rect* out) const override;
    void zLayerChanged(AM_ViewControl** list, AM_ViewControl** raised, bool entering, bool cascade) override;
    void boundsChanged() override { updateCablePath(true); }
    // The cable reaches past the jack's page (over the patch bay): it is redrawn where it lies
    // whenever the jack is shown or hidden.
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    void listPreferences(std::vector<const AM_ViewPreferenceItem*>& list) override;
    bool isListeningToPreference(const char* preference) const override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // Adds the source entries to the menu; answers the position of the checked one (0 when none).
    int32_t buildSourceMenu(int32_t menu);
    // The boss tells the jacks chained from the changed jack, then rewrites both texts.
    void writeWireSequence(AM_View_WireIn* changed);
    void storeWireColour(AM_View_WireIn* jack);
    void notifyBossAboutWireColourRemoval(AM_View_WireIn* jack);
    AM_View_WireIn* findWireInByKey(const std::string& text) const;
    void reSequenceWires();
    void nextWireColour();
    // Enters (raising the cables crossing this one's ends above it) or leaves the z-layer list.
    void setInZLayer(bool in, bool cascade);

    void updateCablePath(bool recompute);
    void invalidateCable();
    // The cable's cache rectangle (its bounds grown by 8), or the jack's bounds without a path.
    AM_Rect cableBounds() const;
    void paintCableShaded(AM_Context& context);
    void startCacheUpdater();
    void setCacheJobPending(bool on);
    bool isCacheJobPending();
    static void stopCacheUpdater();
    void setWireColour(AM_Colour* colour) { setColour(colour, kColourWire); }

    int getSourceValue() const { return sourceValue; }
    AM_View_WireOut* getSourceJack() const { return sourceJack; }
    AM_View_WireIn* getUpstreamJack() const { return upstreamJack; }
    AM_View_WireIn* getBoss() const { return boss; }
    int getColourIndex() const { return colourIndex; }
    bool isSetUp() const { return setUpDone; }
    const std::string& getKey() const { return key; }
    const std::vector<std::string>& getSourceNames() const { return valueNames; }
    const AM_WireKeyValueMap* getColourMap() const { return colourMap.get(); }
    AM_WireCache& getCache() { return cache; }
    int getCablePath(const AM_Point** out) const {
        *out = points;
        return pointCount;
    }
    // The jack's key over its selector's short name and module name (h = 0 without a selector).
    uint32_t keyHash() const;
    // The product's source menu for a selector with more than 11 sources, else null.
    const AM_ModulationMenuTexts* findModulationMenu(const ParameterInfo& info);
    // A jack that goes away: the cable no longer starts at it.
    void forgetJack(const AM_ViewControl* gone);
    // The input jack that last built a source menu (the output jacks' edit menus read its names).
    static AM_View_WireIn* getLastSourceMenuJack();

private:
    struct BossEntry {
        std::string key; // empty: free
        AM_View_WireIn* jack = nullptr;
    };

    AM_View_WireOut* findSourceJack(int value) const;
    std::string wantedSourceName(int value) const;
    void connectTo(int value);
    void writeSource(int value, bool withUndo);
    void applyWireColour(const char* text);
    void applyWireColourIndex(int index);
    void setUp();
    void registerWith(AM_View_WireIn* bossJack);
    void electBoss();
    void removeOrphanWires();
    void rewriteColourMap();
    void readLookPreferences();
    void openRunModeMenu(float x, float y);
    void createWireSourceClones();
    void handleMoveAll(AM_Object* sender, const char* newName);
    void handleMoved(AM_View_WireIn* sender, AM_View_WireIn* moved);
    void disconnect(bool withUndo);
    bool paintCachedCable(AM_Context& context);

    std::vector<std::string> valueNames;
    const AM_ModulationMenuTexts* menuTable = nullptr; // the product's "ModulationMenu", or null
    int selectorMin = 0, selectorMax = 0, selectorDefault = 0;
    int sourceValue = 0;
    int colourIndex = 0;
    bool sourceUnresolved = false;
    AM_View_WireOut* sourceJack = nullptr;
    AM_View_WireIn* upstreamJack = nullptr;
    AM_View_WireIn* boss = nullptr;
    std::string key;
    AM_Point cableStart, cableEnd;
    AM_Point lastPaintedStart, lastPaintedEnd;
    bool dragFromSource = false;
    bool cloning = false;
    bool newFromInput = false;
    bool pressed = false;
    bool setUpDone = false;
    std::chrono::steady_clock::time_point pressTime;
    AM_Point points[256];
    int pointCount = 0;

    // The boss's own.
    std::vector<BossEntry> bossTable;
    std::string sequenceText, colourMapText;
    std::size_t sequenceCapacity = 0, colourMapCapacity = 0;
    bool haveSequenceText = false, haveColourMapText = false;
    std::unique_ptr<AM_WireKeyValueMap> colourMap;
    bool resequencePending = false;

    AM_WireCache cache;
};

// Keeps the list of live input jacks the z-layer raising looks through.
void AM_wireInputJackLives(AM_View_WireIn* jack, bool alive);
// Every input jack forgets an output jack that goes away.
void AM_wireOutputJackGone(AM_View_WireOut* jack);
