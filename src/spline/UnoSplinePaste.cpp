// Choosing the clipboard entry a curve is pasted from, and the reader for it.
#include "spline/UnoSplinePaste.h"

#include "foundation/AM_Log.h"
#include "presetfile/AM_FileKind.h"

#include <memory>

namespace UnoSpline {
namespace {

// The first entry of the kind (or a sub-kind), -1 when none.
int findEntry(const ClipboardEntries& content, int kind) {
    for (int i = 0; i < content.entryCount(); ++i)
        if (AM_FileKind::isKindOf(content.entryKind(i), kind)) return i;
    return -1;
}

// A plain search anywhere in the text, so an XML declaration or comment before the element does no
// harm.
bool holdsSvgElement(const std::string& text) {
    return text.find("<svg") != std::string::npos;
}

} // namespace

// Counts by kind alone, without reading the bytes. A counted entry can therefore still be refused
// by pasteCurve, for example plain text without a curve.
int countPasteableEntries(const ClipboardEntries& content) {
    int n = 0;
    for (int i = 0; i < content.entryCount(); ++i) {
        const int k = content.entryKind(i);
        if (AM_FileKind::isKindOf(k, AM_FileKind::TqmScript) ||
            AM_FileKind::isKindOf(k, AM_FileKind::SvgImage) || AM_FileKind::isKindOf(k, AM_FileKind::Text))
            ++n;
    }
    return n;
}

bool pasteCurve(const ClipboardEntries& content, Array& curve, const SvgCurveReader& svgReader) {
    auto pasted = std::make_unique<Array>();
    bool read = false;
    // The kind alone picks the entry: a later kind is looked at only when the earlier one is
    // absent, not when its content yields no points.
    if (const int i = findEntry(content, AM_FileKind::TqmScript); i >= 0) {
        *pasted = Array::fromText(content.entryBytes(i));
        read = true;
    } else if (const int s = findEntry(content, AM_FileKind::SvgImage); s >= 0) {
        if (svgReader) {
            *pasted = svgReader(content.entryBytes(s));
            read = true;
        }
    } else if (const int t = findEntry(content, AM_FileKind::Text); t >= 0) {
        std::string text = content.entryBytes(t);
        // The curve header is tested first, so text that holds both it and an svg element is read
        // as curve text.
        if (text.find("tavr Bezier Curve") != std::string::npos) {
            *pasted = Array::fromText(text); // a copy: GCC warns falsely on the moved short string
            read = true;
        } else if (holdsSvgElement(text) && svgReader) {
            *pasted = svgReader(std::move(text));
            read = true;
        } else {
            AM_printMessage("pasteCurve: the text holds neither curve text nor an svg element");
        }
    }
    if (!read) return false;
    // This must come before replaceSelection, which on its whole-curve path would copy an empty
    // curve over the existing one.
    if (pasted->numPoints <= 0) {
        AM_printMessage("pasteCurve: the entry yields no points, the curve is left as it was");
        return false;
    }
    curve.replaceSelection(*pasted);
    return true;
}

} // namespace UnoSpline
