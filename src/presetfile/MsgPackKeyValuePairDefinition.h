// A key of a MessagePack chunk: its text, the kind of value it carries and whether a chunk must
// hold it. The keys of one chunk kind form a family (NKS_ChunkProperties.h); every definition is a
// static object that lives until the end of the program, and chunks refer to them by identity.
#pragma once

#include "foundation/AM_AudioPrefEnums.h"

#include <cstdint>
#include <vector>

class MsgPackKeyValuePairDefinition : public SmartEnum {
public:
    // Value type codes.
    enum Type : std::int32_t { kInteger = 0, kBoolean = 1, kFloat = 2, kString = 3, kArray = 4 };

    MsgPackKeyValuePairDefinition(const char* key, std::int32_t type, bool required)
        : SmartEnum(key), type(type), required(required) {}

    const char* getKey() const { return getName(); }
    std::int32_t getType() const { return type; }
    bool isRequired() const { return required; }

    // The definition of this family whose key equals text exactly; nullptr when none.
    const MsgPackKeyValuePairDefinition* findDefinition(const char* text) const {
        return static_cast<const MsgPackKeyValuePairDefinition*>(findValue(text));
    }

private:
    std::int32_t type;
    bool required;
};
