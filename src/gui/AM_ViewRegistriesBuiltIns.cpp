// What every layout script may use by name before it is read: the basic colours, the control
// types, the value formatters and the system cursors.
#include "gui/AM_ViewRegistries.h"

#include "graphics/AM_Colour.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_ViewBuiltInTypes.h"
#include "params/AM_ValueToStringObject.h"

#include <cstring>
#include <memory>

namespace {

struct NamedColour {
    const char* name;
    uint32_t rgba;
};

// Marked A and B: never written into a saved script.
constexpr NamedColour kBasicColours[] = {
    {"black", 0x000000FF},       {"white", 0xFFFFFFFF},      {"grey", 0x7F7F7FFF},
    {"red", 0xFF0000FF},         {"green", 0x00FF00FF},      {"blue", 0x0000FFFF},
    {"yellow", 0xFFFF00FF},      {"orange", 0xFF8800FF},     {"trans white", 0xFFFFFF80},
    {"trans black", 0x00000080}, {"trans red", 0xFF000080},  {"trans green", 0x00FF0080},
    {"trans blue", 0x0000FF80},  {"trans grey", 0x7F7F7F80}, {"invisible", 0x00000000},
    {"grey20", 0x202020FF},      {"grey40", 0x404040FF},     {"grey60", 0x606060FF},
    {"greyA0", 0xA0A0A0FF},      {"greyC0", 0xC0C0C0FF},
};

// Left unmarked, so a saved skin carries them: the patch-cable and controller-mark colours.
constexpr NamedColour kSkinColours[] = {
    {"WireC1", 0xFF8800FF},   {"WireC2", 0x8080FFFF}, {"WireC3", 0xFF0000FF},
    {"WireC4", 0xFFFF00FF},   {"WireC5", 0x60FF60FF}, {"WireC6", 0xAFAFAFFF},
    {"CC unset", 0x00FF003F}, {"CC set", 0x00FF005F}, {"CC select", 0x00FF00FF},
};

constexpr int32_t kCursorKindOrder[] = {0, 4, 5, 6, 7, 8, 1, 2, 3, 9, 10, 11};

} // namespace

void AM_ViewRegistries::registerBuiltIns(AM_IViewMan* owner) {
    for (const NamedColour& c : kBasicColours)
        addColour(new AM_Colour(owner, c.name, c.rgba));
    if (AM_Colour* root = findColour(nullptr)) root->setMarks(true, true, true);
    for (const NamedColour& c : kSkinColours)
        addColour(new AM_Colour(owner, c.name, c.rgba));

    if (AM_View_ControlsRegistrar* registry = AM_View_ControlsRegistrar::instance()) {
        for (const AM_ViewBuiltInType& row : AM_viewBuiltInTypes()) {
            AM_View_ControlType record;
            std::strncpy(record.scriptName, row.name, sizeof record.scriptName - 1);
            record.factory = row.factory;
            record.defaultWidth = row.width;
            record.defaultHeight = row.height;
            record.labelBits = row.labelBits;
            registry->registerControlType(record, row.sizeMeasure, row.group);
        }
    }

    // A formatter the registrar already has (a second editor) stays with us and is dropped.
    auto add = [this](AM_ValueToStringObject* formatter) {
        std::unique_ptr<AM_ValueToStringObject> owned(formatter);
        if (addFormatter(owned.get())) owned.release();
    };
    add(new AM_ValueToStringObject("generic"));
    add(new AM_RatioValueToStringObject("ratio"));
    add(new AM_HertzValueToStringObject("hertz"));
    add(new AM_MsecValueToStringObject("msec"));
    add(new AM_PercentValueToStringObject("percent"));
    add(new AM_MixValueToStringObject("mix"));
    add(new AM_BalanceValueToStringObject("balance"));
    add(new AM_DBValueToStringObject("dbval"));
    add(new AM_IpsValueToStringObject("ips"));
    add(new AM_BtnValueToStringObject("onoff", "Off", "On"));
    add(new AM_EmptyValueToStringObject("empty"));
    add(new AM_BtnValueToStringObject("onetwo", "1", "2"));
    add(new AM_BtnValueToStringObject("bipolarUnipolar", "Bipolar", "Unipolar"));

    for (int32_t kind : kCursorKindOrder)
        addCursor(AM_Cursor::createSystem(kind));
}
