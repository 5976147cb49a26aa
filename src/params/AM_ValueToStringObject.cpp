// The value-to-text formatters (plain, ratio, hertz, milliseconds, percent, mix and the rest) and their
// lookup by name, printing in the "C" locale with round-to-nearest.
#include "params/AM_ValueToStringObject.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_NumberText.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// printf formatting in the "C" locale: rounds to nearest at every precision and never writes past outSize.
template <typename... Args> void put(char* out, std::size_t outSize, const char* format, Args... args) {
    // The formatters that check only info rely on this test for a null or empty buffer.
    if (!out || outSize == 0) return;
    AM_NumberText::format(out, outSize, format, args...);
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. The sum is made in double because
// in float the largest value below 0.5 would already round to 1. v must fit an int.
int rounded(float v) {
    return static_cast<int>(std::floor(static_cast<double>(v) + 0.5));
}
// Cuts toward zero instead of rounding, so 0.9 gives 0; used for plain integers, parameter ids and
// button states.
int whole(float v) {
    return static_cast<int>(v);
}

// Reads info unchecked, as does isFloatKind: a formatter must have returned on a null info before
// calling either.
bool isIntegerKind(const ParameterInfo* info) {
    return info->kind() == AM_ParamKind::kInteger;
}
bool isFloatKind(const ParameterInfo* info) {
    return info->kind() == AM_ParamKind::kFloat || info->kind() == AM_ParamKind::kMeta;
}
// A missing context counts as normal display, so callers need no null test of their own.
bool fine(AM_FormatContext* context) {
    return context && context->isFineDisplay();
}

} // namespace

// strncpy writes no terminator when the text fills the 31 characters it may copy, so the last byte
// is set by hand.
AM_ValueToStringObject::AM_ValueToStringObject(const char* name_) {
    const char* text = name_ ? name_ : "noSetATValueToStringObject";
    std::strncpy(name, text, kNameField - 1);
    name[kNameField - 1] = '\0';
}

// Answers the first match in the order self, children, following siblings. Earlier siblings are
// not reached, so a search of the whole registry has to start at its root. Stored names hold at
// most 31 characters, so a text of 32 or more matches nothing.
AM_ValueToStringObject* AM_ValueToStringObject::findFormatter(const char* text) {
    if (!text) return nullptr;
    if (std::strncmp(name, text, kNameField) == 0) return this;
    // The cast gives nullptr both for no child and for a tree object that is no formatter; in the
    // second case the search does not go past that object either.
    if (auto* child = dynamic_cast<AM_ValueToStringObject*>(firstChild)) {
        if (AM_ValueToStringObject* found = child->findFormatter(text)) return found;
    }
    auto* next = dynamic_cast<AM_ValueToStringObject*>(nextSibling);
    return next ? next->findFormatter(text) : nullptr;
}

// The fallback the other formatters call for kinds they have no text for. Integers are cut here,
// not rounded as in the unit formatters: 2.7 prints "2".
void AM_ValueToStringObject::format(AM_FormatContext* context, const ParameterInfo* info, const float& value,
                                    char* out, std::size_t outSize) {
    if (!info || !out || outSize == 0) return;
    switch (info->kind()) {
    case AM_ParamKind::kInteger:
        put(out, outSize, "%d", whole(value));
        return;
    case AM_ParamKind::kFloat:
    case AM_ParamKind::kMeta:
        put(out, outSize, "%.2f", static_cast<double>(value));
        return;
    case AM_ParamKind::kReference: {
        const int id = whole(value);
        // Tested before context is needed, so an unbound reference shows "none" even without one.
        if (id == -1) {
            put(out, outSize, "%s", "none");
            return;
        }
        // From here on a missing context, record or module name returns with out untouched, so the
        // caller's earlier text stays in it.
        if (!context) return;
        const ParameterInfo* target = context->getParameterInfo(id);
        if (!target) return;
        const char* module = context->getModuleName(target->moduleIndex);
        if (!module) return;
        put(out, outSize, "%s: %s", module, target->longName);
        return;
    }
    default:
        put(out, outSize, "%s", "unknown value");
        return;
    }
}

// The precision is chosen from the unrounded value, so 9.96 still takes the one-decimal branch and
// prints "10.0 : 1", while 10 prints "10 : 1".
void AM_RatioValueToStringObject::format(AM_FormatContext* context, const ParameterInfo* info,
                                         const float& value, char* out, std::size_t outSize) {
    if (!info) return;
    const double v = value;
    if (isIntegerKind(info))
        put(out, outSize, "%d:1", rounded(value));
    else if (!isFloatKind(info))
        AM_ValueToStringObject::format(context, info, value, out, outSize);
    else if (v >= 10)
        put(out, outSize, "%.0f : 1", v);
    else if (v >= 2)
        put(out, outSize, "%.1f : 1", v);
    else
        put(out, outSize, "%.2f : 1", v);
}

// Fewer decimals are shown as the value grows, about three to four digits in all. Negative values
// fall through to the last branch: -500 prints "-500.00Hz".
void AM_HertzValueToStringObject::format(AM_FormatContext* context, const ParameterInfo* info,
                                         const float& value, char* out, std::size_t outSize) {
    if (!info) return;
    const double v = value;
    if (isIntegerKind(info)) {
        // The rounded value picks the unit but the kHz text uses the exact one: 999.6 rounds to
        // 1000 and prints "1.00kHz". The same value in a float parameter stays below the limit and
        // prints "1000Hz".
        const int r = rounded(value);
        if (r >= 1000)
            put(out, outSize, "%.2fkHz", v / 1000.0);
        else
            put(out, outSize, "%dHz", r);
    } else if (!isFloatKind(info)) {
        AM_ValueToStringObject::format(context, info, value, out, outSize);
    } else if (v >= 1000) {
        put(out, outSize, "%.2fkHz", v / 1000.0);
    } else if (v >= 100) {
        put(out, outSize, "%.0fHz", v);
    } else if (v >= 10) {
        put(out, outSize, "%.1fHz", v);
    } else {
        put(out, outSize, "%.2fHz", v);
    }
}

void AM_MsecValueToStringObject::format(AM_FormatContext* context, const ParameterInfo* info,
                                        const float& value, char* out, std::size_t outSize) {
    if (!info) return;
    const double v = value;
    if (isIntegerKind(info)) {
        const int r = rounded(value);
        if (r >= 1000)
            put(out, outSize, "%.2fs", v / 1000.0);
        else
            put(out, outSize, "%dms", r);
    } else if (!isFloatKind(info)) {
        AM_ValueToStringObject::format(context, info, value, out, outSize);
    } else if (v >= 1000) {
        put(out, outSize, "%.2fs", v / 1000.0);
    } else if (v >= 100) {
        put(out, outSize, "%.0fms", v);
    } else if (v >= 1) {
        put(out, outSize, "%.1fms", v);
    } else {
        put(out, outSize, "%.2fms", v);
    }
}

// Fine display changes float and meta values only, since integers are handled first: 12.34 prints
// "12%" normally and "12.34%" when fine.
void AM_PercentValueToStringObject::format(AM_FormatContext* context, const ParameterInfo* info,
                                           const float& value, char* out, std::size_t outSize) {
    if (!info) return;
    const double v = value;
    if (isIntegerKind(info))
        put(out, outSize, "%d%%", rounded(value));
    else if (!isFloatKind(info))
        AM_ValueToStringObject::format(context, info, value, out, outSize);
    else if (fine(context))
        put(out, outSize, "%.2f%%", v);
    else if (v >= 10)
        put(out, outSize, "%.0f%%", v);
    else
        put(out, outSize, "%.1f%%", v);
}

// The value is the second number and the first is what remains to 100, so 30 prints "70 : 30".
void AM_MixValueToStringObject::format(AM_FormatContext* context, const ParameterInfo* info,
                                       const float& value, char* out, std::size_t outSize) {
    if (!info) return;
    // Compares by order, not by equality: adding or moving an AM_ParamKind value around kMeter
    // changes which kinds get the mix text. The balance formatter makes the same test.
    if (info->kind() >= AM_ParamKind::kMeter) {
        AM_ValueToStringObject::format(context, info, value, out, outSize);
        return;
    }
    const double v = value;
    // Values within 0.005 of a whole number print without decimals, so small float errors don't
    // lengthen the text: 30.004 gives "70 : 30", but 30.25 gives "69.75 : 30.25". Fine display
    // always takes the long form.
    const int r = rounded(value);
    if (!fine(context) && std::fabs(v - r) <= 0.005)
        put(out, outSize, "%d : %d", 100 - r, r);
    else
        put(out, outSize, "%.2f : %.2f", 100.0 - v, v);
}

// Each side is doubled and capped at 100, so the centre leaves both full: 50 gives "100 : 100", 25
// gives "100 : 50" and 75 gives "50 : 100". Only the upper end is capped, so the value is expected
// in 0..100.
void AM_BalanceValueToStringObject::format(AM_FormatContext* context, const ParameterInfo* info,
                                           const float& value, char* out, std::size_t outSize) {
    if (!info) return;
    if (info->kind() >= AM_ParamKind::kMeter) {
        AM_ValueToStringObject::format(context, info, value, out, outSize);
        return;
    }
    const double v = value;
    const double left = std::min(100.0, (100.0 - v) * 2.0);
    const double right = std::min(100.0, v * 2.0);
    if (fine(context))
        put(out, outSize, "%.1f : %.1f", left, right);
    else
        put(out, outSize, "%d : %d", rounded(static_cast<float>(left)), rounded(static_cast<float>(right)));
}

// Limits apply to the magnitude, so cuts and boosts get the same precision. The top limit sits
// just under 100 so that a value a float error below it, such as 99.99995, prints "100dB" and not
// "100.0dB".
void AM_DBValueToStringObject::format(AM_FormatContext* context, const ParameterInfo* info,
                                      const float& value, char* out, std::size_t outSize) {
    if (!info) return;
    const double v = value;
    if (isIntegerKind(info))
        put(out, outSize, "%ddB", rounded(value));
    else if (!isFloatKind(info))
        AM_ValueToStringObject::format(context, info, value, out, outSize);
    else if (std::fabs(v) >= 99.9999)
        put(out, outSize, "%.0fdB", v);
    else if (std::fabs(v) >= 10)
        put(out, outSize, "%.1fdB", v);
    else
        put(out, outSize, "%.2fdB", v);
}

// Same scheme as the decibel texts with the whole-number limit at 50: 7.5 prints "7.50ips", 15
// prints "15.0ips" and 50 prints "50ips".
void AM_IpsValueToStringObject::format(AM_FormatContext* context, const ParameterInfo* info,
                                       const float& value, char* out, std::size_t outSize) {
    if (!info) return;
    const double v = value;
    // Integers keep the unit of the float texts.
    if (isIntegerKind(info))
        put(out, outSize, "%dips", rounded(value));
    else if (!isFloatKind(info))
        AM_ValueToStringObject::format(context, info, value, out, outSize);
    else if (std::fabs(v) >= 50)
        put(out, outSize, "%.0fips", v);
    else if (std::fabs(v) >= 10)
        put(out, outSize, "%.1fips", v);
    else
        put(out, outSize, "%.2fips", v);
}

// Writes the terminator itself without put, hence its own buffer test.
void AM_EmptyValueToStringObject::format(AM_FormatContext*, const ParameterInfo* info, const float&,
                                         char* out, std::size_t outSize) {
    if (!info || !out || outSize == 0) return;
    out[0] = '\0';
}

// Null texts become "" so that the "%s" in format is not handed a null pointer.
AM_BtnValueToStringObject::AM_BtnValueToStringObject(const char* name_, const char* offText_,
                                                     const char* onText_)
    : AM_ValueToStringObject(name_), offText(offText_ ? offText_ : ""), onText(onText_ ? onText_ : "") {}

AM_BtnValueToStringObject::~AM_BtnValueToStringObject() = default;

// The value is cut, not rounded, so 0.9 still shows offText and 1 is the first value to show
// onText. A float parameter gets the base's number, such as "1.00".
void AM_BtnValueToStringObject::format(AM_FormatContext* context, const ParameterInfo* info,
                                       const float& value, char* out, std::size_t outSize) {
    if (!info) return;
    if (isIntegerKind(info))
        put(out, outSize, "%s", whole(value) > 0 ? onText : offText);
    else
        AM_ValueToStringObject::format(context, info, value, out, outSize);
}

// After a refused duplicate the caller's pointer is dangling and must not be used again. With a
// null root nothing is deleted, and the formatter stays the caller's.
bool AM_registerValueToString(AM_ValueToStringObject* root, AM_ValueToStringObject* formatter) {
    if (!root || !formatter) return false;
    // The name compared is the one already cut to 31 characters, so two longer names that share
    // those characters count as duplicates.
    if (root->findFormatter(formatter->getName())) {
        AM_printMessage(
            "warning: ValueToStringObject already registered (call will be ignored. This might be ok, "
            "if multiple ui instances are initialized)");
        delete formatter;
        return false;
    }
    root->appendSibling(formatter);
    return true;
}

// A null root or name counts as not found and is logged too, with "" in place of a null name.
// Callers must be ready for nullptr.
AM_ValueToStringObject* AM_findValueToString(AM_ValueToStringObject* root, const char* name) {
    AM_ValueToStringObject* found = root && name ? root->findFormatter(name) : nullptr;
    if (!found) AM_printMessage("WARNING: NO SUCH VALUE TO STRING OBJECT KNOWN: %s", name ? name : "");
    return found;
}

// The root is a working formatter itself, so looking up "generic" finds the base texts. The
// results of the registrations can be ignored because the names differ from each other and from
// the root's.
AM_ValueToStringObject* AM_createStandardFormatters() {
    auto* root = new AM_ValueToStringObject("generic");
    AM_registerValueToString(root, new AM_RatioValueToStringObject());
    AM_registerValueToString(root, new AM_HertzValueToStringObject());
    AM_registerValueToString(root, new AM_MsecValueToStringObject());
    AM_registerValueToString(root, new AM_PercentValueToStringObject());
    AM_registerValueToString(root, new AM_MixValueToStringObject());
    AM_registerValueToString(root, new AM_BalanceValueToStringObject());
    AM_registerValueToString(root, new AM_DBValueToStringObject());
    AM_registerValueToString(root, new AM_IpsValueToStringObject());
    // The button formatters share one class and are told apart by name alone. Their texts are
    // literals, which live as long as the program, as the stored pointers require.
    AM_registerValueToString(root, new AM_BtnValueToStringObject("onoff", "Off", "On"));
    AM_registerValueToString(root, new AM_EmptyValueToStringObject());
    // The texts are one above the value: 0 shows "1" and 1 shows "2".
    AM_registerValueToString(root, new AM_BtnValueToStringObject("onetwo", "1", "2"));
    AM_registerValueToString(root, new AM_BtnValueToStringObject("bipolarUnipolar", "Bipolar", "Unipolar"));
    return root;
}
