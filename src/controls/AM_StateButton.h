// A text button with any number of visual states (a graphic and four colours each), built in code
// by the views that use it. It owns no port and decides nothing: mouse events go to the delegates
// its owner sets, and an optional progress source draws a bar behind the text.
//
// Threads: editor thread only.
#pragma once

#include "graphics/AM_Point.h"
#include "gui/AM_FontControl.h"
#include "layout/AM_LayoutResizePolicy.h"
#include "soundsets/AM_UserDataMixIn.h"

#include <string>
#include <utility>
#include <vector>

class AM_Colour;
class AM_Graphic;

namespace AM_StateButton {

class Control;

class ClickDelegate {
public:
    virtual ~ClickDelegate() = default;
    virtual void doubleClick(Control& button, const AM_Point& at, uint32_t modifiers) = 0;
    virtual bool press(Control& button, const AM_Point& at, uint32_t modifiers) = 0;
    virtual void drag(Control& button, const AM_Point& at, uint32_t modifiers) = 0;
    virtual void release(Control& button, const AM_Point& at, uint32_t modifiers) = 0;
};

class ContextDelegate {
public:
    virtual ~ContextDelegate() = default;
    // {handled, taken}
    virtual std::pair<bool, bool> contextClick(Control& button, const AM_Point& at, uint32_t modifiers) = 0;
};

class ProgressSource {
public:
    virtual ~ProgressSource() = default;
    virtual float progress(Control& button) = 0;
};

struct State {
    enum : int { kFill = 0, kOutline = 1, kText = 2, kProgress = 3, kColourCount = 4 };
    std::vector<AM_Graphic*> graphics = std::vector<AM_Graphic*>(1, nullptr);         // not owned
    std::vector<AM_Colour*> colours = std::vector<AM_Colour*>(kColourCount, nullptr); // not owned
};

class Control : public AM_FontControl, public AM_UserDataMixIn, public AM_Layout::ResizeSetable {
public:
    static constexpr const char* kTypeName = "StateButton";
    static constexpr uint32_t kContextClick = 2;
    enum : int32_t { kIconBehind = 0, kIconLeft = 1 };

    explicit Control(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 26.0f, 12.0f});
    const char* getTypeName() const override { return kTypeName; }

    // Grows with empty records or drops the last ones; at least one stays.
    void resizeStates(std::size_t count);
    std::size_t getStateCount() const { return states.size(); }
    State& getState(std::size_t n) { return states[n]; }
    void setCurrentState(std::size_t n) { currentState = n < states.size() ? n : currentState, invalidate(); }
    std::size_t getCurrentState() const { return currentState; }

    void setText(const char* value) override { text = value ? value : "", invalidate(); }
    const char* getText() const override { return text.c_str(); }
    void setInsets(float horizontal, float vertical) { insetH = horizontal, insetV = vertical; }
    void setIconMode(int32_t mode) { iconMode = mode; }
    int32_t getIconMode() const { return iconMode; }
    void setClickDelegate(ClickDelegate* d) { clickDelegate = d; }
    void setContextDelegate(ContextDelegate* d) { contextDelegate = d; }
    void setProgressSource(ProgressSource* s) { progressSource = s; }

    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void paint(AM_Context& context) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

private:
    std::vector<State> states = std::vector<State>(1);
    std::size_t currentState = 0;
    std::string text;
    float insetH = 0.0f, insetV = 0.0f;
    int32_t iconMode = kIconBehind;
    ClickDelegate* clickDelegate = nullptr;     // the owner's
    ContextDelegate* contextDelegate = nullptr; // the owner's
    ProgressSource* progressSource = nullptr;   // the owner's
};

} // namespace AM_StateButton
