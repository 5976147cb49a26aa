// What a host learns when it scans the library through its AAX entry points: the one effect, its
// two components with their fields and properties, the meters, the Create callbacks, and the
// entry points themselves as the built library exports them.
#include "AaxTestHost.h"
#include "engine/AM_PluginDefinition.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace atest;

// Registers the library into a recording Collection, then checks the record from the outside in:
// package, effect, each component, and last the meters the components refer to.
TEST(AM_AAX_Descriptions, TheLibraryDescribesOneEffectWithAMonoAndAStereoComponent) {
    ktest::LogCapture log;
    Collection c;
    ASSERT_EQ(ACFRegisterPlugin(nullptr, &c), AAX_SUCCESS);
    EXPECT_TRUE(log.contains("GetEffectDescriptions()"));
    EXPECT_TRUE(log.contains("0 - com.tavr.Korvane.aax.effect.id"));
    EXPECT_TRUE(log.contains("GetEffectDescriptions() Done!"));
    EXPECT_TRUE(log.contains("AAX processCategory 0"));
    ASSERT_EQ(c.effects.size(), 1u);
    EXPECT_EQ(c.effects[0].first, "com.tavr.Korvane.aax.effect.id");
    EXPECT_EQ(c.manufacturer, "tavr");
    EXPECT_EQ(c.packageNames, std::vector<std::string>{"Korvane"});
    EXPECT_EQ(c.packageVersion, 1u);

    const EffectDescriptor& e = *c.effects[0].second;
    EXPECT_EQ(e.names, std::vector<std::string>{"Korvane"});
    EXPECT_EQ(e.categories, std::vector<std::uint32_t>{2048});
    EXPECT_NE(e.createGui(), nullptr); // the editor's factory
    ASSERT_EQ(e.components.size(), 2u);

    // stems, meterIds and native share one index with e.components: 0 is mono, 1 is stereo. A
    // change in the order of the components has to be followed in all of them.
    const std::int32_t stems[2] = {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo};
    const std::vector<AAX_CTypeID> meterIds[2] = {
        {AAX_FourCC("Min "), AAX_FourCC("MdsO")},
        {AAX_FourCC("MinL"), AAX_FourCC("MinR"), AAX_FourCC("MdsL"), AAX_FourCC("MdsR")}};
    std::int32_t native[2] = {};
    for (int k = 0; k < 2; ++k) {
        const ComponentRecord& r = e.components[static_cast<std::size_t>(k)];
        // The whole map is compared, so an extra field fails the test just as a missing or renamed
        // one does.
        const std::map<AAX_CFieldIndex, std::string> fields = {
            {0, "data in"},  {1, "midi"},      {2, "midi"},          {3, "midi"},   {4, "private data"},
            {5, "audio in"}, {6, "audio out"}, {7, "buffer length"}, {8, "meters"},
        };
        EXPECT_EQ(r.fields, fields) << k; // no side chain on field 9
        EXPECT_EQ(r.meters, meterIds[k]);
        EXPECT_EQ(r.packetSize, 4u);
        EXPECT_EQ(r.portType, 1);
        EXPECT_EQ(r.privateDataSize, 8);
        EXPECT_EQ(r.midiNodes.at(1), std::make_pair(std::string("Korvane MIDI In"), 0xFFFFu));
        EXPECT_EQ(r.midiNodes.at(2), std::make_pair(std::string("Korvane MIDI Out"), 0xFFFFu));
        EXPECT_EQ(r.midiNodes.at(3), std::make_pair(std::string("Korvane MIDI Transport"), 0xFFFFu));
        EXPECT_EQ(r.midiTypes.at(1), AAX_eMIDINodeType_LocalInput);
        EXPECT_EQ(r.midiTypes.at(2), AAX_eMIDINodeType_LocalOutput);
        EXPECT_EQ(r.midiTypes.at(3), AAX_eMIDINodeType_Transport);
        ASSERT_NE(r.proc, nullptr);
        ASSERT_NE(r.properties, nullptr);
        const PropertyMap& m = *r.properties;
        EXPECT_EQ(m.at(AAX_eProperty_ManufacturerID), static_cast<AAX_CPropertyValue>(AAX_FourCC("TQfX")));
        EXPECT_EQ(m.at(AAX_eProperty_ProductID), static_cast<AAX_CPropertyValue>(AAX_FourCC("TpQ4")));
        EXPECT_EQ(m.at(AAX_eProperty_InputStemFormat), stems[k]);
        EXPECT_EQ(m.at(AAX_eProperty_OutputStemFormat), stems[k]);
        EXPECT_EQ(m.at(AAX_eProperty_CanBypass), 1);
        EXPECT_FALSE(m.has(AAX_eProperty_SupportsSideChainInput));
        native[k] = m.at(AAX_eProperty_PlugInID_Native);
        // The native id is the product code plus eight times the stem format, which gives each
        // component its own id. Mono adds 8 * 1 = 8 and stereo 8 * 65538 = 524304, hence the
        // difference of 524296 checked after the loop.
        EXPECT_EQ(native[k],
                  static_cast<std::int32_t>(AAX_FourCC("TpQ4") + static_cast<std::uint32_t>(stems[k]) * 8u));
    }
    EXPECT_NE(e.components[0].proc, e.components[1].proc);
    EXPECT_EQ(native[1] - native[0], 8 * (65538 - 1));
    EXPECT_TRUE(log.contains("aax NativeID " + std::to_string(native[0])));

    struct MeterCase {
        const char* id;
        const char* name;
        AAX_CPropertyValue type;
    };
    // In the order the effect registers them, since the loop compares by index. The six are the
    // union of both components' lists: two for mono and four for stereo, with type 0 for inputs
    // and 1 for outputs.
    const MeterCase meters[] = {{"Min ", "Input", 0},  {"MinL", "LeftIn", 0},  {"MinR", "RightIn", 0},
                                {"MdsO", "Output", 1}, {"MdsL", "LeftOut", 1}, {"MdsR", "RightOut", 1}};
    ASSERT_EQ(e.meters.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        const std::string id(meters[k].id);
        // Packs the characters with the first in the top byte, so "Min " becomes 0x4D696E20. The
        // blank counts as the fourth character and must stay in the table.
        const AAX_CTypeID want = static_cast<AAX_CTypeID>(id[0]) << 24 |
                                 static_cast<AAX_CTypeID>(id[1]) << 16 |
                                 static_cast<AAX_CTypeID>(id[2]) << 8 | static_cast<AAX_CTypeID>(id[3]);
        EXPECT_EQ(e.meters[k].id, want) << k;
        EXPECT_EQ(e.meters[k].name, meters[k].name);
        EXPECT_EQ(e.meters[k].properties->at(AAX_eProperty_Meter_Type), meters[k].type);
        EXPECT_EQ(e.meters[k].properties->at(AAX_eProperty_Meter_Orientation), 0);
    }
}

TEST(AM_AAX_Descriptions, CategoryCodesMapToAAXCategoryBits) {
    // The mapping is not one to one: codes 2 and 7 share 32, and 4 and 8 share 64. Codes outside 0
    // to 8 give no bits at all.
    const std::pair<std::int32_t, std::uint32_t> cases[] = {{-1, 0}, {0, 2048}, {1, 16}, {2, 32},
                                                            {3, 8},  {4, 64},   {5, 1},  {6, 2},
                                                            {7, 32}, {8, 64},   {9, 0},  {1000, 0}};
    for (const auto& [code, bits] : cases)
        EXPECT_EQ(AM_AAX_categoryOf(code), bits) << code;
}

// A create callback takes no arguments, so its index has to be part of the function itself. That
// is why callbacks 0 and 1 must be different pointers, and why only a fixed range, 0 to 15, has
// one.
TEST(AM_AAX_Descriptions, EveryCreateCallbackLogsItsIndexAndMakesAnInstanceForItsRecord) {
    for (std::int32_t i : {0, 7, 15}) {
        ktest::LogCapture log;
        AAX_CEffectParametersCreateProc create = AM_AAX_createCallback(i);
        ASSERT_NE(create, nullptr) << i;
        std::unique_ptr<AAX_CEffectParameters> made(create());
        EXPECT_NE(dynamic_cast<AM_AAX_Parameters*>(made.get()), nullptr);
        EXPECT_TRUE(log.contains("Create " + std::to_string(i)));
    }
    EXPECT_NE(AM_AAX_createCallback(0), AM_AAX_createCallback(1));
    EXPECT_EQ(AM_AAX_createCallback(16), nullptr);
    EXPECT_EQ(AM_AAX_createCallback(-1), nullptr);
}

TEST(AM_AAX_Descriptions, AHostWithoutDescriptorsGetsNoEffect) {
    // A host whose NewDescriptor fails. Registration must report the null object and add nothing,
    // and a null collection gets the same error.
    class Empty : public Collection {
    public:
        AAX_IEffectDescriptor* NewDescriptor() override { return nullptr; }
    } c;
    EXPECT_EQ(ACFRegisterPlugin(nullptr, &c), AAX_ERROR_NULL_OBJECT);
    EXPECT_TRUE(c.effects.empty());
    EXPECT_EQ(ACFRegisterPlugin(nullptr, nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST(AM_AAX_Entry, TheEntryPointsStartDescribeFactorAndAnswerTheUnloadQuery) {
    EXPECT_EQ(ACFStartup(nullptr), AAX_SUCCESS);
    std::uint64_t version = 0;
    EXPECT_EQ(ACFGetSDKVersion(&version), AAX_SUCCESS);
    EXPECT_NE(version, 0u);
    EXPECT_EQ(ACFGetSDKVersion(nullptr), AAX_ERROR_NULL_OBJECT);
    // Starts as a non-null dummy, so the null check afterwards proves that the failing call
    // cleared the output instead of leaving it untouched.
    void* component = reinterpret_cast<void*>(1);
    EXPECT_NE(ACFRegisterComponent(nullptr, 0, &component), AAX_SUCCESS);
    EXPECT_EQ(component, nullptr);

    void* factory = nullptr;
    ASSERT_EQ(ACFGetClassFactory(nullptr, "com.tavr.Korvane.aax.effect.id", &factory), AAX_SUCCESS);
    EXPECT_EQ(factory, reinterpret_cast<void*>(AM_AAX_createCallback(0)));
    // factory still holds the callback from the successful lookup, so the null seen next can only
    // come from this failed call.
    EXPECT_NE(ACFGetClassFactory(nullptr, "com.tavr.Other.aax.effect.id", &factory), AAX_SUCCESS);
    EXPECT_EQ(factory, nullptr);

    EXPECT_EQ(ACFCanUnloadNow(nullptr), AAX_SUCCESS);
    {
        // One live instance is enough to make the library busy. The inner scope destroys it before
        // the next query, which must then allow unloading again; an instance leaked by an earlier
        // test in the same process would break both success checks.
        std::unique_ptr<AAX_CEffectParameters> made(AM_AAX_createCallback(0)());
        EXPECT_EQ(ACFCanUnloadNow(nullptr), kACF_Busy);
    }
    EXPECT_EQ(ACFCanUnloadNow(nullptr), AAX_SUCCESS);
    EXPECT_EQ(ACFShutdown(nullptr), AAX_SUCCESS);
}

TEST(AM_AAX_Entry, TheBuiltLibraryExportsTheSevenEntryPoints) {
    // Read from the library's dynamic symbol table rather than loaded: a second copy of the whole
    // system in this process would run its static set-up twice.
    const std::string command = std::string("nm -D --defined-only ") + KORVANE_PLUGIN_FILE;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::string table;
    char line[512];
    // A line longer than the buffer arrives in pieces, and appending them restores it, so no
    // symbol name is cut.
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr)
        table += line;
    // nm marks a global function in the text section with T. The blank before the name and the
    // newline after it force a match on the whole name, so a longer symbol with the same beginning
    // does not count. If nm itself fails, the table stays empty and each name is reported.
    for (const char* name : {"ACFCanUnloadNow", "ACFGetClassFactory", "ACFGetSDKVersion",
                             "ACFRegisterComponent", "ACFRegisterPlugin", "ACFShutdown", "ACFStartup"})
        EXPECT_NE(table.find(std::string(" T ") + name + "\n"), std::string::npos) << name;
    // Their helpers stay inside.
    EXPECT_EQ(table.find("GetEffectDescriptions"), std::string::npos);
}

TEST(AM_AAX_Descriptions, ARecordBeyondTheSixteenCallbacksTakesTheFirstOnesAndSaysSo) {
    PluginDefinition* table = AM_pluginDefinitions();
    // The test overwrites the global definition table in place, so all 18 entries it touches are
    // saved first.
    std::vector<PluginDefinition> saved(table, table + 18);
    for (int i = 1; i < 18; ++i) {
        // Each copy of record 0 gets its own name and plugin id, since the effect id is built from
        // the name: "Extra16" becomes com.tavr.Extra16.aax.effect.id.
        table[i] = table[0];
        std::snprintf(table[i].name, sizeof table[i].name, "Extra%d", i);
        table[i].pluginId = table[0].pluginId + i;
    }
    table[17] = PluginDefinition(); // ends the table after record 16
    ktest::LogCapture log;
    Collection c;
    ACFRegisterPlugin(nullptr, &c);
    // The table is restored before the first assertion, because a failing ASSERT returns at once
    // and would leave the extra records in place for later tests.
    for (int i = 0; i < 18; ++i)
        table[i] = saved[static_cast<std::size_t>(i)];
    ASSERT_EQ(c.effects.size(), 17u);
    EXPECT_EQ(c.effects[16].first, "com.tavr.Extra16.aax.effect.id");
    EXPECT_TRUE(log.contains("AAX: Invalid indexInPlugDef 16"));
    // Records 0 to 16 make 17 effects for 16 callbacks. Record 15 still has its own, while record
    // 16 falls back to callback 0.
    EXPECT_EQ(c.effects[16].second->create(), AM_AAX_createCallback(0));
    EXPECT_EQ(c.effects[15].second->create(), AM_AAX_createCallback(15));
}
