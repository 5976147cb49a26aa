// Finds, for the hover tip, the caption label above a control's cell and the text of the value box
// bound to the same parameter.
#include "gui/AM_PageWords.h"

#include "gui/AM_ViewControl.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstring>

AM_PageWords AM_pageWords(AM_ViewControl& control) {
    AM_PageWords words;
    // Siblings without ports (headers, labels) are skipped before asking, which would log.
    const ParameterInfo* info = control.getNumPorts() > 0 ? control.getParamInfo(0) : nullptr;
    AM_ViewControl* parent = control.getParentControl();
    if (!info || !parent) return words;
    const auto sameParameter = [info](AM_ViewControl& c) {
        const ParameterInfo* other = c.getNumPorts() > 0 ? c.getParamInfo(0) : nullptr;
        return other && other->ParamID == info->ParamID;
    };
    AM_Rect cell = control.getBounds();
    for (AM_ViewControl* c = parent->getFirstChildControl(); c; c = c->getNextSiblingControl()) {
        if (!sameParameter(*c) || !c->isVisible(false)) continue;
        const AM_Rect& b = c->getBounds();
        const float right = std::max(cell.x + cell.width, b.x + b.width),
                    bottom = std::max(cell.y + cell.height, b.y + b.height);
        cell.x = std::min(cell.x, b.x), cell.y = std::min(cell.y, b.y);
        cell.width = right - cell.x, cell.height = bottom - cell.y;
        if (words.value.empty())
            if (const char* shown = c->getText(); shown && *shown) words.value = shown;
    }
    if (const char* own = control.getText(); own && *own) words.value = own;
    // The caption ends where the cell begins (a few pixels apart at most) and spans its middle.
    const float middle = cell.x + cell.width * 0.5f;
    for (AM_ViewControl* c = parent->getFirstChildControl(); c; c = c->getNextSiblingControl()) {
        const char* type = c->getTypeName();
        const char* text = c->getText();
        if (!type || std::strcmp(type, "Label") != 0 || !text || !*text || !c->isVisible(false)) continue;
        const AM_Rect& b = c->getBounds();
        const float gap = cell.y - (b.y + b.height);
        if (gap >= -1.0f && gap <= 8.0f && b.x <= middle && middle <= b.x + b.width) {
            words.caption = text;
            break;
        }
    }
    return words;
}
