// The wave-order strip: its link to a multi-point editor, the tiles and their thumbnails, selecting,
// moving and blending waves with the mouse, the tile menu (morph, duplicate, exchange) and properties.
#include "editors/AM_View_MultiOrder.h"

#include "editors/AM_View_Multipoint.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_Point.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewMan.h"
#include "guibase/AM_CreateControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

const int32_t kOrderCurveTypes[] = {516};
const int32_t kOrderClusterTypes[] = {772};
const int32_t kOrderSelectTypes[] = {1};
const int32_t kOrderModeTypes[] = {0};
const AM_ViewPortDescriptor kOrderPorts[4] = {{0, "Curve", 1, kOrderCurveTypes},
                                              {1, "Cluster", 1, kOrderClusterTypes},
                                              {2, "Select", 1, kOrderSelectTypes},
                                              {3, "Mode", 1, kOrderModeTypes}};
const char kOrderColours[7][32] = {"Background", "Border",       "Dot",        "Line",
                                   "Text",       "SelectBorder", "TweenBorder"};
const char kOrderGraphics[1][32] = {"Background"};

// Place, as a fraction of the strip, where all tiles are stacked at first; timer slides them from
// there to their own places.
constexpr float kStartPosition = 8.0f / 17.0f;
constexpr uint32_t kOrderContext = 2, kOrderControl = 4, kOrderAlt = 8;
constexpr int32_t kMsgSelectWave = 45;
constexpr uint32_t kAttachEntry = 16;

} // namespace

// Tiles begin stacked at kStartPosition with targets spread evenly at i / kTiles, so the strip
// opens with a slide. Thumbnails start at 0.5, a flat middle line, until an editor supplies peaks.
AM_View_MultiOrder::AM_View_MultiOrder(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 4, kOrderPorts, 0, nullptr, 7, kOrderColours, 1, kOrderGraphics, true);
    setFactory(&AM_createControl<AM_View_MultiOrder>);
    setInstanceName(kTypeName);
    static constexpr struct {
        int slot;
        const char* colour;
    } kFallbacks[] = {
        {kBackground, "trans black"}, {kBorder, "grey"}, {kSelectBorder, "orange"}, {kTweenBorder, "yellow"}};
    // Only slots still without a colour are filled, so colours already set are kept; without a
    // view manager they stay empty.
    for (const auto& f : kFallbacks)
        if (!colours[f.slot] && viewMan) colours[f.slot] = viewMan->findColour(f.colour);
    for (int i = 0; i < kTiles; ++i) {
        tilePos[i] = kStartPosition;
        tileTarget[i] = static_cast<float>(i) / kTiles;
        for (float& t : thumb[i])
            t = 0.5f;
    }
    layoutTiles();
}

// Clears the shared life flag first, which turns the actions of a menu still open into no-ops.
AM_View_MultiOrder::~AM_View_MultiOrder() {
    *alive = false;
    // The editor holds a pointer to this strip and must drop it before the strip is gone.
    if (client) client->setOrderClient(nullptr);
}

// ---------------------------------------------------------------- client

void AM_View_MultiOrder::markThumbnailDirty(int wave) {
    if (wave < 0 || wave >= kTiles || thumbDirty[wave]) return;
    thumbDirty[wave] = true;
    ++dirtyCount;
}

// Marks only the tiles strictly between a and b, in either order: 2 and 6 mark 3, 4 and 5, while
// neighbours mark none.
void AM_View_MultiOrder::markRangeDirty(int a, int b) {
    for (int i = std::min(a, b) + 1; i < std::max(a, b); ++i)
        markThumbnailDirty(i);
}

// Moves tween along with selected, so no trail is left to run. The client is not told, since this
// is also the way its own selection message comes in.
void AM_View_MultiOrder::setSelectedWave(int wave) {
    selected = tween = std::clamp(wave, 0, kTiles - 1);
    invalidate();
}

// Unlinks the old editor before linking the new one; null just detaches. All thumbnails are
// marked, and the marks wait until a client is there to serve them.
void AM_View_MultiOrder::attachClient(AM_View_Multipoint* editor) {
    if (client) client->setOrderClient(nullptr);
    client = editor;
    for (int i = 0; i < kTiles; ++i)
        markThumbnailDirty(i);
    if (client) client->setOrderClient(this);
    invalidate();
}

// Drops the link without calling the editor back. The comparison keeps a former editor from
// breaking the link to a newer one.
void AM_View_MultiOrder::forgetClient(AM_View_Multipoint* editor) {
    if (client == editor) client = nullptr;
}

void AM_View_MultiOrder::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    // Only the linked editor may steer the strip, but messages from every sender still go on to
    // the base class.
    if (client && sender == static_cast<AM_Object*>(client)) {
        if (kind == kMsgSelectWave) setSelectedWave(index);
        // An editor that announces its end is dropped before anything could reach it.
        if (kind == kMsgGone) client = nullptr;
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

// ---------------------------------------------------------------- tiles

void AM_View_MultiOrder::layoutTile(int i) {
    tileRect[i] = {bounds.x + (bounds.width - 6.0f) * tilePos[i] + 3.5f, bounds.y + 0.5f, tileWidth(),
                   bounds.height - 1.0f};
}

void AM_View_MultiOrder::layoutTiles() {
    for (int i = 0; i < kTiles; ++i)
        layoutTile(i);
}

// Right and bottom edges do not belong to a tile. Where tiles overlap, as during the opening
// slide, the lowest index wins; -1 means no tile.
int AM_View_MultiOrder::tileAt(float x, float y) const {
    for (int i = 0; i < kTiles; ++i) {
        const AM_Rect& r = tileRect[i];
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return i;
    }
    return -1;
}

// Each showing restacks the tiles, so the opening slide plays again, and has every thumbnail
// fetched anew. Hiding changes no tile.
void AM_View_MultiOrder::setVisible(bool on, uint32_t mask, bool withSiblings) {
    if (on) {
        for (int i = 0; i < kTiles; ++i) {
            tilePos[i] = kStartPosition;
            tileTarget[i] = static_cast<float>(i) / kTiles;
            markThumbnailDirty(i);
        }
        layoutTiles();
    }
    AM_ViewControl::setVisible(on, mask, withSiblings);
}

// Does three jobs per tick: slides tiles towards their targets, draws the tween end back to the
// selection, and refreshes at most one thumbnail.
void AM_View_MultiOrder::timer() {
    bool moved = false;
    for (int i = 0; i < kTiles; ++i) {
        const float d = tileTarget[i] - tilePos[i];
        if (d == 0.0f) continue;
        // Far from the target a tile covers 40 percent of the way: 0.1 left becomes 0.06. Within
        // 0.01 it moves by at most 0.005, so 0.008 takes two ticks and then lands on the target,
        // where a pure percentage would only creep closer.
        tilePos[i] += std::fabs(d) > 0.01f ? 0.4f * d : std::clamp(d, -0.005f, 0.005f);
        layoutTile(i);
        moved = true;
    }
    // After a morph the marked range shrinks by one tile at a time until tween meets selected. It
    // holds still while a drag is going on.
    if (dragState == 0 && tween != selected) {
        if (--tweenCountdown < 1) {
            const int distance = std::abs(selected - tween);
            tween += selected > tween ? 1 : -1;
            // The integer division gives 2 for a distance of 1, 1 for 2 or 3, and 0 from 4 on;
            // both 0 and 1 allow a step on the next tick. The distance cannot be 0 here, because
            // tween differs from selected.
            tweenCountdown = (1 - (-3 / distance)) / 2;
            invalidate();
        }
    }
    if (dirtyCount > 0 && client) {
        for (int i = 0; i < kTiles; ++i) {
            if (!thumbDirty[i]) continue;
            const float* peaks = client->getWavePeaks(i, kThumbPoints);
            // Peaks are turned into heights measured from the top of the tile: 1 becomes 0.1, 0
            // becomes 0.5 and -1 becomes 0.9, which leaves a margin at both ends.
            for (int j = 0; j < kThumbPoints; ++j)
                thumb[i][j] = 0.5f - peaks[j] * 0.4f;
            thumbDirty[i] = false;
            --dirtyCount;
            invalidate();
            // One thumbnail per tick spreads the work of reading the waves. Skipping the last line
            // is harmless, as a repaint was just requested.
            return;
        }
    }
    if (moved) invalidate();
}

// ---------------------------------------------------------------- mouse

void AM_View_MultiOrder::openTileMenu(float x, float y, AM_Menu::Menu&& menu) {
    if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan)) manager->openMenu(x, y, 0, std::move(menu));
}

// The actions read menuTile and selected when an entry is chosen, not when the menu is built, so
// mouseDown has to set menuTile before opening it.
AM_Menu::Menu AM_View_MultiOrder::buildTileMenu() {
    AM_Menu::Menu menu;
    // Each action holds the strip's life flag, not only the strip: a menu left open when the strip
    // ends does nothing.
    const std::shared_ptr<bool> living = alive;
    menu.addAction("Morph", [this, living] {
        if (*living) morphAction();
    });
    menu.addAction("Duplicate", [this, living] {
        if (*living) duplicateAction();
    });
    menu.addAction("Exchange", [this, living] {
        if (*living) exchangeAction();
    });
    return menu;
}

// Sets up what the following drag and release will do. dragState 0 only selects, 1 (Control)
// carries a tile to a new place, 2 (Alt) spans a range to morph. Control and Alt together copy the
// selected wave to the tile hit and keep the selection.
bool AM_View_MultiOrder::mouseDown(float x, float y, uint32_t modifiers) {
    lastPointerX = x, lastPointerY = y;
    const int hit = tileAt(x, y);
    if (modifiers & kOrderContext) {
        menuTile = hit;
        // A context click on the selected tile, or beside the tiles, opens no menu and goes on as
        // an ordinary press.
        if (menuTile >= 0 && menuTile != selected) {
            openTileMenu(x, y, buildTileMenu());
            return true;
        }
    }
    if ((modifiers & kOrderControl) && (modifiers & kOrderAlt)) {
        if (hit >= 0 && client) {
            client->copyWave(selected, hit);
            markThumbnailDirty(hit);
        }
        return true;
    }
    dragState = 0;
    // Keeps the old selection as the anchor before selected changes. With 2 selected, an Alt press
    // on 6 leaves tween at 2 and selected at 6; the other presses drop the anchor again below.
    tween = selected;
    if (hit >= 0) {
        selected = hit;
        if (client) client->selectWave(hit);
    }
    invalidate();
    if (!(modifiers & kOrderAlt)) {
        tween = selected;
        if (modifiers & kOrderControl) {
            dragState = 1;
            slot = selected;
            // With the target at its present position, timer leaves the tile alone and the mouse
            // can move its rectangle. A press beside the tiles carries the tile already selected.
            tileTarget[selected] = tilePos[selected];
        }
    } else {
        dragState = 2;
    }
    return true;
}

void AM_View_MultiOrder::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    const float tw = tileWidth();
    // Only x counts, so the pointer may leave the strip above or below; where no tile lies under
    // it, the selection stays.
    int h = selected;
    for (int i = 0; i < kTiles; ++i)
        if (tileRect[i].x < x && x - tileRect[i].x < tw) {
            h = i;
            break;
        }
    if (dragState == 1) {
        AM_Rect& r = tileRect[selected];
        // Moves the rectangle by the pointer's step since the last event and keeps it inside the
        // strip. tilePos stays behind until mouseUp.
        r.x = std::clamp(r.x + x - lastPointerX, bounds.x, bounds.x + bounds.width - tw);
        // The slot is the one under the tile's centre, so a neighbour gives way once the centre
        // crosses a border.
        slot =
            std::clamp(static_cast<int>((tw * 0.5f + r.x - bounds.x) * kTiles / bounds.width), 0, kTiles - 1);
        int place = 0;
        for (int i = 0; i < kTiles; ++i) {
            if (i == selected) continue;
            // The other tiles close up in order and leave the slot free. With tile 1 carried to
            // slot 3, tiles 0, 2, 3 and 4 go to places 0, 1, 2 and 4.
            if (place == slot) ++place;
            tileTarget[i] = static_cast<float>(place++) / kTiles;
        }
        invalidate();
    } else if (dragState == 2) {
        if (h != selected) {
            // tween is left alone here, so the range from the anchor to the pointer stays marked
            // for the morph.
            selected = h;
            if (client) client->selectWave(h);
            invalidate();
        }
    } else if (h != selected) {
        selected = tween = h;
        invalidate();
        if (client) client->selectWave(h);
    }
    lastPointerX = x, lastPointerY = y;
}

// Completes what mouseDown began: a carried tile is put into its slot, an Alt drag morphs from the
// anchor to the selection, and a plain press needs nothing more.
void AM_View_MultiOrder::mouseUp(float x, float y, uint32_t modifiers) {
    (void)x, (void)y, (void)modifiers;
    if (dragState == 1) {
        const int from = selected, to = slot;
        const AM_Rect moved = tileRect[from];
        float movedThumb[kThumbPoints];
        // Saved first because the loop below overwrites this thumbnail.
        std::memcpy(movedThumb, thumb[from], sizeof movedThumb);
        const int step = to > from ? 1 : -1;
        // Shifts the tiles between the two places by one. Moving 1 to 3 gives 1 the contents of 2,
        // and 2 those of 3; the saved tile then fills 3. Positions travel along, so no tile jumps
        // on screen.
        for (int i = from; i != to; i += step) {
            tilePos[i] = tilePos[i + step];
            tileTarget[i] = tileTarget[i + step];
            std::memcpy(thumb[i], thumb[i + step], sizeof thumb[i]);
        }
        if (client) {
            // The move comes first, since the carried wave has to be at its new index before that
            // index is selected.
            client->moveWave(from, to);
            client->selectWave(to);
        }
        selected = tween = to;
        std::memcpy(thumb[to], movedThumb, sizeof movedThumb);
        // Takes the dropped rectangle back into a fraction, so the tile glides on from where it
        // was released. It must run before layoutTiles rebuilds the rectangles, and zero width is
        // kept out of the division.
        tilePos[to] = bounds.width > 0.0f ? (moved.x - bounds.x) / bounds.width : 0.0f;
        for (int i = 0; i < kTiles; ++i)
            tileTarget[i] = static_cast<float>(i) / kTiles;
        layoutTiles();
        invalidate();
    } else if (dragState == 2) {
        // Holds the full range for one tick before timer begins to shrink it.
        tweenCountdown = 2;
        if (client) client->morphWaves(tween, selected);
        markRangeDirty(tween, selected);
    }
    dragState = 0;
}

// ---------------------------------------------------------------- menu actions

void AM_View_MultiOrder::morphAction() {
    if (menuTile < 0) return;
    tween = menuTile;
    tweenCountdown = 2;
    if (client) client->morphWaves(menuTile, selected);
    markRangeDirty(menuTile, selected);
    invalidate();
}

// Overwrites the menu's tile with the selected wave, so only that tile needs a new thumbnail.
void AM_View_MultiOrder::duplicateAction() {
    if (menuTile < 0) return;
    if (client) client->copyWave(selected, menuTile);
    markThumbnailDirty(menuTile);
    invalidate();
}

void AM_View_MultiOrder::exchangeAction() {
    if (menuTile < 0) return;
    if (client) client->moveWave(selected, menuTile);
    markThumbnailDirty(selected);
    markThumbnailDirty(menuTile);
    invalidate();
}

// ---------------------------------------------------------------- edit mode and script

void AM_View_MultiOrder::buildEditMenu(float x, float y, bool open) {
    if (!viewMan) return;
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    // The base class is passed false because the popup may be shown only at the end, after the
    // strip's own entries have been added.
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(menu, 0, "-", nullptr, 0x80000);
    const int32_t attach = viewMan->addSubMenu(menu, "Attach MultiPoint");
    // The host is asked for controls of the editor type, to go under the new submenu. The query
    // lives on the stack and is valid only during this call.
    ControlListQuery query{AM_View_Multipoint::kTypeName, client};
    sendToHost(kStateIsControl, kMsgListOfType, attach, &query);
    if (open) viewMan->showPopupMenu();
}

bool AM_View_MultiOrder::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                           void* pointer) {
    if (mode == kEditMenuContext && (item & 0xffffu) == kAttachEntry) {
        if (chosen && pointer) {
            // The pointer must have been passed as an AM_ViewControl, since a void pointer carries
            // no type to check. The dynamic cast then sorts out controls that are not multi-point
            // editors.
            auto* editor = dynamic_cast<AM_View_Multipoint*>(static_cast<AM_ViewControl*>(pointer));
            if (editor) attachClient(editor);
        }
        // Reported as handled even when nothing was chosen or attached, so the base class does not
        // see this entry.
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// Saves the link as the editor's name, which readProperty looks up again. Without a client no line
// is written.
void AM_View_MultiOrder::writeProperties(std::FILE* file) {
    AM_ViewControl::writeProperties(file);
    if (file && client)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientmultipoint' id='1' value='%s'", name,
                     client->getName());
}

void AM_View_MultiOrder::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_ViewControl::readProperty(propertyName, id, value);
    if (!propertyName || std::string_view(propertyName) != "clientmultipoint") return;
    // Detaches first, so a name that cannot be resolved leaves the strip without an editor rather
    // than with the old one. The lookup runs right away, so the editor must already be in the
    // control tree.
    attachClient(nullptr);
    AM_Tree* root = viewMan ? viewMan->getRootControl() : nullptr;
    AM_Tree* found = root && value ? root->findByName(value) : nullptr;
    if (!found) {
        AM_printMessage("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", name,
                        value ? value : "");
        return;
    }
    // Only an editor can serve the strip's wave operations.
    auto* editor = dynamic_cast<AM_View_Multipoint*>(found);
    if (!editor) {
        AM_printMessage("%s: clientpane %s is no MultiPoint control\n", name, value);
        return;
    }
    attachClient(editor);
}

// ---------------------------------------------------------------- painting

void AM_View_MultiOrder::paint(AM_Context& context) {
    if (AM_Graphic* graphic = getGraphic(0)) graphic->drawFrame(context, bounds, 0.0f, 0.0f, 0.0f);
    const int lo = std::min(selected, tween), hi = std::max(selected, tween);
    auto drawTile = [&](int i) {
        const AM_Rect& r = tileRect[i];
        if (colours[kBackground]) {
            context.setColour(colours[kBackground]);
            context.fillRect(r);
        }
        // Tiles from tween to selected get the tween border, which makes the morph range visible.
        // The thumbnail line below is drawn in the same colour as the border.
        AM_Colour* border = i == selected ? colours[kSelectBorder]
                                          : (i >= lo && i <= hi ? colours[kTweenBorder] : colours[kBorder]);
        if (border) context.setColour(border);
        context.strokeRect(r, 1.0f);
        AM_Point line[kThumbPoints];
        // Spreads the points over the tile less a margin of 1 on each side: point 0 falls on the
        // left margin and point 19 on the right. A height of 0 is the top margin and 1 the bottom.
        for (int j = 0; j < kThumbPoints; ++j)
            line[j] = {r.x + 1.0f + static_cast<float>(j) * (r.width - 2.0f) / 19.0f,
                       r.y + 1.0f + (r.height - 2.0f) * thumb[i][j]};
        for (int j = 0; j + 1 < kThumbPoints; ++j)
            context.drawLine(line[j], line[j + 1], 0.5f);
    };
    for (int i = 0; i < kTiles; ++i)
        if (i != selected) drawTile(i);
    drawTile(selected);
}
