// The wavetable script interpreter: reads a script line by line, binds each line's arguments into
// the builder's fields through the argument parser and carries the command out. Also builds the
// curves of curve text (Curve and PX lines).
#include "script/AM_WavLoader.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Scan.h"
#include "foundation/AM_TextReader.h"
#include "script/AM_BoundedPrint.h"
#include "script/AM_ScriptCurveBuilder.h"
#include "script/AM_WavScriptCommands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Runs a wavetable script from its text to finished buffers. Each line passes through the argument
// parser, which writes the values straight into the builder's fields; these are then limited to
// the allocated frames, and the command's branch calls the matching builder method. The buffers,
// parser bindings and seed must be set up before the first line. Curve lines go to an optional
// curve builder instead, with their points read as float bit patterns. A rejected line, a failed
// import or a failed formula ends the run.
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One hexadecimal bit pattern with an optional sign, taken modulo 2^32 ("-80000000" is -0.0).
const char* readPattern(const char* s, std::uint32_t& pattern, bool& ok) {
    while (*s == ' ' || *s == '\t')
        ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    // Checked before scanning, so a sign or separator without digits is reported instead of
    // passing as 0.
    if (!isHexDigit(*s)) {
        ok = false;
        return s;
    }
    std::uint32_t v = 0;
    AM_STD::SScanf(s, "%X", &v);
    // The scan does not tell how far it read, so the digits are stepped over by hand to leave s at
    // the separator.
    while (isHexDigit(*s))
        ++s;
    // Unsigned subtraction wraps, so "-1" becomes FFFFFFFF.
    pattern = negative ? 0u - v : v;
    return s;
}

// "%X/%X" of a PX field: the bit patterns of two floats; anything else gives (0, 0).
void readFloatPair(const char* text, float (&v)[2]) {
    bool ok = true;
    std::uint32_t a = 0, b = 0;
    // "3F800000/40000000" gives 1.0 and 2.0.
    const char* s = readPattern(text, a, ok);
    // Testing *s first keeps s + 1 from stepping past the terminator.
    if (ok && *s)
        s = readPattern(s + 1, b, ok); // like the scanner, the separator is skipped unread
    else
        ok = false;
    // Half a pair is not kept: "3F800000" alone gives 0 for both.
    if (!ok) a = b = 0;
    // Copying the bytes keeps the exact bit pattern, where a cast would convert the number.
    std::memcpy(&v[0], &a, sizeof a);
    std::memcpy(&v[1], &b, sizeof b);
}

} // namespace

// Returns 0 when the script ran through, 8 for a line the parser rejects, or else the code of the
// failed import or formula. Lines before a failure keep their effect on the buffers. text may be
// null, which runs as an empty script.
std::int32_t AM_WavLoader::runScript(int capacity, int samplesPerFrame, const char* text, std::size_t length,
                                     float* progress) {
    using namespace AM_WavScript;
    if (samplesPerFrame != kFrameSize)
        AM_printMessage("WARNING: runScript: %d samples per frame asked, frames hold %d", samplesPerFrame,
                        kFrameSize);
    // The random and frame tables hold 256 frames; nothing asks for more.
    capacity = std::clamp(capacity, 1, static_cast<int>(std::size(frameRandom)));
    allocateBuffers(capacity);

    // Stops at the terminator or at length, whichever comes first, so text need not be terminated.
    // The reader works on this copy, which must therefore outlive it.
    const std::string script = text ? std::string(text, ::strnlen(text, length)) : std::string();
    // Starts at 1 to count a last line without a newline, which also keeps the progress division
    // away from zero.
    int lines = 1;
    for (char c : script)
        lines += c == '\n';

    tq_CLP::argumentParser parser;
    // The bindings write into these values and into the builder, so both must stay alive while
    // lines are parsed.
    LineValues values;
    tq_CLP::Command* curveCommand = registerCommands(parser, *this, values);
    // Reseeding at each run makes the same script give the same random values again.
    setSeed(kDefaultSeed);

    // The error text of the run: info holds it from here on.
    auto setError = [this](int line, const char* reason) {
        // Only writes the text. Stopping is left to the caller, and a later message replaces an
        // earlier one.
        AM_Script::boundedPrint(info, sizeof info, "Error in Line %d: %s (%s)", line, reason, name);
    };

    AM_TextReader reader(script.c_str(), true);
    char line[1024];
    char reason[256];
    std::int32_t result = 0;
    while (reader.readLine(line, sizeof line) > 0) {
        const int lineNumber = reader.lineNumber;
        // The reader counts a "\r" and the text after a block comment as lines of their own, so
        // its count may run past the lines counted here; progress stops at the last line.
        if (progress)
            *progress =
                static_cast<float>(std::min(lineNumber, lines)) / static_cast<float>(lines) * 0.6f + 0.2f;
        if (!line[0]) continue;
        if (std::strcmp(line, "?") == 0) {
            for (const auto& c : parser.commands)
                c->printHelp();
            continue;
        }
        AM_printMessage("Line %d: '%s'", lineNumber, line);
        // Emptied for each line so that a reason from an earlier one cannot reappear.
        reason[0] = 0;
        std::int32_t command = 0;
        const std::int32_t parsed = parser.parseLine(line, &command, {reason, sizeof reason});
        // Also on a rejected line: values bound before the bad pair stay in range after the run.
        frameCount = std::clamp(frameCount, 1, capacity);
        // With 64 frames, an end of 200 becomes 63. The commands below rely on these limits, and
        // the messages show the limited values.
        const int last = frameCount - 1;
        start = std::clamp(start, 0, last);
        end = std::clamp(end, 0, last);
        from = std::clamp(from, 0, last);
        if (parsed != tq_CLP::Ok) {
            AM_printMessage("Error %d in line %d", parsed, lineNumber);
            setError(lineNumber, reason);
            result = 8;
            break;
        }
        // Printing a null pointer with %s is undefined, so a missing value gets a printable text;
        // the commands still receive value itself.
        const char* valueText = value ? value : "nullptr";

        if (command == kCurve) {
            AM_printMessage("UnoCurveID: %d", values.curveId);
            // Opens a new curve, to which the following point lines are added. Without a curve
            // builder both kinds of line are parsed but build nothing.
            if (curveBuilder) curveBuilder->beginCurve();
            curveCommand->printHelp();
        } else if (command == kPoint) {
            AM_ScriptCurvePoint p;
            // The assignment inside the condition is intended: it records whether the field was
            // given and reads the pair only then, so an absent field differs from one that reads
            // as (0, 0).
            if ((p.hasXY = values.XY != nullptr)) readFloatPair(values.XY, p.XY);
            if ((p.hasIV = values.IV != nullptr)) readFloatPair(values.IV, p.IV);
            if ((p.hasOV = values.OV != nullptr)) readFloatPair(values.OV, p.OV);
            if ((p.hasMV = values.MV != nullptr)) readFloatPair(values.MV, p.MV);
            if (curveBuilder) curveBuilder->addPoint(p);
        } else if (command == kEnvelope) {
            // Nothing is left to do, since parsing has already stored the times and levels that
            // env reads in later formulas.
            AM_printMessage("Envelope variables set.");
        } else if (command == kExport) {
            AM_printMessage("gonna Export wave with following arguments:");
            AM_printMessage("\tfile = %s", valueText);
            AM_printMessage("\tSource = %X", source);
            exportWave();
        } else if (command == kImport) {
            AM_printMessage("gonna IMPORT wave with following arguments:");
            AM_printMessage("\tfile = %s", valueText);
            AM_printMessage("\tblendMode = %d", blend);
            AM_printMessage("\tstartFrame = %d", start);
            AM_printMessage("\tendFrame = %d", end);
            AM_printMessage("\tfrom = %d", from);
            // The import's own code becomes the result of the run, and the lines after it are not
            // executed.
            if (const std::int32_t r = importFrames(); r != 0) {
                AM_printMessage("TQM Error while Importing %d in line %d", r, lineNumber);
                setError(lineNumber, "Import error");
                result = r;
                break;
            }
        } else if (command == kInfo) {
            AM_printMessage("Infostring: %s", valueText);
            // Info text and error text share this field, so whichever is written last remains. A
            // missing or too long text is reported, but the script goes on.
            if (value && std::strlen(value) <= 254)
                AM_Script::boundedCopy(info, sizeof info, value);
            else
                setError(lineNumber, "Text too long for info field");
        } else if (command == kInterpolate) {
            AM_printMessage("gonna Interpolate wave with following arguments:");
            AM_printMessage("\tstartFrame = %d", start);
            AM_printMessage("\tendFrame = %d", end);
            AM_printMessage("\tinterpolator = %d", interpolationType);
            // Reported without stopping the script: the call below then finds no inner frame and
            // writes nothing, and the result stays 0.
            if (std::abs(end - start) < 2) {
                AM_printMessage("no frames to interpolate between from %d to %d", start, end);
                AM_Script::boundedPrint(reason, sizeof reason,
                                        "no frames to interpolate between from %d to %d", start, end);
                setError(lineNumber, reason);
            }
            interpolateFrames();
        } else if (command == kMove) {
            AM_printMessage("gonna Move wave with following arguments:");
            AM_printMessage("\tstartFrame = %d", start);
            AM_printMessage("\tendFrame = %d", end);
            AM_printMessage("\tto = %d", from);
            AM_printMessage("------------------------\nMOVE\n");
            moveFrames();
        } else if (command == kNormalize) {
            AM_printMessage("gonna Normalize wave with following arguments:");
            AM_printMessage("\tstartFrame = %d", start);
            AM_printMessage("\tendFrame = %d", end);
            AM_printMessage("\tnormalizeMetric = %d", metric);
            AM_printMessage("\tnormalizeDb = %f", static_cast<double>(level));
            AM_printMessage("\tnormalizeBase = %f", static_cast<double>(base));
            normalizeFrames();
        } else if (command == kScriptify) {
            spectrumToScript();
        } else if (command == kSeed) {
            // Refills both random tables as well, so formulas after this line depend on the new
            // seed and not on what ran before.
            setSeed(seed);
            AM_printMessage("Seed set to %d", seed);
        } else if (command == kWave || command == kSpectrum || command == kPhase) {
            // These are the mode numbers compileFormula expects: samples, magnitudes, phases.
            const std::int32_t mode = command == kWave ? 0 : command == kSpectrum ? 1 : 2;
            AM_printMessage(mode == 0   ? "gonna process wave with following arguments:"
                            : mode == 1 ? "gonna process Spectrum with following arguments:"
                                        : "gonna process Phase with following arguments:");
            AM_printMessage("\texpression = %s", valueText);
            AM_printMessage("\tblendMode = %d", blend);
            AM_printMessage("\tstartFrame = %d", start);
            AM_printMessage("\tendFrame = %d", end);
            AM_printMessage("\tdirection = %d", direction);
            if (mode != 0) {
                AM_printMessage("\tlowestBin = %d", lowest);
                AM_printMessage("\thighestBin = %d", highest);
            }
            // A line without an expression passes null here, which comes back as 9 and ends the
            // run like a text that does not compile.
            if (const std::int32_t r = compileFormula(value, mode); r != 0) {
                AM_printMessage("TQM Error %d in line %d", r, lineNumber);
                setError(lineNumber, "Parse error");
                result = r;
                break;
            }
        } else if (command == kNumFrames) {
            // The new count was stored by the parser and limited to the capacity above, so only
            // the message remains. The buffers are not resized.
            AM_printMessage("Numframes set to %d", frameCount);
        }
    }
    // The texts pointed into the parser's pairs, which go with it.
    value = nullptr;
    return result;
}
