// Inspector property records: what graphics and controls list for the property inspector, and the
// two script operations every owner shares (one PROPERTY / GR_PROPERTY line per edited record, and
// setting a record from a script value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct AM_ViewProperty {
    enum Kind : int32_t { kFloat = 0, kChoice = 1, kText = 2, kOnOff = 3 };
    static constexpr std::size_t kNameSize = 36;
    static constexpr std::size_t kChoiceNameSize = 32;

    int32_t kind = kFloat;
    char name[kNameSize] = {};
    // Consecutive kChoiceNameSize-byte names ending with an empty one; nullptr for a plain integer.
    const char (*choiceNames)[kChoiceNameSize] = nullptr;
    // The owner's field: float, int32_t, char[textSize] or bool by kind.
    void* value = nullptr;
    float minimum = 0.0f, maximum = 0.0f, defaultValue = 0.0f, step = 0.0f;
    // The byte size of a text field (NUL included); a text is never copied past it.
    std::size_t textSize = 0;

    static AM_ViewProperty makeFloat(const char* name, float* field, float minimum, float maximum,
                                     float defaultValue, float step);
    static AM_ViewProperty makeInt(const char* name, int32_t* field, float minimum, float maximum,
                                   float defaultValue, const char (*choiceNames)[kChoiceNameSize] = nullptr);
    static AM_ViewProperty makeText(const char* name, char* field, std::size_t size);
    static AM_ViewProperty makeOnOff(const char* name, bool* field, bool defaultOn);

    // The number of names before the empty one; 0 without names.
    int choiceCount() const;
};

// What an object offers the inspector: fills out with at most capacity records, answers the count.
class iView_PropertyInterface {
public:
    virtual ~iView_PropertyInterface() = default;
    virtual int listProperties(AM_ViewProperty* out, int capacity) = 0;
};

// The most records the object forms below ask an object for.
constexpr int kMaxListedProperties = 64;

namespace AM_View_Property {

// Sets the records named name from the script text, searching in list order: a float is scanned
// with "%f" and the search goes on; an integer is scanned with "%d", a choice takes the index of
// the name equal to the text, else the text as a whole number, else -1, and either result outside
// minimum..maximum becomes the default; a text is logged and copied (bounded) and the search goes
// on; an on/off record is on exactly for "YES". Returns whether any record matched.
bool Property_string(AM_ViewProperty* list, int count, const char* name, const char* text);
// The same on the records the object lists now (a text record also logs
// "AM_View_Property::Property_string <name> - <text>").
bool Property_string(iView_PropertyInterface* object, const char* name, const char* text);

} // namespace AM_View_Property

// One line per record that differs from its default (texts always), each starting with a line
// break: "<lineWord> <ownerAttribute>='<ownerName>' name='<record>' id='<id>' value='...'". Floats
// with two decimals, five when the step is below 0.01; choices by name (by number when the value
// has no name); on/off as "YES" / "NO". Logs "%d %s Property %s" per record. Nothing without a stream.
void AM_View_writeGraphicProperty(std::FILE* stream, const AM_ViewProperty* list, int count,
                                  const char* lineWord, const char* ownerAttribute, const char* ownerName,
                                  int id);
// The object's records as GR_PROPERTY lines of the graphic named graphicName.
void AM_View_writeGraphicProperty(std::FILE* stream, iView_PropertyInterface* object, const char* graphicName,
                                  int id);
