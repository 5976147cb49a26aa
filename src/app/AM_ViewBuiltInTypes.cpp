// The table of built-in view types: each type's name, its factory, default size, flags, group
// and object size, in registration order, with the product's envelope and wave editors at the end.
#include "gui/AM_ViewBuiltInTypes.h"

#include "browserviews/AM_View_PresetBrowser.h"
#include "browserviews/AM_View_PresetInspector.h"
#include "browserviews/AM_View_PresetManager.h"
#include "browserviews/AM_View_PresetSaver.h"
#include "browserviews/AM_View_PresetSelector.h"
#include "browserviews/AM_View_PresetTagger.h"
#include "browserviews/AM_View_TagFilter.h"
#include "controls/AM_CompositeView.h"
#include "controls/AM_StateButton.h"
#include "controls/AM_ViewGraphicControl.h"
#include "controls/AM_ViewShading.h"
#include "controls/AM_View_BumpFilter.h"
#include "controls/AM_View_Button.h"
#include "controls/AM_View_ControlLink.h"
#include "controls/AM_View_Display.h"
#include "controls/AM_View_EncoderRGB.h"
#include "controls/AM_View_FaderBox.h"
#include "controls/AM_View_GSwitch.h"
#include "controls/AM_View_GraphicsPlotter.h"
#include "controls/AM_View_Grid.h"
#include "controls/AM_View_Header.h"
#include "controls/AM_View_Hotspot.h"
#include "controls/AM_View_InfoDisplay.h"
#include "controls/AM_View_Keyboard.h"
#include "controls/AM_View_KeyboardV2.h"
#include "controls/AM_View_Knob.h"
#include "controls/AM_View_KnobInt.h"
#include "controls/AM_View_Meter.h"
#include "controls/AM_View_MultiKnob.h"
#include "controls/AM_View_NodeView.h"
#include "controls/AM_View_PNoise.h"
#include "controls/AM_View_Radio.h"
#include "controls/AM_View_RadiusDial.h"
#include "controls/AM_View_RangeSlider.h"
#include "controls/AM_View_Rec_Knob.h"
#include "controls/AM_View_SegmentSelector.h"
#include "controls/AM_View_Shadow.h"
#include "controls/AM_View_ShapeView.h"
#include "controls/AM_View_Slider.h"
#include "controls/AM_View_SnapshotDial.h"
#include "controls/AM_View_StandardFilter.h"
#include "controls/AM_View_Sticker.h"
#include "controls/AM_View_TextInput.h"
#include "controls/AM_View_ValueDisplay.h"
#include "editors/AM_View_ADSREnvelope.h"
#include "editors/AM_View_DataGraph.h"
#include "editors/AM_View_EQ6_View.h"
#include "editors/AM_View_EQView.h"
#include "editors/AM_View_GenericEQ_View.h"
#include "editors/AM_View_GenericStep.h"
#include "editors/AM_View_MetaRange.h"
#include "editors/AM_View_MetaXY.h"
#include "editors/AM_View_ModWave.h"
#include "editors/AM_View_MultiDataGraph.h"
#include "editors/AM_View_MultiOrder.h"
#include "editors/AM_View_MultiStage.h"
#include "editors/AM_View_MultiXY.h"
#include "editors/AM_View_Multipoint.h"
#include "editors/AM_View_Scale4.h"
#include "editors/AM_View_SegmentEnvelope.h"
#include "editors/AM_View_SplineEQ.h"
#include "editors/AM_View_XY.h"
#include "gui/AM_View_LayerSelector.h"
#include "gui/AM_View_MidiLearnPane.h"
#include "gui/AM_View_Pane.h"
#include "gui/AM_View_Surface.h"
#include "guibase/AM_CreateControl.h"
#include "layout/AM_Edit_Cursors.h"
#include "layout/AM_LayoutLineFlow.h"
#include "layout/AM_LayoutSpacer.h"
#include "layout/AM_LayoutStack.h"
#include "layout/AM_View_EditMenus.h"
#include "layout/AM_View_Label.h"
#include "layout/AM_View_PreferencesMenu.h"
#include "patching/AM_PatchingIcons.h"
#include "patching/AM_View_ColourView.h"
#include "patching/AM_View_MidiAssignMenu.h"
#include "patching/AM_View_ModAssigner.h"
#include "patching/AM_View_ModulationTable.h"
#include "patching/AM_View_Palette.h"
#include "patching/AM_View_Rack.h"
#include "patching/AM_View_TreeGraph.h"
#include "patching/AM_View_WavetableSelector.h"
#include "patching/AM_View_WireIn.h"
#include "patching/AM_View_WireOut.h"
#include "splineedit/AM_SplineWaveEditor.h"
#include "splineedit/AM_UnorderedSplineEditor.h"
#include "splineedit/AM_View_UnoSplineSelect.h"

namespace {

// A row of a control class: its factory (AM_createControl unless the type has steps of its own)
// and its size.
template <class Control>
constexpr AM_ViewBuiltInType builtInRow(const char* name, float width, float height, uint32_t labelBits,
                                        int32_t group,
                                        AM_View_ControlType::Factory factory = &AM_createControl<Control>) {
    // The arguments come in a different order from the row's fields: the factory is last in the
    // call, so that it can default, but second in the row. The field order must match
    // AM_ViewBuiltInType, and a swap of width and height would still compile. sizeof needs the
    // complete class, which is why a control's header has to be included above. For example,
    // "Pane" passes no factory and gets AM_createControl<AM_View_Pane>, while "CollPane" passes
    // createCollapsible; both rows carry the same object size because both name AM_View_Pane.
    return {name, factory, width, height, labelBits, group, static_cast<int32_t>(sizeof(Control))};
}

// Rows in registration order (BumpFilter, Button On-Off, CollPane, …, CursorsDetailView), each
// added with its control class.
constexpr AM_ViewBuiltInType kRows[] = {
    builtInRow<AM_View_BumpFilter>("BumpFilter", 128.0f, 32.0f, 0, 6),
    builtInRow<AM_View_Button>("Button On-Off", 26.0f, 12.0f, 0x1700, 0),
    builtInRow<AM_View_Pane>("CollPane", 200.0f, 200.0f, 0, 5, &AM_View_Pane::createCollapsible),
    builtInRow<AM_View_ColourView>("ColourView", 100.0f, 100.0f, 0x1700, 6),
    builtInRow<AM_CompositeView>("CompositeView", 128.0f, 128.0f, 0, 6),
    builtInRow<AM_View_ControlLink>("ControlLink", 28.0f, 28.0f, 0x1700, 1),
    builtInRow<AM_View_DataGraph>("DataGraph", 128.0f, 128.0f, 0x1700, 3),
    builtInRow<AM_View_Display>("Display", 64.0f, 12.0f, 0x1100, 0),
    builtInRow<AM_View_EditMenus>("EditMenus", 64.0f, 12.0f, 0x1100, 1),
    builtInRow<AM_View_EncoderRGB>("EncoderRGB", 64.0f, 64.0f, 0x1700, 5),
    builtInRow<AM_View_EQ6_View>("EQ6_View", 221.0f, 117.0f, 0x1700, 3),
    builtInRow<AM_View_EQView>("EQView", 221.0f, 117.0f, 0x1700, 3),
    builtInRow<AM_View_FaderBox>("FaderBox16", 161.0f, 103.0f, 0x1700, 5),
    builtInRow<AM_View_GenericEQ_View>("GenericEQ_View", 221.0f, 117.0f, 0x1700, 3),
    builtInRow<AM_View_GenericStep>("GenericStep", 132.0f, 68.0f, 0x1700, 3),
    builtInRow<AM_ViewGraphicControl>("GraphicControl", 128.0f, 128.0f, 0x1700, 6),
    builtInRow<AM_View_GraphicsPlotter>("GraphicsScene", 100.0f, 103.0f, 0x1700, 6),
    builtInRow<AM_View_Grid>("Grid", 200.0f, 100.0f, 0x1700, 1),
    builtInRow<AM_View_GSwitch>("GSwitch", 16.0f, 16.0f, 0x1100, 5),
    builtInRow<AM_View_Header>("Header", 64.0f, 12.0f, 0, 4),
    builtInRow<AM_View_Hotspot>("Hotspot", 24.0f, 24.0f, 0x1700, 6),
    builtInRow<AM_View_InfoDisplay>("InfoDisplay", 200.0f, 24.0f, 0, 1, &AM_View_InfoDisplay::create),
    builtInRow<AM_View_Keyboard>("Keyboard", 720.0f, 108.0f, 0x1700, 5),
    builtInRow<AM_View_KeyboardV2>("KeyboardV2", 720.0f, 108.0f, 0x1700, 1),
    builtInRow<AM_View_Knob>("Knob", 48.0f, 48.0f, 0x1700, 0),
    builtInRow<AM_View_Label>("Label", 64.0f, 12.0f, 0, 0),
    builtInRow<AM_View_LayerSelector>("LayerSelector", 200.0f, 16.0f, 0, 0),
    builtInRow<AM_Layout::LineFlow>("Layout-LineFlow", 100.0f, 100.0f, 0, 4),
    builtInRow<AM_Layout::Spacer>("Layout-Spacer", 10.0f, 10.0f, 0, 4),
    builtInRow<AM_Layout::Stack>("Layout-Stack", 100.0f, 100.0f, 0, 4),
    builtInRow<AM_View_MetaRange>("MetaRange", 167.0f, 167.0f, 0x1700, 6),
    builtInRow<AM_View_MetaXY>("MetaXY", 28.0f, 28.0f, 0x1700, 5),
    builtInRow<AM_View_Meter>("Meter", 103.0f, 16.0f, 0x1700, 0),
    builtInRow<AM_View_MidiAssignMenu>("MidiAssignMenu", 430.0f, 12.0f, 0x1100, 1,
                                       &AM_createControl<AM_View_MidiAssignMenu, &AM_PatchingIcons::install>),
    builtInRow<AM_View_MidiLearnPane>("MidiLearnPane", 200.0f, 200.0f, 0, 1),
    builtInRow<AM_View_ModAssigner>("ModAssigner", 64.0f, 12.0f, 0, 1),
    builtInRow<AM_View_ModulationTable>(
        "ModulationTable", 430.0f, 12.0f, 0x1100, 5,
        &AM_createControl<AM_View_ModulationTable, &AM_PatchingIcons::install>),
    builtInRow<AM_View_MultiDataGraph>("MultiDataGraph", 128.0f, 128.0f, 0x1700, 3),
    builtInRow<AM_View_MultiKnob>("MultiKnob", 48.0f, 48.0f, 0x1700, 0),
    builtInRow<AM_View_MultiOrder>("MultiOrder", 200.0f, 16.0f, 0x1700, 3),
    builtInRow<AM_View_Multipoint>("MultiPoint", 200.0f, 100.0f, 0x1700, 3),
    builtInRow<AM_View_MultiStage>("MultiStage", 200.0f, 100.0f, 0x1700, 3),
    builtInRow<AM_View_MultiXY>("MultiXY", 128.0f, 128.0f, 0x1100, 5),
    builtInRow<AM_View_NodeView>("NodeView", 240.0f, 240.0f, 0x1700, 6),
    builtInRow<AM_View_Palette>("Palette", 24.0f, 103.0f, 0x1700, 1),
    builtInRow<AM_View_Pane>("Pane", 200.0f, 200.0f, 0, 0),
    builtInRow<AM_View_PNoise>("PNoise", 128.0f, 32.0f, 0, 6),
    builtInRow<AM_View_PreferencesMenu>("PreferencesMenu", 430.0f, 12.0f, 0x1100, 1),
    builtInRow<AM_View_PresetBrowser>("PresetBrowser", 200.0f, 100.0f, 0, 2),
    builtInRow<AM_View_PresetInspector>("PresetInspector", 200.0f, 100.0f, 0, 2),
    builtInRow<AM_View_PresetManager>("PresetManager", 400.0f, 400.0f, 0, 2),
    builtInRow<AM_View_PresetSaver>("PresetSaver", 26.0f, 12.0f, 0x1700, 2),
    builtInRow<AM_View_PresetSelector>("PresetSelector", 400.0f, 400.0f, 0, 2),
    builtInRow<AM_View_PresetTagger>("PresetTagger", 64.0f, 12.0f, 0x1100, 2),
    builtInRow<AM_View_Rack>("Rack", 200.0f, 400.0f, 0, 1),
    builtInRow<AM_View_Radio>("Radio/Buttongroup", 30.0f, 100.0f, 0x1700, 1),
    builtInRow<AM_View_RadiusDial>("RadiusDial", 64.0f, 64.0f, 0x1700, 1),
    builtInRow<AM_View_RangeSlider>("RangeSlider", 24.0f, 103.0f, 0x1700, 1),
    builtInRow<AM_View_Rec_Knob>("Rec_Knob", 28.0f, 28.0f, 0x1700, 5),
    builtInRow<AM_View_KnobInt>("Rotary Switch", 28.0f, 28.0f, 0x1700, 0),
    builtInRow<AM_View_Pane>("RoundedPane", 200.0f, 200.0f, 0, 5, &AM_View_Pane::createRounded),
    builtInRow<AM_View_Scale4>("Scale4", 132.0f, 68.0f, 0x1700, 3),
    builtInRow<AM_View_SegmentEnvelope>("SegmentEnvelope", 256.0f, 64.0f, 0x1700, 3),
    builtInRow<AM_View_SegmentSelector>("SegmentSelector", 256.0f, 64.0f, 0x1700, 3),
    builtInRow<AM_View_Shadow>("Shadow", 128.0f, 32.0f, 0, 6),
    builtInRow<AM_View_ShapeView>("ShapeEditView", 300.0f, 100.0f, 0x1700, 6),
    builtInRow<AM_View_Slider>("Slider", 24.0f, 103.0f, 0x1700, 0),
    builtInRow<AM_View_SnapshotDial>("SnapshotDial", 129.0f, 129.0f, 0x1700, 1),
    builtInRow<AM_View_SplineEQ>("SplineEQ_View", 221.0f, 117.0f, 0x1700, 3),
    builtInRow<AM_SplineWaveEditor>("SplineWave", 256.0f, 64.0f, 0x1100, 5),
    builtInRow<AM_View_StandardFilter>("StandardFilter", 128.0f, 32.0f, 0, 6),
    builtInRow<AM_StateButton::Control>("StateButton", 26.0f, 12.0f, 0, 1),
    builtInRow<AM_View_Sticker>("Sticker", 64.0f, 64.0f, 0x1100, 1),
    builtInRow<AM_View_Surface>("Surface", 32.0f, 32.0f, 0, 6),
    builtInRow<AM_View_TagFilter>("TagFilter", 200.0f, 100.0f, 0, 2),
    builtInRow<AM_View_TextInput>("TextInput", 64.0f, 12.0f, 0, 1),
    builtInRow<AM_View_TreeGraph>("TreeGraph", 24.0f, 24.0f, 0x1700, 6,
                                  &AM_createControl<AM_View_TreeGraph, &AM_PatchingIcons::install>),
    builtInRow<AM_UnorderedSplineEditor>("UnoSplineWave", 256.0f, 64.0f, 0x1100, 3),
    builtInRow<AM_View_UnoSplineSelect>("UnoSplineSelect", 200.0f, 16.0f, 0x1700, 3),
    builtInRow<AM_View_ValueDisplay>("ValueDisplay", 64.0f, 12.0f, 0x1100, 1),
    builtInRow<AM_ViewLight>("ViewLight", 128.0f, 32.0f, 0, 6),
    builtInRow<AM_ViewPrimitive>("ViewPrimitive", 128.0f, 32.0f, 0x1700, 6),
    builtInRow<AM_View_WavetableSelector>("WavetableSelector On-Off", 26.0f, 12.0f, 0x1700, 2),
    builtInRow<AM_View_WireIn>("Wire In", 24.0f, 24.0f, 0x1700, 1),
    builtInRow<AM_View_WireOut>("Wire Out", 24.0f, 24.0f, 0x1700, 1),
    builtInRow<AM_View_XY>("XY", 167.0f, 167.0f, 0x1700, 1),
    builtInRow<AM_Edit_Cursors::ListView>("CursorsListView", 24.0f, 24.0f, 0x1700, 6),
    builtInRow<AM_Edit_Cursors::DetailView>("CursorsDetailView", 24.0f, 24.0f, 0x1700, 6),
    // The product's own: the envelope editor bound to an envelope module's stages, the modulators' waves.
    builtInRow<AM_View_ADSREnvelope>("ADSREnvelope", 200.0f, 100.0f, 0x1700, 3),
    builtInRow<AM_View_LfoWave>("LfoWave", 96.0f, 48.0f, 0x1700, 3),
    builtInRow<AM_View_RampWave>("RampWave", 96.0f, 48.0f, 0x1700, 3),
    {nullptr, nullptr, 0.0f, 0.0f, 0, 0, 0}, // end of the table
};

} // namespace

// Hands out a view of the constant table and copies nothing. The rows have static storage and are
// built at compile time, so the span stays valid for the whole run and can be asked for even while
// other units are still initialising their statics. The order a caller sees is the order of kRows,
// so moving a row changes the registration order.
std::span<const AM_ViewBuiltInType> AM_viewBuiltInTypes() {
    // The element count is the array's byte size divided by one row's size, less one for the
    // closing row of nulls, so a caller walking the span does not meet a null name or factory.
    // With three types and the closing row the count is 4 - 1 = 3. A new type needs no change here
    // as long as its row goes before the closing one: a row put after it would itself be cut off
    // and would bring the null row into the span. Taking the closing row away without dropping the
    // - 1 would lose the last real type.
    return std::span<const AM_ViewBuiltInType>(kRows, sizeof kRows / sizeof kRows[0] - 1);
}
