// The base of every MessagePack chunk kind of an NKS file: scalar properties keyed by the static
// key definitions of the kind's family, read from a MessagePack map, checked for required keys
// and packed back. Arrays are the kinds' own members (readArray, write).
//
// Every failure is an exception (the AM_Exception family or msgpack-c's type and unpack errors);
// an exception leaves the properties set before it in place. One thread at a time.
#pragma once

#include "presetfile/MsgPackKeyValuePairDefinition.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MsgPackStream;
struct MsgPackValue;

class MsgPackChunk {
public:
    // Only the member matching the definition's type is used; the others stay 0, false, empty.
    struct Property {
        const MsgPackKeyValuePairDefinition* definition = nullptr;
        float floatValue = 0.0f;
        std::int32_t intValue = 0;
        bool boolValue = false;
        std::string stringValue;
    };

    // anchor: one definition of the family; its value list is the chunk's key list.
    explicit MsgPackChunk(const MsgPackKeyValuePairDefinition& anchor) : anchor(&anchor) {}
    virtual ~MsgPackChunk();
    MsgPackChunk(const MsgPackChunk&) = default;
    MsgPackChunk& operator=(const MsgPackChunk&) = default;

    // Packs the whole chunk (a map) and returns the number of bytes appended.
    virtual std::size_t write(MsgPackStream& out) const = 0;
    // The kind's checks beyond required keys.
    virtual bool validate() const = 0;
    // Whether a nested map under key is read into this chunk.
    virtual bool hasSubchunk(const std::string& key) const = 0;
    // Takes the array found under key (a key of the family).
    virtual bool readArray(const std::string& key, const MsgPackValue& array) = 0;

    // Set or add a property; ValueTypeException for a null definition, one of another family or
    // one of another type.
    void setIntValue(const MsgPackKeyValuePairDefinition* definition, std::int32_t value);
    void setFloatValue(const MsgPackKeyValuePairDefinition* definition, float value);
    void setBoolValue(const MsgPackKeyValuePairDefinition* definition, bool value);
    void setStringValue(const MsgPackKeyValuePairDefinition* definition, const std::string& value);
    // ValueNotSetException when not set, ValueTypeException when not a string key.
    const std::string& getStringValue(const MsgPackKeyValuePairDefinition* definition) const;

    // Reads a map into the chunk: unknown keys and nil or binary values are logged and skipped,
    // values of another kind than their key's are ignored; a nested map ends the parse with false.
    bool parseMap(const MsgPackValue& map);
    // Unpacks one object from the first length bytes of in, parses it and validates.
    bool read(const MsgPackStream& in, std::size_t length);
    // Required keys (arrays excepted) in family order, then validate().
    bool doValidateState() const;
    // Packs the scalar properties in family order as key/value pairs, without a map header.
    std::size_t writeMap(MsgPackStream& out) const;

    const MsgPackKeyValuePairDefinition& getAnchor() const { return *anchor; }
    // The record of definition, nullptr when it has none.
    const Property* findProperty(const MsgPackKeyValuePairDefinition* definition) const;
    // In the order in which they were first set.
    const std::vector<Property>& getProperties() const { return properties; }

protected:
    // The chunk's key list, in family order.
    const std::vector<const SmartEnum*>& keys() const { return anchor->getValues(); }
    const MsgPackKeyValuePairDefinition* findKey(const std::string& key) const;

private:
    Property& propertyFor(const MsgPackKeyValuePairDefinition* definition, std::int32_t type,
                          const char* message);

    const MsgPackKeyValuePairDefinition* anchor;
    std::vector<Property> properties;
};
