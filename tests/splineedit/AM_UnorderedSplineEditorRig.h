// The curve editor over the curve module rig: an editor that keeps the context menus it would
// show, joined under the rig's root at (0, 0, 420, 220), plus small helpers to bind it as a layout
// does and to run its timer.
#pragma once

#include "CurveModuleRig.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_Menu.h"
#include "splineedit/AM_UnorderedSplineEditor.h"
#include "splineedit/UNO_Curve_EditController.h"
#include "splineedit/UNO_Curve_MorphController.h"
#include "splineedit/UNO_Shapes_EditController.h"
#include "splineedit/UNO_ToolCode.h"
#include "support/LogCapture.h"

#include <memory>
#include <string>
#include <vector>

namespace kunoed {

class MenuKeepingEditor : public AM_UnorderedSplineEditor {
public:
    using AM_UnorderedSplineEditor::AM_UnorderedSplineEditor;
    using AM_UnorderedSplineEditor::sendBlock;
    bool openContextMenu(float, float, AM_Menu::Menu&& menu) override {
        shown = std::make_unique<AM_Menu::Menu>(std::move(menu));
        table = std::make_unique<AM_ViewMenuTable>();
        shown->buildTopLevelInto(*table);
        ++menusShown;
        return true;
    }
    std::vector<std::string> menuTitles() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; shown && i < shown->getCount(); ++i)
            out.push_back(shown->getItem(i)->getTitle());
        return out;
    }
    AM_Menu::Action* menuAction(const std::string& title) const {
        for (std::size_t i = 0; shown && i < shown->getCount(); ++i)
            if (auto* a = dynamic_cast<AM_Menu::Action*>(shown->getItem(i)); a && a->getTitle() == title)
                return a;
        return nullptr;
    }
    // Lets a test add an item the editor does not make.
    std::vector<PaletteItem>& itemVector() { return items; }
    std::unique_ptr<AM_Menu::Menu> shown;
    std::unique_ptr<AM_ViewMenuTable> table;
    int menusShown = 0;
};

struct EditorRig {
    explicit EditorRig(kcurvemod::CurveModuleOptions options = {}, const AM_Rect& rect = {0, 0, 420, 220})
        : module(options) {
        editor = module.add(new MenuKeepingEditor(&module.viewMan, rect));
    }
    // Binds port 0 to the module's descriptor, as a layout's connection does.
    void bindDescriptor() {
        editor->connectParameterPort(0, module.param(kcurvemod::kCurveModule, "CurveMD"));
    }
    // Descriptor and a table with used slots at the positions (slot `editing` edited) in the module,
    // port 0 bound, two ticks.
    void setUp(const std::vector<float>& positions, int editing,
               const kcurvemod::DescriptorFields& fields = {}) {
        module.writeDescriptor(fields);
        module.writePositions(kcurvemod::usedPositions(positions, editing));
        bindDescriptor();
        editor->timer(); // binds the ports; the table arrives
        editor->timer(); // navigates to the edited slot
    }
    const ParameterInfo* bound(int port) { return editor->getParamInfo(port); }
    std::string boundName(int port) {
        const ParameterInfo* p = bound(port);
        return p ? p->shortName : "";
    }
    // A paint into an offscreen context: the controllers attach (registering their tools) and get
    // their view and guides, as in the editor's first paint.
    void paintOnce() {
        AM_AGG_Context context(static_cast<int>(editor->getBounds().width),
                               static_cast<int>(editor->getBounds().height));
        editor->paint(context);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            editor->timer();
    }

    kcurvemod::CurveModuleRig module;
    MenuKeepingEditor* editor = nullptr;
};

} // namespace kunoed
