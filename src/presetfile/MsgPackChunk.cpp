// The base of the MessagePack chunk kinds of an NKS file: scalar properties keyed by the kind's key
// definitions, read from a map, checked for required keys and packed back.
#include "presetfile/MsgPackChunk.h"

#include "foundation/AM_Log.h"
#include "presetfile/AM_Exception.h"
#include "presetfile/MsgPackValue.h"

#include <algorithm>
#include <map>

// Moves scalar values between a MessagePack map and a list of property records. Reading runs from
// read through parseMap to the typed setters, which all go through propertyFor, and then
// doValidateState checks the result; writing runs through writeMap. Records refer to key
// definitions by address, so the text of a key matters only while parsing and packing. The records
// keep the order in which they were first set, while checking and packing follow the family's key
// order.
MsgPackChunk::~MsgPackChunk() = default;

// The result points into the properties vector, so adding another property can leave it dangling.
// Use it before the next setter call.
const MsgPackChunk::Property*
MsgPackChunk::findProperty(const MsgPackKeyValuePairDefinition* definition) const {
    for (const Property& p : properties)
        if (p.definition == definition) return &p;
    return nullptr;
}

const MsgPackKeyValuePairDefinition* MsgPackChunk::findKey(const std::string& key) const {
    // Compared as whole strings: a key with an embedded NUL matches nothing.
    for (const SmartEnum* d : keys())
        if (key == d->getName()) return static_cast<const MsgPackKeyValuePairDefinition*>(d);
    return nullptr;
}

// Finds the record to assign to, or adds one. The checks come before emplace_back, so a rejected
// call leaves no empty record behind that would later count as set. The returned reference lasts
// only until the next record is added, which is why the setters assign through it at once.
MsgPackChunk::Property& MsgPackChunk::propertyFor(const MsgPackKeyValuePairDefinition* definition,
                                                  std::int32_t type, const char* message) {
    if (!definition) throw ValueTypeException("def = NULL");
    for (Property& p : properties) {
        if (p.definition != definition) continue;
        if (definition->getType() != type)
            throw ValueTypeException(AM_formatChunkError(message, definition->getKey()));
        return p;
    }
    const auto& list = keys();
    // Membership goes by address, not text. The sound information and the controller slot both
    // have a "name" key, but passing one family's kName to a chunk of the other ends here.
    if (std::find(list.begin(), list.end(), definition) == list.end())
        throw ValueTypeException(AM_formatChunkError("def key \"%s\" not known", definition->getKey()));
    if (definition->getType() != type)
        throw ValueTypeException(AM_formatChunkError(message, definition->getKey()));
    Property& added = properties.emplace_back();
    added.definition = definition;
    return added;
}

void MsgPackChunk::setIntValue(const MsgPackKeyValuePairDefinition* definition, std::int32_t value) {
    propertyFor(definition, MsgPackKeyValuePairDefinition::kInteger,
                "Error: setIntValue \"%s\" is not a int property ")
        .intValue = value;
}

void MsgPackChunk::setFloatValue(const MsgPackKeyValuePairDefinition* definition, float value) {
    propertyFor(definition, MsgPackKeyValuePairDefinition::kFloat,
                "Error: setFloatValue \"%s\" is not a float property ")
        .floatValue = value;
}

void MsgPackChunk::setBoolValue(const MsgPackKeyValuePairDefinition* definition, bool value) {
    propertyFor(definition, MsgPackKeyValuePairDefinition::kBoolean,
                "Error: setBoolValue \"%s\" is not a bool property ")
        .boolValue = value;
}

void MsgPackChunk::setStringValue(const MsgPackKeyValuePairDefinition* definition, const std::string& value) {
    propertyFor(definition, MsgPackKeyValuePairDefinition::kString,
                "Error: setStringValue \"%s\" is not a string property ")
        .stringValue = value;
}

const std::string& MsgPackChunk::getStringValue(const MsgPackKeyValuePairDefinition* definition) const {
    if (!definition) throw ValueTypeException("def = NULL");
    // Presence is tested before type: an integer key that was never set gives
    // ValueNotSetException, and only one that is set gets as far as ValueTypeException.
    const Property* p = findProperty(definition);
    // The getter's text names getIntProperty, as the stored message always has.
    if (!p)
        throw ValueNotSetException(
            AM_formatChunkError("Error! getIntProperty key \"%s\" not set\n", definition->getKey()));
    if (definition->getType() != MsgPackKeyValuePairDefinition::kString)
        throw ValueTypeException(AM_formatChunkError("Error: getStringValue \"%s\" is not a string property ",
                                                     definition->getKey()));
    return p->stringValue;
}

bool MsgPackChunk::parseMap(const MsgPackValue& map) {
    using Def = MsgPackKeyValuePairDefinition;
    // Not a map, or a key that is not a string: msgpack::type_error.
    const auto entries = map.object.as<std::map<std::string, msgpack::object>>();
    // The std::map yields keys in byte order, not file order, and holds one entry per key. A file
    // with "vendor" before "UUID" therefore sets "UUID" first, and getProperties() shows that
    // order.
    for (const auto& [key, value] : entries) {
        const Def* definition = findKey(key);
        if (!definition) {
            AM_printMessage("Error! MsgPackChunk::parseMap couldn't find definition for key \"%s\"\n", key);
            continue;
        }
        switch (value.type) {
        case msgpack::type::BOOLEAN:
            if (definition->getType() == Def::kBoolean) setBoolValue(definition, value.via.boolean);
            break;
        case msgpack::type::POSITIVE_INTEGER:
        case msgpack::type::NEGATIVE_INTEGER: {
            // Out of the signed 32-bit range: msgpack::type_error, whatever the key's type.
            const auto number = value.as<std::int32_t>();
            if (definition->getType() == Def::kInteger) setIntValue(definition, number);
            break;
        }
        case msgpack::type::FLOAT32:
        case msgpack::type::FLOAT64:
            // msgpack-c widens a 32-bit float to double when unpacking, so via.f64 is valid for
            // both cases. A whole number packed as an integer does not arrive here and is ignored
            // for a float key.
            if (definition->getType() == Def::kFloat)
                setFloatValue(definition, static_cast<float>(value.via.f64));
            break;
        case msgpack::type::STR:
            // MessagePack strings carry a length and no terminating NUL, so the size has to be
            // passed along.
            if (definition->getType() == Def::kString)
                setStringValue(definition, std::string(value.via.str.ptr, value.via.str.size));
            break;
        case msgpack::type::ARRAY:
            // Arrays are handed over without comparing the key's declared type, so readArray has
            // to decide by the key itself.
            readArray(key, MsgPackValue{value});
            break;
        case msgpack::type::MAP:
            // Reached only for keys of the family, since unknown ones were skipped above.
            // Returning here leaves the keys that sort after this one unread, while those before
            // it stay set.
            if (!hasSubchunk(key)) {
                AM_printMessage("Error! no subchunk defined for key %s", key);
                return false;
            }
            // The nested keys are looked up in this chunk's own key list and stored in this
            // chunk's properties; no separate chunk is created.
            parseMap(MsgPackValue{value});
            break;
        default: // nil, binary, extension
            AM_printMessage("can't find property with matching type for name %s\n", key);
            break;
        }
    }
    return true;
}

bool MsgPackChunk::read(const MsgPackStream& in, std::size_t length) {
    const std::size_t size = std::min(length, in.size());
    // msgpack-c reserves a container's elements by their declared count before reading them.
    // Every element takes at least one byte, so no count beyond the data's size can be genuine.
    const msgpack::unpack_limit limit(size, size, size, size, size, size);
    // The handle owns the memory that the unpacked objects refer to, so it must outlive parseMap.
    // Empty or truncated input throws here, before any property is touched.
    const msgpack::object_handle handle = msgpack::unpack(in.data(), size, nullptr, nullptr, limit);
    parseMap(MsgPackValue{handle.get()});
    return doValidateState();
}

bool MsgPackChunk::doValidateState() const {
    for (const SmartEnum* d : keys()) {
        const auto* definition = static_cast<const MsgPackKeyValuePairDefinition*>(d);
        // Arrays have no setter and so never get a property record. Without this exception a
        // required array such as "bankchain" would be reported missing even when it was read;
        // validate() has to check it instead.
        if (definition->isRequired() && definition->getType() != MsgPackKeyValuePairDefinition::kArray &&
            !findProperty(definition))
            throw ValueNotSetException(AM_formatChunkError(
                "Error! doValidateState missing required property \"%s\"\n\n", definition->getKey()));
    }
    return validate();
}

// The caller must pack the map header first, counting getProperties().size() pairs plus any arrays
// it adds itself. A slot with id 5, name "A" and autoname true gives 4 + 7 + 10 = 21 bytes, and
// that is the return value even if out already held data.
std::size_t MsgPackChunk::writeMap(MsgPackStream& out) const {
    const std::size_t before = out.size();
    MsgPackPacker packer(out);
    for (const SmartEnum* d : keys()) {
        const auto* definition = static_cast<const MsgPackKeyValuePairDefinition*>(d);
        const Property* p = findProperty(definition);
        if (!p || definition->getType() == MsgPackKeyValuePairDefinition::kArray) continue;
        AM_packString(packer, definition->getKey());
        switch (definition->getType()) {
        case MsgPackKeyValuePairDefinition::kInteger:
            packer.pack_int32(p->intValue);
            break;
        case MsgPackKeyValuePairDefinition::kBoolean:
            p->boolValue ? packer.pack_true() : packer.pack_false();
            break;
        case MsgPackKeyValuePairDefinition::kFloat:
            packer.pack_float(p->floatValue);
            break;
        // Only strings are left for this branch, because arrays were skipped before their key was
        // packed.
        default:
            AM_packString(packer, p->stringValue);
            break;
        }
    }
    return out.size() - before;
}
