// The public parameter table: the host slot of every published parameter and the name the host
// shows, read once per plug-in identity from "com.<maker>.<product>.publicparams.txt" in the
// support folder, so that an automation set-up keeps its slots when the plug-in gains
// parameters. Without the file every slot s holds published parameter s.
//
// Life: built and cross-referenced on the main thread while the first instance of an identity
// loads its preferences; read-only afterwards (the parameter manager applies it).
#pragma once

#include "foundation/AM_Object.h"

#include <cstdint>
#include <vector>

class AM_IParameterProvider;
struct AM_ProductNames;

struct ParamTableItem : AM_Object {
    std::int32_t hostSlot = -1;  // -1 until assigned
    std::int32_t itemIndex = 0;  // its published index
    char displayName[24] = {};   // at most 23 characters
    char moduleAndName[24] = {}; // "module:parameter", at most 23 characters
    std::int32_t publishedIndex = -1;
    std::int32_t globalId = -1;
    const char* getName() const override { return "ParamTableItem"; }
};

class CustomParamTable : public AM_Object {
public:
    CustomParamTable() = default;
    ~CustomParamTable() override;
    const char* getName() const override { return "CustomParamTable"; }

    // One item per published parameter of the provider, named by its long name; every slot free.
    void build(AM_IParameterProvider& provider);
    // Reads the file of the product and gives every item a host slot.
    void createCrossReference(AM_IParameterProvider& provider, const AM_ProductNames& product);
    // The same from a text (the file's contents), for the cross reference's second half.
    void crossReferenceText(AM_IParameterProvider& provider, const char* text);

    std::int32_t getCount() const { return count; }
    const ParamTableItem& item(std::int32_t published) const {
        return *items[static_cast<std::size_t>(published)];
    }
    // Host slot -> published index / global id; -1 when unassigned.
    std::int32_t publishedOfSlot(std::int32_t slot) const { return slotToPublished[slot]; }
    std::int32_t globalOfSlot(std::int32_t slot) const { return slotToGlobal[slot]; }

private:
    void assign(std::int32_t slot, std::int32_t published, std::int32_t globalId, const char* module,
                const char* parameter, const char* displayName);
    void fillFreeSlots(AM_IParameterProvider& provider);
    void freeArrays();

    std::int32_t count = 0;
    std::vector<ParamTableItem*> items;      // owned
    std::int32_t* slotToPublished = nullptr; // tracked, count entries
    std::int32_t* slotToGlobal = nullptr;    // tracked, count entries
    std::int32_t moved = 0;
};
