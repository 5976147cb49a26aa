// The table of built-in view types: each type's name, its create function, default size, flags, group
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
#include "layout/AM_Edit_Cursors.h"
#include "layout/AM_LayoutLineFlow.h"
#include "layout/AM_LayoutSpacer.h"
#include "layout/AM_LayoutStack.h"
#include "layout/AM_View_EditMenus.h"
#include "layout/AM_View_Label.h"
#include "layout/AM_View_PreferencesMenu.h"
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

// Rows in registration order (BumpFilter, Button On-Off, CollPane, …, CursorsDetailView), each
// added with its control class.
constexpr AM_ViewBuiltInType kRows[] = {
    {"BumpFilter", &AM_View_BumpFilter::create, 128.0f, 32.0f, 0, 6, sizeof(AM_View_BumpFilter)},
    {"Button On-Off", &AM_View_Button::create, 26.0f, 12.0f, 0x1700, 0, sizeof(AM_View_Button)},
    {"CollPane", &AM_View_Pane::createCollapsible, 200.0f, 200.0f, 0, 5, sizeof(AM_View_Pane)},
    {"ColourView", &AM_View_ColourView::create, 100.0f, 100.0f, 0x1700, 6, sizeof(AM_View_ColourView)},
    {"CompositeView", &AM_CompositeView::create, 128.0f, 128.0f, 0, 6, sizeof(AM_CompositeView)},
    {"ControlLink", &AM_View_ControlLink::create, 28.0f, 28.0f, 0x1700, 1, sizeof(AM_View_ControlLink)},
    {"DataGraph", &AM_View_DataGraph::create, 128.0f, 128.0f, 0x1700, 3, sizeof(AM_View_DataGraph)},
    {"Display", &AM_View_Display::create, 64.0f, 12.0f, 0x1100, 0, sizeof(AM_View_Display)},
    {"EditMenus", &AM_View_EditMenus::create, 64.0f, 12.0f, 0x1100, 1, sizeof(AM_View_EditMenus)},
    {"EncoderRGB", &AM_View_EncoderRGB::create, 64.0f, 64.0f, 0x1700, 5, sizeof(AM_View_EncoderRGB)},
    {"EQ6_View", &AM_View_EQ6_View::create, 221.0f, 117.0f, 0x1700, 3, sizeof(AM_View_EQ6_View)},
    {"EQView", &AM_View_EQView::create, 221.0f, 117.0f, 0x1700, 3, sizeof(AM_View_EQView)},
    {"FaderBox16", &AM_View_FaderBox::create, 161.0f, 103.0f, 0x1700, 5, sizeof(AM_View_FaderBox)},
    {"GenericEQ_View", &AM_View_GenericEQ_View::create, 221.0f, 117.0f, 0x1700, 3,
     sizeof(AM_View_GenericEQ_View)},
    {"GenericStep", &AM_View_GenericStep::create, 132.0f, 68.0f, 0x1700, 3, sizeof(AM_View_GenericStep)},
    {"GraphicControl", &AM_ViewGraphicControl::create, 128.0f, 128.0f, 0x1700, 6,
     sizeof(AM_ViewGraphicControl)},
    {"GraphicsScene", &AM_View_GraphicsPlotter::create, 100.0f, 103.0f, 0x1700, 6,
     sizeof(AM_View_GraphicsPlotter)},
    {"Grid", &AM_View_Grid::create, 200.0f, 100.0f, 0x1700, 1, sizeof(AM_View_Grid)},
    {"GSwitch", &AM_View_GSwitch::create, 16.0f, 16.0f, 0x1100, 5, sizeof(AM_View_GSwitch)},
    {"Header", &AM_View_Header::create, 64.0f, 12.0f, 0, 4, sizeof(AM_View_Header)},
    {"Hotspot", &AM_View_Hotspot::create, 24.0f, 24.0f, 0x1700, 6, sizeof(AM_View_Hotspot)},
    {"InfoDisplay", &AM_View_InfoDisplay::create, 200.0f, 24.0f, 0, 1, sizeof(AM_View_InfoDisplay)},
    {"Keyboard", &AM_View_Keyboard::create, 720.0f, 108.0f, 0x1700, 5, sizeof(AM_View_Keyboard)},
    {"KeyboardV2", &AM_View_KeyboardV2::create, 720.0f, 108.0f, 0x1700, 1, sizeof(AM_View_KeyboardV2)},
    {"Knob", &AM_View_Knob::create, 48.0f, 48.0f, 0x1700, 0, sizeof(AM_View_Knob)},
    {"Label", &AM_View_Label::create, 64.0f, 12.0f, 0, 0, sizeof(AM_View_Label)},
    {"LayerSelector", &AM_View_LayerSelector::create, 200.0f, 16.0f, 0, 0, sizeof(AM_View_LayerSelector)},
    {"Layout-LineFlow", &AM_Layout::LineFlow::create, 100.0f, 100.0f, 0, 4, sizeof(AM_Layout::LineFlow)},
    {"Layout-Spacer", &AM_Layout::Spacer::create, 10.0f, 10.0f, 0, 4, sizeof(AM_Layout::Spacer)},
    {"Layout-Stack", &AM_Layout::Stack::create, 100.0f, 100.0f, 0, 4, sizeof(AM_Layout::Stack)},
    {"MetaRange", &AM_View_MetaRange::create, 167.0f, 167.0f, 0x1700, 6, sizeof(AM_View_MetaRange)},
    {"MetaXY", &AM_View_MetaXY::create, 28.0f, 28.0f, 0x1700, 5, sizeof(AM_View_MetaXY)},
    {"Meter", &AM_View_Meter::create, 103.0f, 16.0f, 0x1700, 0, sizeof(AM_View_Meter)},
    {"MidiAssignMenu", &AM_View_MidiAssignMenu::create, 430.0f, 12.0f, 0x1100, 1,
     sizeof(AM_View_MidiAssignMenu)},
    {"MidiLearnPane", &AM_View_MidiLearnPane::create, 200.0f, 200.0f, 0, 1, sizeof(AM_View_MidiLearnPane)},
    {"ModAssigner", &AM_View_ModAssigner::create, 64.0f, 12.0f, 0, 1, sizeof(AM_View_ModAssigner)},
    {"ModulationTable", &AM_View_ModulationTable::create, 430.0f, 12.0f, 0x1100, 5,
     sizeof(AM_View_ModulationTable)},
    {"MultiDataGraph", &AM_View_MultiDataGraph::create, 128.0f, 128.0f, 0x1700, 3,
     sizeof(AM_View_MultiDataGraph)},
    {"MultiKnob", &AM_View_MultiKnob::create, 48.0f, 48.0f, 0x1700, 0, sizeof(AM_View_MultiKnob)},
    {"MultiOrder", &AM_View_MultiOrder::create, 200.0f, 16.0f, 0x1700, 3, sizeof(AM_View_MultiOrder)},
    {"MultiPoint", &AM_View_Multipoint::create, 200.0f, 100.0f, 0x1700, 3, sizeof(AM_View_Multipoint)},
    {"MultiStage", &AM_View_MultiStage::create, 200.0f, 100.0f, 0x1700, 3, sizeof(AM_View_MultiStage)},
    {"MultiXY", &AM_View_MultiXY::create, 128.0f, 128.0f, 0x1100, 5, sizeof(AM_View_MultiXY)},
    {"NodeView", &AM_View_NodeView::create, 240.0f, 240.0f, 0x1700, 6, sizeof(AM_View_NodeView)},
    {"Palette", &AM_View_Palette::create, 24.0f, 103.0f, 0x1700, 1, sizeof(AM_View_Palette)},
    {"Pane", &AM_View_Pane::create, 200.0f, 200.0f, 0, 0, sizeof(AM_View_Pane)},
    {"PNoise", &AM_View_PNoise::create, 128.0f, 32.0f, 0, 6, sizeof(AM_View_PNoise)},
    {"PreferencesMenu", &AM_View_PreferencesMenu::create, 430.0f, 12.0f, 0x1100, 1,
     sizeof(AM_View_PreferencesMenu)},
    {"PresetBrowser", &AM_View_PresetBrowser::create, 200.0f, 100.0f, 0, 2, sizeof(AM_View_PresetBrowser)},
    {"PresetInspector", &AM_View_PresetInspector::create, 200.0f, 100.0f, 0, 2,
     sizeof(AM_View_PresetInspector)},
    {"PresetManager", &AM_View_PresetManager::create, 400.0f, 400.0f, 0, 2, sizeof(AM_View_PresetManager)},
    {"PresetSaver", &AM_View_PresetSaver::create, 26.0f, 12.0f, 0x1700, 2, sizeof(AM_View_PresetSaver)},
    {"PresetSelector", &AM_View_PresetSelector::create, 400.0f, 400.0f, 0, 2, sizeof(AM_View_PresetSelector)},
    {"PresetTagger", &AM_View_PresetTagger::create, 64.0f, 12.0f, 0x1100, 2, sizeof(AM_View_PresetTagger)},
    {"Rack", &AM_View_Rack::create, 200.0f, 400.0f, 0, 1, sizeof(AM_View_Rack)},
    {"Radio/Buttongroup", &AM_View_Radio::create, 30.0f, 100.0f, 0x1700, 1, sizeof(AM_View_Radio)},
    {"RadiusDial", &AM_View_RadiusDial::create, 64.0f, 64.0f, 0x1700, 1, sizeof(AM_View_RadiusDial)},
    {"RangeSlider", &AM_View_RangeSlider::create, 24.0f, 103.0f, 0x1700, 1, sizeof(AM_View_RangeSlider)},
    {"Rec_Knob", &AM_View_Rec_Knob::create, 28.0f, 28.0f, 0x1700, 5, sizeof(AM_View_Rec_Knob)},
    {"Rotary Switch", &AM_View_KnobInt::create, 28.0f, 28.0f, 0x1700, 0, sizeof(AM_View_KnobInt)},
    {"RoundedPane", &AM_View_Pane::createRounded, 200.0f, 200.0f, 0, 5, sizeof(AM_View_Pane)},
    {"Scale4", &AM_View_Scale4::create, 132.0f, 68.0f, 0x1700, 3, sizeof(AM_View_Scale4)},
    {"SegmentEnvelope", &AM_View_SegmentEnvelope::create, 256.0f, 64.0f, 0x1700, 3,
     sizeof(AM_View_SegmentEnvelope)},
    {"SegmentSelector", &AM_View_SegmentSelector::create, 256.0f, 64.0f, 0x1700, 3,
     sizeof(AM_View_SegmentSelector)},
    {"Shadow", &AM_View_Shadow::create, 128.0f, 32.0f, 0, 6, sizeof(AM_View_Shadow)},
    {"ShapeEditView", &AM_View_ShapeView::create, 300.0f, 100.0f, 0x1700, 6, sizeof(AM_View_ShapeView)},
    {"Slider", &AM_View_Slider::create, 24.0f, 103.0f, 0x1700, 0, sizeof(AM_View_Slider)},
    {"SnapshotDial", &AM_View_SnapshotDial::create, 129.0f, 129.0f, 0x1700, 1, sizeof(AM_View_SnapshotDial)},
    {"SplineEQ_View", &AM_View_SplineEQ::create, 221.0f, 117.0f, 0x1700, 3, sizeof(AM_View_SplineEQ)},
    {"SplineWave", &AM_SplineWaveEditor::create, 256.0f, 64.0f, 0x1100, 5, sizeof(AM_SplineWaveEditor)},
    {"StandardFilter", &AM_View_StandardFilter::create, 128.0f, 32.0f, 0, 6, sizeof(AM_View_StandardFilter)},
    {"StateButton", &AM_StateButton::Control::create, 26.0f, 12.0f, 0, 1, sizeof(AM_StateButton::Control)},
    {"Sticker", &AM_View_Sticker::create, 64.0f, 64.0f, 0x1100, 1, sizeof(AM_View_Sticker)},
    {"Surface", &AM_View_Surface::create, 32.0f, 32.0f, 0, 6, sizeof(AM_View_Surface)},
    {"TagFilter", &AM_View_TagFilter::create, 200.0f, 100.0f, 0, 2, sizeof(AM_View_TagFilter)},
    {"TextInput", &AM_View_TextInput::create, 64.0f, 12.0f, 0, 1, sizeof(AM_View_TextInput)},
    {"TreeGraph", &AM_View_TreeGraph::create, 24.0f, 24.0f, 0x1700, 6, sizeof(AM_View_TreeGraph)},
    {"UnoSplineWave", &AM_UnorderedSplineEditor::create, 256.0f, 64.0f, 0x1100, 3,
     sizeof(AM_UnorderedSplineEditor)},
    {"UnoSplineSelect", &AM_View_UnoSplineSelect::create, 200.0f, 16.0f, 0x1700, 3,
     sizeof(AM_View_UnoSplineSelect)},
    {"ValueDisplay", &AM_View_ValueDisplay::create, 64.0f, 12.0f, 0x1100, 1, sizeof(AM_View_ValueDisplay)},
    {"ViewLight", &AM_ViewLight::create, 128.0f, 32.0f, 0, 6, sizeof(AM_ViewLight)},
    {"ViewPrimitive", &AM_ViewPrimitive::create, 128.0f, 32.0f, 0x1700, 6, sizeof(AM_ViewPrimitive)},
    {"WavetableSelector On-Off", &AM_View_WavetableSelector::create, 26.0f, 12.0f, 0x1700, 2,
     sizeof(AM_View_WavetableSelector)},
    {"Wire In", &AM_View_WireIn::create, 24.0f, 24.0f, 0x1700, 1, sizeof(AM_View_WireIn)},
    {"Wire Out", &AM_View_WireOut::create, 24.0f, 24.0f, 0x1700, 1, sizeof(AM_View_WireOut)},
    {"XY", &AM_View_XY::create, 167.0f, 167.0f, 0x1700, 1, sizeof(AM_View_XY)},
    {"CursorsListView", &AM_Edit_Cursors::ListView::create, 24.0f, 24.0f, 0x1700, 6,
     sizeof(AM_Edit_Cursors::ListView)},
    {"CursorsDetailView", &AM_Edit_Cursors::DetailView::create, 24.0f, 24.0f, 0x1700, 6,
     sizeof(AM_Edit_Cursors::DetailView)},
    // The product's own: the envelope editor bound to an envelope module's stages, the modulators' waves.
    {"ADSREnvelope", &AM_View_ADSREnvelope::create, 200.0f, 100.0f, 0x1700, 3, sizeof(AM_View_ADSREnvelope)},
    {"LfoWave", &AM_View_LfoWave::create, 96.0f, 48.0f, 0x1700, 3, sizeof(AM_View_LfoWave)},
    {"RampWave", &AM_View_RampWave::create, 96.0f, 48.0f, 0x1700, 3, sizeof(AM_View_RampWave)},
    {nullptr, nullptr, 0.0f, 0.0f, 0, 0, 0}, // end of the table
};

} // namespace

std::span<const AM_ViewBuiltInType> AM_viewBuiltInTypes() {
    return std::span<const AM_ViewBuiltInType>(kRows, sizeof kRows / sizeof kRows[0] - 1);
}
