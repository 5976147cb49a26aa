// The SVG reader: elements and attributes, nested transforms, style and presentation attributes,
// gradients and references, turned into the shapes of paths with fill and stroke.
#include "graphics/AM_SvgReader.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_SvgNumbers.h"
#include "graphics/AM_SvgPathBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using AM_SvgNumbers::isSpace;
using AM_SvgNumbers::trim;

// Attributes are searched linearly and each is tried as a property, so the limit also bounds the
// work per element.
constexpr int kMaxAttributes = 256;
constexpr int kMaxHrefHops = 8;
constexpr double kReaderPi = 3.14159265358979323846;

// 2 x 3 affine matrix: x' = t0 x + t2 y + t4, y' = t1 x + t3 y + t5.
struct Matrix {
    // Starts as the identity, so a state without a transform leaves points as they are.
    std::array<float, 6> t{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
};

// a then b applied to a point as a(b(p)).
Matrix multiply(const Matrix& a, const Matrix& b) {
    const auto& x = a.t;
    const auto& y = b.t;
    Matrix m;
    m.t = {x[0] * y[0] + x[2] * y[1], x[1] * y[0] + x[3] * y[1],        x[0] * y[2] + x[2] * y[3],
           x[1] * y[2] + x[3] * y[3], x[0] * y[4] + x[2] * y[5] + x[4], x[1] * y[4] + x[3] * y[5] + x[5]};
    return m;
}

Matrix make(float a, float b, float c, float d, float e, float f) {
    Matrix m;
    m.t = {a, b, c, d, e, f};
    return m;
}

// The mean length of the transformed x and y unit vectors, as a stroke has one width for all
// directions: scale(2, 4) gives 3.
float averageScale(const Matrix& m) {
    const float sx = std::sqrt(m.t[0] * m.t[0] + m.t[1] * m.t[1]);
    const float sy = std::sqrt(m.t[2] * m.t[2] + m.t[3] * m.t[3]);
    return (sx + sy) * 0.5f;
}

// The paint as written in the document. With a url set, type is only provisional until
// Reader::resolve looks the gradient up.
struct PaintSpec {
    AM_SvgPaint::Type type = AM_SvgPaint::kNone;
    uint32_t rgb = 0;
    std::string url; // a gradient's id, resolved when the document is read
};

// What an element hands down to its children. readStartTag copies the parent's state, lets the
// element change the copy and pushes it, so inheritance needs no lookups. The defaults are a black
// fill and no stroke. strokeWidth stays in the element's own units until addShape scales it.
struct State {
    Matrix matrix;
    PaintSpec fill{AM_SvgPaint::kColour, 0, {}};
    PaintSpec stroke;
    float strokeWidth = 1.0f;
    float opacity = 1.0f;
    bool evenOdd = false;
    bool hidden = false;
    bool inDefs = false;
    std::string id;
};

// id and href are stored without the leading '#' and cut to the same maximum length, so a long
// reference still matches its long id.
struct Gradient {
    std::string id, href;
    bool radial = false;
    std::vector<AM_SvgStop> stops;
};

// The gradient ids of one shape. The list runs parallel to image.shapes by index, so addShape has
// to append to both together.
struct Pending {
    std::string fillUrl, strokeUrl;
};

using Attributes = std::vector<std::pair<std::string_view, std::string_view>>;

struct NamedColour {
    const char* name;
    uint32_t rgb;
};

// Searched from front to back without regard to case. A name that is not listed makes parseColour
// fail, and parsePaint then keeps the paint it had.
constexpr NamedColour kColourNames[] = {
    {"black", 0x000000},    {"white", 0xffffff},    {"red", 0xff0000},       {"lime", 0x00ff00},
    {"green", 0x008000},    {"blue", 0x0000ff},     {"yellow", 0xffff00},    {"cyan", 0x00ffff},
    {"aqua", 0x00ffff},     {"magenta", 0xff00ff},  {"fuchsia", 0xff00ff},   {"gray", 0x808080},
    {"grey", 0x808080},     {"silver", 0xc0c0c0},   {"maroon", 0x800000},    {"olive", 0x808000},
    {"navy", 0x000080},     {"purple", 0x800080},   {"teal", 0x008080},      {"orange", 0xffa500},
    {"darkgray", 0xa9a9a9}, {"darkgrey", 0xa9a9a9}, {"lightgray", 0xd3d3d3}, {"lightgrey", 0xd3d3d3},
    {"brown", 0xa52a2a},    {"pink", 0xffc0cb},     {"gold", 0xffd700},      {"violet", 0xee82ee},
    {"indigo", 0x4b0082},
};

// -1 marks a character that is no hex digit, which parseColour takes as a malformed colour.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Takes #rgb, #rrggbb, rgb(...) with numbers or percentages, and the listed names. rgb is written
// only on success.
bool parseColour(std::string_view text, uint32_t& rgb) {
    text = trim(text);
    if (!text.empty() && text[0] == '#') {
        const std::string_view hex = text.substr(1);
        if (hex.size() != 3 && hex.size() != 6) return false;
        uint32_t value = 0;
        for (char c : hex) {
            const int d = hexDigit(c);
            if (d < 0) return false;
            // Digits are shifted in from the left. In the short form each goes in twice, so "#f80"
            // becomes 0xff8800.
            value = value * 16 + static_cast<uint32_t>(d);
            if (hex.size() == 3) value = value * 16 + static_cast<uint32_t>(d); // #abc is #aabbcc
        }
        rgb = value;
        return true;
    }
    if (text.size() > 4 && equalsNoCase(text.substr(0, 4), "rgb(") && text.back() == ')') {
        const std::string_view inner = text.substr(4, text.size() - 5);
        std::size_t pos = 0;
        uint32_t value = 0;
        for (int i = 0; i < 3; ++i) {
            float v = 0.0f;
            if (AM_SvgNumbers::scanNumber(inner, pos, v) != AM_SvgNumbers::kOk) return false;
            // 2.55 maps 100% to 255. The sign has to be stepped over here, or the next scan would
            // stop at it.
            if (pos < inner.size() && inner[pos] == '%') {
                v *= 2.55f;
                ++pos;
            }
            // Clamped before the conversion, so a channel can't spill into its neighbour, and
            // rounded to nearest: 12.6 becomes 13.
            value = value * 256 + static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
        }
        // Text after the third channel, such as a fourth value, makes the colour malformed.
        if (!trim(inner.substr(pos)).empty()) return false;
        rgb = value;
        return true;
    }
    for (const NamedColour& c : kColourNames)
        if (equalsNoCase(text, c.name)) {
            rgb = c.rgb;
            return true;
        }
    return false;
}

// "url(#id)" gives the id.
bool parseUrl(std::string_view text, std::string& id) {
    text = trim(text);
    // The shortest text that passes the length test has one character between the brackets. A
    // reference followed by a fallback colour does not end in ')' and is refused.
    if (text.size() < 6 || text.substr(0, 4) != "url(" || text.back() != ')') return false;
    std::string_view inner = trim(text.substr(4, text.size() - 5));
    if (inner.size() >= 2 && (inner.front() == '\'' || inner.front() == '"') && inner.back() == inner.front())
        inner = inner.substr(1, inner.size() - 2);
    if (inner.empty() || inner[0] != '#') return false;
    id.assign(inner.substr(1, std::min(inner.size() - 1, AM_SvgReader::kMaxIdSize)));
    return true;
}

// Unparseable paints keep the inherited one, as an unspecified property would.
void parsePaint(std::string_view text, PaintSpec& paint) {
    text = trim(text);
    if (text == "none") {
        // The default PaintSpec has type kNone and no url, so an inherited gradient reference is
        // cleared as well.
        paint = {};
    } else if (text == "inherit") {
    } else if (text.substr(0, 4) == "url(") {
        PaintSpec p;
        if (parseUrl(text, p.url)) {
            p.type = AM_SvgPaint::kLinearGradient; // the kind is known once the gradient is found
            paint = std::move(p);
        }
    } else if (text == "currentColor") {
        // The color property is not tracked, so this keyword gives black.
        paint = {AM_SvgPaint::kColour, 0, {}};
    } else {
        uint32_t rgb = 0;
        if (parseColour(text, rgb)) paint = {AM_SvgPaint::kColour, rgb, {}};
    }
}

// out is written only on success, and the clamp keeps the inherited product of opacities within 0
// to 1.
bool parseOpacity(std::string_view text, float& out) {
    std::size_t pos = 0;
    float v = 0.0f;
    if (AM_SvgNumbers::scanNumber(trim(text), pos, v) != AM_SvgNumbers::kOk) return false;
    out = std::clamp(v, 0.0f, 1.0f);
    return true;
}

// A transform list: matrix, translate, scale, rotate, skewX, skewY, applied left to right.
bool parseTransform(std::string_view text, Matrix& out) {
    Matrix m;
    std::size_t pos = 0;
    for (;;) {
        while (pos < text.size() && (isSpace(text[pos]) || text[pos] == ','))
            ++pos;
        if (pos >= text.size()) break;
        const std::size_t nameStart = pos;
        while (pos < text.size() &&
               ((text[pos] >= 'a' && text[pos] <= 'z') || (text[pos] >= 'A' && text[pos] <= 'Z')))
            ++pos;
        const std::string_view name = text.substr(nameStart, pos - nameStart);
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
        if (name.empty() || pos >= text.size() || text[pos] != '(') return false;
        const std::size_t close = text.find(')', pos);
        if (close == std::string_view::npos) return false;
        float a[6] = {};
        int n = 0;
        // At most six numbers are taken, the count for a matrix. The branches below then check
        // that the number of arguments fits the function's name.
        if (!AM_SvgNumbers::parseList(text.substr(pos + 1, close - pos - 1), a, 6, n)) return false;
        pos = close + 1;
        Matrix t;
        if (name == "matrix" && n == 6) {
            t = make(a[0], a[1], a[2], a[3], a[4], a[5]);
        } else if (name == "translate" && (n == 1 || n == 2)) {
            t = make(1, 0, 0, 1, a[0], n == 2 ? a[1] : 0.0f);
        } else if (name == "scale" && (n == 1 || n == 2)) {
            // A single factor scales both axes.
            t = make(a[0], 0, 0, n == 2 ? a[1] : a[0], 0, 0);
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            // SVG angles are in degrees. With y pointing down, a positive angle turns clockwise on
            // screen.
            const double r = a[0] * kReaderPi / 180.0;
            const float c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
            t = make(c, s, -s, c, 0, 0);
            if (n == 3)
                t = multiply(multiply(make(1, 0, 0, 1, a[1], a[2]), t), make(1, 0, 0, 1, -a[1], -a[2]));
        } else if (name == "skewX" && n == 1) {
            t = make(1, 0, static_cast<float>(std::tan(a[0] * kReaderPi / 180.0)), 1, 0, 0);
        } else if (name == "skewY" && n == 1) {
            t = make(1, static_cast<float>(std::tan(a[0] * kReaderPi / 180.0)), 0, 1, 0, 0);
        } else {
            return false;
        }
        // Each function goes to the right of the ones before, so the last one acts on a point
        // first: "translate(10,0) scale(2)" takes x = 1 to 2 and then to 12.
        m = multiply(m, t);
    }
    for (float v : m.t)
        if (!std::isfinite(v)) return false;
    out = m;
    return true;
}

// The first match wins. A missing attribute and an empty one both give an empty view, and
// hasAttribute tells them apart where that matters.
std::string_view attribute(const Attributes& list, std::string_view name) {
    for (const auto& [key, value] : list)
        if (key == name) return value;
    return {};
}

bool hasAttribute(const Attributes& list, std::string_view name) {
    for (const auto& entry : list)
        if (entry.first == name) return true;
    return false;
}

// Walks the text once with the cursor pos. run finds each '<', readMarkup sorts out what it opens,
// and readStartTag gathers the attributes and passes them with a copy of the parent's state to
// element. Shapes go straight into the image, while gradient references wait in pending until the
// end. The attribute and name views point into the text, so the text must outlive the reader. One
// reader serves one document, as the counters and the budget are not reset.
class Reader {
public:
    Reader(std::string_view text, AM_SvgImage& image) : text(text), image(image) {}

    bool run() {
        // The base state with the defaults. It stays on the stack for the whole run, so
        // stack.back() is valid even after surplus end tags.
        stack.emplace_back();
        while (pos < text.size()) {
            // Character data between tags is skipped simply by looking for the next '<'.
            const std::size_t open = text.find('<', pos);
            if (open == std::string_view::npos) break;
            pos = open;
            if (!readMarkup()) return false;
        }
        // Has to wait until the whole text is read, since a shape may name a gradient that is
        // defined after it.
        return resolvePaints();
    }

private:
    // Returns false so that a caller can log and fail in one statement. The false travels up
    // through run, and parse then empties the image.
    bool reject(const char* why) {
        AM_printMessage("SVG rejected: %s", why);
        return false;
    }

    // Skips to past the terminator; an unterminated construct ends the document.
    void skipPast(std::string_view terminator) {
        const std::size_t end = text.find(terminator, pos);
        pos = end == std::string_view::npos ? text.size() : end + terminator.size();
    }

    bool startsWith(std::string_view prefix) const { return text.substr(pos, prefix.size()) == prefix; }

    // Handles one construct and leaves pos behind it. The comment and CDATA tests must come before
    // the plain "<!" test, which would match them too. False comes only from a start tag that was
    // rejected.
    bool readMarkup() {
        if (startsWith("<!--")) {
            // Steps over the opening first, so that its dashes can't be taken as part of the
            // closing "-->".
            pos += 4;
            skipPast("-->");
            return true;
        }
        if (startsWith("<![CDATA[")) {
            skipPast("]]>");
            return true;
        }
        if (startsWith("<?")) {
            skipPast("?>");
            return true;
        }
        if (startsWith("<!")) { // a declaration, perhaps with an internal subset in brackets
            // An internal subset holds declarations with their own '>', and those must not end the
            // outer one. Only a '>' outside all brackets does.
            int brackets = 0;
            for (++pos; pos < text.size(); ++pos) {
                const char c = text[pos];
                if (c == '[')
                    ++brackets;
                else if (c == ']' && brackets > 0)
                    --brackets;
                else if (c == '>' && brackets == 0)
                    break;
            }
            // Without a closing '>' the loop ends at text.size(), and the minimum keeps pos from
            // going past it.
            pos = std::min(pos + 1, text.size());
            return true;
        }
        if (startsWith("</")) {
            const std::size_t nameStart = pos + 2;
            // find gives npos when the tag is cut off, and the minimum turns that into the end of
            // the text.
            const std::size_t end = std::min(text.find('>', nameStart), text.size());
            const std::string_view name = trim(text.substr(nameStart, end - nameStart));
            pos = std::min(end + 1, text.size());
            if (name == "linearGradient" || name == "radialGradient") gradient = -1;
            // The name is not compared with the open element: an end tag closes the innermost one.
            // The test protects the base state from surplus end tags.
            if (stack.size() > 1) stack.pop_back();
            return true;
        }
        return readStartTag();
    }

    // Gathers name and attributes, then applies the limits and runs the element. A tag cut off by
    // the end of the text returns true without running it, so the shapes read so far are kept.
    bool readStartTag() {
        ++pos; // '<'
        const std::size_t nameStart = pos;
        while (pos < text.size() && !isSpace(text[pos]) && text[pos] != '>' && text[pos] != '/')
            ++pos;
        const std::string_view name = text.substr(nameStart, pos - nameStart);
        Attributes attributes;
        bool selfClosing = false;
        for (;;) {
            while (pos < text.size() && isSpace(text[pos]))
                ++pos;
            if (pos >= text.size()) return true; // cut off inside a tag: the element is dropped
            if (text[pos] == '>') {
                ++pos;
                break;
            }
            if (text[pos] == '/') {
                selfClosing = true;
                ++pos;
                continue;
            }
            const std::size_t keyStart = pos;
            while (pos < text.size() && !isSpace(text[pos]) && text[pos] != '=' && text[pos] != '>' &&
                   text[pos] != '/')
                ++pos;
            const std::string_view key = text.substr(keyStart, pos - keyStart);
            while (pos < text.size() && isSpace(text[pos]))
                ++pos;
            if (pos >= text.size() || text[pos] != '=') {
                if (key.empty()) ++pos; // a stray character
                // A name without '=' is not stored, and scanning goes on behind it.
                continue;
            }
            ++pos;
            while (pos < text.size() && isSpace(text[pos]))
                ++pos;
            if (pos >= text.size()) return true;
            const char quote = text[pos];
            // The characters of an unquoted value are then read as names without a value, so a
            // quoted attribute after them is still found.
            if (quote != '"' && quote != '\'') continue; // unquoted values are not XML
            // Searching for the same quote lets the value contain '>', '/' and the other kind of
            // quote.
            const std::size_t end = text.find(quote, pos + 1);
            if (end == std::string_view::npos) return true;
            if (attributes.size() >= kMaxAttributes) return reject("too many attributes on one element");
            attributes.emplace_back(key, text.substr(pos + 1, end - pos - 1));
            pos = end + 1;
        }
        if (++elements > AM_SvgReader::kMaxElements) return reject("too many elements");
        // The stack holds the base state plus one entry per open element, so at most kMaxDepth
        // elements can be open at once. Self-closing elements are not pushed and are exempt.
        if (!selfClosing && static_cast<int>(stack.size()) > AM_SvgReader::kMaxDepth)
            return reject("elements nested too deep");
        // A copy, so changes made for this element don't reach its siblings.
        State state = stack.back();
        if (!element(name, attributes, state)) return false;
        // Pushed after element has run, because children must see this element's style and
        // transform. A self-closing gradient has no end tag to reset the current gradient, so that
        // happens here instead.
        if (!selfClosing)
            stack.push_back(std::move(state));
        else if (name == "linearGradient" || name == "radialGradient")
            gradient = -1;
        return true;
    }

    // Receives attributes and style declarations alike. Names it doesn't know are ignored, so
    // callers can pass everything they find.
    void applyProperty(State& s, std::string_view key, std::string_view value) {
        if (key == "fill")
            parsePaint(value, s.fill);
        else if (key == "stroke")
            parsePaint(value, s.stroke);
        else if (key == "stroke-width") {
            float w = 0.0f;
            // Malformed widths, percentages and negative values leave the inherited width in
            // force.
            if (AM_SvgNumbers::parseLength(value, w) && w >= 0.0f) s.strokeWidth = w;
        } else if (key == "opacity") {
            float o = 1.0f;
            // Multiplied rather than replaced, as there are no group layers: a shape at 0.5 inside
            // a group at 0.5 ends up at 0.25.
            if (parseOpacity(value, o)) s.opacity *= o;
        } else if (key == "fill-rule") {
            value = trim(value);
            if (value == "evenodd")
                s.evenOdd = true;
            else if (value == "nonzero")
                s.evenOdd = false;
        } else if (key == "display") {
            // There is no way back to visible, so a child can't show itself inside a hidden group.
            if (trim(value) == "none") s.hidden = true;
        }
    }

    // Presentation attributes first, then the style attribute's declarations over them.
    bool applyStyle(State& s, const Attributes& attributes) {
        for (const auto& [key, value] : attributes)
            applyProperty(s, key, value);
        // Declarations are split at ';' and then at the first ':'. Pieces without a colon are
        // skipped, which also covers the empty piece after a final ';'.
        const std::string_view style = attribute(attributes, "style");
        std::size_t start = 0;
        while (start < style.size()) {
            std::size_t end = style.find(';', start);
            if (end == std::string_view::npos) end = style.size();
            const std::string_view declaration = style.substr(start, end - start);
            const std::size_t colon = declaration.find(':');
            if (colon != std::string_view::npos)
                applyProperty(s, trim(declaration.substr(0, colon)), trim(declaration.substr(colon + 1)));
            start = end + 1;
        }
        const std::string_view transform = attribute(attributes, "transform");
        if (!transform.empty()) {
            Matrix local;
            // An invalid transform is logged and the element is drawn with its parent's matrix.
            // The excerpt is limited to 80 characters so that a long attribute can't flood the
            // log.
            if (!parseTransform(transform, local)) {
                AM_printMessage("SVG: transform ignored: %s", std::string(transform.substr(0, 80)).c_str());
            } else {
                // The inherited matrix goes on the left, so a point passes through the element's
                // own transform first and then its ancestors'.
                s.matrix = multiply(s.matrix, local);
            }
        }
        // Tested for presence rather than content, so an empty id replaces the inherited one.
        if (hasAttribute(attributes, "id"))
            s.id.assign(attribute(attributes, "id").substr(0, AM_SvgReader::kMaxIdSize));
        return true;
    }

    // A length attribute; missing or malformed gives the fallback, a non-finite number fails.
    float length(const Attributes& attributes, std::string_view key, float fallback) {
        float v = fallback;
        const std::string_view t = attribute(attributes, key);
        // Percentages also end up with the fallback, since parseLength refuses them.
        if (!t.empty() && !AM_SvgNumbers::parseLength(t, v)) v = fallback;
        return v;
    }

    // Settles the size in pixels and appends the viewBox mapping to the root's matrix, from which
    // all shapes inherit it. It runs after applyStyle, so the mapping acts on points before the
    // root's own transform.
    void setImageSize(const Attributes& attributes, State& s) {
        float box[4] = {};
        int n = 0;
        const bool hasBox = AM_SvgNumbers::parseList(attribute(attributes, "viewBox"), box, 4, n) && n == 4 &&
                            box[2] > 0.0f && box[3] > 0.0f;
        // -1 marks a size that is missing or unusable, including "100%", so that it can be derived
        // from the viewBox.
        float w = -1.0f, h = -1.0f;
        if (!AM_SvgNumbers::parseLength(attribute(attributes, "width"), w) || !(w > 0.0f)) w = -1.0f;
        if (!AM_SvgNumbers::parseLength(attribute(attributes, "height"), h) || !(h > 0.0f)) h = -1.0f;
        if (hasBox) {
            if (w < 0.0f && h < 0.0f)
                w = box[2], h = box[3];
            else if (w < 0.0f)
                w = h * box[2] / box[3];
            else if (h < 0.0f)
                h = w * box[3] / box[2];
            // Uniform scale, centred (the default "xMidYMid meet").
            const float k = std::min(w / box[2], h / box[3]);
            // Half the free space, less the box's scaled origin. A box of 0 0 100 50 in an image
            // of 200 x 200 has k = 2, tx = 0 and ty = (200 - 100) / 2 = 50.
            const float tx = (w - box[2] * k) / 2.0f - box[0] * k;
            const float ty = (h - box[3] * k) / 2.0f - box[1] * k;
            s.matrix = multiply(s.matrix, make(k, 0, 0, k, tx, ty));
        }
        // Without a viewBox, a side that is still -1 is reported as 0.
        image.width = std::max(w, 0.0f);
        image.height = std::max(h, 0.0f);
        sizeSet = true;
    }

    // s is this element's copy of its parent's state, and what is changed here is what its
    // children inherit. The order of the tests matters: gradients and stops are handled before the
    // check for defs and hidden elements, so definitions are read wherever they stand.
    bool element(std::string_view name, const Attributes& attributes, State& s) {
        // Only the first svg element sets the size. Nested ones fall through and act as plain
        // groups.
        if (name == "svg" && !sizeSet) {
            applyStyle(s, attributes);
            setImageSize(attributes, s);
            return true;
        }
        if (name == "linearGradient" || name == "radialGradient") {
            Gradient g;
            g.id.assign(attribute(attributes, "id").substr(0, AM_SvgReader::kMaxIdSize));
            // The older xlink form is looked up first, the plain href only when that is missing or
            // empty.
            std::string_view href = attribute(attributes, "xlink:href");
            if (href.empty()) href = attribute(attributes, "href");
            href = trim(href);
            if (!href.empty() && href[0] == '#') g.href.assign(href.substr(1, AM_SvgReader::kMaxIdSize));
            g.radial = name == "radialGradient";
            gradients.push_back(std::move(g));
            // An index rather than a pointer, because the vector may move its elements when it
            // grows.
            gradient = static_cast<int>(gradients.size()) - 1;
            // Keeps shapes placed inside a gradient element from being drawn.
            s.inDefs = true;
            return true;
        }
        if (name == "stop") {
            // A stop outside a gradient has nothing to belong to and is ignored.
            if (gradient >= 0) addStop(attributes);
            return true;
        }
        applyStyle(s, attributes);
        if (name == "defs" || name == "clipPath" || name == "mask" || name == "symbol" || name == "pattern" ||
            name == "marker" || name == "style" || name == "script") {
            // The content is still parsed and counted, but shapes below this element are not
            // built, as children inherit the flag.
            s.inDefs = true;
            return true;
        }
        if (s.inDefs || s.hidden) return true;
        // One builder per element, all drawing on the same budget, so the point limit holds for
        // the whole document.
        AM_SvgPathBuilder builder(budget);
        bool ok = true;
        if (name == "path") {
            ok = builder.addPathData(attribute(attributes, "d"));
        } else if (name == "rect") {
            // The radii fall back to -1, which addRect reads as not given, so a single radius
            // serves both axes.
            ok = builder.addRect(length(attributes, "x", 0), length(attributes, "y", 0),
                                 length(attributes, "width", 0), length(attributes, "height", 0),
                                 length(attributes, "rx", -1), length(attributes, "ry", -1));
        } else if (name == "circle") {
            const float r = length(attributes, "r", 0);
            ok = builder.addEllipse(length(attributes, "cx", 0), length(attributes, "cy", 0), r, r);
        } else if (name == "ellipse") {
            ok = builder.addEllipse(length(attributes, "cx", 0), length(attributes, "cy", 0),
                                    length(attributes, "rx", 0), length(attributes, "ry", 0));
        } else if (name == "line") {
            ok = builder.addLine(length(attributes, "x1", 0), length(attributes, "y1", 0),
                                 length(attributes, "x2", 0), length(attributes, "y2", 0));
        } else if (name == "polyline" || name == "polygon") {
            ok = builder.addPolyline(attribute(attributes, "points"), name == "polygon");
        } else {
            return true; // groups and unknown elements
        }
        // The builder reports only that it failed, so the reason is inferred from whether the
        // budget is used up.
        if (!ok) return reject(budget == 0 ? "too many points" : "a number that is not finite");
        return addShape(s, builder.paths());
    }

    void addStop(const Attributes& attributes) {
        // stop-color may come from the style attribute too, which wins.
        uint32_t rgb = 0;
        std::string_view colour = attribute(attributes, "stop-color");
        const std::string_view style = attribute(attributes, "style");
        const std::size_t at = style.find("stop-color");
        if (at != std::string_view::npos) {
            // 10 is the length of "stop-color".
            std::string_view rest = style.substr(at + 10);
            const std::size_t colon = rest.find(':');
            if (colon != std::string_view::npos) {
                rest = rest.substr(colon + 1);
                colour = rest.substr(0, rest.find(';'));
            }
        }
        // A missing or unreadable colour gives black.
        if (!parseColour(colour, rgb)) rgb = 0;
        float offset = 0.0f;
        const std::string_view o = trim(attribute(attributes, "offset"));
        std::size_t p = 0;
        if (AM_SvgNumbers::scanNumber(o, p, offset) == AM_SvgNumbers::kOk) {
            // "50%" becomes 0.5. The scan stops at the sign, so it can be tested at p.
            if (p < o.size() && o[p] == '%') offset /= 100.0f;
        } else {
            offset = 0.0f;
        }
        std::vector<AM_SvgStop>& stops = gradients[static_cast<std::size_t>(gradient)].stops;
        // Keeps the offsets rising: a stop at 0.4 after one at 0.6 moves to 0.6. The last offset
        // is itself at most 1, so the lower bound can't pass the upper one.
        offset = std::clamp(offset, stops.empty() ? 0.0f : stops.back().offset, 1.0f);
        stops.push_back({offset, rgb});
    }

    // Turns the element's paths into image pixels in place and moves them into a new shape, so the
    // builder's paths are empty or unspecified afterwards.
    bool addShape(const State& s, std::vector<AM_SvgPath>& paths) {
        if (paths.empty()) return true; // no geometry, no shape
        const auto& m = s.matrix.t;
        for (AM_SvgPath& path : paths)
            for (std::size_t i = 0; i + 1 < path.points.size(); i += 2) {
                const float x = path.points[i], y = path.points[i + 1];
                path.points[i] = m[0] * x + m[2] * y + m[4];
                path.points[i + 1] = m[1] * x + m[3] * y + m[5];
                // Finite coordinates can still overflow when multiplied by a large matrix.
                if (!std::isfinite(path.points[i]) || !std::isfinite(path.points[i + 1]))
                    return reject("a point that is not finite after its transform");
            }
        AM_SvgShape shape;
        shape.id = s.id;
        shape.fill.type = s.fill.type;
        shape.fill.rgb = s.fill.rgb;
        shape.stroke.type = s.stroke.type;
        shape.stroke.rgb = s.stroke.rgb;
        // The points are already in pixels, so the width has to be scaled as well: 1.5 under
        // scale(2) becomes 3.
        shape.strokeWidth = s.strokeWidth * averageScale(s.matrix);
        if (!std::isfinite(shape.strokeWidth)) return reject("a stroke width that is not finite");
        shape.opacity = s.opacity;
        shape.evenOdd = s.evenOdd;
        shape.paths = std::move(paths);
        image.shapes.push_back(std::move(shape));
        // Added for each shape, also with empty urls, to keep the two lists in step.
        pending.push_back({s.fill.url, s.stroke.url});
        return true;
    }

    // The first gradient with the id wins. An empty id finds nothing, which ends the href chain of
    // a gradient that has no reference.
    const Gradient* findGradient(const std::string& id) const {
        for (const Gradient& g : gradients)
            if (!id.empty() && g.id == id) return &g;
        return nullptr;
    }

    // An empty url leaves a plain colour or no paint as addShape set it. Otherwise the provisional
    // type is cleared first, so an unknown gradient or one without stops ends up as no paint.
    void resolve(AM_SvgPaint& paint, const std::string& url) {
        if (url.empty()) return;
        const Gradient* g = findGradient(url);
        paint.type = AM_SvgPaint::kNone;
        if (!g) return;
        // Taken before the hops: the kind comes from the gradient the shape names, even when its
        // stops come from another. A radial gradient that refers to a linear one for its stops
        // stays radial.
        const bool radial = g->radial;
        // Stops may come from a referenced gradient; the hops are bounded so a cycle ends.
        for (int hop = 0; g && g->stops.empty() && hop < kMaxHrefHops; ++hop)
            g = findGradient(g->href);
        if (!g || g->stops.empty()) return;
        paint.type = radial ? AM_SvgPaint::kRadialGradient : AM_SvgPaint::kLinearGradient;
        // Copied, so the image doesn't depend on the reader's gradients, which go away with it.
        paint.stops = g->stops;
    }

    bool resolvePaints() {
        for (std::size_t i = 0; i < image.shapes.size(); ++i) {
            resolve(image.shapes[i].fill, pending[i].fillUrl);
            resolve(image.shapes[i].stroke, pending[i].strokeUrl);
        }
        return true;
    }

    // A view of the caller's text, which is not copied.
    std::string_view text;
    AM_SvgImage& image;
    std::size_t pos = 0;
    // The bottom entry is the base state; above it lies one entry per open element.
    std::vector<State> stack;
    std::vector<Gradient> gradients;
    std::vector<Pending> pending;
    int gradient = -1; // the gradient whose stops are being read
    int elements = 0;
    // Handed by reference to each builder, which counts it down.
    std::size_t budget = AM_SvgReader::kMaxPoints;
    bool sizeSet = false;
};

} // namespace

namespace AM_SvgReader {

// image is emptied on entry and again on failure, so a caller sees either a complete result or an
// empty one.
bool parse(std::string_view text, AM_SvgImage& image) {
    image = {};
    // Checked before any parsing, so an oversized text costs no work beyond the log line.
    if (text.size() > kMaxTextSize) {
        AM_printMessage("SVG rejected: text of %d bytes is too long",
                        static_cast<int>(std::min<std::size_t>(text.size(), 0x7fffffff)));
        return false;
    }
    Reader reader(text, image);
    if (!reader.run()) {
        image = {};
        return false;
    }
    return true;
}

} // namespace AM_SvgReader
