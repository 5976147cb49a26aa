// The curve editor's input: presses, drags and releases for the current controller, the context
// menu it offers, wheel zoom of the visible range, hover help and cursor, dropped curves, and the
// edit-mode menu that assigns a compatible module.
#include "splineedit/AM_UnorderedSplineEditor.h"

#include "controls/AM_View_RangeSlider.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_View_SVG.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_Menu.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewModuleRecord.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_IViewMan.h"
#include "params/ParameterInfo.h"
#include "platform/AM_DragSessionWin.h"
#include "spline/UnoSplinePaste.h"
#include "splineedit/UNO_CurveClipboard.h"
#include "splineedit/UNO_Curve_EditController.h"
#include "splineedit/UNO_ToolCode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// ---------------------------------------------------------------- pointer

bool AM_UnorderedSplineEditor::mouseDown(float x, float y, uint32_t modifiers) {
    dragged = false;
    // The press point stays fixed for the whole gesture, because mouseDrag measures its distance
    // from here and not from the previous drag event.
    pressX = x, pressY = y;
    const bool shift = modifiers & 1u, right = modifiers & 2u;
    // A right press is first offered to the controller as a context press. If contextPress returns
    // false, the press falls through to the controller's ordinary mouseDown below, with the right
    // flag set.
    if (right && currentController) {
        std::vector<int> codes;
        if (currentController->contextPress({x, y}, codes)) {
            AM_Menu::Menu menu;
            for (int code : codes) {
                // The controller returns only codes; label and kind come from the palette item. A
                // code without an item is left out of the menu.
                PaletteItem* item = findItem(code);
                if (!item) continue;
                if (item->kind == PaletteItem::kSeparator) {
                    menu.addSeparator();
                } else if (item->kind == PaletteItem::kPlain) {
                    // A plain item gets an action that does nothing when it is picked.
                    menu.addAction(item->label, [] {});
                } else if (item->kind == PaletteItem::kInert) {
                    // These are the entries that act: picking one takes the same path as a palette
                    // click with value 1. The action captures this, so the editor has to outlive
                    // the open menu.
                    AM_Menu::Action* action =
                        menu.addAction(item->label, [this, code] { itemClicked(code, 1); });
                    // The enabled state is read once, while the menu is being built.
                    action->setEnabled(isItemEnabled(code, 1));
                }
            }
            // The controller's mouseDown is skipped once a menu was requested, even if the menu
            // could not be opened and the result is false.
            return openContextMenu(x, y, std::move(menu));
        }
    }
    if (!currentController) return false;
    const bool taken = currentController->mouseDown({x, y}, shift, right);
    invalidate();
    return taken;
}

void AM_UnorderedSplineEditor::mouseDrag(float x, float y, uint32_t) {
    // Set even without a controller; mouseUp passes it on so that the controller can tell a click
    // from the end of a drag.
    dragged = true;
    if (currentController)
        currentController->mouseDrag({x, y}, (x - pressX) / mouseTravel, -(y - pressY) / mouseTravel);
    // Sent on every drag step, so the ports follow the curve during the gesture and not only at
    // its end.
    sendCurves();
    invalidate();
}

void AM_UnorderedSplineEditor::mouseUp(float x, float y, uint32_t) {
    // The controller has to see the flag before the next line clears it.
    if (currentController) currentController->mouseUp({x, y}, dragged);
    dragged = false;
    sendCurves();
    invalidate();
}

bool AM_UnorderedSplineEditor::openContextMenu(float x, float y, AM_Menu::Menu&& menu) {
    // Only the full view manager can open menus. The cast yields null for any other implementation
    // or for no manager, and the result is then false.
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    return manager && manager->openMenu(x, y, 0, std::move(menu));
}

void AM_UnorderedSplineEditor::mouseWheel(float x, float, uint32_t, float step) {
    if (step < 0.0f) {
        // Zooming out adds half the span on each side, so 0.4 to 0.6 becomes 0.3 to 0.7. The
        // amount is taken before either end moves, and each end is clamped on its own: 0 to 0.5
        // becomes 0 to 0.75.
        const float s = (rangeHigh - rangeLow) * 0.5f;
        rangeHigh = std::min(rangeHigh + s, 1.0f);
        rangeLow = std::max(rangeLow - s, 0.0f);
    } else {
        // g is the pointer's place across the control, from 0 to 1. Within the outer tenth it
        // snaps to the edge, so that zooming there leaves that end of the range exactly where it
        // is.
        float g = bounds.width > 0.0f ? (x - bounds.x) / bounds.width : 0.5f;
        if (g < 0.1f) g = 0.0f;
        if (g > 0.9f) g = 1.0f;
        const float span = rangeHigh - rangeLow;
        // Never narrower than the range slider allows: a span shrunk to nothing could not be
        // widened again by the wheel (the zoom-out grows by half the span).
        if (span * 0.75f >= getMinimumSpan()) {
            // Removes a quarter of the span, split so that the value under the pointer stays put.
            // From 0 to 1, g = 0.5 gives 0.125 to 0.875, while g = 0.95 snaps to 1 and gives 0.25
            // to 1.
            rangeLow += g * span * 0.25f;
            rangeHigh -= (1.0f - g) * span * 0.25f;
        }
    }
    // The slider is told directly; the controller gets the new range through setView at the next
    // paint.
    if (rangeSlider) rangeSlider->setRange(rangeLow, rangeHigh, static_cast<iRangeSliderClient*>(this));
    invalidate();
}

bool AM_UnorderedSplineEditor::mouseEntered(float x, float y) {
    // Entering counts as a first move, so help and cursor are right before the pointer moves
    // again.
    handleMouseMoved(x, y);
    return true;
}

void AM_UnorderedSplineEditor::handleMouseMoved(float x, float y) {
    if (!currentController) return;
    const std::vector<HelpEntry>& entries = currentController->collectHelp({x, y});
    bool changed = false;
    const int n = std::min<int>(static_cast<int>(entries.size()), kMaxHelpTexts);
    for (int i = 0; i < n; ++i) {
        // This compares addresses, not characters. The pointers are also kept for later paints, so
        // the controller's help strings must outlive this call.
        if (entries[static_cast<std::size_t>(i)].text != helpTexts[i]) {
            helpTexts[i] = entries[static_cast<std::size_t>(i)].text;
            changed = true;
        }
        if (i == 0) cursorName = entries[0].cursorName;
    }
    // Catches a shorter list too, where every remaining text is the same as before.
    if (n != helpCount) {
        helpCount = n;
        changed = true;
    }
    // Without a help entry the cursor is reset, so the name left over from an earlier entry is not
    // used.
    if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan))
        manager->setCursor(n > 0 ? manager->getCursor(cursorName.c_str()) : nullptr);
    const int code = currentController->currentCode();
    showRing =
        currentController == editController.get() && (code == ToolCode::Paint || code == ToolCode::AddPoints);
    // Moves that change neither help nor ring cause no repaint. With the ring showing, each move
    // must repaint, because the ring is drawn at the stored pointer position.
    if (changed || showRing) {
        hovering = true;
        pointerXPos = x, pointerYPos = y;
        invalidate();
    }
}

void AM_UnorderedSplineEditor::handleMouseExited() {
    AM_printMessage("AM_UnorderedSplineEditor::handleMouseExited");
    if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan)) manager->setCursor(nullptr);
    hovering = false;
    showRing = false;
    if (helpCount > 0) {
        // With the count at zero, the next move that finds help differs from it and is drawn, even
        // if the texts are the same ones.
        helpCount = 0;
        invalidate();
    }
}

// ---------------------------------------------------------------- drops

namespace {

// The dragged content of a window's drag session, as curve entries; nullptr for other sessions.
std::unique_ptr<UNO_ClipboardContentEntries> unoEditorDraggedEntries(AM_DragDrop::Session& session) {
    const auto* core = dynamic_cast<const AM_DragDrop::SessionCoreWin*>(&session.getCore());
    return core ? std::make_unique<UNO_ClipboardContentEntries>(core->content) : nullptr;
}

} // namespace

void AM_UnorderedSplineEditor::getDropFeedback(AM_ClipboardDropInfo& info, AM_DragDrop::Session& session,
                                               const UnoSpline::ClipboardEntries& content) {
    // Cleared first, so that the early returns below leave a default description without a
    // message.
    info = AM_ClipboardDropInfo{};
    if (!currentController) return;
    if (AM_DragDrop::chooseDropEffect(info, session, AM_DropEffect::kOwnAction, false) !=
        AM_DropEffect::kOwnAction)
        return;
    // Replaces whatever effect was chosen above with the entry count; with no pasteable entry it
    // is 0 and no message is set.
    info.dropEffect = static_cast<uint32_t>(UnoSpline::countPasteableEntries(content));
    if (info.dropEffect != 0) info.message = "Load Curve";
}

void AM_UnorderedSplineEditor::dragEnter(AM_DragDrop::Session& session) {
    dragOver(session);
}

void AM_UnorderedSplineEditor::dragOver(AM_DragDrop::Session& session) {
    AM_ClipboardDropInfo info;
    if (std::unique_ptr<UNO_ClipboardContentEntries> entries = unoEditorDraggedEntries(session))
        getDropFeedback(info, session, *entries);
    // Written on every pass, also for sessions without readable entries, so feedback from an
    // earlier position does not linger.
    session.getCore().currentDropInfo.dropEffect = info.dropEffect;
    session.getCore().describe(info.message, info.insert);
}

void AM_UnorderedSplineEditor::dragLeave(AM_DragDrop::Session&) {}

bool AM_UnorderedSplineEditor::drop(AM_DragDrop::Session& session) {
    std::unique_ptr<UNO_ClipboardContentEntries> entries = unoEditorDraggedEntries(session);
    return entries && dropContent(*entries);
}

bool AM_UnorderedSplineEditor::dropContent(const UnoSpline::ClipboardEntries& content) {
    // Curves are not replaced while a sound set job or a preset scan runs; the drop is reported as
    // not taken.
    if (viewMan && (viewMan->isSoundsetJobRunning() || viewMan->isPresetScanRunning())) return false;
    if (!currentController) return false;
    // The curve reaches port 3 with the next edit that sends the curves.
    return UnoSpline::pasteCurve(content, *editCurve,
                                 [](std::string svg) { return AM_loadBezierCurvesFromSvg(std::move(svg)); });
}

// ---------------------------------------------------------------- edit mode

void AM_UnorderedSplineEditor::buildEditMenu(float x, float y, bool topLevel) {
    if (!viewMan) return;
    const int32_t menu = topLevel ? AM_openEditMenu(*this, x, y) : 0;
    // The base gets false for topLevel because this method opens the menu itself and shows it at
    // the end, after the module entries are added.
    AM_ViewControl::buildEditMenu(x, y, false);
    AM_View_Interface* vi = getViewInterface();
    // The search runs only while the list is empty: a filled list is reused for later menus, an
    // empty result is searched for again.
    if (compatibleModules.empty() && vi) {
        for (int32_t i = 0; i < vi->getNumParametersDefault(); ++i) {
            const ParameterInfo* info = vi->getParameterInfo(i, false);
            // A module counts as compatible if it has a complex parameter with the short name
            // "CurveMD", the one that the descriptor port binds to.
            if (!info || info->type != AM_ParamKind::kComplex || std::strcmp(info->shortName, "CurveMD") != 0)
                continue;
            if (const AM_ViewModuleRecord* module = vi->getModuleRecord(info->moduleIndex)) {
                AM_printMessage("CompatibleModule: %s", module->longName);
                compatibleModules.push_back(module);
            }
        }
    }
    if (!compatibleModules.empty()) {
        viewMan->addMenuItem(menu, 0, "-", nullptr, 0x80000);
        // Each entry carries its module record as the item pointer, which handleEditCommand gets
        // back when the entry is picked.
        for (const AM_ViewModuleRecord* module : compatibleModules)
            viewMan->addMenuItem(menu, kCompatibleModuleCommand, module->longName,
                                 const_cast<AM_ViewModuleRecord*>(module), 0);
    }
    if (topLevel) viewMan->showPopupMenu();
}

bool AM_UnorderedSplineEditor::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                                 void* pointer) {
    // One command number serves two menus. In the edit menu the pointer is a module record,
    // otherwise it holds a palette code, so the mode has to be tested before the pointer is used.
    if (item == kCompatibleModuleCommand && mode == kEditMenuContext) {
        // An item that is not chosen is still claimed, but nothing is assigned.
        if (!chosen) return true;
        AM_printMessage("Assigning a compatible Module to SplineEditor");
        const auto* module = static_cast<const AM_ViewModuleRecord*>(pointer);
        AM_View_Interface* vi = getViewInterface();
        const ParameterInfo* info =
            module && vi ? vi->findParameterByName(module->shortName, "CurveMD") : nullptr;
        if (info) {
            // The descriptor port goes first, since the descriptor names the parameters that the
            // curve ports bind to. An editor already on slot 0 then only reconnects those ports;
            // one on slot 3, say, navigates back to slot 0 without broadcasting.
            connectParameterPort(SplinePort_Descriptor, info);
            if (editCurveIndex < 1)
                connectCurvePorts();
            else
                navigate(0, false);
        }
        return true;
    }
    if (item == kCompatibleModuleCommand) {
        // The pointer is not an address here but the item code itself, so it is turned back into
        // an integer and never dereferenced.
        if (chosen) itemClicked(static_cast<int32_t>(reinterpret_cast<std::intptr_t>(pointer)), 1);
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}
