// The wavetable script's commands, their arguments and the entries of their list arguments.
#include "script/AM_WavScriptCommands.h"

#include "script/AM_WavCodes.h"
#include "script/AM_WavLoader.h"

#include <iterator>
#include <utility>

namespace AM_WavScript {
namespace {

using tq_CLP::ListEntry;
namespace wc = AM_WavCode;

// Binds the words of the script language to the memory a run works on. The tables turn list words
// into codes, and the registration hands the parser each argument's name together with the address
// of the field it fills. Builder and LineValues must therefore stay in place for as long as the
// parser is used. Many commands share the same fields, which is why the defaults are set before
// anything is registered.
const ListEntry kBlend[] = {{"Replace", wc::Replace},
                            {"Add", wc::Add},
                            {"Sub", wc::Sub},
                            {"Multiply", wc::Multiply},
                            {"MultiplyAbs", wc::MultiplyAbs},
                            {"Divide", wc::Divide},
                            {"DivideAbs", wc::DivideAbs},
                            {"Min", wc::Min},
                            {"Max", wc::Max}};
// Three spellings lead to one code per direction, so "Forward", "Fwd" and "fw" all store
// wc::Forward.
const ListEntry kDirection[] = {{"Forward", wc::Forward},   {"Fwd", wc::Forward},  {"fw", wc::Forward},
                                {"Backward", wc::Backward}, {"Bwd", wc::Backward}, {"bw", wc::Backward}};
const ListEntry kBuffer[] = {{"Main", wc::Main}, {"Aux1", wc::Aux1}, {"Aux2", wc::Aux2}};
const ListEntry kType[] = {{"Switch", wc::Switch},     {"Crossfade", wc::Crossfade},
                           {"Spectrum", wc::Spectrum}, {"ZeroPhase", wc::ZeroPhase},
                           {"Morph1", wc::Morph1},     {"Morph2", wc::Morph2}};
const ListEntry kWeighting[] = {{"None", wc::WeightNone},
                                {"Level", wc::WeightLevel},
                                {"Distance", wc::WeightDistance},
                                {"Both", wc::WeightBoth}};
const ListEntry kCurveShape[] = {{"linear", wc::Linear},
                                 {"exponential", wc::Exponential},
                                 {"quadric", wc::Quadric},
                                 {"logarithmic", wc::Logarithmic}};
const ListEntry kMetric[] = {
    {"rms", wc::Rms}, {"peak", wc::Peak}, {"average", wc::Average}, {"ptp", wc::PeakToPeak}};
const ListEntry kBase[] = {{"Each", wc::Each}, {"All", wc::All}};

// Takes the entry count from the array type, so a table can grow without a second number to
// maintain; a plain pointer does not compile here. Spellings count singly: kDirection gives 6 for
// its two codes.
template <std::size_t N> std::int32_t countOf(const ListEntry (&)[N]) {
    return static_cast<std::int32_t>(N);
}

// Level names start at 0 but time names at 1: L[0] is written by "L0", T[0] by "T1". Nine levels
// enclose eight times.
const char* const kLevelNames[9] = {"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8"};
const char* const kTimeNames[8] = {"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8"};

// The defaults each optional argument returns to on every line of its command.
void setRunDefaults(AM_WavLoader& b, LineValues& values) {
    b.start = 0;
    b.from = 0;
    // The default range reaches up to the frame count the builder holds at this moment, so
    // frameCount has to be set before this call.
    b.end = b.frameCount;
    b.blend = wc::Replace;
    b.direction = wc::Forward;
    b.source = wc::Main;
    b.target = wc::Main;
    // The default range 1 to 1023 leaves out index 0; a line has to name Lowest to include it.
    b.lowest = 1;
    b.highest = 1023;
    b.maxHarmonics = 32;
    b.scriptifyThreshold = -60.0f;
    b.interpolationType = 0;
    b.weighting = wc::WeightLevel;
    b.interpolationThreshold = -60.0f;
    b.snippets = 500;
    b.metric = wc::Rms;
    b.base = wc::Each;
    // The argument "dB" fills this field, and 0 dB is a factor of 1.
    b.level = 0.0f;
    b.envelopeCurve = wc::Linear;
    for (float& t : b.T)
        t = 100.0f;
    for (float& l : b.L)
        l = 0.0f;
    // Info, Wave, Spectrum, Phase, Export and Import all write their text through this one
    // pointer; null marks that no text has been given yet.
    b.value = nullptr;
    // Puts the curve id back to 1 and the four PX texts back to null.
    values = LineValues{};
}

} // namespace

tq_CLP::Command* registerCommands(tq_CLP::argumentParser& parser, AM_WavLoader& b, LineValues& values) {
    // Must come before the registrations, so that each field already holds its default when its
    // address is handed over.
    setRunDefaults(b, values);
    parser.addCommand("Info", kInfo).addString("value", &b.value, 1);
    // Writes the same frameCount whose address frameRange passes along with End.
    parser.addCommand("NumFrames", kNumFrames).addInt("value", &b.frameCount, 1);
    parser.addCommand("Seed", kSeed).addInt("value", &b.seed, 1);
    // Adds the Start and End pair and returns the command, so that further arguments can be
    // chained. Every command built with it shares b.start and b.end. End also gets the address of
    // frameCount rather than a copy, so a later NumFrames value is visible through it.
    auto frameRange = [&](tq_CLP::Command& c) -> tq_CLP::Command& {
        return c.addInt("Start", &b.start, 0).addInt("End", &b.end, 0, &b.frameCount);
    };
    // The three commands take the same arguments and differ in name and code, plus the limits
    // added at the end of the loop for Spectrum and Phase.
    for (auto [name, code] :
         {std::pair{"Wave", kWave}, std::pair{"Spectrum", kSpectrum}, std::pair{"Phase", kPhase}}) {
        tq_CLP::Command& c = frameRange(parser.addCommand(name, code))
                                 .addString("Value", &b.value, 1)
                                 .addList("Blend", kBlend, countOf(kBlend), &b.blend)
                                 .addList("Direction", kDirection, countOf(kDirection), &b.direction)
                                 .addList("Target", kBuffer, countOf(kBuffer), &b.target);
        if (code != kWave) c.addInt("Lowest", &b.lowest, 0).addInt("Highest", &b.highest, 0);
    }
    // "Frame" has no field of its own: it lands in b.start, where other commands put the first
    // frame of a range.
    parser.addCommand("Scriptify", kScriptify)
        .addInt("MaxHarmonics", &b.maxHarmonics, 0)
        .addInt("Frame", &b.start, 0)
        .addList("Source", kBuffer, countOf(kBuffer), &b.source)
        .addFloat("Threshold", &b.scriptifyThreshold);
    parser.addCommand("Export", kExport)
        .addString("Value", &b.value, 1)
        .addList("Source", kBuffer, countOf(kBuffer), &b.source);
    // "From" is stored in b.from, the field that Move fills with its "To"; code that reads it has
    // to know which command ran.
    frameRange(parser.addCommand("Import", kImport))
        .addInt("From", &b.from, 0)
        .addString("Value", &b.value, 1)
        .addList("Blend", kBlend, countOf(kBlend), &b.blend)
        .addList("Target", kBuffer, countOf(kBuffer), &b.target);
    // Start and End are registered here directly instead of through frameRange: Move passes 1
    // where the range commands pass 0, and gives End no frame count address.
    parser.addCommand("Move", kMove)
        .addInt("Start", &b.start, 1)
        .addInt("End", &b.end, 1)
        .addInt("To", &b.from, 1)
        .addList("Blend", kBlend, countOf(kBlend), &b.blend)
        .addList("Source", kBuffer, countOf(kBuffer), &b.source)
        .addList("Target", kBuffer, countOf(kBuffer), &b.target);
    // Its "Threshold" has a separate field from that of Scriptify, so the two can have different
    // defaults although both are -60 now.
    frameRange(parser.addCommand("Interpolate", kInterpolate))
        .addList("Type", kType, countOf(kType), &b.interpolationType)
        .addList("Weighting", kWeighting, countOf(kWeighting), &b.weighting)
        .addList("Target", kBuffer, countOf(kBuffer), &b.target)
        .addFloat("Threshold", &b.interpolationThreshold)
        .addInt("Snippets", &b.snippets, 0);
    // The reference is kept because the loops below add the seventeen level and time arguments to
    // the same command.
    tq_CLP::Command& envelope = parser.addCommand("Envelope", kEnvelope)
                                    .addList("Curve", kCurveShape, countOf(kCurveShape), &b.envelopeCurve);
    for (int i = 0; i < 9; ++i)
        envelope.addFloat(kLevelNames[i], &b.L[i]);
    for (int i = 0; i < 8; ++i)
        envelope.addFloat(kTimeNames[i], &b.T[i]);
    frameRange(parser.addCommand("Normalize", kNormalize))
        .addList("Metric", kMetric, countOf(kMetric), &b.metric)
        .addList("Base", kBase, countOf(kBase), &b.base)
        .addFloat("dB", &b.level)
        .addList("Target", kBuffer, countOf(kBuffer), &b.target);
    // The address of this command is returned after PX has been added, so it relies on addCommand
    // leaving earlier commands where they are.
    tq_CLP::Command& curve = parser.addCommand("Curve", kCurve).addInt("value", &values.curveId, 0);
    // Like the curve id, the point texts go to LineValues and not to the builder.
    parser.addCommand("PX", kPoint)
        .addString("XY", &values.XY, 1)
        .addString("IV", &values.IV, 0)
        .addString("OV", &values.OV, 0)
        .addString("MV", &values.MV, 0);
    return &curve;
}

} // namespace AM_WavScript
