// The NKS vocabularies: constant tables of the types, sub-types and modes NKS hosts know, for
// instruments and effects in NKS 1.0 and 1.5, and the checks against them.
#include "presetfile/NKS_Taxonomy.h"

#include <algorithm>

namespace {

// clang-format off
// Rows in NKS order, one line per type; ("Type", "") is the row of the type alone.

// Instrument types, NKS 1.0: "Brass" has no row alone, "Saxophone" occurs twice, "koto" and
// "WindEnsemble" are spelt so.
constexpr NKS_TaxonomyType kInstrumentTypes10[] = {
    {"Bass", ""}, {"Bass", "Analog Bass"}, {"Bass", "Bass Line"}, {"Bass", "Digital Bass"},
    {"Bass", "Distorted Bass"}, {"Bass", "Fingered Bass"}, {"Bass", "Fretless Bass"}, {"Bass", "Picked Bass"},
    {"Bass", "Slapped Bass"}, {"Bass", "Sub Bass"}, {"Bass", "Upright Bass"},
    {"Bowed Strings", ""}, {"Bowed Strings", "Cello"}, {"Bowed Strings", "Double Bass"},
    {"Bowed Strings", "String Ensemble"}, {"Bowed Strings", "Synth Strings"}, {"Bowed Strings", "Viola"},
    {"Bowed Strings", "Violin"},
    {"Brass", "Brass Ensemble"}, {"Brass", "French Horn"}, {"Brass", "Synthetic Brass"}, {"Brass", "Trombone"},
    {"Brass", "Trumpet"}, {"Brass", "Tuba"},
    {"Drums", ""}, {"Drums", "Acoustic Drum Kit"}, {"Drums", "Analog Drum Kit"}, {"Drums", "Closed Hihat"},
    {"Drums", "Cymbal"}, {"Drums", "Digital Drum Kit"}, {"Drums", "Drum Pattern"}, {"Drums", "Kick Drum"},
    {"Drums", "Open Hihat"}, {"Drums", "Ride"}, {"Drums", "Sliced Drum Loop"}, {"Drums", "Snare Drum"},
    {"Drums", "Tom"}, {"Drums", "Urban Drum Kit"}, {"Drums", "Vinyl Drum Kit"},
    {"Flute", ""}, {"Flute", "Airy Flute"}, {"Flute", "Concert Flute"}, {"Flute", "Didgeridoo"},
    {"Flute", "Pan Pipe"}, {"Flute", "Synthetic Flute"}, {"Flute", "Whistle"},
    {"Guitar", ""}, {"Guitar", "Classical Guitar"}, {"Guitar", "Clean E-Guitar"}, {"Guitar", "Digital Guitar"},
    {"Guitar", "Distorted E-Guitar"}, {"Guitar", "Jazz Guitar"},
    {"Mallet Instruments", ""}, {"Mallet Instruments", "Bell"}, {"Mallet Instruments", "Celesta"},
    {"Mallet Instruments", "Chime"}, {"Mallet Instruments", "Glockenspiel"}, {"Mallet Instruments", "Gong"},
    {"Mallet Instruments", "Marimba"}, {"Mallet Instruments", "Other Mallet"}, {"Mallet Instruments", "Vibraphone"},
    {"Mallet Instruments", "Xylophone"},
    {"Multitrack", ""}, {"Multitrack", "Ambient/Electronica"}, {"Multitrack", "Avantgarde"},
    {"Multitrack", "Dance/Trance"}, {"Multitrack", "Drum&Bass/Breaks"}, {"Multitrack", "Ethnic/World"},
    {"Multitrack", "Film Music"}, {"Multitrack", "Folk/Country"}, {"Multitrack", "Funk/Soul"},
    {"Multitrack", "HipHop/Downbeat"}, {"Multitrack", "House"}, {"Multitrack", "Industrial"}, {"Multitrack", "Jazz"},
    {"Multitrack", "Latin/Afro-Cuban"}, {"Multitrack", "Orchestral/Classical"}, {"Multitrack", "Pop"},
    {"Multitrack", "Reggae/Dub"}, {"Multitrack", "Rock"}, {"Multitrack", "Techno/Electro"},
    {"Organ", ""}, {"Organ", "Accordion"}, {"Organ", "Digital Organ"}, {"Organ", "Electric Organ"},
    {"Organ", "Other Organ"}, {"Organ", "Pipe Organ"}, {"Organ", "Reed Organ"},
    {"Percussion", ""}, {"Percussion", "Acoustic Perc Kit"}, {"Percussion", "Bong"}, {"Percussion", "Clap"},
    {"Percussion", "Conga"}, {"Percussion", "Cowbell"}, {"Percussion", "Other Percussion"},
    {"Percussion", "Percussion Loop"}, {"Percussion", "Shaker"}, {"Percussion", "Small Metal"},
    {"Percussion", "Synthetic Perc Kit"}, {"Percussion", "Timpani"}, {"Percussion", "Wooden"},
    {"Piano/Keys", ""}, {"Piano/Keys", "Clavinet"}, {"Piano/Keys", "Digital Piano"}, {"Piano/Keys", "Electric Piano"},
    {"Piano/Keys", "Grand Piano"}, {"Piano/Keys", "Harpsichord"}, {"Piano/Keys", "Other Piano/Keys"},
    {"Piano/Keys", "Upright Piano"},
    {"Plucked Strings", ""}, {"Plucked Strings", "Banjo"}, {"Plucked Strings", "Harp"}, {"Plucked Strings", "koto"},
    {"Plucked Strings", "Mandolin"}, {"Plucked Strings", "Other Plucked Strings"}, {"Plucked Strings", "Sitar"},
    {"Reed Instruments", ""}, {"Reed Instruments", "Bag Pipe"}, {"Reed Instruments", "Bassoon"},
    {"Reed Instruments", "Clarinet"}, {"Reed Instruments", "Harmonica"}, {"Reed Instruments", "Melodica"},
    {"Reed Instruments", "Oboe"}, {"Reed Instruments", "Saxophone"}, {"Reed Instruments", "Saxophone"},
    {"Reed Instruments", "Synthetic Reed"}, {"Reed Instruments", "WindEnsemble"},
    {"Sound Effects", ""}, {"Sound Effects", "Big & Bad"}, {"Sound Effects", "Machines"}, {"Sound Effects", "Metal"},
    {"Sound Effects", "Nature"}, {"Sound Effects", "Noise"}, {"Sound Effects", "Orchestra"},
    {"Sound Effects", "Other FX"}, {"Sound Effects", "Shots"}, {"Sound Effects", "Vinyl"}, {"Sound Effects", "Water"},
    {"Soundscapes", ""}, {"Soundscapes", "Ambivalent"}, {"Soundscapes", "Destructive"}, {"Soundscapes", "Gloomy"},
    {"Soundscapes", "Heavenly"}, {"Soundscapes", "Hypnotizing"}, {"Soundscapes", "Insanity"},
    {"Soundscapes", "Peaceful"}, {"Soundscapes", "Wind & Noise"},
    {"Synth Lead", ""}, {"Synth Lead", "Classic Mono Lead"}, {"Synth Lead", "Classic Poly Lead"},
    {"Synth Lead", "Dirty Lead"}, {"Synth Lead", "Huge Lead"}, {"Synth Lead", "Other Lead"},
    {"Synth Lead", "Soft Lead"}, {"Synth Lead", "Sync Lead"}, {"Synth Lead", "Vox Lead"},
    {"Synth Misc", ""}, {"Synth Misc", "Classic Synth"}, {"Synth Misc", "FX Synth"},
    {"Synth Misc", "Melodic Sequences"}, {"Synth Misc", "Other Sequences"}, {"Synth Misc", "Sweeps & Swells"},
    {"Synth Misc", "Stabs & Hits"}, {"Synth Misc", "Percussive Synth"},
    {"Synth Pad", ""}, {"Synth Pad", "Airy Pad"}, {"Synth Pad", "Basic Pad"}, {"Synth Pad", "Bright Pad"},
    {"Synth Pad", "Chime Pad"}, {"Synth Pad", "Chord Pad"}, {"Synth Pad", "Deep Pad"}, {"Synth Pad", "Dirty Pad"},
    {"Synth Pad", "Evolving Pad"}, {"Synth Pad", "Layered Pad"}, {"Synth Pad", "Other Pad"},
    {"Vocal", ""}, {"Vocal", "Female Choir"}, {"Vocal", "Male Choir"}, {"Vocal", "Mixed Choir"},
    {"Vocal", "Solo Voice"}, {"Vocal", "Synth Choir"}, {"Vocal", "Vocoded"},
};

// Effect types, NKS 1.0.
constexpr NKS_TaxonomyType kEffectTypes10[] = {
    {"Amps & Cabinets", ""}, {"Amps & Cabinets", "Bass"}, {"Amps & Cabinets", "Clean"}, {"Amps & Cabinets", "Crunch"},
    {"Amps & Cabinets", "High Gain"}, {"Amps & Cabinets", "Multi FX"},
    {"Audio Repair", ""}, {"Audio Repair", "Clicks & Pops"}, {"Audio Repair", "Noise Reduction"},
    {"Audio Repair", "Post-Production"}, {"Audio Repair", "Removal"}, {"Audio Repair", "Restoration"},
    {"Character", ""}, {"Character", "Enhancer"}, {"Character", "Exciter"}, {"Character", "Sub-Bass"},
    {"Character", "Tape"}, {"Character", "Vinyl"},
    {"Delay", ""}, {"Delay", "Analog"}, {"Delay", "Creative"}, {"Delay", "Digital"}, {"Delay", "Modulated"},
    {"Delay", "Multi-Tap"}, {"Delay", "Tape"},
    {"Distortion", ""}, {"Distortion", "Bitcrusher"}, {"Distortion", "Distortion"}, {"Distortion", "Feedback"},
    {"Distortion", "Fuzz"}, {"Distortion", "Multiband"}, {"Distortion", "Overdrive"}, {"Distortion", "Tube"},
    {"Distortion", "Saturation"}, {"Distortion", "Speaker"}, {"Distortion", "Waveshaper"},
    {"Dynamics", ""}, {"Dynamics", "Compressor"}, {"Dynamics", "De-Esser"}, {"Dynamics", "Expander"},
    {"Dynamics", "Gate"}, {"Dynamics", "Levelling"}, {"Dynamics", "Limiter"}, {"Dynamics", "Multiband"},
    {"Dynamics", "Transient Shaper"},
    {"EQ", ""}, {"EQ", "Classic"}, {"EQ", "Dynamic"}, {"EQ", "Graphic"}, {"EQ", "Linear Phase"}, {"EQ", "Modern"},
    {"EQ", "Tilt"},
    {"Filter", ""}, {"Filter", "Modulated"}, {"Filter", "Bandpass"}, {"Filter", "Comb"}, {"Filter", "Envelope"},
    {"Filter", "Filterbank"}, {"Filter", "Formant"}, {"Filter", "High-Pass"}, {"Filter", "Low-Pass"},
    {"Filter", "Multimode"}, {"Filter", "Notch"}, {"Filter", "Wah-Wah"},
    {"Mix Chain", ""}, {"Mix Chain", "Channel Strip"}, {"Mix Chain", "Mastering"}, {"Mix Chain", "Mixing"},
    {"Modulation", ""}, {"Modulation", "AM"}, {"Modulation", "Chorus"}, {"Modulation", "Doubler"},
    {"Modulation", "Flanger"}, {"Modulation", "FM"}, {"Modulation", "Frequency Shift"}, {"Modulation", "Panner"},
    {"Modulation", "Phaser"}, {"Modulation", "Ring Mod"}, {"Modulation", "Rotator"}, {"Modulation", "Tremolo"},
    {"Multi FX", ""}, {"Multi FX", "Clean"}, {"Multi FX", "Colored"}, {"Multi FX", "Complex"},
    {"Multi FX", "Creative"}, {"Multi FX", "Dissonant"}, {"Multi FX", "Distorted"}, {"Multi FX", "Evolving"},
    {"Multi FX", "Mash-Up"}, {"Multi FX", "Mixing"}, {"Multi FX", "Modulated"}, {"Multi FX", "Pitched"},
    {"Multi FX", "Plucks"}, {"Multi FX", "Re-Sample"}, {"Multi FX", "Rhythmic"}, {"Multi FX", "Spacious"},
    {"Multi FX", "Special FX"},
    {"Pitch", ""}, {"Pitch", "Doubler"}, {"Pitch", "Granular"}, {"Pitch", "Harmonizer"}, {"Pitch", "Micro Shift"},
    {"Pitch", "Pitch Correction"}, {"Pitch", "Pitch Shift"}, {"Pitch", "Resonator"}, {"Pitch", "Vocoder"},
    {"Reverb", ""}, {"Reverb", "Ambience"}, {"Reverb", "Chamber"}, {"Reverb", "Creative"}, {"Reverb", "Gated"},
    {"Reverb", "Hall"}, {"Reverb", "Plates"}, {"Reverb", "Post-Production"}, {"Reverb", "Room"}, {"Reverb", "Spring"},
    {"Reverb", "Studio"},
    {"Specialized", ""},
    {"Specialized Resample", "Resample"},
    {"Specialized", "Spectral"}, {"Specialized", "Timestretch"},
    {"Surround", ""},
    {"Utilities", ""}, {"Utilities", "Analysis & Metering"}, {"Utilities", "Gain"}, {"Utilities", "Imaging"},
    {"Utilities", "Modulator"}, {"Utilities", "Phase Correction"}, {"Utilities", "Signal Generator"},
    {"Utilities", "Tuner"},
};

// Instrument types, NKS 1.5.
constexpr NKS_TaxonomyType kInstrumentTypes15[] = {
    {"Bass", ""}, {"Bass", "Line"}, {"Bass", "Fingered"}, {"Bass", "Fretless"}, {"Bass", "Picked"},
    {"Bass", "Slapped"}, {"Bass", "Synth"}, {"Bass", "Upright"},
    {"Bowed Strings", ""}, {"Bowed Strings", "Cello"}, {"Bowed Strings", "Double Bass"},
    {"Bowed Strings", "Ensemble"}, {"Bowed Strings", "Synth"}, {"Bowed Strings", "Viola"},
    {"Bowed Strings", "Violin"},
    {"Brass", ""}, {"Brass", "Ensemble"}, {"Brass", "Flugelhorn"}, {"Brass", "French Horn"}, {"Brass", "Synth"},
    {"Brass", "Trombone"}, {"Brass", "Trumpet"}, {"Brass", "Tuba"},
    {"Drums", ""}, {"Drums", "Acoustic Kit"}, {"Drums", "Analog Kit"}, {"Drums", "Digital Kit"},
    {"Drums", "Hip Hop / Trap Kit"}, {"Drums", "Vinyl Kit"}, {"Drums", "Clap"}, {"Drums", "Cymbal"},
    {"Drums", "Hi-Hat"}, {"Drums", "Hi-Hat Pedal"}, {"Drums", "Hi-Hat Closed"}, {"Drums", "Hi-Hat Open"},
    {"Drums", "Ride Cymbal"}, {"Drums", "Ride Bell"}, {"Drums", "Splash Cymbal"}, {"Drums", "China Cymbal"},
    {"Drums", "Clash Cymbal"}, {"Drums", "Crash Cymbal"}, {"Drums", "Finger Cymbal"}, {"Drums", "Sizzle Cymbal"},
    {"Drums", "Drum Pattern"}, {"Drums", "Kick"}, {"Drums", "Sliced Drum Loop"}, {"Drums", "Snare"},
    {"Drums", "Snare Roll"}, {"Drums", "Snare Brush"}, {"Drums", "Snare Rimshot"}, {"Drums", "Snare Side Stick"},
    {"Drums", "Tom"}, {"Drums", "Shaker"},
    {"Flute", ""}, {"Flute", "Concert"}, {"Flute", "Didgeridoo"}, {"Flute", "Ocarina"}, {"Flute", "Pan Pipe"},
    {"Flute", "Piccolo"}, {"Flute", "Recorder"}, {"Flute", "Shakuhachi"}, {"Flute", "Synth"}, {"Flute", "Whistle"},
    {"Guitar", ""}, {"Guitar", "Acoustic"}, {"Guitar", "Classical"}, {"Guitar", "Electric"}, {"Guitar", "Dobro"},
    {"Guitar", "Jazz"}, {"Guitar", "Lap"}, {"Guitar", "Lute"}, {"Guitar", "Pedal Steel"}, {"Guitar", "Slide"},
    {"Mallet Instruments", ""}, {"Mallet Instruments", "Bell"}, {"Mallet Instruments", "Chime"},
    {"Mallet Instruments", "Glockenspiel"}, {"Mallet Instruments", "Gong"}, {"Mallet Instruments", "Marimba"},
    {"Mallet Instruments", "Other"}, {"Mallet Instruments", "Vibraphone"}, {"Mallet Instruments", "Xylophone"},
    {"Multitrack", ""}, {"Multitrack", "Ambient / Electronica"}, {"Multitrack", "Avantgarde"},
    {"Multitrack", "Dance / Trance"}, {"Multitrack", "Drum & Bass / Breaks"}, {"Multitrack", "Ethnic / World"},
    {"Multitrack", "Film Music"}, {"Multitrack", "Folk / Country"}, {"Multitrack", "Funk / Soul"},
    {"Multitrack", "HipHop / Downbeat"}, {"Multitrack", "House"}, {"Multitrack", "Industrial"},
    {"Multitrack", "Jazz"}, {"Multitrack", "Latin / Afro-Cuban"}, {"Multitrack", "Orchestral / Classical"},
    {"Multitrack", "Pop"}, {"Multitrack", "Reggae / Dub"}, {"Multitrack", "Rock"}, {"Multitrack", "Techno / Electro"},
    {"Organ", ""}, {"Organ", "Accordion"}, {"Organ", "Electric"}, {"Organ", "Other"}, {"Organ", "Pipe"},
    {"Organ", "Reed"}, {"Organ", "Synth"},
    {"Percussion", ""}, {"Percussion", "Acoustic Perc Kit"}, {"Percussion", "Agogo"}, {"Percussion", "Bell"},
    {"Percussion", "Block"}, {"Percussion", "Bongo"}, {"Percussion", "Cajon"}, {"Percussion", "Castanets"},
    {"Percussion", "Clave"}, {"Percussion", "Click"}, {"Percussion", "Conga"}, {"Percussion", "Cowbell"},
    {"Percussion", "Darabuka"}, {"Percussion", "Djembe"}, {"Percussion", "Gong"}, {"Percussion", "Guiro"},
    {"Percussion", "Hand Drum"}, {"Percussion", "Metal Drum"}, {"Percussion", "Other"}, {"Percussion", "Shaker"},
    {"Percussion", "Small Metal"}, {"Percussion", "Snap"}, {"Percussion", "Steel Drum"},
    {"Percussion", "Synth Perc Kit"}, {"Percussion", "Tabla"}, {"Percussion", "Taiko"},
    {"Percussion", "Talking Drum"}, {"Percussion", "Tambourine"}, {"Percussion", "Timpani"},
    {"Percussion", "Triangle"}, {"Percussion", "Udu"}, {"Percussion", "Wood"},
    {"Piano / Keys", ""}, {"Piano / Keys", "Clavinet"}, {"Piano / Keys", "Celesta"}, {"Piano / Keys", "Toy Piano"},
    {"Piano / Keys", "Digital Piano"}, {"Piano / Keys", "Electric Piano"}, {"Piano / Keys", "Grand Piano"},
    {"Piano / Keys", "Harpsichord"}, {"Piano / Keys", "Other Piano / Keys"}, {"Piano / Keys", "Upright Piano"},
    {"Plucked Strings", ""}, {"Plucked Strings", "Banjo"}, {"Plucked Strings", "Harp"}, {"Plucked Strings", "Koto"},
    {"Plucked Strings", "Mandolin"}, {"Plucked Strings", "Other"}, {"Plucked Strings", "Oud"},
    {"Plucked Strings", "Sitar"}, {"Plucked Strings", "Ukulele"},
    {"Reed Instruments", ""}, {"Reed Instruments", "Bagpipes"}, {"Reed Instruments", "Bassoon"},
    {"Reed Instruments", "Clarinet"}, {"Reed Instruments", "Harmonica"}, {"Reed Instruments", "Melodica"},
    {"Reed Instruments", "Oboe"}, {"Reed Instruments", "Saxophone"}, {"Reed Instruments", "Synth"},
    {"Reed Instruments", "Wind Ensemble"},
    {"Sound Effects", ""}, {"Sound Effects", "Big & Bad"}, {"Sound Effects", "Distortion"},
    {"Sound Effects", "Field Recording"}, {"Sound Effects", "Foley"}, {"Sound Effects", "Machines"},
    {"Sound Effects", "Metal"}, {"Sound Effects", "Nature"}, {"Sound Effects", "Noise"},
    {"Sound Effects", "Orchestra"}, {"Sound Effects", "Other FX"}, {"Sound Effects", "Shots"},
    {"Sound Effects", "Synth"}, {"Sound Effects", "Vinyl"}, {"Sound Effects", "Water"},
    {"Soundscapes", ""}, {"Soundscapes", "Ambivalent"}, {"Soundscapes", "Destructive"}, {"Soundscapes", "Gloomy"},
    {"Soundscapes", "Heavenly"}, {"Soundscapes", "Hypnotizing"}, {"Soundscapes", "Insanity"},
    {"Soundscapes", "Peaceful"}, {"Soundscapes", "Wind & Noise"},
    {"Synth Lead", ""}, {"Synth Lead", "Classic Mono"}, {"Synth Lead", "Classic Poly"}, {"Synth Lead", "Other"},
    {"Synth Lead", "Soft"}, {"Synth Lead", "Sync"}, {"Synth Lead", "Vox"},
    {"Synth Misc", ""}, {"Synth Misc", "Classic"}, {"Synth Misc", "FX"}, {"Synth Misc", "Melodic Sequences"},
    {"Synth Misc", "Other Sequences"}, {"Synth Misc", "Percussive"}, {"Synth Misc", "Sweeps & Swells"},
    {"Synth Pad", ""}, {"Synth Pad", "Basic"}, {"Synth Pad", "Chime"}, {"Synth Pad", "Other"},
    {"Vocal", ""}, {"Vocal", "Computer"}, {"Vocal", "Creature"}, {"Vocal", "Female Choir"}, {"Vocal", "Female Solo"},
    {"Vocal", "Male Choir"}, {"Vocal", "Male Solo"}, {"Vocal", "Mixed Choir"}, {"Vocal", "Phoneme"},
    {"Vocal", "Solo Voice"}, {"Vocal", "Synth Choir"},
};

// Effect types, NKS 1.5: "Plate" for 1.0's "Plates", Resample under "Specialized", no "Tuner".
constexpr NKS_TaxonomyType kEffectTypes15[] = {
    {"Amps & Cabinets", ""}, {"Amps & Cabinets", "Bass"}, {"Amps & Cabinets", "Clean"}, {"Amps & Cabinets", "Crunch"},
    {"Amps & Cabinets", "High Gain"}, {"Amps & Cabinets", "Multi FX"},
    {"Audio Repair", ""}, {"Audio Repair", "Clicks & Pops"}, {"Audio Repair", "Noise Reduction"},
    {"Audio Repair", "Post-Production"}, {"Audio Repair", "Removal"}, {"Audio Repair", "Restoration"},
    {"Character", ""}, {"Character", "Enhancer"}, {"Character", "Exciter"}, {"Character", "Sub-Bass"},
    {"Character", "Tape"}, {"Character", "Vinyl"},
    {"Delay", ""}, {"Delay", "Analog"}, {"Delay", "Creative"}, {"Delay", "Digital"}, {"Delay", "Modulated"},
    {"Delay", "Multi-Tap"}, {"Delay", "Tape"},
    {"Distortion", ""}, {"Distortion", "Bitcrusher"}, {"Distortion", "Distortion"}, {"Distortion", "Feedback"},
    {"Distortion", "Fuzz"}, {"Distortion", "Multiband"}, {"Distortion", "Overdrive"}, {"Distortion", "Tube"},
    {"Distortion", "Saturation"}, {"Distortion", "Speaker"}, {"Distortion", "Waveshaper"},
    {"Dynamics", ""}, {"Dynamics", "Compressor"}, {"Dynamics", "De-Esser"}, {"Dynamics", "Expander"},
    {"Dynamics", "Gate"}, {"Dynamics", "Levelling"}, {"Dynamics", "Limiter"}, {"Dynamics", "Multiband"},
    {"Dynamics", "Transient Shaper"},
    {"EQ", ""}, {"EQ", "Classic"}, {"EQ", "Dynamic"}, {"EQ", "Graphic"}, {"EQ", "Linear Phase"}, {"EQ", "Modern"},
    {"EQ", "Tilt"},
    {"Filter", ""}, {"Filter", "Modulated"}, {"Filter", "Bandpass"}, {"Filter", "Comb"}, {"Filter", "Envelope"},
    {"Filter", "Filterbank"}, {"Filter", "Formant"}, {"Filter", "High-Pass"}, {"Filter", "Low-Pass"},
    {"Filter", "Multimode"}, {"Filter", "Notch"}, {"Filter", "Wah-Wah"},
    {"Mix Chain", ""}, {"Mix Chain", "Channel Strip"}, {"Mix Chain", "Mastering"}, {"Mix Chain", "Mixing"},
    {"Modulation", ""}, {"Modulation", "AM"}, {"Modulation", "Chorus"}, {"Modulation", "Doubler"},
    {"Modulation", "Flanger"}, {"Modulation", "FM"}, {"Modulation", "Frequency Shift"}, {"Modulation", "Panner"},
    {"Modulation", "Phaser"}, {"Modulation", "Ring Mod"}, {"Modulation", "Rotator"}, {"Modulation", "Tremolo"},
    {"Multi FX", ""}, {"Multi FX", "Clean"}, {"Multi FX", "Colored"}, {"Multi FX", "Complex"},
    {"Multi FX", "Creative"}, {"Multi FX", "Dissonant"}, {"Multi FX", "Distorted"}, {"Multi FX", "Evolving"},
    {"Multi FX", "Mash-Up"}, {"Multi FX", "Mixing"}, {"Multi FX", "Modulated"}, {"Multi FX", "Pitched"},
    {"Multi FX", "Plucks"}, {"Multi FX", "Re-Sample"}, {"Multi FX", "Rhythmic"}, {"Multi FX", "Spacious"},
    {"Multi FX", "Special FX"},
    {"Pitch", ""}, {"Pitch", "Doubler"}, {"Pitch", "Granular"}, {"Pitch", "Harmonizer"}, {"Pitch", "Micro Shift"},
    {"Pitch", "Pitch Correction"}, {"Pitch", "Pitch Shift"}, {"Pitch", "Resonator"}, {"Pitch", "Vocoder"},
    {"Reverb", ""}, {"Reverb", "Ambience"}, {"Reverb", "Chamber"}, {"Reverb", "Creative"}, {"Reverb", "Gated"},
    {"Reverb", "Hall"}, {"Reverb", "Plate"}, {"Reverb", "Post-Production"}, {"Reverb", "Room"}, {"Reverb", "Spring"},
    {"Reverb", "Studio"},
    {"Specialized", ""}, {"Specialized", "Resample"}, {"Specialized", "Spectral"}, {"Specialized", "Timestretch"},
    {"Surround", ""},
    {"Utilities", ""}, {"Utilities", "Analysis & Metering"}, {"Utilities", "Gain"}, {"Utilities", "Imaging"},
    {"Utilities", "Modulator"}, {"Utilities", "Phase Correction"}, {"Utilities", "Signal Generator"},
};

// Instrument modes, NKS 1.0.
constexpr std::string_view kInstrumentModes10[] = {
    "Additive", "Arpeggiated", "Chord", "Dry", "FM", "Glide/Pitch Mod", "Granular", "Long Release", "Long/Evolving",
    "Monophonic", "Percussive", "Physical Model", "Processed", "Sample-based", "Sequence/Loop", "Slow Attack",
    "Surround", "Synthetic", "Tempo-synced",
};

// Instrument modes, NKS 1.5.
constexpr std::string_view kInstrumentModes15[] = {
    "Acoustic", "Airy", "Additive", "Analog", "Arpeggiated", "Bright", "Chord", "Clean", "Dark", "Deep", "Digital",
    "Dirty", "Distorted", "Dry", "Electric", "Evolving", "Filtered", "FM", "Glide/Pitch Mod", "Granular", "Huge",
    "Human", "Layered", "Lead", "Lick", "Lo-Fi", "Long Release", "Melodic", "Metallic", "Monophonic", "Percussive",
    "Physical Model", "Processed", "Riser", "Sample-based", "Stabs & Hits", "Sub", "Surround", "Synthetic",
    "Tempo-synced", "Top", "Vinyl", "Vocoded", "Wet",
};

// Effect modes, the same in NKS 1.0 and 1.5.
constexpr std::string_view kEffectModes[] = {
    "Bass", "Drums", "Guitar", "Keys", "Mastering", "Mixbus", "Piano", "Pads", "Plucks", "Special FX", "Strings",
    "Synth", "Vocal",
};

// clang-format on

} // namespace

// Picks one of four constant type tables and returns a view of it, so nothing is copied and the
// caller has nothing to free. The tables have static storage and their texts are string literals,
// so the span and the string_views in its rows stay valid for the whole run. No state is changed,
// so calls from several threads need no lock. Version is tested first, then kind: (0, 1) gives the
// NKS 1.5 instrument rows, (1, 0) the NKS 1.0 effect rows. NKS_TagModel's nksKind() and
// nksVersion() use the same numbering.
std::span<const NKS_TaxonomyType> NKS_typeTable(int kind, int version) {
    // Kind is not range-checked: 1, 2 and -1 all count as effects. An unknown version, by
    // contrast, gets no table at all, so a wrong kind still yields rows while a wrong version
    // yields none.
    const bool instrument = kind == 0;
    // A further NKS version needs a case here and another in NKS_modeTable. With only one of the
    // two, types would be looked up in a filled table while modes met an empty one, or the
    // reverse.
    switch (version) {
    case 0:
        // The explicit span on one branch is needed. The two arrays differ in length and so in
        // type; left bare, both would decay to plain pointers, the row count would be lost and the
        // return would not compile. With one branch a span, the other array converts to a span too
        // and brings its own length, so adding or removing rows needs no change here.
        return instrument ? std::span<const NKS_TaxonomyType>(kInstrumentTypes10) : kEffectTypes10;
    case 1:
        // The 1.5 tables are separate lists, not additions to the 1.0 ones, so a pair valid in one
        // version may be absent from the other. ("Bass", "Sub Bass") is in the 1.0 instrument rows
        // only, ("Brass", "Flugelhorn") in the 1.5 rows only, and the 1.0 type "Piano/Keys" is
        // spelt "Piano / Keys" in 1.5.
        return instrument ? std::span<const NKS_TaxonomyType>(kInstrumentTypes15) : kEffectTypes15;
    default:
        // An empty span has size 0 and begin() equal to end(), so callers can loop over it or
        // search it without a special case. Code that reads the first row directly must test
        // empty() before doing so.
        return {};
    }
}

// Works like NKS_typeTable, with the same kind and version rules and the same lifetime of the
// result, but yields a flat list of mode names. Modes are not tied to a type: no table here says
// which mode goes with which type, so the two are checked independently. Four combinations of kind
// and version lead to three arrays, because both versions share the effect modes.
std::span<const std::string_view> NKS_modeTable(int kind, int version) {
    // The same test as in NKS_typeTable, and the two must agree. If they differed, one kind value
    // could have its types checked as an instrument and its modes as an effect.
    const bool instrument = kind == 0;
    switch (version) {
    case 0:
        // The span is spelt out for the same reason as in the type tables: the instrument list has
        // 19 modes and the effect list 13, so they are different array types with no common span
        // type until one side names it.
        return instrument ? std::span<const std::string_view>(kInstrumentModes10) : kEffectModes;
    case 1:
        // Only the instrument side changes between versions: it grows from 19 to 44 modes, and
        // some 1.0 names are gone. "Sequence/Loop" and "Slow Attack" are in the 1.0 list only,
        // "Lo-Fi" and "Wet" in the 1.5 list only, and 1.0's "Long/Evolving" has "Evolving" as its
        // nearest 1.5 entry. The effect side returns the same array as version 0, so an edit to
        // kEffectModes affects both versions; a mode meant for one version alone would first need
        // a separate table.
        return instrument ? std::span<const std::string_view>(kInstrumentModes15) : kEffectModes;
    default:
        // With no modes to find, NKS_isKnownType answers false for any text under an unknown
        // version, in step with the type check.
        return {};
    }
}

// Tests the pair as a unit against the table chosen by kind and version. Both texts must already
// be in the spelling of that version, since nothing is trimmed, folded or translated: ("Reverb",
// "Plates") with kind 1 is found under version 0 but not under version 1, which has "Plate", and
// ("Plucked Strings", "koto") is found with kind 0 under version 0 but not under version 1, which
// has "Koto". The texts are only read during the call, so views of temporary strings will do.
bool NKS_isKnownTypeAndSubtype(std::string_view type, std::string_view subType, int kind, int version) {
    // Kind matters as much as the texts. ("Bass", "") is found among the instruments of both
    // versions but not among the effects, where "Bass" occurs only as a sub-type of "Amps &
    // Cabinets".
    const auto table = NKS_typeTable(kind, version);
    // A linear scan that stops at the first match, so a row that occurs twice, such as the 1.0
    // "Saxophone", does no harm, and the order of the rows has no effect on the answer. On an
    // empty table any_of returns false, which is how an unknown version ends up as "not known".
    // The lambda captures by reference, which is fine because it does not outlive the call.
    return std::any_of(table.begin(), table.end(), [&](const NKS_TaxonomyType& row) {
        // Both fields must match in the same row. ("Flute", "Violin") is rejected although each
        // word occurs in the table, because no single row joins them. An empty sub-type is
        // compared like any other text, so ("Brass", "") fails under NKS 1.0, where "Brass" has
        // rows only with a sub-type, and succeeds under 1.5. An empty type matches nothing, as no
        // row has one.
        return row.type == type && row.subType == subType;
    });
}

// The lookup goes through NKS_modeTable, so a type name passes only if the same word is also a
// mode. For kind 0 and version 1, "Vinyl" and "Lead" are found, while "Organ" is not, though it is
// a type there. To check a type, call NKS_isKnownTypeAndSubtype with an empty sub-type.
bool NKS_isKnownType(std::string_view text, int kind, int version) {
    // Settles the empty text before any table is chosen, so the answer is false for every kind and
    // version and would remain so even if a table were given an empty entry. The type check has no
    // such guard, because there an empty sub-type has a meaning of its own.
    if (text.empty()) return false;
    // The same text can be a mode for one kind only: "Mixbus" is found with kind 1 in both
    // versions and never with kind 0, while "Granular" is found with kind 0 in both versions and
    // never with kind 1.
    const auto table = NKS_modeTable(kind, version);
    // find returns end() when nothing matches, and on an empty table begin() is already end(), so
    // an unknown version gives false without a separate test. The whole text must match: with kind
    // 0 and version 0, "Glide/Pitch Mod" is found, but "Glide" and "glide/pitch mod" are not.
    return std::find(table.begin(), table.end(), text) != table.end();
}
