// Inspector property records: makers for float, integer, text and on/off records, setting a record
// from a script value, and writing the PROPERTY and GR_PROPERTY lines of edited records.
#include "guibase/AM_ViewProperty.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Scan.h"

#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <string>

namespace {

// The target is cleared and at most 35 bytes are copied, so the name stays terminated. A longer
// name is cut, and Property_string then matches only the cut form.
void copyName(char (&target)[AM_ViewProperty::kNameSize], const char* text) {
    std::memset(target, 0, sizeof target);
    if (text) std::strncpy(target, text, sizeof target - 1);
}

// The whole text as a decimal integer (optional sign); nothing else counts.
bool wholeNumber(const char* text, int& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // Text left over after the digits, as in "12a", refuses the whole text. The range test matters
    // where long is wider than 32 bits; out is left as it was on failure.
    if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

// The record points at the owner's field and holds no copy, so it must not be used after the field
// is gone. The step also decides how many decimals are written.
AM_ViewProperty AM_ViewProperty::makeFloat(const char* name, float* field, float minimum, float maximum,
                                           float defaultValue, float step) {
    AM_ViewProperty p;
    p.kind = kFloat;
    copyName(p.name, name);
    p.value = field;
    p.minimum = minimum, p.maximum = maximum, p.defaultValue = defaultValue, p.step = step;
    return p;
}

// Plain integers get the kind kChoice too; a null choiceNames is what tells them apart when a
// value is set or written.
AM_ViewProperty AM_ViewProperty::makeInt(const char* name, int32_t* field, float minimum, float maximum,
                                         float defaultValue, const char (*choiceNames)[kChoiceNameSize]) {
    AM_ViewProperty p;
    p.kind = kChoice;
    copyName(p.name, name);
    p.value = field;
    p.choiceNames = choiceNames;
    p.minimum = minimum, p.maximum = maximum, p.defaultValue = defaultValue, p.step = 1.0f;
    return p;
}

// The size must be the whole byte size of the field, since setting a text writes the terminator at
// size - 1.
AM_ViewProperty AM_ViewProperty::makeText(const char* name, char* field, std::size_t size) {
    AM_ViewProperty p;
    p.kind = kText;
    copyName(p.name, name);
    p.value = field;
    p.textSize = size;
    return p;
}

AM_ViewProperty AM_ViewProperty::makeOnOff(const char* name, bool* field, bool defaultOn) {
    AM_ViewProperty p;
    p.kind = kOnOff;
    copyName(p.name, name);
    p.value = field;
    p.minimum = 0.0f, p.maximum = 1.0f, p.defaultValue = defaultOn ? 1.0f : 0.0f, p.step = 1.0f;
    return p;
}

int AM_ViewProperty::choiceCount() const {
    if (!choiceNames) return 0;
    int n = 0;
    // The empty name at the end is the only stop, so a name table without it would be read past
    // its end.
    while (choiceNames[n][0] != '\0')
        ++n;
    return n;
}

bool AM_View_Property::Property_string(AM_ViewProperty* list, int count, const char* name, const char* text) {
    if (!list || !name) return false;
    if (!text) text = "";
    bool matched = false;
    for (int i = 0; i < count; ++i) {
        AM_ViewProperty& p = list[i];
        // A record without a field is passed over and does not count as a match.
        if (std::strcmp(p.name, name) != 0 || !p.value) continue;
        matched = true;
        switch (p.kind) {
        case AM_ViewProperty::kFloat: {
            // A float is stored as scanned, without the range test that integers get below.
            float v = 0.0f;
            AM_STD::SScanf(text, "%f", &v);
            *static_cast<float*>(p.value) = v;
            break; // the search goes on
        }
        case AM_ViewProperty::kChoice: {
            int v = 0;
            if (!p.choiceNames) {
                AM_STD::SScanf(text, "%d", &v);
            } else {
                // Names are tried before numbers: with the names "Off", "2", "On" the text "2"
                // gives index 1. The -1 marks that no name was equal.
                v = -1;
                const int names = p.choiceCount();
                for (int k = 0; k < names; ++k)
                    if (std::strcmp(p.choiceNames[k], text) == 0) {
                        v = k;
                        break;
                    }
                if (v < 0 && !wholeNumber(text, v)) v = -1;
            }
            // With a range of 0 to 3 and a default of 1, both "7" and an unknown name (-1) store
            // 1.
            if (static_cast<float>(v) < p.minimum || static_cast<float>(v) > p.maximum)
                v = static_cast<int>(p.defaultValue);
            *static_cast<int32_t*>(p.value) = v;
            return true;
        }
        case AM_ViewProperty::kText:
            AM_printMessage("AM_View_Property::Property_string %s - %s", name, text);
            if (p.textSize > 0) {
                char* field = static_cast<char*>(p.value);
                // strncpy adds no terminator when the text fills the space, hence the explicit one
                // after it. A field of 8 bytes keeps 7 bytes of text.
                std::strncpy(field, text, p.textSize - 1);
                field[p.textSize - 1] = '\0';
            }
            break; // the search goes on
        // The comparison is exact, so "yes" or "1" switches the record off.
        case AM_ViewProperty::kOnOff:
            *static_cast<bool*>(p.value) = std::strcmp(text, "YES") == 0;
            return true;
        default:
            break;
        }
    }
    return matched;
}

bool AM_View_Property::Property_string(iView_PropertyInterface* object, const char* name, const char* text) {
    if (!object) return false;
    // Listed afresh on every call: a list kept across calls would outlive the object it points into.
    AM_ViewProperty list[kMaxListedProperties];
    const int count = object->listProperties(list, kMaxListedProperties);
    // A negative count from the object is treated as an empty list.
    return Property_string(list, count < 0 ? 0 : count, name, text);
}

void AM_View_writeGraphicProperty(std::FILE* stream, iView_PropertyInterface* object, const char* graphicName,
                                  int id) {
    if (!stream || !object) return;
    AM_ViewProperty list[kMaxListedProperties];
    const int count = object->listProperties(list, kMaxListedProperties);
    AM_View_writeGraphicProperty(stream, list, count < 0 ? 0 : count, "GR_PROPERTY", "graphic", graphicName,
                                 id);
}

void AM_View_writeGraphicProperty(std::FILE* stream, const AM_ViewProperty* list, int count,
                                  const char* lineWord, const char* ownerAttribute, const char* ownerName,
                                  int id) {
    if (!stream || !list) return;
    // The line break comes first and none follows the last line, so whatever is written next has
    // to begin with its own.
    const std::string head = fmt::format("\n{} {}='{}' name='", lineWord, ownerAttribute, ownerName);
    for (int i = 0; i < count; ++i) {
        const AM_ViewProperty& p = list[i];
        AM_printMessage("%d %s Property %s", i, ownerName, p.name);
        if (!p.value) continue;
        std::string value;
        switch (p.kind) {
        case AM_ViewProperty::kFloat: {
            const float v = *static_cast<const float*>(p.value);
            // The continue leaves the switch and goes to the next record, so no line is written.
            // The comparison is exact: with a default of 0.5 and a step of 0.01, a value of 0.501
            // is still written, as "0.50".
            if (v == p.defaultValue) continue;
            value = p.step >= 0.01f ? fmt::format("{:.2f}", v) : fmt::format("{:.5f}", v);
            break;
        }
        case AM_ViewProperty::kChoice: {
            const int v = *static_cast<const int32_t*>(p.value);
            if (v == static_cast<int>(p.defaultValue)) continue;
            // A value without a name is written as its number, never read past the names.
            if (p.choiceNames && v >= 0 && v < p.choiceCount())
                value = p.choiceNames[v];
            else
                value = std::to_string(v);
            break;
        }
        case AM_ViewProperty::kText: {
            const char* text = static_cast<const char*>(p.value);
            // The length is bounded by the field size, so a text that fills its field without a
            // terminator is not read past the end; a size of 0 gives an empty value.
            value.assign(text, strnlen(text, p.textSize ? p.textSize : 0));
            break;
        }
        case AM_ViewProperty::kOnOff: {
            const bool on = *static_cast<const bool*>(p.value);
            if (on == (p.defaultValue == 1.0f)) continue;
            value = on ? "YES" : "NO";
            break;
        }
        default:
            continue;
        }
        // The names and the value are joined or passed as arguments and put out with fputs, so a
        // brace or percent sign in them is not taken as formatting.
        std::fputs((head + fmt::format("{}' id='{}' value='{}'", p.name, id, value)).c_str(), stream);
    }
}
