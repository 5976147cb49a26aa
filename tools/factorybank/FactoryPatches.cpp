// The factory bank's sounds. Source numbers are the voice's modulation-source list: 2 Pink,
// 3 White, 4-7 Osc1-4 raw wave, 8-11 Osc1-4, 12 Lowpass1, 13 Highpass1, 14 Lowpass2, 16 Multiple1,
// 31 Seq16, 32-35 ADSR1-4, 36 ModWheel, 38 Velocity, 40 Pressure, 44 BP1, 48 LP12_1, 52/53 LFO1/2
// Tri, 55 S&H1, 56 LFO1 Sqr, 58 LFO1 Rnd, 60 Filter3 LP, 64 Filter3 BP, 68 Ramp1.
// Envelope 1 shapes the level of every sound (the voice mixers' VCA source).
#include "FactoryPatch.h"

namespace kbank {

namespace {

// Audio output 1 from filter 1's 24 dB low-pass, fed by oscillator 1 (and oscillator 2 when asked).
const std::string kLowpass = "PhsIV.OutSrc1=12 Filt1.FMSrc=8 ";
// Built from kLowpass, so it has to stay below it: constants in one file are initialised in the
// order written, and from an earlier place this would read a string that is not built yet. The
// result is "PhsIV.OutSrc1=12 Filt1.FMSrc=8 Filt1.FBSrc=9 ", where 9 is oscillator 2 in the source
// list. Each sound that uses it also sets Osc2.Vol, between 25 and 50, and moves oscillator 2 away
// from oscillator 1 with Osc2.Fine or Osc2.Tune. Crystal Air feeds the same pair into the
// high-pass, so it spells out its own routing with OutSrc1=13 instead of starting from this
// string.
const std::string kLowpassTwo = kLowpass + "Filt1.FBSrc=9 ";
// Filter 1's cutoff opened by envelope 2.
std::string filterEnvelope(int depth) {
    // Fills only the first cutoff modulation slot with source 33, which is ADSR2; the shape comes
    // from an envelope(2, ...) call that each user of this helper adds. A second modulator goes
    // into Filt1.FMSrc2, as Velvet Bass does with velocity (38). Sounds that put another source
    // into slot 1, such as Pressure Solo with 40, must not add this helper, or the same setting
    // would appear twice. Filt1.FMSrc without a digit is a different parameter, the oscillator
    // feed in kLowpass. Depths passed here run from 20 to 55; filterEnvelope(36) gives
    // "Filt1.FMSrc1=33 Filt1.FMDpt1=36 ".
    return "Filt1.FMSrc1=33 Filt1.FMDpt1=" + std::to_string(depth) + " ";
}
// Every row calls this exactly once, because envelope 1 sets the loudness of the whole sound. The
// four arguments are plain ints in the order attack, decay, sustain, release, so two swapped
// values still compile and only change the sound. Sustain is a level and the others are times:
// Nylon Pluck's (0, 60, 0, 30) dies away even while the key is held, whereas Round Sub's (0, 40,
// 85, 12) stays up. Velocity response and looping are not covered here; the rows that want them
// add ENV1.Vel or ENV1.Trig as text of their own, as Clav Funk and Gated Chords do.
std::string ampEnvelope(int a, int d, int s, int r) {
    // For (0, 40, 85, 12) this yields "ENV1.Atk=0 ENV1.Dec=40 ENV1.Sus=85 ENV1.Rel=12 ". The last
    // blank matters, since Round Sub goes straight on with "VCA1.Vol=40" and the two would
    // otherwise run together as "ENV1.Rel=12VCA1.Vol=40". The std::to_string calls are needed as
    // well: adding an int to a string literal would move the pointer along the text instead of
    // appending digits. The text is the same as envelope(1, ...) would give, so a change to the
    // format of one helper belongs in the other too.
    return "ENV1.Atk=" + std::to_string(a) + " ENV1.Dec=" + std::to_string(d) +
           " ENV1.Sus=" + std::to_string(s) + " ENV1.Rel=" + std::to_string(r) + " ";
}
// Shapes one of the envelopes used as modulators; the rows pass 2, 3 or 4 for n. It has no effect
// on routing: something else in the row must name the envelope as a source, and its number there
// is n + 31, so envelope 3 is source 34. FM Knock shows the pairing: Osc2.Vol=0 with Osc2.VMSc=34
// and Osc2.VMDpt=100 leaves the modulator's volume to envelope(3, 0, 22, 0, 15), which fades the
// knock. Changing n in a row therefore means changing the source number with it. Nothing checks n,
// and the source list has no envelope above 4.
std::string envelope(int n, int a, int d, int s, int r) {
    // The prefix is built once because it comes before each of the four parameter names, for
    // example "ENV3" for n = 3. Making it a std::string also lets the expression below begin with
    // e + ".Atk=", since the + operator needs a std::string on one side and cannot join two bare
    // literals. The same rule holds in the table: a row may start with a literal, as Metal Hit
    // does, only because the next operand, envelope(), returns a std::string.
    const std::string e = "ENV" + std::to_string(n);
    // The separate " " pieces stand between one value and the next prefix, and the final one lets
    // the caller append directly. Acid Squelch's envelope(2, 0, 28, 0, 20) becomes "ENV2.Atk=0
    // ENV2.Dec=28 ENV2.Sus=0 ENV2.Rel=20 ", and its ampEnvelope text follows without further
    // punctuation. Only these four parameters are written, so a velocity amount for a modulating
    // envelope is added by hand, as Tine Piano does with "ENV3.Vel=60 " after its calls for
    // envelopes 3 and 4. Dropping the blank from that literal would join it to the ENV1 settings
    // behind it.
    return e + ".Atk=" + std::to_string(a) + " " + e + ".Dec=" + std::to_string(d) + " " + e +
           ".Sus=" + std::to_string(s) + " " + e + ".Rel=" + std::to_string(r) + " ";
}
const std::string kMono = "VCC.Mode=1 ";
// Goes together with a VCC.Porta value in each of the four sounds that use it: 22 for Acid
// Squelch, 12 for Resonant Sync, 14 for Classic Mono and 8 for Solo Cello. No other row sets
// VCC.Porta, and these four are also the ones whose features say "Monophonic, Glide". Keep the
// three in step when adding a gliding sound: this constant, a glide setting and the feature text.
// The usage lines of these sounds ask for legato or overlapping notes, so replacing this with
// kMono would make that advice doubtful as well.
const std::string kLegato = "VCC.Mode=2 ";
// Used by polyphonic sounds only, and never in a row with kMono or kLegato. It is not required for
// playing chords: Velvet Bass, Brass Section and Nylon Pluck are tagged "Polyphonic" without it
// and leave VCC.Voices unset. Do not confuse the parameter with VCC.Voicing, which stacks several
// voices on one note. Dark Matter sets both, taking this constant for its chords and adding
// VCC.Voicing=3 with VCC.Vc2=0.1 and VCC.Vc3=-0.1 for the three saws spread around each note.
const std::string kManyVoices = "VCC.Voices=2 ";
// Quality "Good" (2x oversampling) for the sounds whose demo notes at "Good" differ from "High" by
// less than -60 dB in every third-octave band (korvane-factorybank --quality; docs/factory-quality.md).
const std::string kGood = "PhsIV.Qly=0 ";

} // namespace

// Rows are filled by position, so their nine values must follow the member order of FactoryPatch;
// seven neighbouring strings have the same type, and swapping two of them compiles without
// complaint. Each module named in the last value has its own settings in the same row, and each
// row with Dist1, Phase1, Delay1 or SpRev1 settings names that module, so add or remove both
// together. The order of the names is the order of the chain: Grind Drone distorts before it
// phases. The kGood choice rests on a measurement of the sound, so a row that changes needs
// measuring again.
const std::vector<FactoryPatch>& factoryPatches() {
    // Pitch depths can be read in semitones: Osc1.FMDpt=12 with FMRes=2 gives Deep Drop its
    // octave, and 36 gives Analog Kick three. Step Melody has a depth of 24, so one semitone is
    // 100 / 24 = 4.17. Its step values 4.17, 33.33, 45.83, 54.17 and 62.5 are 1, 8, 11, 13 and 15
    // of these, or 0, 7, 10, 12 and 14 semitones above the first step, and 0 marks a rest. With
    // Osc TMode=1, Tune counts harmonics from zero: Drawbar Organ's 1, 2 and 3 are two, three and
    // four times the pitch.
    static const std::vector<FactoryPatch> patches = {
        // ---------------------------------------------------------------- basses
        {"Bass", "Round Sub", "Bass: Sub Bass", "Monophonic", "Dark, Clean, Static",
         "A sine sub with a quiet octave of saw on top for definition on small speakers.",
         "Play below C2; velocity adds a little bite.",
         kGood + kMono +
             "Osc1.PDVal=0 Osc1.Vol=70 PhsIV.Out1B=9 Osc2.Tune=12 Osc2.PDVal=35 Osc2.Vol=14 Osc2.VMSc=38 "
             "Osc2.VMDpt=20 " +
             ampEnvelope(0, 40, 85, 12) + "VCA1.Vol=40",
         ""},
        {"Bass", "Acid Squelch", "Bass: Acid Bass", "Monophonic, Glide", "Bright, Dirty, Moving",
         "A resonant saw whose filter snaps shut at every note, through a warm tube stage.",
         "Overlap notes to glide; the mod wheel opens the filter.",
         kGood + kLegato + "VCC.Porta=22 " + kLowpass + "Osc1.PDVal=100 Filt1.Cutoff=48 Filt1.Res=72 " +
             filterEnvelope(55) + "Filt1.FMSrc2=36 Filt1.FMDpt2=30 " + envelope(2, 0, 28, 0, 20) +
             ampEnvelope(0, 50, 90, 10) + "Dist1.Type=1 Dist1.Input=12 Dist1.Output=-9 VCA1.Vol=34",
         "Dist1"},
        {"Bass", "Velvet Bass", "Bass: Synth Bass", "Polyphonic, Velocity", "Warm, Soft",
         "A square and a detuned saw through a gentle low-pass that follows the keyboard.",
         "Velocity opens the filter.",
         kGood + kLowpassTwo +
             "Osc1.PDWv1=1 Osc1.PDVal=70 Osc2.PDVal=90 Osc2.Fine=9 Osc2.Vol=40 Filt1.Cutoff=52 Filt1.Res=22 "
             "Filt1.KeyFol=40 " +
             filterEnvelope(36) + "Filt1.FMSrc2=38 Filt1.FMDpt2=18 " + envelope(2, 0, 40, 25, 25) +
             ampEnvelope(0, 50, 80, 14) + "VCA1.Vol=36",
         ""},
        {"Bass", "FM Knock", "Bass: FM Bass", "Monophonic, FM", "Hard, Short, Cold",
         "Phase modulation from an octave-up partner that dies away quickly: a woody knock.",
         "Short staccato lines.",
         kGood + kMono +
             "Osc1.PDVal=0 Osc1.Vol=70 Osc1.PMSrc=9 Osc1.PMDpt=55 Osc1.PMRes=1 Osc2.TMode=1 Osc2.Tune=1 "
             "Osc2.PDVal=0 Osc2.Vol=0 Osc2.VMSc=34 Osc2.VMDpt=100 " +
             envelope(3, 0, 22, 0, 15) + ampEnvelope(0, 42, 50, 12) + "VCA1.Vol=42",
         ""},
        {"Bass", "Reese Growl", "Bass: Reese Bass", "Monophonic, LFO Modulation", "Dark, Dirty, Moving",
         "Two stacked saws a few cents apart beat slowly under a drifting filter.",
         "Hold long notes and let it roll.",
         kGood + kMono + "VCC.Voicing=2 VCC.Vc2=0.12 " + kLowpass +
             "Osc1.PDVal=100 Filt1.Cutoff=66 Filt1.Res=30 "
             "Filt1.FMSrc2=53 Filt1.FMDpt2=10 LFO2.Sync=-2 LFO2.Rate=-1.5 " +
             ampEnvelope(2, 50, 100, 15) + "Dist1.Type=0 Dist1.Input=8 Dist1.Output=-6 VCA1.Vol=34",
         "Dist1"},
        {"Bass", "Rubber Pulse", "Bass: Synth Bass", "Phase Distortion, Monophonic", "Bright, Short",
         "A double pulse whose phase distortion is plucked by its own envelope.", "Funky sixteenths.",
         kGood + kMono +
             "PhsIV.OutSrc1=48 Filt1.FMSrc=8 Filt1.Cutoff=84 Filt1.Res=15 Osc1.PDWv1=3 Osc1.PDVal=25 "
             "Osc1.PDSrc=33 Osc1.PDDpt=70 " +
             envelope(2, 0, 24, 0, 18) + ampEnvelope(0, 45, 60, 10) + "VCA1.Vol=55",
         ""},
        {"Bass", "Deep Drop", "Bass: Sub Bass", "Monophonic", "Dark, Hard, Short",
         "A sine that falls an octave into each note: a sub with a punch.", "Low notes, one at a time.",
         kGood + kMono + "Osc1.PDVal=8 Osc1.Vol=75 Osc1.FMSrc=34 Osc1.FMDpt=12 Osc1.FMRes=2 " +
             envelope(3, 0, 14, 0, 10) + ampEnvelope(0, 55, 70, 14) + "VCA1.Vol=42",
         ""},
        // ---------------------------------------------------------------- leads
        {"Lead", "Resonant Sync", "Lead: Sync Lead", "Monophonic, Glide, Mod Wheel, Phase Distortion",
         "Bright, Hard, Moving",
         "The resonant phase-distortion wave sweeps like a synced oscillator; the mod wheel pushes it "
         "further.",
         "Mod wheel for the sweep, legato for glide.",
         kGood + kLegato +
             "VCC.Porta=12 Osc1.PDWv1=5 Osc1.PDVal=45 Osc1.PDSrc=33 Osc1.PDDpt=35 PhsIV.Out1B=9 "
             "Osc2.PDWv1=5 Osc2.PDVal=55 Osc2.PDSrc=36 Osc2.PDDpt=40 Osc2.Fine=6 Osc2.Vol=35 PhsIV.VtoD=10 " +
             envelope(2, 0, 60, 30, 30) + ampEnvelope(0, 50, 100, 18) +
             "Delay1.FeedB=30 Delay1.SVol=18 VCA1.Vol=26",
         "Delay1"},
        {"Lead", "Classic Mono", "Lead: Mono Lead", "Monophonic, Glide", "Bright, Warm",
         "Two saws a little apart through a singing low-pass with a touch of vibrato.", "Legato for glide.",
         kLegato + "VCC.Porta=14 " + kLowpassTwo +
             "Osc1.PDVal=100 Osc2.PDVal=100 Osc2.Fine=11 Osc2.Vol=45 "
             "Filt1.Cutoff=82 Filt1.Res=30 Filt1.KeyFol=30 " +
             filterEnvelope(28) + envelope(2, 2, 45, 35, 30) + "PhsIV.VtoD=8 " + ampEnvelope(1, 50, 100, 16) +
             "VCA1.Vol=36",
         ""},
        {"Lead", "Glass Whistle", "Lead: Soft Lead", "Monophonic, Effects", "Soft, Clean, Wide",
         "A near-pure tone with a slow vibrato, echoed and sprung.", "Slow melodies high up.",
         kGood + kMono + "VCC.Trsp=0 Osc1.PDWv1=1 Osc1.PDVal=18 PhsIV.VtoD=22 LFO1.Sync=-2 LFO1.Rate=2.3 " +
             ampEnvelope(18, 50, 100, 35) +
             "Delay1.FeedB=45 Delay1.SVol=28 Delay1.CVol=10 SpRev1.Wet=30 "
             "SpRev1.Width=80 VCA1.Vol=30",
         "Delay1 SpRev1"},
        {"Lead", "Fractal Edge", "Lead: Mono Lead", "Monophonic, Fractal", "Bright, Hard, Moving",
         "The fractal saw multiplies its cycle as the envelope rises: a lead that cuts through.",
         "Velocity-free; hold notes to hear the fractal settle.",
         kGood + kMono + "Osc1.PDVal=60 Osc1.FType=1 Osc1.FVal=0.6 Osc1.FSrc=34 Osc1.FDpt=1.4 " +
             envelope(3, 4, 50, 20, 30) + kLowpass + "Filt1.Cutoff=104 Filt1.Res=12 " +
             ampEnvelope(0, 50, 100, 15) + "VCA1.Vol=44",
         ""},
        {"Lead", "Square Hero", "Lead: Mono Lead", "Monophonic, LFO Modulation, Effects", "Hard, Moving",
         "A square whose width the first LFO moves, through the phaser.", "Big unison lines.",
         kGood + kMono + "Osc1.PDWv1=1 Osc1.PDVal=80 Osc1.PDSrc=52 Osc1.PDDpt=18 LFO1.Sync=-2 LFO1.Rate=1 " +
             kLowpass + "Filt1.Cutoff=100 Filt1.Res=18 " + ampEnvelope(0, 50, 100, 14) +
             "Phase1.Rate=30 Phase1.FB=45 Phase1.Wet=60 VCA1.Vol=45",
         "Phase1"},
        {"Lead", "Vowel Saw", "Lead: Soft Lead", "Monophonic, LFO Modulation", "Warm, Moving",
         "A saw through a resonant band-pass that wanders between vowels.",
         "Mod wheel deepens the vowel movement.",
         kGood + kMono +
             "PhsIV.OutSrc1=44 Filt1.FMSrc=8 Osc1.PDVal=75 Filt1.Cutoff=86 Filt1.Res=55 Filt1.FMSrc1=53 "
             "Filt1.FMDpt1=8 Filt1.FMSrc2=36 Filt1.FMDpt2=14 LFO2.Sync=-2 LFO2.Rate=0.4 PhsIV.VtoD=6 " +
             ampEnvelope(6, 50, 100, 20) + "SpRev1.Wet=20 VCA1.Vol=40",
         "SpRev1"},
        {"Lead", "Pressure Solo", "Lead: Poly Lead", "Polyphonic, Aftertouch, Velocity", "Bright, Warm",
         "Two saws an octave apart; pressure and velocity open the filter.",
         "Lean into the keys for brightness.",
         kGood + kLowpassTwo +
             "Osc1.PDVal=90 Osc2.PDVal=70 Osc2.Tune=12 Osc2.Vol=25 Filt1.Cutoff=74 Filt1.Res=20 "
             "Filt1.FMSrc1=40 Filt1.FMDpt1=30 Filt1.FMSrc2=38 Filt1.FMDpt2=22 " +
             ampEnvelope(2, 50, 100, 22) + "Delay1.FeedB=25 Delay1.SVol=14 VCA1.Vol=24",
         "Delay1"},
        // ---------------------------------------------------------------- pads
        {"Pad", "Warm Blanket", "Pad: Warm Pad", "Polyphonic, Effects", "Warm, Soft, Long",
         "Two soft saws drifting against each other under a closed filter, in the spring.", "Slow chords.",
         kGood + kManyVoices + kLowpassTwo +
             "Osc1.PDVal=70 Osc2.PDVal=70 Osc2.Fine=14 Osc2.Vol=50 Filt1.Cutoff=72 "
             "Filt1.Res=10 Filt1.KeyFol=30 " +
             ampEnvelope(55, 50, 100, 55) + "SpRev1.Wet=35 SpRev1.Decay=70 SpRev1.Width=70 VCA1.Vol=20",
         "SpRev1"},
        {"Pad", "Crystal Air", "Pad: Bright Pad", "Polyphonic, Effects", "Bright, Wide, Long",
         "Resonant waves an octave apart, high-passed into air, with echoes left and right.",
         "High chords, sustain pedal.",
         kGood + kManyVoices +
             "PhsIV.OutSrc1=13 Filt1.FMSrc=8 Filt1.FBSrc=9 Filt1.Cutoff=62 Osc1.PDWv1=6 Osc1.PDVal=45 "
             "Osc2.Tune=12 Osc2.PDVal=30 Osc2.Vol=30 " +
             ampEnvelope(40, 50, 100, 60) +
             "Delay1.FeedB=50 Delay1.SVol=30 Delay1.LDel=3 Delay1.RDel=5 SpRev1.Wet=30 SpRev1.Width=100 "
             "VCA1.Vol=40",
         "Delay1 SpRev1"},
        {"Pad", "Slow Tide", "Pad: Evolving Pad", "Polyphonic, LFO Modulation, Phase Distortion, Effects",
         "Moving, Soft, Long",
         "The waveform breathes with a ten-second LFO while another sweeps the filter; phased.",
         "Long held chords.",
         kGood + kManyVoices + kLowpass +
             "Osc1.PDWv1=4 Osc1.PDVal=40 Osc1.PDSrc=53 Osc1.PDDpt=45 LFO2.Sync=-1 "
             "LFO2.Rate=0 LFO2.DMD1=100 Filt1.Cutoff=80 Filt1.Res=25 Filt1.FMSrc1=52 "
             "Filt1.FMDpt1=12 LFO1.Sync=-2 LFO1.Rate=-1.2 " +
             ampEnvelope(60, 50, 100, 60) + "Phase1.Rate=15 Phase1.FB=35 Phase1.Wet=50 VCA1.Vol=26",
         "Phase1"},
        {"Pad", "Glass Choir", "Pad: Choir Pad", "Polyphonic, Effects", "Soft, Warm, Long",
         "A saw through two resonant band-passes set like the formants of a sung vowel.",
         "Chords in the middle of the keyboard.",
         kGood + kManyVoices +
             "PhsIV.OutSrc1=44 PhsIV.Out1B=64 Filt1.FMSrc=8 Filt3.FMSrc=8 Osc1.PDVal=80 Filt1.Cutoff=79 "
             "Filt1.Res=55 Filt3.Cutoff=98 Filt3.Res=60 PhsIV.VtoD=5 " +
             ampEnvelope(45, 50, 100, 50) + "SpRev1.Wet=40 SpRev1.Decay=65 SpRev1.Width=80 VCA1.Vol=12",
         "SpRev1"},
        {"Pad", "Fractal Drift", "Pad: Evolving Pad", "Polyphonic, Fractal, LFO Modulation",
         "Moving, Bright, Long",
         "The fractal window folds the wave as a slow LFO turns it: a glassy, changing pad.",
         "Sustained chords; give it a few seconds.",
         kGood + kManyVoices +
             "Osc1.PDVal=30 Osc1.FType=2 Osc1.FVal=0.5 Osc1.FSrc=53 Osc1.FDpt=1.5 LFO2.Sync=-1 LFO2.Rate=1 "
             "LFO2.DMD1=100 " +
             kLowpass + "Filt1.Cutoff=96 " + ampEnvelope(50, 50, 100, 55) +
             "Delay1.FeedB=40 Delay1.SVol=22 VCA1.Vol=24",
         "Delay1"},
        {"Pad", "Dark Matter", "Pad: Warm Pad", "Polyphonic", "Dark, Wide, Long",
         "Three stacked saws spread a few cents around a low, barely open filter.", "Low chords.",
         kGood + kManyVoices + "VCC.Voicing=3 VCC.Vc2=0.1 VCC.Vc3=-0.1 " + kLowpass +
             "Osc1.PDVal=100 Filt1.Cutoff=58 "
             "Filt1.Res=18 Filt1.KeyFol=20 " +
             ampEnvelope(50, 50, 100, 50) + "SpRev1.Wet=25 SpRev1.Width=100 VCA1.Vol=28",
         "SpRev1"},
        // ---------------------------------------------------------------- strings and brass
        {"Strings & Brass", "Stereo Strings", "Strings & Brass: Synth Strings", "Polyphonic",
         "Warm, Wide, Soft", "Two detuned saws panned apart with a slow bow and a gentle vibrato.",
         "Chords and lines; the release rings on.",
         kGood + kManyVoices +
             "Osc1.PDVal=85 Osc2.PDVal=85 Osc2.Fine=-12 Osc2.Vol=50 PhsIV.OutSrc2=9 VCA1.Pan=-60 "
             "VCA2.Pan=60 VCA2.VCA=1 PhsIV.VtoD=6 " +
             ampEnvelope(35, 50, 100, 45) + "SpRev1.Wet=30 SpRev1.Width=90 VCA1.Vol=18 VCA2.Vol=18",
         "SpRev1"},
        {"Strings & Brass", "Brass Section", "Strings & Brass: Synth Brass", "Polyphonic, Velocity",
         "Bright, Warm, Hard",
         "Saw and square behind a filter that swells with each note, brighter when played hard.",
         "Chord stabs and swells.",
         kGood + kLowpassTwo +
             "Osc1.PDVal=100 Osc2.PDWv1=1 Osc2.PDVal=60 Osc2.Fine=7 Osc2.Vol=40 Filt1.Cutoff=62 "
             "Filt1.Res=12 " +
             filterEnvelope(40) + "Filt1.FMSrc2=38 Filt1.FMDpt2=20 " + envelope(2, 12, 50, 55, 30) +
             ampEnvelope(6, 50, 100, 22) + "VCA1.Vol=22",
         ""},
        {"Strings & Brass", "Solo Cello", "Strings & Brass: Synth Strings", "Monophonic, Glide", "Warm, Soft",
         "A bowed saw through a low band-pass with a late vibrato.", "Legato lines below middle C.",
         kGood + kLegato +
             "VCC.Porta=8 PhsIV.OutSrc1=48 Filt1.FMSrc=8 Osc1.PDVal=90 Filt1.Cutoff=78 Filt1.Res=28 "
             "Filt1.KeyFol=30 PhsIV.VtoD=9 LFO1.Sync=-2 LFO1.Rate=2.4 LFO1.Dly=40 " +
             ampEnvelope(22, 50, 100, 28) + "SpRev1.Wet=22 VCA1.Vol=34",
         "SpRev1"},
        // ---------------------------------------------------------------- keys
        {"Keys", "Tine Piano", "Keys: Electric Piano", "Polyphonic, FM, Velocity", "Clean, Warm",
         "Phase modulation for the body and a short, high partner for the tine's strike.",
         "Velocity brings the bark.",
         kManyVoices +
             "Osc1.PDVal=0 Osc1.Vol=70 Osc1.PMSrc=16 Osc1.PMDpt=40 Osc1.PMRes=1 Multi1.In1A=9 "
             "Multi1.In1B=10 Osc2.TMode=1 Osc2.Tune=0 Osc2.PDVal=0 Osc2.Vol=0 Osc2.VMSc=34 Osc2.VMDpt=70 "
             "Osc3.TMode=1 Osc3.Tune=13 Osc3.PDVal=0 Osc3.Vol=0 Osc3.VMSc=35 Osc3.VMDpt=40 " +
             envelope(3, 0, 55, 10, 30) + envelope(4, 0, 12, 0, 10) + "ENV3.Vel=60 " +
             ampEnvelope(0, 70, 0, 35) + "ENV1.Vel=40 Phase1.Rate=20 Phase1.FB=10 Phase1.Wet=35 VCA1.Vol=40",
         "Phase1"},
        {"Keys", "Drawbar Organ", "Keys: Organ", "Polyphonic, Effects", "Warm, Static",
         "Four sine drawbars (8', 4', 2 2/3', 2') mixed and sent through a fast phaser.",
         "Chords; the phaser stands in for the rotor.",
         kGood + kManyVoices +
             "PhsIV.OutSrc1=16 Multi1.In1A=8 Multi1.In1B=9 Multi1.In2A=10 Multi1.In2B=11 Multi1.Gain34=70 "
             "Osc1.PDVal=0 Osc2.TMode=1 Osc2.Tune=1 Osc2.Vol=40 Osc3.TMode=1 Osc3.Tune=2 Osc3.Vol=30 "
             "Osc4.TMode=1 Osc4.Tune=3 Osc4.Vol=25 " +
             ampEnvelope(0, 50, 100, 6) +
             "Phase1.Type=0 Phase1.Rate=70 Phase1.FB=20 Phase1.Stereo=40 Phase1.Wet=50 VCA1.Vol=22",
         "Phase1"},
        {"Keys", "Bell Tower", "Keys: Bell", "Polyphonic, FM, Effects", "Bright, Cold, Long",
         "An inharmonic modulator at 3.5 times the pitch rings out over a long decay, in the spring.",
         "Single notes and open fifths.",
         kGood + kManyVoices +
             "Osc1.PDVal=0 Osc1.Vol=70 Osc1.PMSrc=9 Osc1.PMDpt=45 Osc1.PMRes=1 Osc2.FineTy=3 "
             "Osc2.Fine=3.5 Osc2.PDVal=0 Osc2.Vol=0 Osc2.VMSc=34 Osc2.VMDpt=100 VCC.Trsp=0 " +
             envelope(3, 0, 75, 0, 70) + ampEnvelope(0, 85, 0, 75) +
             "SpRev1.Wet=35 SpRev1.Decay=70 SpRev1.Width=80 VCA1.Vol=36",
         "SpRev1"},
        {"Keys", "Clav Funk", "Keys: Clavinet", "Polyphonic, Velocity, Phase Distortion",
         "Bright, Hard, Short", "A thin pulse, high-passed and plucked short, brighter when struck hard.",
         "Muted, rhythmic chords.",
         kGood +
             "PhsIV.OutSrc1=13 Filt1.FMSrc=8 Filt1.Cutoff=58 Filt1.Res=30 Osc1.PDWv1=2 Osc1.PDVal=55 "
             "Osc1.PDSrc=38 "
             "Osc1.PDDpt=30 " +
             ampEnvelope(0, 38, 20, 10) + "ENV1.Vel=50 Phase1.Rate=55 Phase1.Wet=40 VCA1.Vol=64",
         "Phase1"},
        {"Keys", "Wire Piano", "Keys: Electric Piano", "Polyphonic, Phase Distortion, Velocity",
         "Warm, Clean",
         "Phase distortion that starts bright and settles to a round tone, like a struck reed.", "Ballads.",
         kGood + kManyVoices + "Osc1.PDWv1=4 Osc1.PDVal=10 Osc1.PDSrc=34 Osc1.PDDpt=55 " +
             envelope(3, 0, 45, 0, 30) + "ENV3.Vel=70 " + ampEnvelope(0, 75, 0, 40) +
             "ENV1.Vel=45 SpRev1.Wet=18 VCA1.Vol=42",
         "SpRev1"},
        // ---------------------------------------------------------------- plucks
        {"Pluck", "Nylon Pluck", "Pluck: Plucked String", "Polyphonic, Phase Distortion", "Soft, Warm, Short",
         "The saw's phase distortion falls away with the note, as a plucked string loses its brightness.",
         "Arpeggios and picked chords.",
         kGood + "Osc1.PDVal=0 Osc1.PDSrc=33 Osc1.PDDpt=75 " + envelope(2, 0, 24, 0, 20) + kLowpass +
             "Filt1.Cutoff=90 Filt1.KeyFol=40 " + ampEnvelope(0, 60, 0, 30) + "VCA1.Vol=40",
         ""},
        {"Pluck", "Pizz Chords", "Pluck: Synth Pluck", "Polyphonic, Effects", "Bright, Short",
         "A saw with a snapping filter, spread by the echo.", "Off-beat chords.",
         kManyVoices + kLowpassTwo +
             "Osc1.PDVal=100 Osc2.PDVal=100 Osc2.Fine=8 Osc2.Vol=40 Filt1.Cutoff=56 "
             "Filt1.Res=20 " +
             filterEnvelope(48) + envelope(2, 0, 20, 0, 15) + ampEnvelope(0, 35, 0, 22) +
             "Delay1.FeedB=35 Delay1.SVol=25 VCA1.Vol=30",
         "Delay1"},
        {"Pluck", "Marimba Wood", "Pluck: Mallet", "Polyphonic, FM", "Soft, Short, Warm",
         "A sine struck by a modulator four times its pitch that dies within a blink.",
         "Melodies in the middle register.",
         kGood +
             "Osc1.PDVal=0 Osc1.Vol=70 Osc1.PMSrc=9 Osc1.PMDpt=35 Osc1.PMRes=1 Osc2.TMode=1 Osc2.Tune=3 "
             "Osc2.PDVal=0 "
             "Osc2.Vol=0 Osc2.VMSc=34 Osc2.VMDpt=100 VCC.Trsp=0 " +
             envelope(3, 0, 10, 0, 8) + ampEnvelope(0, 40, 0, 25) + "VCA1.Vol=30",
         ""},
        {"Pluck", "Koto Steps", "Pluck: Plucked String", "Polyphonic, Velocity", "Bright, Short, Cold",
         "A narrow square through a resonant band-pass, plucked and quickly dampened.", "Pentatonic lines.",
         kGood +
             "PhsIV.OutSrc1=44 Filt1.FMSrc=8 Osc1.PDWv1=1 Osc1.PDVal=90 Filt1.Cutoff=62 Filt1.Res=45 "
             "Filt1.KeyFol=50 " +
             filterEnvelope(20) + envelope(2, 0, 18, 0, 15) + ampEnvelope(0, 45, 0, 25) +
             "ENV1.Vel=40 SpRev1.Wet=22 VCA1.Vol=60",
         "SpRev1"},
        {"Pluck", "Digital Harp", "Pluck: Synth Pluck", "Polyphonic, Phase Distortion, Effects",
         "Bright, Clean", "The third resonant wave decays from metallic to pure; long echoes carry it.",
         "Glissandi and broken chords.",
         kGood + kManyVoices + "Osc1.PDWv1=7 Osc1.PDVal=5 Osc1.PDSrc=33 Osc1.PDDpt=60 " +
             envelope(2, 0, 30, 0, 25) + ampEnvelope(0, 62, 0, 45) +
             "Delay1.FeedB=55 Delay1.SVol=30 Delay1.CVol=15 VCA1.Vol=34",
         "Delay1"},
        // ---------------------------------------------------------------- sequences
        {"Sequence", "Gated Chords", "Sequence: Rhythmic", "Polyphonic, Looping Envelope", "Moving, Warm",
         "The level envelope loops while the keys are held: chords that pulse by themselves.",
         "Hold a chord.",
         kGood + kManyVoices + kLowpassTwo +
             "Osc1.PDVal=90 Osc2.PDVal=90 Osc2.Fine=10 Osc2.Vol=45 Filt1.Cutoff=80 "
             "Filt1.Res=15 ENV1.Trig=1 " +
             ampEnvelope(0, 20, 0, 14) + "Delay1.FeedB=30 Delay1.SVol=20 VCA1.Vol=28",
         "Delay1"},
        {"Sequence", "Step Melody", "Sequence: Melodic Sequence", "Sequenced, Monophonic", "Bright, Moving",
         "The step sequencer plays a sixteen-step figure over the held key; rests are silent steps.",
         "Hold one key; the figure follows its pitch.",
         kGood + kMono +
             "Seq1.Time=0 Seq1.gate=2 Seq1.Mul4=1 Osc1.FMSrc=31 Osc1.FMRes=2 Osc1.FMDpt=24 Osc1.FineTy=0 "
             "Osc1.Fine=-50 Osc1.PDVal=85 " +
             kLowpass + "Filt1.Cutoff=86 Filt1.Res=35 " + "ENV1.Trig=4 " + ampEnvelope(0, 22, 0, 8) +
             "Seq1.V1_1=4.17 Seq1.V1_2=0 Seq1.V1_3=54.17 Seq1.V1_4=33.33 Seq1.V1_5=4.17 Seq1.V1_6=62.5 "
             "Seq1.V1_7=0 Seq1.V1_8=33.33 Seq1.V1_9=4.17 Seq1.V1_10=45.83 Seq1.V1_11=33.33 Seq1.V1_12=0 "
             "Seq1.V1_13=4.17 Seq1.V1_14=54.17 Seq1.V1_15=62.5 Seq1.V1_16=33.33 "
             "Delay1.FeedB=35 Delay1.SVol=22 VCA1.Vol=60",
         "Delay1"},
        {"Sequence", "Trance Gate", "Sequence: Rhythmic", "Polyphonic, LFO Modulation, Effects",
         "Bright, Moving", "A sixteenth-note square LFO chops a bright pad into a pulsing gate.",
         "Hold chords; the gate follows the host's tempo.",
         kGood + kManyVoices + kLowpassTwo +
             "Osc1.PDVal=100 Osc2.PDVal=100 Osc2.Fine=12 Osc2.Vol=45 Filt1.Cutoff=96 "
             "Filt1.Res=12 LFO1.Sync=2 LFO1.Trig=1 LFO1.Polar=1 VCA1.ModSrc=56 VCA1.ModDpt=-90 " +
             ampEnvelope(4, 50, 100, 20) + "Delay1.FeedB=30 Delay1.SVol=20 VCA1.Vol=24",
         "Delay1"},
        {"Sequence", "Random Bleeps", "Sequence: Arpeggio", "Monophonic, LFO Modulation",
         "Bright, Short, Cold",
         "Sample and hold picks a new random pitch at every LFO step; the envelope loops with it.",
         "Hold a note and let it chatter.",
         kMono +
             "PhsIV.SHSrc1=3 PhsIV.SHTrg1=56 LFO1.Sync=-2 LFO1.Rate=2.6 Osc1.FMSrc=55 Osc1.FMRes=2 "
             "Osc1.FMDpt=14 "
             "Osc1.PDWv1=1 Osc1.PDVal=60 VCC.Trsp=0 ENV1.Trig=2 " +
             ampEnvelope(0, 18, 0, 10) + "Delay1.FeedB=45 Delay1.SVol=30 VCA1.Vol=45",
         "Delay1"},
        // ---------------------------------------------------------------- percussion
        {"Percussion", "Analog Kick", "Percussion: Drum", "Monophonic", "Hard, Short, Dark",
         "A sine dropping three octaves in a few milliseconds: a round, punchy kick.", "Play around C2.",
         kGood + kMono + "Osc1.PDVal=5 Osc1.Vol=80 Osc1.Reset=1 Osc1.FMSrc=34 Osc1.FMDpt=36 Osc1.FMRes=2 " +
             envelope(3, 0, 12, 0, 8) + ampEnvelope(0, 34, 0, 20) + "VCA1.Vol=50",
         ""},
        {"Percussion", "Noise Snare", "Percussion: Drum", "Polyphonic", "Hard, Short, Bright",
         "A short tone for the shell and band-passed white noise for the snares.", "Play around D3.",
         kGood +
             "PhsIV.OutSrc1=44 PhsIV.Out1B=9 Filt1.FMSrc=3 Filt1.Cutoff=100 Filt1.Res=10 Osc2.PDVal=20 "
             "Osc2.Vol=35 "
             "Osc2.VMSc=34 Osc2.VMDpt=60 Osc2.FMSrc=34 Osc2.FMDpt=10 " +
             envelope(3, 0, 8, 0, 5) + ampEnvelope(0, 28, 0, 18) + "VCA1.Vol=36",
         ""},
        {"Percussion", "Metal Hit", "Percussion: Metallic Percussion", "Polyphonic, FM, Effects",
         "Bright, Cold, Short", "Deep phase modulation at an inharmonic ratio: clangs and struck sheets.",
         "Single hits high up; the spring adds the room.",
         "Osc1.PDVal=0 Osc1.Vol=70 Osc1.PMSrc=9 Osc1.PMDpt=70 Osc1.PMRes=2 Osc2.FineTy=3 Osc2.Fine=1.41 "
         "Osc2.PDVal=0 "
         "Osc2.Vol=0 Osc2.VMSc=34 Osc2.VMDpt=100 VCC.Trsp=0 " +
             envelope(3, 0, 30, 0, 25) + ampEnvelope(0, 45, 0, 35) +
             "SpRev1.Wet=30 SpRev1.Tension=15 VCA1.Vol=34",
         "SpRev1"},
        // ---------------------------------------------------------------- effects
        {"FX", "Wind Tunnel", "FX: Noise", "Polyphonic, LFO Modulation, Effects", "Soft, Moving, Wide",
         "Pink noise through a resonant band-pass that gusts with a slow LFO; keys set the pitch of the "
         "howl.",
         "Hold notes; higher keys whistle higher.",
         kGood +
             "PhsIV.OutSrc1=44 Filt1.FMSrc=2 Filt1.Cutoff=40 Filt1.KeyFol=80 Filt1.Res=70 Filt1.FMSrc1=52 "
             "Filt1.FMDpt1=10 LFO1.Sync=-2 LFO1.Rate=-1.8 " +
             ampEnvelope(40, 50, 100, 50) + "SpRev1.Wet=40 SpRev1.Width=100 VCA1.Vol=16",
         "SpRev1"},
        {"FX", "Rising Tide", "FX: Riser", "Polyphonic, Effects", "Bright, Moving, Long",
         "The ramp drives pitch and filter up over several seconds: a build-up on one key.",
         "Hold a note for four bars.",
         kGood + kLowpassTwo +
             "Ramp1.Up=85 Ramp1.Hold=100 Ramp1.Down=0 Ramp1.Rest=100 Osc1.FMSrc=68 Osc1.FMDpt=12 "
             "Osc1.PDVal=100 Osc2.FMSrc=68 Osc2.FMDpt=12 Osc2.PDVal=100 Osc2.Fine=20 Osc2.Vol=40 "
             "Filt1.Cutoff=60 Filt1.Res=35 Filt1.FMSrc1=68 Filt1.FMDpt1=60 " +
             ampEnvelope(30, 50, 100, 40) +
             "Phase1.Rate=40 Phase1.FB=50 Phase1.Wet=50 Delay1.FeedB=45 Delay1.SVol=25 VCA1.Vol=20",
         "Phase1 Delay1"},
        {"FX", "Grind Drone", "FX: Drone", "Polyphonic, Phase Distortion, Effects", "Dark, Dirty, Moving",
         "Two low waves a fifth apart, distorted and phased, with a wandering phase distortion.",
         "One low key held.",
         kGood + kLowpassTwo +
             "Osc1.PDWv1=3 Osc1.PDVal=40 Osc1.PDSrc=53 Osc1.PDDpt=40 LFO2.Sync=-1 LFO2.Rate=1.5 "
             "LFO2.DMD1=100 Osc2.Tune=7 Osc2.PDVal=80 Osc2.Fine=5 Osc2.Vol=40 Filt1.Cutoff=70 Filt1.Res=30 " +
             ampEnvelope(30, 50, 100, 45) +
             "Dist1.Type=2 Dist1.Input=18 Dist1.Output=-14 Phase1.Rate=10 Phase1.FB=60 Phase1.Wet=60 "
             "VCA1.Vol=24",
         "Dist1 Phase1"},
        {"FX", "Broken Radio", "FX: Texture", "Polyphonic, LFO Modulation, Effects", "Dirty, Moving, Cold",
         "Random steps throw a narrow band-pass around a buzzing pulse: a radio between stations.",
         "Hold anything.",
         kGood +
             "PhsIV.OutSrc1=44 Filt1.FMSrc=8 Osc1.PDWv1=2 Osc1.PDVal=70 Filt1.Cutoff=90 Filt1.Res=60 "
             "Filt1.FMSrc1=58 "
             "Filt1.FMDpt1=24 LFO1.Sync=-3 LFO1.Rate=-1 " +
             ampEnvelope(5, 50, 100, 30) +
             "Dist1.Type=3 Dist1.Input=14 Dist1.Output=-12 SpRev1.Wet=25 VCA1.Vol=40",
         "Dist1 SpRev1"},
        {"FX", "Space Swell", "FX: Texture", "Polyphonic, Mod Wheel, Effects", "Wide, Soft, Long",
         "A slow swell of resonant waves into long echoes and the spring; the mod wheel brightens it.",
         "Long chords; ride the mod wheel.",
         kGood + kManyVoices + kLowpassTwo +
             "Osc1.PDWv1=6 Osc1.PDVal=35 Osc2.PDWv1=5 Osc2.PDVal=35 Osc2.Tune=12 Osc2.Vol=25 "
             "Filt1.Cutoff=78 Filt1.FMSrc2=36 Filt1.FMDpt2=30 " +
             ampEnvelope(70, 50, 100, 70) +
             "Delay1.FeedB=60 Delay1.SVol=30 Delay1.CVol=20 SpRev1.Wet=40 SpRev1.Decay=75 SpRev1.Width=100 "
             "VCA1.Vol=50",
         "Delay1 SpRev1"},
    };
    // Callers share this one table, in the order written above, and no row is copied. The first
    // call builds it, and other threads arriving meanwhile wait until it is complete. Building
    // reads kGood, kMono and the other string constants, so the first call has to come after they
    // are initialised: from main onwards, not from a static initialiser in another file.
    // References to rows hold until static objects are destroyed at exit. The table is const, so a
    // caller that wants to vary a sound has to copy its row first.
    return patches;
}

} // namespace kbank
