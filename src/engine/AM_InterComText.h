// An InterCom text "\@name,name\#subject\+body" split into its parts. "\@", "\#" and "\+" switch
// the field, a comma starts the next addressee, any other escaped character stays as it is
// (backslash included). Fields are cut at their sizes; names beyond the last slot are dropped and
// flagged. At most limit characters are read.
#pragma once

#include <cstdint>

template <std::int32_t NameSize, std::int32_t SubjectSize, std::int32_t BodySize, std::int32_t MaxAddressees>
struct AM_InterComParts {
    char addressees[MaxAddressees][NameSize] = {};
    std::int32_t addresseeCount = 0;
    char subject[SubjectSize] = {};
    char body[BodySize] = {};
    bool tooManyAddressees = false;
};

template <std::int32_t NameSize, std::int32_t SubjectSize, std::int32_t BodySize, std::int32_t MaxAddressees>
void AM_splitInterComText(const char* text, std::int32_t limit,
                          AM_InterComParts<NameSize, SubjectSize, BodySize, MaxAddressees>& out) {
    enum Field { kBody, kAddressee, kSubject } field = kBody;
    std::int32_t bodyLength = 0, subjectLength = 0, nameLength = 0;
    bool discarding = false; // inside a name beyond the last slot
    auto startName = [&]() {
        nameLength = 0;
        discarding = out.addresseeCount >= MaxAddressees;
        if (discarding)
            out.tooManyAddressees = true;
        else
            ++out.addresseeCount;
    };
    // Nothing is written past a terminator's place.
    auto put = [&](char c) {
        switch (field) {
        case kBody:
            if (bodyLength < BodySize - 1) out.body[bodyLength++] = c;
            break;
        case kSubject:
            if (subjectLength < SubjectSize - 1) out.subject[subjectLength++] = c;
            break;
        case kAddressee:
            if (!discarding && nameLength < NameSize - 1)
                out.addressees[out.addresseeCount - 1][nameLength++] = c;
            break;
        }
    };
    for (std::int32_t i = 0; i < limit && text[i] != '\0'; ++i) {
        const char c = text[i];
        const char next = i + 1 < limit ? text[i + 1] : '\0';
        if (c == '\\' && next == '@') {
            field = kAddressee;
            startName();
            ++i;
        } else if (c == '\\' && next == '#') {
            field = kSubject;
            ++i;
        } else if (c == '\\' && next == '+') {
            field = kBody;
            ++i;
        } else if (c == ',' && field == kAddressee) {
            startName();
        } else if (c == '\\' && next != '\0') {
            put(c);
            put(next);
            ++i;
        } else {
            put(c);
        }
    }
}
