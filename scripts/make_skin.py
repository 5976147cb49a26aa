#!/usr/bin/env python3
"""Writes Korvane's shipped editor (data/Korvane.data/Data/Scripts/Korvane.txt) from the compact
description below. The files are committed; a test checks they equal this output.

Usage: scripts/make_skin.py [--check]   (--check: exit 1 when a committed file differs or the
written skin breaks a reading rule: see skin_faults)
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import skin_browser  # noqa: E402  (the "Browser" page and the frame's save button)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "data", "Korvane.data", "Data")

# ---------------------------------------------------------------- the visual language
W, H = 1064, 692          # window at 100 %
TOP_H = 40                # frame bar: name, preset, learn, CPU, meters
TAB_Y, TAB_H = 40, 26     # page selector strip
PAGE_Y = TAB_Y + TAB_H
PAGE_W, PAGE_H = 800, 500
BAY_X = PAGE_W
BOTTOM_Y = PAGE_Y + PAGE_H
U = 48                    # one cell column
CH = 54                   # one cell row
GH = 40                   # one row of sequencer steps
STEP_W = 46               # one column of sequencer steps: 16 of them and the lane names fill the page
STEP_LEAD = 44            # the step grid's lane names, left of the steps
STEP_TOP = 12             # the step grid's play-position lamps, above the steps
STEP_NOW = 14             # the step grid's row of the values playing now, below the steps
GAP = 8                   # between cards and page edges
HEAD = 18                 # card title height
PAD = 2                   # inside a card
LABEL = 9                 # cell label text size
VALUE = 9                 # value text size
TITLE = 10                # card title text size

COLOURS = [
    ("KvBack", "1b1f25ff"), ("KvBar", "23303cff"), ("KvSection", "262c34ff"), ("KvHeader", "2f4556ff"),
    ("KvHeaderLine", "5f93b3ff"), ("KvText", "e6e9edff"), ("KvDim", "9aa5b1ff"), ("KvTrack", "3d444eff"),
    ("KvAccent", "e3a33fff"), ("KvAccent2", "6fb7d9ff"), ("KvField", "15181dff"), ("KvBorder", "4b5562ff"),
    ("KvTab", "2a333dff"), ("KvTabOn", "e3a33fff"), ("KvTabText", "1b1f25ff"), ("KvLearn", "10141acc"),
    ("KvMeter", "6fcf8fff"), ("KvMeterHot", "e3563fff"), ("KvJackRing", "8c98a6ff"), ("KvJackInner", "0e1115ff"),
    ("KvBay", "20262dff"), ("KvKeyWhite", "d9dde3ff"), ("KvKeyBlack", "1e2329ff"),
    ("KvShapeFill", "e3a33f38"),
]
# Cable colours the jacks cycle through: one hue per cable, readable over the dark panels.
WIRE_COLOURS = ["e3a33fcc", "6fb7d9cc", "8fd16fcc", "d96fb7cc", "e3e36fcc", "b08fe3cc"]

# ---------------------------------------------------------------- what the pages hold
class Editor:
    """A control over whole rows of a card: type, rows of cells, (port, module, parameter) bindings.
    With columns it takes that many columns instead: a cell of the row (one row high), or with side
    the card's last columns at its top right over its rows, the other cells flowing round it."""

    def __init__(self, kind, rows, bindings, colours=(), columns=0, side=False, legend=(), readouts=(), widen=False):
        self.kind, self.rows, self.bindings, self.colours = kind, rows, bindings, colours
        # widen: the card takes the room its shelf leaves, for this picture (the others keep theirs)
        self.widen = widen
        self.columns, self.side, self.legend = columns, side, legend
        # (parameter, caption): a row of captions along its top edge, their values along its bottom
        self.readouts = readouts


class Column:
    """Cards stacked in one column of a page, one shelf of the packing; with fill, the last card's
    editor grows down to the page's foot, so the column ends where the page does."""

    def __init__(self, *cards, fill=False):
        self.cards, self.fill = cards, fill


# A card is (title, module, columns, items); an item is (parameter, label, kind) with kind
# k knob, r rotary switch (whole numbers), m menu (two columns), t text display (two columns),
# s switch, j input jack (source selector), g slider (a sequencer step).
LEGEND_W = 44             # one name of a graph's legend

# Background, border, the rows' lines (row 1, 2, marks, grid, row 3, 4). No border: a data graph
# strokes it into the layer its trails fade in, at each paint.
GRAPH_COLOURS = ("KvField", "none", "KvAccent", "KvAccent2", "KvDim", "KvTrack", "KvMeter", "KvJackRing")


# The short lists ("m1") sit on one column; the wave's cycle beside the wave menus.
def osc(module):
    wave = Editor("DataGraph", 1, [("DataGraph Value", module, "Cycle")], GRAPH_COLOURS, columns=4)
    return [("PDWv1", "Wave A", "m"), ("PDWv2", "Wave B", "m"), ("Cycle", "", wave),
            ("TMode", "Tune mode", "m"), ("Tune", "Tune", "k"), ("FineTy", "Fine unit", "m1"), ("Fine", "Fine", "k"),
            ("Vol", "Level", "k"), ("VMSc", "Level in", "j"), ("VMDpt", "Lvl mod", "k"),
            ("PDVal", "Shape", "k"), ("PDSrc", "Shape in", "j"), ("PDDpt", "Shp mod", "k"), ("FType", "Fractal", "m1"),
            ("FVal", "Amount", "k"), ("FSrc", "Frac in", "j"), ("FDpt", "Frac mod", "k"), ("Phase", "Phase", "k"),
            ("Reset", "Ph. reset", "m1"), ("PMSrc", "PM in", "j"), ("PMDpt", "PM depth", "k"), ("PMRes", "PM res", "m"),
            ("FMSrc", "FM in", "j"), ("FMDpt", "FM depth", "k"), ("FMRes", "FM res", "m1")]
# The response of the filter's outputs (24 dB low-pass, high-pass, band-pass, 12 dB low-pass) beside its cells.
def filter_card(i):
    module = f"Filt{i}"
    response = Editor("DataGraph", 3 if i < 3 else 2, [("DataGraph Value", module, "Resp")],
                      GRAPH_COLOURS, columns=4 if i < 3 else 3, side=True)
    # The rows' names in their lines' colours, along the graph's top edge (above +12 dB).
    response.legend = [("LP 24", "KvAccent"), ("HP", "KvAccent2"), ("BP", "KvMeter"), ("LP 12", "KvJackRing")][:4 if i < 3 else 3]
    cells = FILTER + (FILTER_RES if i < 3 else [])
    return (f"FILTER {i}", module, 8, cells + [("Resp", "", response)])
FILTER = [("Cutoff", "Cutoff", "k"), ("Res", "Reso", "k"), ("KeyFol", "Key trk", "k"), ("FMDpt", "In gain", "k"),
          ("FMSrc", "Input", "j"), ("FBSrc", "Input B", "j"),
          ("FMSrc1", "Mod 1 in", "j"), ("FMDpt1", "Mod 1", "k"), ("FMSrc2", "Mod 2 in", "j"), ("FMDpt2", "Mod 2", "k")]
FILTER_RES = [("ResSrc", "Res in", "j"), ("ResDpt", "Res mod", "k")]
# The envelope's contour, drawn from its stages and edited by dragging its points (the stages'
# knobs would not fit beside it: the contour is their control). MultiStage's colour slots.
SHAPE_COLOURS = ("KvField", "KvBorder", "KvAccent", "KvAccent", "none", "KvText", "none", "KvAccent",
                 "none", "none", "KvAccent2", "none", "none", "KvShapeFill")
SHAPE_READOUTS = [("Atk", "Attack"), ("Dec", "Decay"), ("Sus", "Sustain"), ("FR", "F/R"), ("Rel", "Release")]
WAVE_COLOURS = ("KvField", "KvBorder", "KvAccent", "KvAccent2", "KvTrack")


def envelope(module):
    shape = Editor("ADSREnvelope", 2, [("Attack", module, "Atk"), ("Decay", module, "Dec"), ("Sustain", module, "Sus"),
                                       ("Fall/Rise", module, "FR"), ("Release", module, "Rel")], SHAPE_COLOURS, columns=3, side=True,
                   readouts=SHAPE_READOUTS)
    return [("Shape", "", shape), ("Vel", "Velocity", "k"), ("Attr", "Attack sh", "k"), ("Lag", "Lag", "k"),
            ("FRRng", "F/R range", "k"), ("Snappy", "Snappy", "s"),
            ("RMSrc", "Rate in", "j"), ("RMod", "Rate mod", "k"), ("LMSrc", "Level in", "j"), ("LMod", "Lvl mod", "k"),
            ("Trig", "Trigger", "r")]


def lfo(module):
    wave = Editor("LfoWave", 2, [("Symmetry", module, "Sym"), ("Phase", module, "Phse"), ("Polarity", module, "Polar")],
                  WAVE_COLOURS, columns=2, side=True)
    return [("Wave", "", wave), ("Rate", "Rate", "k"), ("Sym", "Symmetry", "k"), ("Phse", "Phase", "k"),
            ("Dly", "Delay", "k"), ("Sync", "Sync", "m1"), ("Trig", "Restart", "m1"),
            ("Polar", "Polarity", "r"), ("FMS1", "Rate in", "j"), ("FMD1", "Rate mod", "k"), ("DMS1", "Depth in", "j"),
            ("DMD1", "Dpth mod", "k")]


def ramp(module):
    wave = Editor("RampWave", 1, [("Up", module, "Up"), ("Hold", module, "Hold"), ("Down", module, "Down"),
                                  ("Rest", module, "Rest"), ("Clock", module, "Clock")], WAVE_COLOURS, columns=1, side=True,
                  widen=True)
    return [("Wave", "", wave), ("Up", "Up", "k"), ("Hold", "Hold", "k"), ("Down", "Down", "k"), ("Rest", "Rest", "k"),
            ("Clock", "Clock", "r")]
# The steps drawn and edited, and beside them what the map puts out across its input (display only).
def mmap(module):
    steps = Editor("GenericStep", 2, [("Steps", module, "Stps"), ("Meter", module, "Run"), ("NumSteps", module, "Num")],
                   ("KvField", "KvBorder", "KvAccent", "KvAccent2", "KvText", "KvText", "KvAccent", "KvHeader"),
                   columns=5)
    curve = Editor("DataGraph", 3, [("DataGraph Value", module, "Curve")], GRAPH_COLOURS, columns=3, side=True)
    return [("Curve", "", curve), ("Mode", "Mode", "m"), ("MSrc", "Input", "j"), ("Num", "Steps", "m"),
            ("Stps", "", steps)]
LAG = [("Input", "Input A", "j"), ("Input2", "Input B", "j"), ("Attack", "Attack", "k"), ("Release", "Release", "k")]
MULTI = [("In1A", "1 in A", "j"), ("In1B", "1 in B", "j"), ("Gain12", "Gain 1", "k"), ("InRM", "Ring in", "j"),
         ("In2A", "2 in A", "j"), ("In2B", "2 in B", "j"), ("Gain34", "Gain 2", "k")]
VCA = [("Vol", "Volume", "k"), ("VCA", "VCA in", "j"), ("ModSrc", "Mod in", "j"), ("PanSrc", "Pan in", "j"),
       ("PanDpt", "Pan mod", "k")]

PAGES = [
    ("Oscillators", [(f"OSCILLATOR {i}", f"Osc{i}", 8, osc(f"Osc{i}")) for i in range(1, 5)]),
    ("Filters", [filter_card(i) for i in range(1, 5)]
     + [("AMP 1", "VCA1", 3, VCA + [("AttS", "Smooth", "s")]), ("AMP 2", "VCA2", 3, VCA)]
     + [(f"LAG {i}", f"Lag{i}", 2, LAG) for i in (1, 2)]),
    ("Envelopes", [(f"ENVELOPE {i}", f"ENV{i}", 8, envelope(f"ENV{i}")) for i in range(1, 5)]
     + [(f"LFO {i}", f"LFO{i}", 5, lfo(f"LFO{i}")) for i in (1, 2)]
     + [(f"RAMP {i}", f"Ramp{i}", 2, ramp(f"Ramp{i}")) for i in (1, 2)]),
    # Two columns: the mod maps with the oscillators' choice of the table they read, and the
    # multiples with the small utilities.
    ("Mod tools", [Column(*[(f"MOD MAP {i}", f"MMap{i}", 8, mmap(f"MMap{i}")) for i in (1, 2)],
                          ("OSCILLATOR TABLES", "PhsIV", 8, [(f"Map{i}", f"Osc {i}", "m") for i in range(1, 5)])),
                   Column(*[(f"MULTIPLE {i}", f"Multi{i}", 8, MULTI) for i in range(1, 5)],
                          ("UTILITIES", "PhsIV", 8, [("VtoD", "Vibrato", "k"), ("Qtz1", "Quantise", "k"),
                                                     ("Qtz1S", "Qtz in", "j"), ("SHSrc1", "S&H in", "j"),
                                                     ("SHTrg1", "S&H trig", "j"), ("InvSrc1", "Inv 1 in", "j"),
                                                     ("InvSrc2", "Inv 2 in", "j"), ("RecSrc1", "Rect 1 in", "j"),
                                                     ("RecSrc2", "Rect 2 in", "j"), ("CVSrc1", "CV 1 in", "j"),
                                                     ("CVSrc2", "CV 2 in", "j")]))]),
    ("Sequencer", [("SEQUENCER CLOCK", "Seq1", 16, [("Time", "Timing", "m"), ("Div", "Divide", "k"),
                                                     ("gate", "Gate", "m"), ("Mul1", "Row 4", "r"),
                                                     ("Mul2", "Row 8", "r"), ("Mul3", "Row 12", "r"),
                                                     ("Mul4", "Row 16", "r"), ("SnMo", "Morph", "k"),
                                                     ("SnMS", "Morph in", "j"), ("SnMD", "Mrph mod", "k")]),
                   ("STEPS", "Seq1", 16, [(f"V{lane}_{step}", "", "g") for lane in range(1, 9)
                                          for step in range(1, 17)])]),
    # Three columns: the effects in the grid's order (distortion, spring reverb, delay, then the
    # phaser), the scope's plot and the effect grid down to the page's foot.
    ("Effects", [Column(("DISTORTION", "Dist1", 6, [("Type", "Type", "m"), ("Input", "Drive", "k"),
                                                     ("Output", "Output", "k"), ("PreTilt", "Pre tilt", "k"),
                                                     ("PstTilt", "Post tilt", "k"), ("CntFreq", "Centre", "k"),
                                                     ("Low", "Low", "k"), ("High", "High", "k"),
                                                     ("PostFlt", "Post filter", "m")]),
                        ("SPRING REVERB", "SpRev1", 6, [("Drive", "Drive", "k"), ("Tone", "Tone", "k"),
                                                         ("Tension", "Tension", "k"), ("Decay", "Decay", "k"),
                                                         ("Width", "Width", "k"), ("Dry", "Dry", "k"),
                                                         ("Wet", "Wet", "k"), ("Shake", "Shake", "k")]),
                        ("DELAY", "Delay1", 6, [("LDel", "Left", "k"), ("CDel", "Centre", "k"), ("RDel", "Right", "k"),
                                                ("SVol", "Side vol", "k"), ("CVol", "Ctr vol", "k"),
                                                ("FeedB", "Feedback", "k"), ("HP", "Low cut", "k"),
                                                ("LP", "High cut", "k"), ("Dry", "Dry", "k"), ("Wow", "Wow", "k")])),
                 Column(("PHASER", "Phase1", 5, [("Type", "Type", "m"), ("Rate", "Rate", "k"), ("FB", "Feedback", "k"),
                                                 ("Stereo", "Stereo", "k"), ("Phase", "Phase", "k"),
                                                 ("Sync", "Sync", "s"), ("Wet", "Wet", "k"), ("Depth", "Depth", "k"),
                                                 ("Center", "Centre", "k")]),
                        ("SCOPE", "Scope1", 5, [("Mode", "Mode", "m"), ("Inp", "Input", "m"), ("Mod", "Mod in", "j"),
                                                ("frq", "Time", "k"), ("scl", "Scale", "k"), ("cs1", "Cross 1", "k"),
                                                ("cs2", "Cross 2", "k"), ("pc", "Crossings", "r"),
                                                ("Plot", "", Editor("DataGraph", 2, [("Oscilloscope", "Scope1", "Plot"),
                                                                                     ("DoUpdate", "Scope1", "upd")],
                                                                    ("KvField", "KvBorder", "KvAccent", "KvAccent2",
                                                                     "KvDim", "KvTrack")))]), fill=True),
                 Column(("EFFECT GRID", "FXGrid", 4, [("GByp", "Bypass", "s"),
                                                      ("Grid", "", Editor("Grid", 5, [("Grid Structure", "FXGrid", "Grid")],
                                                                          # an effect that runs is lit in the accent
                                                                          ("KvField", "KvBorder", "KvTrack", "KvAccent2",
                                                                           "KvTabText", "KvAccent", "KvHeaderLine",
                                                                           "KvSection", "KvAccent2", "KvTabText", "KvDim",
                                                                           "KvTrack")))]), fill=True)]),
    # Bands the width of the page: the voices and their tuning, the detune and the global controls,
    # the outputs.
    ("Voice", [("VOICES", "VCC", 8, [("Voices", "Voices", "m"), ("Voicing", "Voicing", "m"), ("Mode", "Mode", "m"),
                                     ("Prior", "Priority", "m"), ("PortaM", "Glide mode", "m"), ("Porta", "Glide", "k"),
                                     ("Porta2", "Glide 2", "k"), ("PRange", "Glide rng", "k"),
                                     ("Drft", "Drift", "s"), ("MuCore", "Multicore", "s")]),
               ("TUNING", "VCC", 8, [("PB", "Bend up", "m"), ("PBD", "Bend down", "m"), ("Trsp", "Transp.", "r"),
                                     ("FTun", "Fine tune", "k"), ("MTunS", "Tuning", "m"), ("MTunN", "Tuning file", "p"),
                                     ("QtzKeys", "Keys", "kb"), ("ContEn", "Cont. env", "s")]),
               ("VOICE DETUNE", "VCC", 8, [(f"Vc{i}", f"Voice {i}", "k") for i in range(1, 9)]),
               ("GLOBAL", "PCore", 8, [("SBase", "Swing base", "m"), ("Swing", "Swing", "k"),
                                       ("STrig", "Re-trig", "s"), ("CtrlA", "Control A", "m"),
                                       ("CtrlB", "Control B", "m")]),
               ("OUTPUT ROUTING", "PhsIV", 13, [("OutSrc1", "Out 1", "j"), ("Out1B", "Out 1 B", "j"),
                                                ("OutSrc2", "Out 2", "j"), ("Out2B", "Out 2 B", "j"),
                                                ("FTTmp", "Flt tune", "k"), ("FiltLk", "Filter link", "m"),
                                                ("Qly", "Quality", "m"), ("FiltHP", "HP mode", "m"),
                                                ("FiltPr", "Pre-shape", "m")]),
               ("OUTPUT", "main", 3, [("CcOp", "Level", "k")])]),
    ("Settings", []),
    ("Browser", skin_browser.page),
]

# Parameters no control binds, with the reason (the coverage test reads these lines).
LEFT_OUT = [
    ("*", "Label", "the module's display name, set by the engine"),
    ("VCC", "MTunT", "the tuning table the engine reads from the tuning file or MTS-ESP master"),
    ("PhsIV", "FiltSat", "stored with the patch; the filters' render does not read it"),
]

# Every source an input jack can take, in the selectors' value order ("none" and "n/a" have no jack).
SOURCES = [
    "Current", "Pink", "White",
    "Osc1 raw wave", "Osc2 raw wave", "Osc3 raw wave", "Osc4 raw wave", "Osc1", "Osc2", "Osc3", "Osc4",
    "Lowpass1", "Highpass1", "Lowpass2", "Highpass2", "BP1", "BP2", "LP6_1", "LP6_2", "LP12_1", "LP12_2",
    "LP18_1", "LP18_2", "Filter3 LP", "Filter4 LP", "Filter3 HP", "Filter4 HP", "Filter3 BP", "Filter4 BP",
    "Multiple1", "Multiple2", "Multiple3", "Multiple4", "Inverter1", "Inverter2", "Rectifier1", "Rectifier2",
    "Lag1A", "Lag1B", "Lag2A", "Lag2B", "Quantiser1", "S&H1", "Map1", "Map2",
    "ADSR1", "ADSR2", "ADSR3", "ADSR4", "LFO1 Tri", "LFO1 Sqr", "LFO1 Rnd", "LFO2 Tri", "LFO2 Sqr", "LFO2 Rnd",
    "Ramp1", "Ramp2", "Seq4", "Seq8", "Seq12", "Seq16",
    "ModWheel", "PitchWheel", "Velocity", "Key1", "Key2", "Pressure", "Breath", "Gate", "XPress",
    "Random", "Alternate", "StackIndex",
]
# The patch bay: the outputs grouped by module, each jack captioned as a musician reads it (the
# heading names the module, so "LP 6dB" under "FILTER 1" reads "Filter 1 LP 6 dB"). Display only:
# the jacks keep the engine's source names ("Wire@LP6_1"), which states and presets store.
BAY_GROUPS = [
    ("OSCILLATORS", [("Osc1", "Osc 1"), ("Osc2", "Osc 2"), ("Osc3", "Osc 3"), ("Osc4", "Osc 4"),
                     ("Osc1 raw wave", "1 raw"), ("Osc2 raw wave", "2 raw"), ("Osc3 raw wave", "3 raw"),
                     ("Osc4 raw wave", "4 raw")]),
    ("FILTER 1", [("Lowpass1", "LP"), ("Highpass1", "HP"), ("BP1", "BP"), ("LP6_1", "LP 6dB"),
                  ("LP12_1", "LP 12dB"), ("LP18_1", "LP 18dB")]),
    ("FILTER 2", [("Lowpass2", "LP"), ("Highpass2", "HP"), ("BP2", "BP"), ("LP6_2", "LP 6dB"),
                  ("LP12_2", "LP 12dB"), ("LP18_2", "LP 18dB")]),
    ("FILTERS 3 AND 4", [("Filter3 LP", "3 LP"), ("Filter3 HP", "3 HP"), ("Filter3 BP", "3 BP"),
                         ("Filter4 LP", "4 LP"), ("Filter4 HP", "4 HP"), ("Filter4 BP", "4 BP")]),
    ("ENVELOPES AND RAMPS", [("ADSR1", "Env 1"), ("ADSR2", "Env 2"), ("ADSR3", "Env 3"), ("ADSR4", "Env 4"),
                             ("Ramp1", "Ramp 1"), ("Ramp2", "Ramp 2")]),
    ("LFOS", [("LFO1 Tri", "1 Tri"), ("LFO1 Sqr", "1 Square"), ("LFO1 Rnd", "1 Rand"), ("LFO2 Tri", "2 Tri"),
              ("LFO2 Sqr", "2 Square"), ("LFO2 Rnd", "2 Rand")]),
    ("SEQUENCER AND LAGS", [("Seq4", "Row 4"), ("Seq8", "Row 8"), ("Seq12", "Row 12"), ("Seq16", "Row 16"),
                            ("Lag1A", "Lag 1 A"), ("Lag1B", "Lag 1 B"), ("Lag2A", "Lag 2 A"), ("Lag2B", "Lag 2 B")]),
    ("MOD TOOLS", [("Multiple1", "Multi 1"), ("Multiple2", "Multi 2"), ("Multiple3", "Multi 3"),
                   ("Multiple4", "Multi 4"), ("Inverter1", "Invert 1"), ("Inverter2", "Invert 2"),
                   ("Rectifier1", "Rectify 1"), ("Rectifier2", "Rectify 2"), ("Quantiser1", "Quantise"),
                   ("S&H1", "S & H"), ("Map1", "Mod map 1"), ("Map2", "Mod map 2")]),
    ("PLAYING", [("Velocity", "Velocity"), ("Key1", "Key 1"), ("Key2", "Key 2"), ("Gate", "Gate"),
                 ("ModWheel", "Mod wheel"), ("PitchWheel", "Pitch bend"), ("Pressure", "Pressure"),
                 ("Breath", "Breath"), ("XPress", "Expression")]),
    ("VOICE AND NOISE", [("Random", "Random"), ("Alternate", "Alternate"), ("StackIndex", "Stack no."),
                         ("Current", "Constant"), ("Pink", "Pink"), ("White", "White")]),
]
assert sorted(src for _, group in BAY_GROUPS for src, _ in group) == sorted(SOURCES), "patch bay misses a source"


# ---------------------------------------------------------------- the writer
class Script:
    def __init__(self):
        self.lines = []

    def add(self, text):
        self.lines.append(text)

    def control(self, kind, name, x, y, w, h, parent, mask="ffffffff"):
        assert len(name) <= 31, name
        self.add(f"CONTROL type='{kind}' name='{name}' bounds='{x:.2f} {y:.2f} {w:.2f} {h:.2f}' "
                 f"parent='{parent}' layerMask='{mask}'")

    def prop(self, control, name, value, i=0):
        self.add(f"PROPERTY control='{control}' name='{name}' id='{i}' value='{value}'")

    def colours(self, control, *names):
        for i, c in enumerate(names):
            self.prop(control, "colours", c, i)

    def param(self, control, port, module, parameter, formatter=None):
        shown = f" valuestring='{formatter}'" if formatter else ""
        self.add(f"PARAMETER control='{control}' port='{port}' module='{module}' parameter='{parameter}'{shown}")

    def label(self, name, text, x, y, w, h, parent, size=LABEL, align=1, colour="KvDim", mask="ffffffff",
              back="none"):
        self.control("Label", name, x, y, w, h, parent, mask)
        self.prop(name, "labeltext", text)
        self.prop(name, "displayTextSize", f"{size:.2f}")
        self.prop(name, "labelTextAlignment", str(align))
        self.colours(name, back, colour)

    def text(self):
        return "\n".join(self.lines) + "\n"


def knob_graphics(s):
    for name, colour, tip in (("KvKnobTrack", "KvTrack", None), ("KvKnobArc", "KvAccent", "KvText"),
                              ("KvKnobArc2", "KvAccent2", "KvText")):
        s.add(f"GRAPHIC type='circ' name='{name}'")
        for i, v in enumerate(("-135.00", "270.00" if tip is None else "0.00", "-135.00", "270.00")):
            s.add(f"GR_PROPERTY graphic='{name}' name='angles' id='{i}' value='{v}'")
        for i, v in enumerate(("0.34", "0.46", "0.34", "0.46")):
            s.add(f"GR_PROPERTY graphic='{name}' name='radius' id='{i}' value='{v}'")
        for i in range(3):
            s.add(f"GR_PROPERTY graphic='{name}' name='colour' id='{i}' value='{colour}'")
        if tip:
            s.add(f"GR_PROPERTY graphic='{name}' name='colour' id='3' value='{tip}'")


def jack_graphics(s):
    """Round jacks: a ring (inputs grey, outputs in the accent) round the socket's hole, on a square
    plate that tells a jack from a knob."""
    s.add("COLOUR name='KvJackPlate' rgba='38414cff'")
    for name, ring in (("KvJackIn", "KvJackRing"), ("KvJackOut", "KvAccent2")):
        s.add(f"GRAPHIC type='circ' name='{name}'")
        for i, v in enumerate(("0.00", "360.00", "0.00", "360.00")):
            s.add(f"GR_PROPERTY graphic='{name}' name='angles' id='{i}' value='{v}'")
        for i, v in enumerate(("0.24", "0.47", "0.24", "0.47")):
            s.add(f"GR_PROPERTY graphic='{name}' name='radius' id='{i}' value='{v}'")
        for i in range(3):
            s.add(f"GR_PROPERTY graphic='{name}' name='colour' id='{i}' value='{ring}'")


WIDE = ("m", "p")  # cells two columns wide: menus, file choosers (and toggles with a long name)
KEYS_SPAN = 4      # a key mask's octave of keys
SHORT_TOGGLE = 7   # the most characters a toggle's name has on a one-column button


def cell_span(kind, label):
    if kind == "kb":
        return KEYS_SPAN
    return 2 if kind in WIDE or (kind == "s" and len(label) > SHORT_TOGGLE) else 1


def cell_width(kind, label=""):
    return U * cell_span(kind, label) if kind != "g" else STEP_W


def cell(s, card, module, parameter, label, kind, x, y, arc, mask, w=None):
    """One cell at x, y, w wide (its columns' width, the cell's own when None)."""
    base = f"Kv{module}_{parameter}"
    if kind == "g":  # one step of a sequencer lane: a thin slider, its value on hover
        s.control("Slider", base, x + 14, y + 2, 16, GH - 4, card, mask)
        s.colours(base, "KvField", "KvBorder", "KvAccent" if arc == "KvKnobArc" else "KvAccent2")
        s.prop(base, "direction", "vertical")
        s.param(base, "Slider Value", module, parameter)
        # The zero line the step's bar grows from, so a step at 0 reads as 0, not as empty.
        s.label(base + "Z", "", x + 15, y + GH // 2 - 1, 14, 1, card, mask=mask, back="KvDim")
        s.prop(base + "Z", "clickThrough", "yes")
        return
    w = cell_width(kind, label) if w is None else w
    mid = x + w // 2  # knobs and jacks stand in the middle of their cell
    if kind == "kb":
        key_mask(s, card, module, parameter, label, x, y, w, mask)
        return
    if kind != "s":  # a toggle carries its name on itself
        s.label(base + "L", label, x, y, w, 11, card, mask=mask)
    if kind in ("k", "r"):
        s.control("Knob" if kind == "k" else "Rotary Switch", base, mid - 14, y + 11, 28, 28, card, mask)
        s.prop(base, "graphics", "KvKnobTrack", 0)
        s.prop(base, "graphics", arc, 1)
        s.prop(base, "graphics", "none", 2)
        s.param(base, "Knob Value", module, parameter)
        if kind == "k":
            s.control("ValueDisplay", base + "V", x + 1, y + 39, w - 2, 11, card, mask)
            s.prop(base + "V", "Decimal Places", "2")  # a value without a unit: the host's two decimals
            s.colours(base + "V", "none", "none", "KvText")
            s.param(base + "V", "meter / parameter", module, parameter)  # the parameter's own text
        else:  # whole numbers: their text from a display
            s.control("Display", base + "V", x + 1, y + 39, w - 2, 11, card, mask)
            s.colours(base + "V", "none", "none", "KvText", "KvDim")
            s.param(base + "V", "integer", module, parameter)
        s.prop(base + "V", "displayTextSize", f"{VALUE:.2f}")
    elif kind in ("m", "m1"):
        s.control("Display", base, x + 4, y + 15, w - 8, 20, card, mask)
        s.prop(base, "displayTextSize", f"{VALUE:.2f}")
        s.colours(base, "KvField", "KvBorder", "KvText", "KvDim")
        s.param(base, "integer", module, parameter)
    elif kind == "p":  # a list's saver: shows the file loaded, a click lists the files to load
        s.control("PresetSaver", base, x + 4, y + 15, w - 8, 20, card, mask)
        s.colours(base, "KvField", "KvBorder", "KvText")
        s.param(base, "MPreset", module, parameter)
    elif kind == "s":  # a toggle that says what it switches: its name on the button, lit when on
        s.control("Button On-Off", base, x + 2, y + 15, w - 4, 20, card, mask)
        s.colours(base, "KvTrack", "KvBorder", "none", "KvAccent")
        s.param(base, "Button Value", module, parameter)
        s.label(base + "N", label, x + 2, y + 15, w - 4, 20, card, size=VALUE, colour="KvText", mask=mask)
        s.prop(base + "N", "clickThrough", "yes")
    elif kind == "j":  # a socket on a square plate: a jack, never mistaken for a knob
        s.label(base + "P", "", mid - 13, y + 12, 26, 26, card, mask=mask, back="KvJackPlate")
        s.prop(base + "P", "clickThrough", "yes")
        s.control("Wire In", base, mid - 12, y + 13, 24, 24, card, mask)
        s.prop(base, "graphics", "KvJackIn", 0)
        s.colours(base, "none", "none", "KvBorder")
        s.param(base, "Wire Param", module, parameter)
    else:
        raise ValueError(kind)


# One octave of keys drawn under the graphic keyboard, which puts a dot on each key of the mask and
# toggles a key's dot on a click: white keys and black keys in the keyboard's own places (its
# default black-key positions, its black keys 0.6 of the height).
KEY_H = 36
BLACK_KEYS = ((1, 0.13), (3, 0.30), (6, 0.55), (8, 0.71), (10, 0.87))


def key_mask(s, card, module, parameter, label, x, y, w, mask):
    base = f"Kv{module}_{parameter}"
    s.label(base + "L", label, x + 4, y, 40, 11, card, align=0, mask=mask)
    # the mask's own text: the keys it holds by name
    s.control("Display", base + "V", x + 44, y, w - 48, 11, card, mask)
    s.prop(base + "V", "displayTextSize", f"{VALUE:.2f}")
    s.colours(base + "V", "none", "none", "KvText", "KvDim")
    s.param(base + "V", "integer", module, parameter)
    white = (KEYS_SPAN * U - 8) // 7  # the keys' graphics measure the keyboard: one size
    bw, bh = round(white * 0.62), round(KEY_H * 0.6)
    kx, ky, kw = x + (w - 7 * white) // 2, y + 14, 7 * white
    s.label(base + "W", "", kx, ky, kw, KEY_H, card, mask=mask, back="KvKeyWhite")
    for k in range(1, 7):
        s.label(f"{base}S{k}", "", kx + k * white, ky + bh, 1, KEY_H - bh, card, mask=mask, back="KvBorder")
    for k, (_, at) in enumerate(BLACK_KEYS):
        s.label(f"{base}B{k}", "", kx + round(kw * at - bw / 2), ky, bw, bh, card, mask=mask, back="KvKeyBlack")
    for name in [base + "W"] + [f"{base}S{k}" for k in range(1, 7)] + [f"{base}B{k}" for k in range(5)]:
        s.prop(name, "clickThrough", "yes")
    s.control("KeyboardV2", base, kx, ky, kw, KEY_H, card, mask)
    s.colours(base, "none", "none", "KvText", "KvAccent")
    black = {semitone for semitone, _ in BLACK_KEYS}
    for slot, graphic in [(0, "KvOctave"), (3, "KvWhiteKey")] + [
            (4 + k, "KvBlackKey" if k in black else "KvWhiteKey") for k in range(12)]:
        s.prop(base, "graphics", graphic, slot)
    s.param(base, "QuantizeBits", module, parameter)


def key_graphics(s):
    """The key mask's keyboard measures its keys by these clear shapes: the octave, a white and a
    black key (the keys themselves are the labels under it)."""
    s.add("COLOUR name='KvClear' rgba='00000000'")
    white = (KEYS_SPAN * U - 8) // 7
    for name, w, h in (("KvOctave", 7 * white, KEY_H), ("KvWhiteKey", white, KEY_H),
                       ("KvBlackKey", round(white * 0.62), round(KEY_H * 0.6))):
        s.add(f"GRAPHIC type='rounded rect' name='{name}'")
        s.add(f"GR_PROPERTY graphic='{name}' name='width' id='0' value='{w:.2f}'")
        s.add(f"GR_PROPERTY graphic='{name}' name='height' id='0' value='{h:.2f}'")
        for i in range(2):
            s.add(f"GR_PROPERTY graphic='{name}' name='colour' id='{i}' value='KvClear'")


def layout_cells(items, columns):
    """Places the cells left to right, wrapping at the card's width; an editor takes whole rows, or,
    standing beside the cells, the columns it names at the top right. Returns (positions, height of
    the cells)."""
    out, col, y = [], 0, 0
    side = next((k for _, _, k in items if isinstance(k, Editor) and k.side), None)
    def width(y):  # the columns the cells have on the row at y
        return columns - side.columns if side and y < side.rows * CH else columns
    for item in items:
        kind = item[2]
        if isinstance(kind, Editor) and kind.side:
            out.append((item, columns - kind.columns, 0))
            continue
        if isinstance(kind, Editor) and not kind.columns:
            if col:
                col, y = 0, y + CH
            out.append((item, 0, y))
            y += kind.rows * CH
            continue
        span = kind.columns if isinstance(kind, Editor) else cell_span(kind, item[1])
        if col + span > width(y):
            col, y = 0, y + row_height(kind)
        out.append((item, col, y))
        col += span
    if col:
        y += row_height(items[-1][2])
    if side:
        y = max(y, side.rows * CH)
    return out, y


def row_height(kind):
    return GH if kind == "g" else CH



def column_width(items):
    return STEP_W if items and items[0][2] == "g" else U


def is_step_grid(items):
    return bool(items) and items[0][2] == "g"


def card_size(columns, items):
    _, height = layout_cells(items, columns)
    if is_step_grid(items):
        return STEP_LEAD + columns * column_width(items) + 2 * PAD, HEAD + PAD + STEP_TOP + height + STEP_NOW + PAD
    return columns * column_width(items) + 2 * PAD, HEAD + PAD + height + PAD


def column_size(column):
    sizes = [card_size(card[2], card[3]) for card in column.cards]
    return max(w for w, _ in sizes), sum(h for _, h in sizes) + GAP * (len(sizes) - 1)


def pack_cards(cards):
    """Shelf packing inside the page; fails loudly when a page overflows. The room a shelf leaves at
    its right widens its cards, and the room under the last shelf heightens every shelf, so no card
    area stays empty while its neighbours are cramped (a step grid keeps its fixed cells and its
    shelf, and its page its height). Yields (card, x, y, w, h, grow, base): grow is what the card's editor gains to
    fill its column, base the card's size before it spread."""
    if not cards:
        return []
    shelves, x = [[]], GAP
    for block in cards:
        w, h = column_size(block) if isinstance(block, Column) else card_size(block[2], block[3])
        if x + w > PAGE_W - GAP + 0.01 and shelves[-1]:
            shelves.append([])
            x = GAP
        shelves[-1].append((block, w, h))
        x += w + GAP
    fixed = any(is_step_grid(c[3]) for b in cards for c in (b.cards if isinstance(b, Column) else [b]))
    used = GAP + sum(max(h for _, _, h in sh) for sh in shelves) + GAP * (len(shelves) - 1)
    assert used <= PAGE_H - GAP, f"page overflows: {[b[0] for b, _, _ in shelves[0] if not isinstance(b, Column)]} ends at {used}"
    taller = 0 if fixed else (PAGE_H - GAP - used) // len(shelves)
    placed, y = [], GAP
    def widens(block):
        return any(isinstance(k, Editor) and k.widen for c in (block.cards if isinstance(block, Column) else [block])
                   for _, _, k in c[3])
    for sh in shelves:
        grid = [b for b, _, _ in sh if not isinstance(b, Column) and is_step_grid(b[3])]
        takers = [b for b, _, _ in sh if widens(b)] or [b for b, _, _ in sh if not any(b is g for g in grid)]
        spare = 0 if grid else PAGE_W - GAP - (GAP + sum(w for _, w, _ in sh) + GAP * (len(sh) - 1))
        height = max(h for _, _, h in sh) + taller
        x = GAP
        for block, w, h in sh:
            wider = spare // len(takers) if any(block is t for t in takers) else 0
            if isinstance(block, Column):
                sizes = [card_size(card[2], card[3]) for card in block.cards]
                # the column's cards share what it gains, or its last editor takes it to the page's foot
                room = height - h
                at = y
                for i, (card, (cw, ch)) in enumerate(zip(block.cards, sizes)):
                    last = i == len(block.cards) - 1
                    if block.fill:
                        grow = PAGE_H - GAP - (y + h) if last else 0
                        assert not grow or isinstance(card[3][-1][2], Editor), f"{card[0]}: only an editor fills a column"
                        placed.append((card, x, at, w + wider, ch + grow, grow, (cw, ch)))
                        at += ch + grow + GAP
                    else:
                        gain = room // len(block.cards) + (room % len(block.cards) if last else 0)
                        placed.append((card, x, at, w + wider, ch + gain, 0, (cw, ch)))
                        at += ch + gain + GAP
            else:
                placed.append((block, x, y, w + wider, height, 0, (w, h)))
            x += w + wider + GAP
        y += height + GAP
    if "--report" in sys.argv:
        print(f"{[c[0][0] for c in placed][:2]}... ends at {y - GAP} of {PAGE_H - GAP}")
    return placed


def write_card(s, index, title, module, columns, items, x, y, w, h, mask, grow=0, base=None):
    card = f"KvCard{index}"
    s.control("Pane", card, x, y, w, h, "MainPane", mask)
    s.colours(card, "KvSection")
    s.control("Header", card + "T", 0, 0, w, HEAD, card)
    s.prop(card + "T", "labeltext", title)
    s.prop(card + "T", "displayTextSize", f"{TITLE:.2f}")
    s.colours(card + "T", "KvHeader", "KvHeader", "KvText", "KvDim", "KvText", "KvHeaderLine")
    arc = "KvKnobArc" if index % 2 == 0 else "KvKnobArc2"
    cw = column_width(items)
    left, top = PAD, HEAD + PAD
    cells, height = layout_cells(items, columns)
    spread = 1.0
    if is_step_grid(items):
        left, top = step_grid_frame(s, card, module, columns, cw, len(items) // columns, "ffffffff")
    elif base:  # a card that spread: wider columns, taller rows (an editor that fills keeps its rows)
        cw = (w - 2 * PAD) // columns
        spread = (h - grow - HEAD - 2 * PAD) / height

    def at(v):  # a row's offset in the spread card
        return round(v * spread)
    for (parameter, label, kind), col, y in cells:
        if isinstance(kind, Editor):
            name = f"Kv{module}_{parameter}"
            rows = at(y + kind.rows * CH) - at(y)
            if kind.columns:  # a cell of the row, or the card's last columns
                ex, ey = left + col * cw + 2, top + at(y) + 2
                ew, eh = kind.columns * cw - 4, rows - 4 + grow
            else:
                ex, ey, ew, eh = PAD, HEAD + PAD + at(y) + 2, columns * cw, rows - 4 + grow
            s.control(kind.kind, name, ex, ey, ew, eh, card)
            for k, (text, colour) in enumerate(kind.legend):
                s.label(f"{name}K{k}", text, ex + 4 + k * LEGEND_W, ey + 2, LEGEND_W - 4, 10, card, size=8, align=0,
                        colour=colour)
                s.prop(f"{name}K{k}", "clickThrough", "yes")
            s.colours(name, *kind.colours)
            for port, mod, par in kind.bindings:
                s.param(name, port, mod, par)
            editor_readouts(s, card, module, kind.readouts, ex, ey, ew, eh)
            continue
        pitch = at(y + row_height(kind)) - at(y)  # the cell stands in the middle of its row
        cell(s, card, module, parameter, label, kind, left + col * cw, top + at(y) + (pitch - row_height(kind)) // 2, arc,
             "ffffffff", None if kind == "g" else cell_span(kind, label) * cw)


def editor_readouts(s, card, module, readouts, x, y, w, h):
    """Captions along an editor's top edge and the parameters' own texts along its bottom edge, one
    column each, over the strips the editor leaves free; clicks pass through to the editor."""
    if not readouts:
        return
    rw = w / len(readouts)
    for i, (parameter, caption) in enumerate(readouts):
        base = f"Kv{module}_{parameter}"
        s.label(base + "L", caption, x + i * rw, y + 1, rw, 10, card, size=7)
        s.prop(base + "L", "clickThrough", "yes")
        s.control("ValueDisplay", base + "V", x + i * rw, y + h - 13, rw, 12, card)
        s.prop(base + "V", "Decimal Places", "2")
        s.prop(base + "V", "displayTextSize", "8.00")
        s.colours(base + "V", "none", "none", "KvText")
        s.param(base + "V", "meter / parameter", module, parameter)


def step_grid_frame(s, card, module, columns, cw, lanes, mask):
    """Around the step sliders: the lane names, a lamp over the step each lane plays now, and the
    values the morph plays now under the steps. Returns where the sliders start."""
    left, top = PAD + STEP_LEAD, HEAD + PAD + STEP_TOP
    for step in range(1, columns + 1):
        x = left + (step - 1) * cw
        lamp = f"Kv{module}_SRL{step}"
        s.control("Meter", lamp, x + 14, HEAD + PAD + 3, 16, 6, card, mask)
        s.colours(lamp, "KvTrack", "none", "KvAccent")
        s.param(lamp, "Meter Value", module, f"SRL{step}")
        now = f"Kv{module}_SVM{step}"
        s.control("Meter", now, x + 8, top + lanes * GH + 2, 28, STEP_NOW - 4, card, mask)
        s.colours(now, "KvField", "none", "KvAccent2")
        s.param(now, "Meter Value", module, f"SVM{step}")
    s.label(f"Kv{module}_PlayL", "Playing", PAD, HEAD + PAD, STEP_LEAD - 4, STEP_TOP, card, size=8, align=0)
    for lane in range(1, lanes + 1):
        s.label(f"Kv{module}_Lane{lane}L", f"Snap {lane}", PAD + 2, top + (lane - 1) * GH + GH // 2 - 6,
                STEP_LEAD - 6, 12, card, size=LABEL, align=0, colour="KvText")
    s.label(f"Kv{module}_NowL", "Morph", PAD, top + lanes * GH, STEP_LEAD - 4, STEP_NOW, card, size=8, align=0)
    return left, top


def frame(s):
    s.control("Pane", "KvFrame", 0, 0, W, H, "root")
    s.colours("KvFrame", "KvBack")
    # Top bar: product, preset, learn, CPU, output level.
    s.control("Pane", "KvTop", 0, 0, W, TOP_H, "KvFrame")
    s.colours("KvTop", "KvBar")
    s.label("KvName", "KORVANE", 16, 8, 110, 24, "KvTop", size=18, align=0, colour="KvText")
    s.control("Button On-Off", "KvPrev", 140, 10, 20, 20, "KvTop")
    s.colours("KvPrev", "KvTab", "KvBorder")
    s.prop("KvPrev", "ActionID", "%X" % command_code("pvpr"))
    s.label("KvPrevL", "\u25c0", 140, 10, 20, 20, "KvTop", size=10, colour="KvAccent")
    s.prop("KvPrevL", "clickThrough", "yes")
    s.control("InfoDisplay", "KvPreset", 164, 8, 260, 24, "KvTop")
    s.colours("KvPreset", "KvField", "KvBorder", "KvText")
    s.control("Button On-Off", "KvNext", 428, 10, 20, 20, "KvTop")
    s.colours("KvNext", "KvTab", "KvBorder")
    s.prop("KvNext", "ActionID", "%X" % command_code("nepr"))
    s.label("KvNextL", "\u25b6", 428, 10, 20, 20, "KvTop", size=10, colour="KvAccent")
    s.prop("KvNextL", "clickThrough", "yes")
    skin_browser.frame_buttons(s, 456, "KvTop", [name for name, _ in PAGES].index("Browser"))
    s.control("Button On-Off", "KvLearnBtn", 572, 10, 84, 20, "KvTop")
    s.colours("KvLearnBtn", "KvTab", "KvBorder", "none", "KvAccent")
    s.label("KvLearnL", "MIDI learn", 572, 10, 84, 20, "KvTop", size=10, colour="KvText")
    s.prop("KvLearnL", "clickThrough", "yes")
    s.label("KvCpuL", "CPU", 672, 13, 30, 14, "KvTop", size=10, align=2, colour="KvDim")
    s.control("ValueDisplay", "KvCpu", 704, 12, 52, 16, "KvTop")
    s.prop("KvCpu", "Decimal Places", "0")
    s.prop("KvCpu", "displayTextSize", "10.00")
    s.colours("KvCpu", "KvField", "KvBorder", "KvText")
    s.param("KvCpu", "meter / parameter", "PCore", "CPU")
    s.label("KvOutL", "OUT", 772, 13, 30, 14, "KvTop", size=10, align=2, colour="KvDim")
    # The levels run from -100 dB to +6 dB, and a meter's bar grows from 0 dB, so silence would fill
    # it: each row is a field of lamps instead, lamp k lit from its threshold up (running lights).
    for i, (name, parameter) in enumerate((("KvVu", "outVU"), ("KvPeak", "outPeak"))):
        y = 11 + i * 10
        s.control("Meter", name, 808, y, 240, 8, "KvTop")
        s.colours(name, "KvField", "none", "none")
        s.param(name, "Meter Value", "PCore", parameter)
        for k, threshold in enumerate(METER_STEPS):
            lamp = f"{name}{k}"
            s.control("Meter", lamp, 809 + k * 12, y + 1, 11, 6, "KvTop")
            s.colours(lamp, "KvTrack", "none", "KvMeter" if threshold < METER_HOT else "KvMeterHot")
            s.prop(lamp, "RunningLight", "yes")
            s.prop(lamp, "runningStep", f"{threshold:.2f}")
            s.prop(lamp, "runningRange", "200.00")
            s.param(lamp, "Meter Value", "PCore", parameter)


# The level meters' lamp thresholds in dB (3 dB apart up to 0 dB), and where the hot lamps begin.
METER_STEPS = [-57.0 + 3.0 * k for k in range(20)]
METER_HOT = -6.0


def pages(s):
    s.control("Pane", "MainPane", 0, PAGE_Y, PAGE_W, PAGE_H, "KvFrame")
    s.colours("MainPane", "KvBack")
    for i, (name, _) in enumerate(PAGES):
        s.prop("MainPane", "layer", name, i)
    index = 0
    for page, (name, cards) in enumerate(PAGES):
        mask = "%x" % (1 << page)
        if callable(cards):  # a page that writes itself
            cards(s, GAP, GAP, PAGE_W - 2 * GAP, PAGE_H - 2 * GAP, "MainPane", mask)
            continue
        for (title, module, columns, items), x, y, w, h, grow, base in pack_cards(cards):
            write_card(s, index, title, module, columns, items, x, y, w, h, mask, grow, base)
            index += 1
    # The Settings page is the preferences page, a script of its own.
    s.add("INCLUDE filename='PreferencesMenu.txt'")
    s.control("LayerSelector", "KvTabs", 0, TAB_Y, PAGE_W, TAB_H, "KvFrame")
    s.colours("KvTabs", "KvTab", "KvBack", "KvText", "KvTabOn", "KvTabText")
    s.prop("KvTabs", "clientpane", "MainPane", 0)
    s.prop("KvTabs", "throughMidiLearn", "yes")
    s.param("KvTabs", "integer", "PCore", "PAGE")


def patch_bay(s):
    bay = "KvBay"
    s.control("Pane", bay, BAY_X, TAB_Y, W - BAY_X, TAB_H + PAGE_H, "KvFrame")
    s.colours(bay, "KvBay")
    s.label("KvBayT", "OUTPUTS  -  drag to an input", 8, 6, W - BAY_X - 16, 14, bay, size=10, align=0,
            colour="KvDim")
    cols, rh, head = 6, 27, 12
    cw = (W - BAY_X - 8) // cols
    y = TAB_H - 4
    for g, (heading, group) in enumerate(BAY_GROUPS):
        s.label(f"KvBayG{g}", heading, 6, y, W - BAY_X - 12, head - 1, bay, size=8, align=0, colour="KvHeaderLine")
        y += head
        for i, (source, caption) in enumerate(group):
            x = 4 + (i % cols) * cw
            if i and i % cols == 0:
                y += rh
            name = f"Wire@{source}"
            s.label(f"KvSrc{g}_{i}P", "", x + (cw - 18) // 2, y - 1, 18, 17, bay, back="KvJackPlate")
            s.prop(f"KvSrc{g}_{i}P", "clickThrough", "yes")
            s.control("Wire Out", name, x + (cw - 16) // 2, y, 16, 16, bay)
            s.prop(name, "graphics", "KvJackOut", 0)
            s.colours(name, "none", "none")
            s.label(f"KvSrc{g}_{i}L", caption, x, y + 16, cw, 10, bay, size=7, colour="KvText")
        y += rh
    assert y <= TAB_H + PAGE_H, f"patch bay overflows: {y}"


def wheel_graphics(s):
    """The wheels' slot and handle: rounded bars; the handle shows where the wheel stands."""
    for name, fill, line, size in (("KvWheelSlot", "KvField", "KvBorder", None),
                                   ("KvWheelHandle", "KvAccent2", "KvText", (20, 10))):
        s.add(f"GRAPHIC type='rounded rect' name='{name}'")
        if size:
            s.add(f"GR_PROPERTY graphic='{name}' name='width' id='0' value='{size[0]:.2f}'")
            s.add(f"GR_PROPERTY graphic='{name}' name='height' id='0' value='{size[1]:.2f}'")
        s.add(f"GR_PROPERTY graphic='{name}' name='colour' id='0' value='{fill}'")
        s.add(f"GR_PROPERTY graphic='{name}' name='colour' id='1' value='{line}'")
        s.add(f"GR_PROPERTY graphic='{name}' name='border' id='0' value='0.04'")
        s.add(f"GR_PROPERTY graphic='{name}' name='radius' id='0' value='0.03'")


# The on-screen keyboard: 61 keys from note 36 (C2, middle C = C4) in the bottom bar.
KEYS_X, KEYS_Y, KEYS_W, KEYS_H = 88, 10, 720, 106


def bottom(s):
    s.control("Pane", "KvBottom", 0, BOTTOM_Y, W, H - BOTTOM_Y, "KvFrame")
    s.colours("KvBottom", "KvBar")
    # The wheels show the engine's wheel, which the host's MIDI moves too; the pitch wheel springs back.
    for i, (name, parameter, meter, caption) in enumerate((("KvPitch", "rPW", "mPW", "Pitch"),
                                                           ("KvMod", "rMW", "mMW", "Mod"))):
        x = 12 + i * 36
        s.label(name + "L", caption, x - 4, 8, 36, 12, "KvBottom")
        s.control("Slider", name, x + 4, 22, 20, 94, "KvBottom")
        s.colours(name, "none", "none", "none")
        s.prop(name, "graphics", "KvWheelSlot", 0)
        s.prop(name, "graphics", "KvWheelHandle", 2)
        s.prop(name, "direction", "vertical")
        s.prop(name, "feedbackIsValue", "YES")
        if parameter == "rPW":
            s.prop(name, "wantRTZ", "YES")
        s.param(name, "Slider Value", "VCC", parameter)
        s.param(name, "Feedback", "VCC", meter)
    s.control("Keyboard", "KvKeys", KEYS_X, KEYS_Y, KEYS_W, KEYS_H, "KvBottom")
    s.colours("KvKeys", "KvKeyWhite", "KvBorder", "KvAccent", "KvKeyBlack")
    s.param("KvKeys", "InternalKey", "VCC", "RNote")
    s.param("KvKeys", "InternalVel", "VCC", "RVel")
    s.param("KvKeys", "KeyPressed", "VCC", "KeyP")
    octave_labels(s)
    s.label("KvHint", "Click a key to play it, click again to release.", 824, 12, 228, 14, "KvBottom", size=9,
            align=0)
    # The overlay that MIDI learn shows over everything but the frame bar.
    s.control("MidiLearnPane", "MidiLearnPane", 0, TAB_Y, W, H - TAB_Y, "root")
    s.colours("MidiLearnPane", "KvLearn")
    s.prop("MidiLearnPane", "hideOnInit", "YES")
    s.prop("KvLearnBtn", "clientpane", "MidiLearnPane", 1)


def octave_labels(s):
    """The name of each C at the foot of its key; clicks pass through to the keyboard."""
    white = KEYS_W / 36
    for octave in range(6):
        name = f"KvOct{octave + 2}"
        s.label(name, f"C{octave + 2}", round(KEYS_X + octave * 7 * white), KEYS_Y + KEYS_H - 14, round(white), 12,
                "KvBottom", size=8, colour="KvBar")
        s.prop(name, "clickThrough", "yes")


# How the preferences page names the groups and the preferences the editor and the engine register.
PREF_GROUPS = [("AllViews", "Editor"), ("All", "Editor"), ("AudioPrefs", "Audio and MIDI")]
PREF_NAMES = [("DefaultUISize", "Window size"), ("Graphics Gamma", "Graphics gamma"),
              ("Text Antialiasing", "Smooth text"), ("MouseWheel Raster", "Mouse wheel in steps"),
              ("BaseLatencyBuffer16", "Base latency 16 samples"), ("Control A Default", "Control A default"),
              ("Control B Default", "Control B default"), ("SmoothMidiCtrls", "Smooth MIDI controllers"),
              ("RT Latency Compensation", "Latency compensation")]
# The stored values as the page shows them (every preference that has them).
PREF_VALUES = [("YES", "On"), ("NO", "Off"), ("OFF", "Off"), ("LIGHT", "Light"), ("SMOOTH", "Smooth"),
               ("brighter", "Brighter"), ("bright", "Bright"), ("neutral", "Neutral"), ("dark", "Dark"),
               ("darker", "Darker")]
PREF_TEXT = 12            # row text size of the Settings page
PREF_HEAD = 11            # its group titles


def preferences_page():
    """The Settings page: the preferences the editor and the engine register, in groups, over the
    whole page: a name column and a value column that a click opens."""
    s = Script()
    s.add("// Korvane's preferences page, written by scripts/make_skin.py: edit that, not this file.")
    mask = "%x" % (1 << [name for name, _ in PAGES].index("Settings"))
    w, h = PAGE_W - 2 * GAP, PAGE_H - 2 * GAP
    s.control("Pane", "preferencesPane", GAP, GAP, w, h, "MainPane", mask)
    s.colours("preferencesPane", "KvSection")
    s.control("Header", "preferencesPaneT", 0, 0, w, HEAD, "preferencesPane")
    s.prop("preferencesPaneT", "labeltext", "SETTINGS")
    s.prop("preferencesPaneT", "displayTextSize", f"{TITLE:.2f}")
    s.colours("preferencesPaneT", "KvHeader", "KvHeader", "KvText", "KvDim", "KvText", "KvHeaderLine")
    menu = "KvPrefs"
    margin, pad, bar, bar_x = 2 * GAP, 4, 12, 4
    menu_w = w - 2 * margin
    header = menu_w - bar_x - bar - 2 * pad
    s.control("PreferencesMenu", menu, margin, HEAD + 12, menu_w, h - HEAD - 24, "preferencesPane")
    s.colours(menu, "KvField", "KvBorder", "KvText", "KvSection", "KvSection", "KvField", "KvTrack", "KvText",
              "KvHeader", "KvText")
    for key, value in (("headerWidth", header), ("headerFontSize", PREF_HEAD), ("headerHeight", 22),
                       ("gapYRow", 8), ("padding", pad), ("propertyNameWidth", 320), ("propertyNameOffsetX", 12),
                       ("valueWidth", 240), ("valueTextAlignment", 1), ("scrollbarWidth", bar),
                       ("scrollbarOffsetX", bar_x), ("rowHeightFactor", 1.7)):
        s.prop(menu, key, f"{value:.2f}" if isinstance(value, float) else str(value))
    s.prop(menu, "displayTextSize", f"{PREF_TEXT:.2f}")
    for group, shown in PREF_GROUPS:
        s.prop(menu, "AddToGroup", f"{group}->{shown}")
    for name, shown in PREF_NAMES:
        s.prop(menu, "PreferenceDisplayName", f"{name}->{shown}")
    for value, shown in PREF_VALUES:
        s.prop(menu, "ValueDisplayName", f"All:{value}->{shown}")
    return s.text()


def command_code(text):
    return (ord(text[0]) << 24) | (ord(text[1]) << 16) | (ord(text[2]) << 8) | ord(text[3])


def korvane():
    s = Script()
    s.add("// Korvane's editor, written by scripts/make_skin.py: edit that, not this file.")
    for module, parameter, reason in LEFT_OUT:
        s.add(f"// left out: {module}:{parameter} - {reason}")
    for name, rgba in COLOURS:
        s.add(f"COLOUR name='{name}' rgba='{rgba}'")
    for i, rgba in enumerate(WIRE_COLOURS):
        s.add(f"COLOUR name='WireC{i + 1}' rgba='{rgba}'")
    knob_graphics(s)
    jack_graphics(s)
    wheel_graphics(s)
    key_graphics(s)
    frame(s)
    pages(s)
    patch_bay(s)
    bottom(s)
    return s.text()


def outputs():
    """File texts by path below Data/."""
    return {"Scripts/Korvane.txt": korvane(), "Scripts/PreferencesMenu.txt": preferences_page()}


# ---------------------------------------------------------------- the checks of the written skin
LINE = re.compile(r"(\w+)='([^']*)'")


def parse_skin(text):
    """Controls of a written script: name -> dict(type, bounds, parent, mask, props, params)."""
    controls = {}
    for line in text.splitlines():
        fields = dict(LINE.findall(line))
        if line.startswith("CONTROL "):
            x, y, w, h = (float(v) for v in fields["bounds"].split())
            controls[fields["name"]] = {"type": fields["type"], "bounds": (x, y, w, h), "parent": fields["parent"],
                                        "mask": int(fields["layerMask"], 16), "props": {}, "params": []}
        elif line.startswith("PROPERTY ") and fields.get("control") in controls:
            controls[fields["control"]]["props"][fields["name"]] = fields["value"]
        elif line.startswith("PARAMETER ") and fields.get("control") in controls:
            controls[fields["control"]]["params"].append(fields)
    return controls


def overlaps(a, b):
    return min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0]) > 0.01 and min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1]) > 0.01


def inside(inner, outer):
    return (inner[0] >= outer[0] - 0.01 and inner[1] >= outer[1] - 0.01 and inner[0] + inner[2] <= outer[0] + outer[2] + 0.01
            and inner[1] + inner[3] <= outer[1] + outer[3] + 0.01)


def skin_faults(text):
    """What a user would read wrong on the module pages: a value box without the parameter's own
    text, a list value shown as a number, a toggle without a name, labels over each other, a
    control outside its card or hidden by it, cards over each other."""
    controls = parse_skin(text)
    faults = []
    in_card = {n: c for n, c in controls.items() if c["parent"].startswith("KvCard") and not c["parent"].endswith("T")}
    for name, c in in_card.items():
        card = controls[c["parent"]]
        if not inside(c["bounds"], (0, 0, card["bounds"][2], card["bounds"][3])):
            faults.append(f"{name} lies outside its card {c['parent']}")
        if c["mask"] != 0xFFFFFFFF:  # a card has no layers: a page's mask would hide the control
            faults.append(f"{name} is hidden by its card's layers")
        if c["type"] == "ValueDisplay":
            if not c["params"]:
                faults.append(f"value box {name} shows no parameter")
            elif any(p.get("valuestring") == "generic" for p in c["params"]):
                faults.append(f"value box {name} shows a bare number, not its parameter's text")
        if c["type"] == "Display" and any(p["port"] != "integer" for p in c["params"]):
            faults.append(f"list value {name} is not shown by its value names")
        if c["type"] == "Button On-Off":
            named = [n for n, o in in_card.items() if o["type"] == "Label" and o["parent"] == c["parent"]
                     and o["props"].get("labeltext") and inside(o["bounds"], c["bounds"])]
            if not named:
                faults.append(f"toggle {name} has no name on it")
    cards = [(n, c) for n, c in controls.items() if n.startswith("KvCard") and c["parent"] == "MainPane"]
    for n, c in cards:  # a card spread over its shelf and page stays on the page
        if not inside(c["bounds"], (0, 0, PAGE_W, PAGE_H)):
            faults.append(f"card {n} lies outside the page")
    for i, (a, ca) in enumerate(cards):  # cards packed in columns and shelves never cover each other
        for b, cb in cards[i + 1:]:
            if ca["mask"] & cb["mask"] and overlaps(ca["bounds"], cb["bounds"]):
                faults.append(f"cards {a} and {b} overlap")
    labels = [(n, c) for n, c in controls.items() if c["type"] == "Label" and c["props"].get("labeltext")]
    by_parent = {}
    for n, c in labels:
        by_parent.setdefault(c["parent"], []).append((n, c))
    for group in by_parent.values():
        for i, (a, ca) in enumerate(group):
            for b, cb in group[i + 1:]:
                if ca["mask"] & cb["mask"] and overlaps(ca["bounds"], cb["bounds"]):
                    faults.append(f"labels {a} and {b} overlap")
    return faults


def main(argv):
    check = "--check" in argv
    stale = []
    for name, text in outputs().items():
        path = os.path.join(DATA, name)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old == text:
            continue
        if check:
            stale.append(name)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    faults = skin_faults(outputs()["Scripts/Korvane.txt"]) if check else []
    for fault in faults:
        print("skin: " + fault)
    if stale:
        print("out of date (run scripts/make_skin.py): " + ", ".join(stale))
    return 1 if stale or faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
