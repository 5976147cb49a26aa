// The MIDI-learn overlay pane: collecting learnable controls, turning clicks and wheel steps into
// learn commands, hiding other overlays while shown, and painting the marks over a dimmed editor.
#include "gui/AM_View_MidiLearnPane.h"

#include "foundation/AM_IMidiAssignMap.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Context.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_LayerSelector.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace {

// Null controls and null type names both give false, so callers may pass an unchecked hit result.
// The match is exact: "Button" does not match "Button On-Off", so each needs its own test in
// learnsTogether().
bool midiLearnTypeIs(const AM_ViewControl* c, const char* type) {
    const char* own = c ? c->getTypeName() : nullptr;
    return own && std::strcmp(own, type) == 0;
}

// Controls that learn one controller for all their parameters.
bool learnsTogether(AM_ViewControl* c) {
    return midiLearnTypeIs(c, "ControlLink") || midiLearnTypeIs(c, "Button On-Off") ||
           midiLearnTypeIs(c, "Button");
}

// The learn commands and the assignment file belong to the full manager.
AM_ViewMan* midiLearnManager(AM_IViewMan* manager) {
    // Casting a null pointer gives null, so a non-null result also proves that viewMan is set.
    // mouseDown() and onDoubleClick() rely on this when they use viewMan after testing only the
    // manager.
    return dynamic_cast<AM_ViewMan*>(manager);
}

} // namespace

AM_View_MidiLearnPane::AM_View_MidiLearnPane(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_View_Pane(manager, rect) {
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_View_MidiLearnPane>);
    setWantsTimer(true);
    // collectControls() searches up to zLayer - 1, that is 29, which leaves this pane out of its
    // own list.
    zLayer = kOverlayZLayer;
    // Several open editors should not all reload at the same tick.
    pollCounter = static_cast<int>(std::random_device{}() % 50u);
}

AM_View_MidiLearnPane::~AM_View_MidiLearnPane() {
    // Both contexts come from makeContext() and belong to the pane. They stay null until the first
    // rebuild, which delete accepts.
    delete maskContext;
    delete overlayContext;
}

// ---------------------------------------------------------------- finding controls

void AM_View_MidiLearnPane::collectControls() {
    learnable.clear();
    auto* root = viewMan ? dynamic_cast<AM_ViewControl*>(viewMan->getRootControl()) : nullptr;
    if (!root) return;
    // The flag is up only while the search runs, and isClickThrough() shows it to code outside the
    // pane. Left on, it would also affect ordinary hit tests, so it must be lowered again before
    // returning.
    clickThrough = true;
    root->collectTopmostControls(learnable, zLayer - 1);
    clickThrough = false;
}

AM_ViewControl* AM_View_MidiLearnPane::controlBelow(float x, float y) {
    auto* root = viewMan ? dynamic_cast<AM_ViewControl*>(viewMan->getRootControl()) : nullptr;
    if (!root) return nullptr;
    clickThrough = true;
    AM_ViewControl* hit = root->getControlInPoint(x, y, false, nullptr);
    clickThrough = false;
    // A hit on the overlay itself counts as no control, so callers treat it like a click on empty
    // space.
    return hit == this ? nullptr : hit;
}

bool AM_View_MidiLearnPane::passesThrough(AM_ViewControl* c) {
    // Learnable controls are ruled out first: a click on them must learn, not operate them. A null
    // control is also false, so mouseDown() can use c freely once this returns true.
    if (!c || c->isMidiLearnable()) return false;
    if (auto* selector = dynamic_cast<AM_View_LayerSelector*>(c)) return selector->isThroughMidiLearn();
    return midiLearnTypeIs(c, "Rack");
}

void AM_View_MidiLearnPane::forget(const AM_Object* gone) {
    // Only addresses are compared, after converting both sides to AM_Object, because a derived
    // pointer may differ numerically from its base pointer.
    if (forwarded && static_cast<const AM_Object*>(forwarded) == gone) forwarded = nullptr;
    std::erase_if(learnable, [gone](AM_ViewControl* c) { return static_cast<const AM_Object*>(c) == gone; });
}

// ---------------------------------------------------------------- messages

void AM_View_MidiLearnPane::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    if (kind == kMsgMidiAssignChanged) {
        if (isVisible(false))
            AM_printMessage("AM_View_MidiLearnPane::receiveMessage AM_Message_MidiAssignChanged will redraw");
        // The next five timer ticks each collect the controls again and rebuild the overlay. The
        // message ends here and is not passed to the base pane.
        redrawCountdown = 5;
        return;
    }
    // Dropped before the base class handles the message, so neither paint() nor a drag can reach
    // the control afterwards.
    if (kind == kMsgGone && sender) forget(sender);
    AM_View_Pane::receiveMessage(sender, kind, index, data);
}

void AM_View_MidiLearnPane::receiveCom(const char* subject, const char* body) {
    AM_printMessage("AM_View_MidiLearnPane::receiveCom: %s %s", subject ? subject : "", body ? body : "");
    if (!subject || std::strcmp(subject, "MIDI_ASSIGN_MAP_CHANGED") != 0) return;
    int count = 0;
    // The body must start with a decimal number: "12" gives 12, while "x" or an empty body leaves
    // the map and lastMapCount unchanged.
    if (!body || std::sscanf(body, "%d", &count) != 1) {
        AM_printMessage("format error.. will not do anything");
        return;
    }
    AM_ViewMan* manager = midiLearnManager(viewMan);
    // An equal count means this state of the map is already loaded, so a repeated announcement
    // neither reloads nor cancels a learn.
    if (count == lastMapCount || !manager) return;
    manager->loadMidiAssignFile();
    invalidate();
    // Remembering the count keeps the poll in timer() from loading the same change again.
    lastMapCount = count;
    manager->cancelMidiLearn();
}

void AM_View_MidiLearnPane::timer() {
    AM_View_Pane::timer();
    // While the countdown runs, each tick refreshes the list and the overlay, so marks follow
    // controls that move or change after a forwarded click, drag or wheel step.
    if (redrawCountdown > 0) {
        --redrawCountdown;
        rebuild = true;
        collectControls();
        invalidate();
    }
    // A counter starting at 10 reaches 25 on the 15th tick, then polls on each 25th tick.
    if (++pollCounter < kPollInterval) return;
    pollCounter = 0;
    AM_ViewMan* manager = midiLearnManager(viewMan);
    // While hidden, lastMapCount is left alone, so a change missed meanwhile still differs at the
    // first poll after the pane is shown.
    if (!isVisible(false) || !manager) return;
    if (AM_IMidiAssignMap::getChangeCount() != lastMapCount) {
        manager->loadMidiAssignFile();
        invalidate();
        lastMapCount = AM_IMidiAssignMap::getChangeCount();
    }
}

// ---------------------------------------------------------------- input

bool AM_View_MidiLearnPane::mouseDown(float x, float y, uint32_t modifiers) {
    AM_ViewControl* c = controlBelow(x, y);
    AM_ViewMan* manager = midiLearnManager(viewMan);
    if (passesThrough(c)) {
        const bool taken = c->mouseDown(x, y, modifiers);
        redrawCountdown = 30;
        // Only a control that accepted the press receives the following drags.
        if (taken) forwarded = c;
        return taken;
    }
    if (c && c->isMidiLearnable() && manager) {
        std::vector<const ParameterInfo*> params;
        c->collectLearnableParameters(params);
        if (params.size() == 1) {
            viewMan->startMidiLearn(static_cast<int32_t>(params[0]->ParamID));
        } else if (params.empty()) {
            AM_printMessage("weird control has no learnable params connected?");
        } else if (!learnsTogether(c)) {
            // One controller cannot stand for these parameters, so a menu lets the user pick. A
            // negative menu index falls back to 0.
            AM_printMessage("weird control has many learnable params...");
            const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
            c->buildLearnMenuForPorts(menu < 0 ? 0 : menu);
            viewMan->showPopupMenu();
            invalidate();
            return false;
        } else {
            AM_printMessage("weird control with many learnable params is AM_View_ControlLink...");
            // The first parameter starts the learn and the others join it: three parameters make
            // one start and two additions.
            viewMan->startMidiLearn(static_cast<int32_t>(params[0]->ParamID));
            for (std::size_t i = 1; i < params.size(); ++i)
                manager->addMidiLearnParameter(static_cast<int32_t>(params[i]->ParamID));
        }
    } else if (manager) {
        // A click on nothing, or on a control that cannot learn, ends a learn in progress.
        manager->cancelMidiLearn();
    }
    invalidate();
    return AM_View_Pane::mouseDown(x, y, modifiers);
}

void AM_View_MidiLearnPane::onDoubleClick(float x, float y, uint32_t) {
    AM_ViewControl* c = controlBelow(x, y);
    AM_ViewMan* manager = midiLearnManager(viewMan);
    if (!c || !c->isMidiLearnable() || !manager) return;
    std::vector<const ParameterInfo*> params;
    c->collectLearnableParameters(params);
    if (params.size() == 1) {
        viewMan->unlearnMidi(static_cast<int32_t>(params[0]->ParamID));
    } else if (params.size() > 1) {
        if (learnsTogether(c)) {
            AM_printMessage(
                "weird control is AM_View_ControlLink, will unlearn all midi assigns of connected controls");
            for (const ParameterInfo* p : params)
                viewMan->unlearnMidi(static_cast<int32_t>(p->ParamID));
        } else {
            AM_printMessage("weird control has many learnable params...don't know what to do..");
        }
    }
    // A press handled by mouseDown() may have started a learn for this control, so it is ended
    // here, even when nothing was unlearned.
    manager->cancelMidiLearn();
    invalidate();
}

void AM_View_MidiLearnPane::mouseDrag(float x, float y, uint32_t modifiers) {
    if (!forwarded) return;
    forwarded->mouseDrag(x, y, modifiers);
    invalidate();
    redrawCountdown = 30;
}

void AM_View_MidiLearnPane::mouseUp(float, float, uint32_t) {
    forwarded = nullptr;
}

void AM_View_MidiLearnPane::mouseWheel(float, float, uint32_t modifiers, float step) {
    AM_printMessage("AM_View_MidiLearnPane::mouseWheel( int amount, UInt32 inModifiers )");
    // The pointer position is ignored: the rack is looked up at the centre of the overlay. With
    // bounds 0, 0, 800, 600 that is (400, 300).
    const float cx = bounds.x + bounds.width / 2.0f, cy = bounds.y + bounds.height / 2.0f;
    AM_ViewControl* c = controlBelow(cx, cy);
    AM_ViewControl* rack = c ? c->findEnclosingRack() : nullptr;
    if (!rack || !viewMan) return;
    rack->mouseWheel(cx, cy, modifiers, step);
    // Called after the rack's handler, so this pane's registration stands whatever that handler
    // sets.
    viewMan->setWheelGestureControl(this);
    invalidate();
    redrawCountdown = 30;
}

void AM_View_MidiLearnPane::setVisible(bool on, uint32_t mask, bool withSiblings) {
    AM_ViewControl::setVisible(on, mask, withSiblings);
    hideOverlayPanes(overlayState, on, viewMan);
    // Collected after the other overlays are hidden, so that they do not cover the controls being
    // searched.
    if (on) collectControls();
    if (AM_ViewMan* manager = midiLearnManager(viewMan)) manager->cancelMidiLearn();
}

// ---------------------------------------------------------------- drawing

AM_Context* AM_View_MidiLearnPane::makeContext(int w, int h) {
    AM_Context* made = viewMan ? viewMan->createContext(w, h) : nullptr;
    return made ? made : new AM_AGG_Context(w, h);
}

void AM_View_MidiLearnPane::rebuildOverlay() {
    const int w = static_cast<int>(bounds.width), h = static_cast<int>(bounds.height);
    lastSize = w * h;
    lastAlpha = clickThroughAlpha;
    delete maskContext;
    delete overlayContext;
    maskContext = nullptr;
    // An empty pane still gets a 1 by 1 context.
    overlayContext = makeContext(w < 1 ? 1 : w, h < 1 ? 1 : h);
    ++rebuildCount;
    const AM_Rect all{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
    overlayContext->setColour(colours[kColourBackground]);
    overlayContext->fillRect(all);
    // At 1.0 the selectors are dimmed like everything else, so no mask is made and maskContext
    // stays null.
    if (clickThroughAlpha < 1.0f) {
        maskContext = makeContext(w < 1 ? 1 : w, h < 1 ? 1 : h);
        AM_Colour* white = viewMan ? viewMan->findColour("white") : nullptr;
        if (white)
            maskContext->setColour(white);
        else
            maskContext->setColourHex(0xFFFFFFFFu);
        maskContext->fillRect(all);
        // An alpha of 0.5 gives 127, as the fraction is cut off. White areas keep the full
        // dimming, grey ones about half.
        const int grey = static_cast<int>(clickThroughAlpha * 255.0f);
        markColour.setRGBA8(grey, grey, grey, 255);
        maskContext->setColour(&markColour);
        for (AM_ViewControl* c : learnable) {
            // Racks pass clicks too, but only layer selectors get a lighter area.
            if (!passesThrough(c) || !midiLearnTypeIs(c, AM_View_LayerSelector::kTypeName)) continue;
            const AM_Rect& r = c->getBounds();
            // Moved into the pane's own coordinates: with the pane at x 10, a selector at x 50 is
            // drawn at 40.
            maskContext->fillRect({r.x - bounds.x, r.y - bounds.y, r.width, r.height});
        }
        // The grey levels must become alpha before maskWith() applies them to the overlay. The
        // blur in between softens the edges of the boxes.
        maskContext->channelToAlpha();
        maskContext->blurRecursiveGraded(0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f);
        overlayContext->maskWith(*maskContext, 1.0f, false);
    }
    rebuild = false;
}

void AM_View_MidiLearnPane::paint(AM_Context& context) {
    // Without a background colour neither dimming nor marks are drawn. This also protects
    // rebuildOverlay(), which uses the colour unchecked.
    if (!colours[kColourBackground]) return;
    const int size = static_cast<int>(bounds.width) * static_cast<int>(bounds.height);
    if (rebuild || !overlayContext || size != lastSize || clickThroughAlpha != lastAlpha) rebuildOverlay();
    overlayContext->drawContext(context, bounds, 0);
    for (AM_ViewControl* c : learnable) {
        // The list also holds controls that cannot learn, because rebuildOverlay() needs the
        // selectors among them.
        if (!c->isMidiLearnable()) continue;
        AM_ViewControl* rack = c->findEnclosingRack();
        // Clipping to the rack keeps the mark of a control scrolled partly out of it from spilling
        // over its neighbours. The push and pop must stay paired.
        if (rack) {
            context.pushClipRect();
            context.intersectClipRect(rack->getBounds());
        }
        c->paintMidiAssignMark(context);
        if (rack) context.popClipRect();
    }
}

int AM_View_MidiLearnPane::listProperties(AM_ViewProperty* out, int capacity) {
    if (capacity < 1) return 0;
    // The property points at the field itself, so an edit needs no setter: paint() notices the
    // difference from lastAlpha and rebuilds.
    out[0] = AM_ViewProperty::makeFloat("clickThroughAlpha", &clickThroughAlpha, 0.0f, 1.0f, 0.2f, 0.1f);
    return 1;
}
