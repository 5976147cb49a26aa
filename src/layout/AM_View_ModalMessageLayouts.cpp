// The two layout scripts of the modal boxes, written out once from their control tables.
#include "gui/AM_View_BaseModalMessageBox.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One PROPERTY line of a control. The id tells apart entries that share a name, such as "colours"
// 0 and 1. The members are plain pointers, so the strings must live until writeScript has run; the
// tables here pass literals.
struct BoxProperty {
    const char* name;
    int id;
    const char* value;
};

// One CONTROL line and the properties that follow it. The parent is given by name, and both tables
// list a parent before its children; the outermost pane names "*placeholder*" instead.
struct BoxControl {
    const char* type;
    const char* name;
    const char* parent;
    float x, y, w, h;
    std::vector<BoxProperty> properties;
};

// Every pane of a box is drawn plainly with round corners, below the overlays, in "Layer 1".
const std::vector<BoxProperty> kPaneLook = {{"BlendMode", 0, "normal"},
                                            {"Radius", 0, "12.00"},
                                            {"isAboveOverlays", 0, "NO"},
                                            {"layer", 0, "Layer 1"}};

// Puts the pane's own colour in front of the shared look, so a change to kPaneLook reaches the
// panes of both boxes.
std::vector<BoxProperty> pane(const char* colour) {
    std::vector<BoxProperty> p{{"colours", 0, colour}};
    p.insert(p.end(), kPaneLook.begin(), kPaneLook.end());
    return p;
}

// The caption of a button. clickThrough is set because the label lies on top of its button and
// must let the press reach it. The colour goes to id 1, which the label's paint uses for the text;
// id 0 would fill the background.
std::vector<BoxProperty> buttonLabel(const char* colour, const char* text) {
    return {{"colours", 1, colour},
            {"labeltext", 0, text},
            {"parentLabel", 0, "yes"},
            {"clickThrough", 0, "yes"},
            {"FontSize", 0, "14.00"}};
}

// Writes each control followed directly by its properties, in table order. Values go between
// single quotes unescaped, so names and texts in the tables must not contain an apostrophe.
std::string writeScript(const std::vector<BoxControl>& controls) {
    std::string out;
    char line[512];
    for (const BoxControl& c : controls) {
        // Labels inside buttons show on every layer; everything else on layer 1.
        const bool inButton = std::string(c.parent).find("Button") != std::string::npos;
        // A line holds at most 511 characters including its line break, and snprintf cuts what is
        // longer, so table texts have to stay short. Bounds come out with two decimals, as in
        // '15.00 56.00 265.00 115.00'.
        std::snprintf(line, sizeof line,
                      "CONTROL type='%s' name='%s' bounds='%.2f %.2f %.2f %.2f' parent='%s' layerMask='%s'\n",
                      c.type, c.name, static_cast<double>(c.x), static_cast<double>(c.y),
                      static_cast<double>(c.w), static_cast<double>(c.h), c.parent,
                      inButton ? "ffffffff" : "1");
        out += line;
        for (const BoxProperty& p : c.properties) {
            std::snprintf(line, sizeof line, "PROPERTY control='%s' name='%s' id='%d' value='%s'\n", c.name,
                          p.name, p.id, p.value);
            out += line;
        }
    }
    return out;
}

// With fit the label draws its text wrapped over several lines; without it the text goes through
// the single-line path. Only the one-button box asks for it.
std::vector<BoxProperty> messageLabel(const char* colour, bool fit) {
    std::vector<BoxProperty> p{{"colours", 1, colour}, {"labeltext", 0, "this is an important message"}};
    if (fit) p.push_back({"fitTextToRect", 0, "yes"});
    p.insert(p.end(), {{"FontSize", 0, "12.00"}, {"FontAlignment", 0, "0"}, {"FontVAlignment", 0, "0"}});
    return p;
}

const std::vector<BoxProperty> kHeadline = {
    {"colours", 1, "white"}, {"labeltext", 0, "headline"}, {"FontSize", 0, "18.00"}};

// Built on the first call and kept until the program ends, since the layout holds only a pointer
// into it. The button is centred in the pane: (290 - 140) / 2 = 75, and its label likewise: (140 -
// 96) / 2 = 22.
const std::string& oneButtonScript() {
    static const std::string script = writeScript({
        {"Pane", "ModalMessageBoxPane", "*placeholder*", 168, 98, 290, 220, pane("grey40")},
        {"Pane", "Pane 5891", "ModalMessageBoxPane", 0, 0, 290, 34, pane("orange")},
        {"Label", "ModalMessageHeadlineLabel", "ModalMessageBoxPane", 10, 2, 270, 30, kHeadline},
        {"Label", "ModalMessageMessageLabel", "ModalMessageBoxPane", 15, 56, 265, 115,
         messageLabel("white", true)},
        {"Button On-Off",
         "ModalMessageConfirmButton",
         "ModalMessageBoxPane",
         75,
         180,
         140,
         30,
         {{"colours", 1, "greyA0"}, {"ActionID", 1, "6D6D4343"}}},
        {"Label", "ModalMessageConfirmLabel", "ModalMessageConfirmButton", 22, 5, 96, 20,
         buttonLabel("trans white", "OK")},
    });
    return script;
}

// The buttons share the 290 wide pane with gaps of 10: Cancel covers 10 to 170 and Yes 180 to 280.
// Moving or widening one means adjusting the other. The confirm button has the same name and
// ActionID as in the one-button script.
const std::string& twoButtonScript() {
    static const std::string script = writeScript({
        {"Pane", "ModalMessageBoxPane", "*placeholder*", 96, 77, 290, 220, pane("grey40")},
        {"Pane", "Pane 5891", "ModalMessageBoxPane", 0, 0, 290, 40, pane("orange")},
        {"Label", "ModalMessageHeadlineLabel", "ModalMessageBoxPane", 10, 5, 270, 30, kHeadline},
        {"Label", "ModalMessageMessageLabel", "ModalMessageBoxPane", 15, 51, 260, 110,
         messageLabel("orange", false)},
        {"Button On-Off",
         "ModalMessageAbortButton",
         "ModalMessageBoxPane",
         10,
         180,
         160,
         30,
         {{"colours", 1, "orange"}, {"ActionID", 1, "6D6D4143"}}},
        {"Label", "ModalMessageAbortLabel", "ModalMessageAbortButton", 5, 5, 150, 20,
         buttonLabel("orange", "Cancel")},
        {"Button On-Off",
         "ModalMessageConfirmButton",
         "ModalMessageBoxPane",
         180,
         180,
         100,
         30,
         {{"colours", 1, "greyA0"}, {"ActionID", 1, "6D6D4343"}}},
        {"Label", "ModalMessageConfirmLabel", "ModalMessageConfirmButton", 2, 5, 96, 20,
         buttonLabel("trans white", "Yes")},
    });
    return script;
}

} // namespace

// The script is finished while the layout is being initialised, so it is destroyed after the
// layout and its pointer stays valid for the layout's whole life. Every call returns the same
// object.
const AM_View_ModalMessageLayout& AM_View_ModalMessageLayout::oneButton() {
    static const AM_View_ModalMessageLayout layout{false, false, oneButtonScript().c_str()};
    return layout;
}

// Differs from oneButton in the first flag and the script; the script is built only when this
// layout is first asked for.
const AM_View_ModalMessageLayout& AM_View_ModalMessageLayout::twoButton() {
    static const AM_View_ModalMessageLayout layout{true, false, twoButtonScript().c_str()};
    return layout;
}
