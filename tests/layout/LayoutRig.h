// Layouters on a real control tree: the control rig's manager and view interface, a visible root
// outside edit mode, and children that carry a resize policy.
#pragma once

#include "gui/ViewControlRig.h"
#include "layout/AM_LayoutBase.h"
#include "layout/AM_LayoutResizePolicy.h"

namespace klayout {

inline void noModules(ktest::TestEngine&) {}

// A plain child with the resize wishes a layouter reads.
class FlexBox : public kvc::TestControl, public AM_Layout::ResizeSetable {
public:
    FlexBox(AM_IViewMan* manager, const AM_Rect& rect) : kvc::TestControl(manager, rect) {}
};

// A layouter that only counts its passes.
class CountingLayout : public AM_Layout::Base {
public:
    explicit CountingLayout(AM_IViewMan* manager, const AM_Rect& rect = {0, 0, 50, 50})
        : AM_Layout::Base(manager, rect) {
        setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const char* getTypeName() const override { return "CountingLayout"; }
    void doLayout() override { ++passes; }
    float measure() override {
        ++measures;
        return 0.0f;
    }
    int passes = 0;
    int measures = 0;
};

struct LayoutRig {
    kvc::ControlRig rig{noModules};
    kvc::TestControl* root = rig.makeRoot();

    // Adds child under parent at absolute bounds, outside edit mode like the parent.
    template <typename T> T* add(AM_ViewControl* parent, T* child) {
        attach(parent, child);
        return child;
    }
    // Through the base class: GCC's bounds check misreads the inlined calls on the derived types.
    static void attach(AM_ViewControl* parent, AM_ViewControl* child) {
        parent->addChild(child, AM_ViewControl::kAllLayers, false);
        if (!parent->hasEditFlag()) child->setScriptPersistent(false);
    }
    FlexBox* box(AM_ViewControl* parent, const AM_Rect& rect, int typeH = 0, int typeV = 0,
                 float weight = 100.0f) {
        auto* b = add(parent, new FlexBox(&rig.viewMan, rect));
        b->setResizeTypeH(typeH);
        b->setResizeTypeV(typeV);
        b->setWeightH(weight);
        b->setWeightV(weight);
        return b;
    }
};

} // namespace klayout
