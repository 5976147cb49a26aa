// The editor's colour: construction from script text, unique names, gradient stops and sampling,
// conversion to pixels, HSV shifts, the graphic adjustments and the script lines.
#include "graphics/AM_Colour.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Print.h"
#include "guibase/AM_IViewMan.h"
#include "guibase/AM_MessagePayload.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <string>

namespace {

// Holds colours as float channels in a tree whose children are gradient stops, and converts them
// to and from pixels, HSV and script lines. Script attributes enter through two line readers,
// which look the name up at the owner and update or create the colour; the save message runs the
// other way, each gradient followed by its stops. Sampling finds the stops around a position and
// mixes them, and the pixel functions premultiply the result. The counter below is shared by all
// colours and feeds the made-up names.
int32_t gColourCounter = 0; // GUI thread only

// trunc(x) as a byte; out-of-range and NaN values are held to 0..255 instead of wrapping.
uint8_t truncByte(float x) {
    // The negated test also catches NaN, which fails every comparison; casting NaN or an
    // out-of-range value would be undefined. So -3 gives 0, 300 gives 255 and 127.9 gives 127.
    if (!(x > 0.0f)) return 0;
    if (x >= 255.0f) return 255;
    return static_cast<uint8_t>(x);
}

} // namespace

AM_Colour::AM_Colour() : AM_GuiObject(nullptr), temporaryFlag(true) {
    setName("plain colour");
}

void AM_Colour::initOwned(AM_IViewMan* owner) {
    messageMask |= kKindColour;
    // A named colour built with a null owner is temporary too, so AM_Context::setColour paints it
    // from a copy.
    temporaryFlag = owner == nullptr;
}

AM_Colour::AM_Colour(AM_IViewMan* owner, const char* text) : AM_GuiObject(owner) {
    initOwned(owner);
    if (!text)
        makeUniqueName(owner, "Colour");
    else if (std::strcmp(text, "GRADIENT") == 0)
        makeUniqueName(owner, "Gradient");
    else
        setName(text);
    // Counting comes after naming, so the first made-up name ends in 0. Colours and gradients
    // share the number: Colour 0 may be followed by Gradient 1.
    ++gColourCounter;
}

AM_Colour::AM_Colour(AM_IViewMan* owner, const char* text, uint32_t rgba) : AM_GuiObject(owner) {
    initOwned(owner);
    if (!text)
        makeUniqueName(owner, "Colour");
    else
        setName(text);
    ++gColourCounter;
    setRGBA32(rgba);
}

AM_Colour::AM_Colour(const AM_Colour& source, AM_IViewMan* owner) : AM_GuiObject(owner) {
    initOwned(owner);
    red = source.red, green = source.green, blue = source.blue, alpha = source.alpha;
    location = source.location;
    stopFlag = source.stopFlag;
    setName(std::string("Copy of ") + source.name);
    for (int i = 1; AM_Colour* stop = source.getStop(i); ++i)
        addChild(new AM_Colour(*stop, owner));
}

int32_t AM_Colour::colourCounter() {
    return gColourCounter;
}

void AM_Colour::makeUniqueName(AM_IViewMan* owner, const char* base) {
    char candidate[32];
    AM_STD::sprint(candidate, "%s %d", base, gColourCounter);
    // Without an owner there is no list to clash with.
    if (owner) {
        // Retries start at 1, not at the counter plus one: if Colour 7 is taken, Colour 1, Colour
        // 2 and so on are tried until findColour gives null.
        for (int k = 1; owner->findColour(candidate); ++k) {
            AM_printMessage("Colour '%s' already exists!", candidate);
            AM_STD::sprint(candidate, "%s %d", base, k);
        }
    }
    setName(candidate);
}

void AM_Colour::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    if (kind == kMsgWriteLines) {
        // A stop's line is written right after its gradient's, so the reader always meets the
        // gradient first whatever order the registry holds.
        if (lacksMarkB() && !dynamic_cast<AM_Colour*>(parent))
            writeColourLines(AM_messagePayload<std::FILE>(kind, data));
        // The save request ends here even when nothing was written; the base class does not get
        // it.
        return;
    }
    AM_GuiObject::receiveMessage(sender, kind, index, data);
}

// Counts this colour as stop 0, so a plain colour has one stop and valid indexes end at the count
// minus 1.
int AM_Colour::getStopCount() const {
    return static_cast<int>(const_cast<AM_Colour*>(this)->countChildren()) + 1;
}

AM_Colour* AM_Colour::getStop(int i) const {
    if (i < 0) return nullptr;
    if (i == 0) return const_cast<AM_Colour*>(this);
    // Each call walks the sibling list from the front. Past the last child node is null, and so is
    // its dynamic_cast, which ends the callers' loops.
    AM_Tree* node = firstChild;
    for (int k = 1; node && k < i; ++k)
        node = node->getNextSibling();
    return dynamic_cast<AM_Colour*>(node);
}

void AM_Colour::copyFrom(const AM_Colour& source, bool withStops) {
    red = source.red, green = source.green, blue = source.blue, alpha = source.alpha;
    if (!withStops) return;
    const int wanted = source.getStopCount();
    // Surplus stops go from the front, so the last ones survive with their own names and
    // locations.
    while (getStopCount() > wanted) {
        AM_Tree* first = firstChild;
        first->unlink();
        delete first; // unlinked, so its former siblings stay
    }
    // Added stops are temporary colours at location 0, and stay there until the caller places
    // them, since locations are not copied.
    while (getStopCount() < wanted)
        addChild(new AM_Colour());
    for (int i = 1; i < wanted; ++i) {
        AM_Colour* mine = getStop(i);
        const AM_Colour* theirs = source.getStop(i);
        if (mine && theirs) mine->copyFrom(*theirs, false);
    }
}

void AM_Colour::setARGB32(uint32_t pixel) {
    // setRGBA8 keeps the low byte of each argument, so the shifts need no masks. Pixel 0x80400000
    // gives alpha 128/255 and red 64/255, which the division by alpha turns into 0.5.
    setRGBA8(static_cast<int>(pixel >> 16), static_cast<int>(pixel >> 8), static_cast<int>(pixel),
             static_cast<int>(pixel >> 24));
    unpremultiply();
}

void AM_Colour::unpremultiply() {
    if (alpha == 0.0f) {
        red = green = blue = 0.0f;
        return;
    }
    red /= alpha, green /= alpha, blue /= alpha;
}

void AM_Colour::colourAt(const AM_Colour* gradient, float position, float opacity) {
    if (!gradient) {
        setRGBAf(0.0f, 0.0f, 0.0f, opacity);
        return;
    }
    const float p = std::max(position, 0.0f);
    if (!gradient->isGradient()) {
        setRGBAf(gradient->red, gradient->green, gradient->blue, gradient->alpha * opacity);
        return;
    }
    const AM_Colour* lower = gradient;
    const AM_Colour* upper = gradient;
    // The scan narrows 0..1 to the closest stop locations around p, whatever the child order. With
    // stops at 0, 0.4 and 1 and p = 0.55, lowBound becomes 0.4, highBound stays 1 and t is 0.15 /
    // 0.6 = 0.25.
    float lowBound = 0.0f, highBound = 1.0f;
    for (int i = 0; const AM_Colour* stop = gradient->getStop(i); ++i) {
        const float L = stop->location;
        if (p >= L && L > lowBound) lower = stop, lowBound = L;
        if (L >= p && highBound >= L) upper = stop, highBound = L;
    }
    // A mismatch means no stop was found on that side. The other stop then serves as both, so the
    // colour runs flat: with the last stop at 0.6, position 0.8 gives that stop's colour.
    if (upper->location != highBound) upper = lower;
    if (lower->location != lowBound) lower = upper;
    // The bounds are equal when p falls exactly on a stop; dividing would then be 0 / 0.
    const float t = highBound == lowBound ? 1.0f : (p - lowBound) / (highBound - lowBound);
    const float r = lower->red + (upper->red - lower->red) * t;
    const float g = lower->green + (upper->green - lower->green) * t;
    const float b = lower->blue + (upper->blue - lower->blue) * t;
    const float a = lower->alpha + (upper->alpha - lower->alpha) * t;
    setRGBAf(r, g, b, a * opacity);
}

void AM_Colour::pixelAt(uint8_t out[4], float position) const {
    AM_Colour sample;
    sample.colourAt(this, position, 1.0f);
    const float A = sample.alpha * 255.0f;
    out[0] = truncByte(sample.blue * A);
    out[1] = truncByte(sample.green * A);
    out[2] = truncByte(sample.red * A);
    out[3] = truncByte(A);
}

void AM_Colour::toPixel(uint8_t out[4]) const {
    std::memset(out, 0, 4);
    out[3] = truncByte(getAlpha() * 255.0f);
    // Scaling by the alpha byte, already cut, keeps the colour bytes at or below it for channels
    // up to 1: alpha 0.5 gives 127, and red 1.0 then gives 127 as well.
    const float a = out[3];
    out[2] = truncByte(getRed() * a);
    out[1] = truncByte(getGreen() * a);
    out[0] = truncByte(getBlue() * a);
}

float AM_Colour::rgbToHsv() {
    const float mx = std::max({red, green, blue});
    const float mn = std::min({red, green, blue});
    const float delta = mx - mn;
    value = mx;
    saturation = mx > 0.0f ? delta / mx : 0.0f;
    if (delta == 0.0f) {
        hue = 0.0f;
    } else {
        // The largest channel picks the base angle of 0, 120 or 240 degrees, and the other two
        // shift it by up to 60. Red 1, green 0, blue 0.5 gives -0.5, so -30 degrees, wrapped to
        // 330.
        if (red >= mx)
            hue = (green - blue) / delta;
        else if (green >= mx)
            hue = (blue - red) / delta + 2.0f;
        else
            hue = (red - green) / delta + 4.0f;
        hue *= 60.0f;
        if (hue < 0.0f) hue += 360.0f;
    }
    return hue;
}

void AM_Colour::hsvToRgb() {
    if (saturation < 0.0f) saturation = 0.0f;
    float h = hue >= 360.0f ? 0.0f : hue;
    h /= 60.0f;
    // i is the 60 degree sector and f the way through it. Hue 210 with saturation and value 1
    // gives h = 3.5, so sector 3 with q = 0.5: red 0, green 0.5, blue 1.
    const int i = static_cast<int>(h);
    const float f = h - static_cast<float>(i);
    const float s = saturation, v = value;
    const float p = (1.0f - s) * v, q = (1.0f - s * f) * v, t = (1.0f - (1.0f - f) * s) * v;
    switch (i) {
    case 0:
        red = v, green = t, blue = p;
        break;
    case 1:
        red = q, green = v, blue = p;
        break;
    case 2:
        red = p, green = v, blue = t;
        break;
    case 3:
        red = p, green = q, blue = v;
        break;
    case 4:
        red = t, green = p, blue = v;
        break;
    default:
        red = v, green = p, blue = q;
        break;
    }
}

// Changes the HSV cache alone, so rgbToHsv must run before it and hsvToRgb after. One wrap is
// enough for a hue in 0..360 and shifts up to 360 either way: 350 + 20 gives 10.
void AM_Colour::shiftHSV(float dHue, float dSaturation, float dValue) {
    hue += dHue;
    if (hue < 0.0f)
        hue += 360.0f;
    else if (hue >= 360.0f)
        hue -= 360.0f;
    saturation = std::clamp(saturation + dSaturation, 0.0f, 1.0f);
    value = std::clamp(value + dValue, 0.0f, 1.0f);
}

void AM_Colour::applyAdjustments(float exposure, float offset, float gamma, float hueShift,
                                 float saturationShift, float valueShift) {
    // Exposure counts in thirds of a doubling, offset in hundredths, and gamma 0 is neutral.
    // Exposure 3 and offset 10 turn 0.3 into 0.7; gamma 1 then takes the square root, about 0.84.
    const double gain = std::pow(2.0, exposure / 3.0);
    const double o = offset * 0.01;
    double g = gamma + 1.0;
    if (g < 0.001) g = 0.001;
    for (float* c : {&red, &green, &blue}) {
        // A negative base with a fractional exponent gives NaN, which fails the v > 0.0 test, so
        // such a channel ends at 0.
        const double v = std::pow(gain * *c + o, 1.0 / g);
        *c = v > 0.0 ? static_cast<float>(std::min(v, 1.0)) : 0.0f;
    }
    if (hueShift != 0.0f || saturationShift != 0.0f || valueShift != 0.0f) {
        rgbToHsv();
        shiftHSV(hueShift, saturationShift * 0.01f, valueShift * 0.01f);
        hsvToRgb();
        for (float* c : {&red, &green, &blue})
            *c = std::clamp(*c, 0.0f, 1.0f);
    }
    for (int i = 1; AM_Colour* stop = getStop(i); ++i)
        stop->applyAdjustments(exposure, offset, gamma, hueShift, saturationShift, valueShift);
}

void AM_Colour::tintTowards(const AM_Colour& reference) {
    const float own = std::sqrt(red * red + green * green + blue * blue);
    const float ref = std::sqrt(reference.red * reference.red + reference.green * reference.green +
                                reference.blue * reference.blue);
    // k stretches the reference to this colour's length. Own (0.6, 0.8, 0) has length 1, so a
    // reference (0, 0, 0.5) with alpha 1 gives k = 2 and the result (0, 0, 1). For a black
    // reference k = 1 avoids a division by zero, and the mix only darkens.
    const float k = ref == 0.0f ? 1.0f : own / ref;
    const float m = reference.alpha;
    auto mix = [k, m](float r, float c) { return std::min(r * k * m + c * (1.0f - m), 1.0f); };
    red = mix(reference.red, red);
    green = mix(reference.green, green);
    blue = mix(reference.blue, blue);
}

void AM_Colour::setRGBA8(int r, int g, int b, int a) {
    red = static_cast<float>(r & 0xFF) / 255.0f;
    green = static_cast<float>(g & 0xFF) / 255.0f;
    blue = static_cast<float>(b & 0xFF) / 255.0f;
    alpha = static_cast<float>(a & 0xFF) / 255.0f;
}

void AM_Colour::setRGBA32(uint32_t rgba) {
    setRGBA8(static_cast<int>(rgba >> 24), static_cast<int>(rgba >> 16), static_cast<int>(rgba >> 8),
             static_cast<int>(rgba));
}

void AM_Colour::getRGBAf(float out[4]) const {
    out[0] = red, out[1] = green, out[2] = blue, out[3] = alpha;
}

void AM_Colour::scaleAlpha(float factor) {
    alpha *= factor;
    for (int i = 1; AM_Colour* stop = getStop(i); ++i)
        stop->scaleAlpha(factor);
}

uint32_t AM_Colour::getRGBA32() const {
    // Channels are cut, not rounded, so 0.5 becomes 7f. Each is held to one byte, so the sums
    // cannot carry into a neighbour.
    return (uint32_t{truncByte(red * 255.0f)} << 24) + (uint32_t{truncByte(green * 255.0f)} << 16) +
           (uint32_t{truncByte(blue * 255.0f)} << 8) + uint32_t{truncByte(alpha * 255.0f)};
}

void AM_Colour::writeOwnLine(std::FILE* stream) const {
    std::string line;
    // The parent's type decides the kind of line, not stopFlag. The hex number has no leading
    // zeros: opaque black is written as ff.
    if (const auto* gradient = dynamic_cast<const AM_Colour*>(parent)) {
        line = fmt::format("\n\nCOL_ELEMENT name='{}' parent='{}' rgba='{:x}' location='{:f}'", name,
                           gradient->name, getRGBA32(), location);
    } else if (location == 0.0f) {
        line = fmt::format("\n\nCOLOUR name='{}' rgba='{:x}'", name, getRGBA32());
    } else {
        line = fmt::format("\n\nCOLOUR name='{}' rgba='{:x}' location='{:f}'", name, getRGBA32(), location);
    }
    std::fputs(line.c_str(), stream);
}

void AM_Colour::writeColourLines(std::FILE* stream) const {
    if (!stream) return;
    writeOwnLine(stream);
    for (int i = 1; const AM_Colour* stop = getStop(i); ++i)
        if (stop->lacksMarkB()) stop->writeColourLines(stream);
}

bool AM_Colour::hasTransparency(bool withSiblings) const {
    if (alpha < 1.0f) return true;
    if (withSiblings) {
        if (const auto* next = dynamic_cast<const AM_Colour*>(nextSibling);
            next && next->hasTransparency(false))
            return true;
    }
    const auto* child = dynamic_cast<const AM_Colour*>(firstChild);
    return child && child->hasTransparency(false);
}

AM_Colour* AM_Colour::readColourLine(AM_IViewMan& owner, const AM_ColourLine& line) {
    if (!line.name || !line.rgba) return nullptr;
    AM_Colour* colour = owner.findColour(line.name);
    if (colour) {
        // An existing colour is changed in place, so pointers to it stay valid, and its marks stay
        // as they are even for a built-in line.
        colour->setRGBA32(*line.rgba);
    } else {
        colour = new AM_Colour(&owner, line.name, *line.rgba);
        owner.addColour(colour);
        if (line.builtIn) colour->setMarks(true, true, false);
    }
    if (line.location) colour->setLocation(*line.location);
    return colour;
}

AM_Colour* AM_Colour::readColourElementLine(AM_IViewMan& owner, const AM_ColourLine& line) {
    if (!line.parent) return nullptr;
    AM_Colour* gradient = owner.findColour(line.parent);
    if (!gradient || !line.name || !line.rgba) return nullptr;
    AM_Colour* colour = owner.findColour(line.name);
    if (colour) {
        colour->setRGBA32(*line.rgba);
    } else {
        colour = new AM_Colour(&owner, line.name, *line.rgba);
        // A new stop is attached to its gradient instead of going through addColour; a colour that
        // already exists keeps its present parent.
        gradient->addChild(colour);
        if (line.builtIn) colour->setMarks(true, true, false);
    }
    colour->setStop(true);
    if (line.location) colour->setLocation(*line.location);
    return colour;
}
