/*
 * Checks how AM_ModMatrixAccess binds to matrix modules by name, reaches their slot parameters,
 * resets them to defaults and searches them by source or destination. The tests run against an
 * in-memory provider in which a parameter's ID is its index in two parallel vectors. Its log holds
 * undo records and value changes in one sequence, so their order can be compared as text. Modules
 * and parameters are added before the bind, because the provider hands out pointers into a vector
 * that can move when it grows. The search tests share a fixture whose slots include unused,
 * fractional and unknown destinations.
 */
#include "voices/AM_ModMatrixAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The editor's view of a few modules. Records undo records (with the value they hold) and
// parameter changes in one log, in call order.
class RecordingMatrixView : public AM_IModMatrixProvider {
public:
    // Returns the position in modules, starting at 0. Parameters refer to their module by this
    // number, so the vector must not be reordered.
    int32_t addModule(const std::string& name) {
        modules.push_back(name);
        return static_cast<int32_t>(modules.size()) - 1;
    }
    // The ID is the size before the push, so it indexes both params and values as long as the two
    // grow together here. A push may move their storage, which invalidates pointers and references
    // handed out earlier.
    int32_t addParameter(int32_t module, const char* shortName, float defaultValue = 0.0f) {
        ParameterInfo p(shortName, shortName, 1, -1000.0f, 100000.0f, defaultValue, "");
        p.moduleIndex = module;
        p.ParamID = static_cast<uint32_t>(params.size());
        params.push_back(p);
        values.push_back(defaultValue);
        return static_cast<int32_t>(p.ParamID);
    }
    // The whole slot set of slots 1..count: Dest, Depth, Curve, Qntze, Rect, Slew, SH.
    void addSlots(int32_t module, int count) {
        for (int k = 1; k <= count; ++k) {
            const char* prefixes[] = {"Dest", "Depth", "Curve", "Qntze", "Rect", "Slew", "SH"};
            // The default is 10 * kind + k, which tells the parameters of a slot apart: Depth2
            // gets 10 * 1 + 2 = 12 and SH1 gets 10 * 6 + 1 = 61.
            for (int kind = 0; kind < 7; ++kind)
                addParameter(module, (prefixes[kind] + std::to_string(k)).c_str(), float(10 * kind + k));
        }
    }
    int32_t addMatrix(const std::string& name, int slots, float source) {
        const int32_t m = addModule(name);
        // Only the current value becomes source; the default of the parameter stays 0.
        values[addParameter(m, "Source")] = source;
        addParameter(m, "Via");
        addSlots(m, slots);
        return m;
    }
    // A missing name is reported as a failure, but EXPECT lets the test run on, so the function
    // still has to return something: -1.
    int32_t id(const std::string& module, const std::string& parameter) {
        const ParameterInfo* p = findParameterByName(module.c_str(), parameter.c_str());
        EXPECT_NE(p, nullptr) << module << " " << parameter;
        return p != nullptr ? static_cast<int32_t>(p->ParamID) : -1;
    }
    // Gives a reference, so a test can change a value without going through view_setParameter and
    // without leaving an entry in the log. It is good until the next addParameter.
    float& value(const std::string& module, const std::string& parameter) {
        return values[id(module, parameter)];
    }

    // Null for an ID out of range is how a slot pointing at nothing can be recognised, such as the
    // Dest of 9999 in MatrixFixture.
    const ParameterInfo* getParameterInfo(int32_t globalId) override {
        return globalId >= 0 && globalId < static_cast<int32_t>(params.size()) ? &params[globalId] : nullptr;
    }
    // at() throws on an unknown ID, so reading one fails the test instead of yielding a stray
    // number.
    float getParameterValue(int32_t globalId) override { return values.at(globalId); }
    void view_setParameter(int32_t globalId, float value) override {
        log.push_back("set " + nameOf(globalId) + " " + fmt(value));
        values.at(globalId) = value;
    }
    // Needs both names, since several matrices have a Source and a Dest1. The match is exact,
    // including case, and the lowest ID wins.
    const ParameterInfo* findParameterByName(const char* moduleName, const char* parameterName) override {
        for (const ParameterInfo& p : params)
            if (modules[p.moduleIndex] == moduleName && std::strcmp(p.shortName, parameterName) == 0)
                return &p;
        return nullptr;
    }
    int32_t getModuleCount() override { return static_cast<int32_t>(modules.size()); }
    const char* getModuleName(int32_t moduleIndex) override {
        return moduleIndex >= 0 && moduleIndex < getModuleCount() ? modules[moduleIndex].c_str() : nullptr;
    }
    // Logs the value stored at the moment of the call. A record made after the set would show the
    // new value, so the number in the log proves which came first.
    void collectParameterUndo(const char* undoText, const ParameterInfo& parameter) override {
        const int32_t at = static_cast<int32_t>(parameter.ParamID);
        log.push_back(std::string("undo '") + undoText + "' " + nameOf(at) + " " + fmt(values.at(at)));
    }

    std::string nameOf(int32_t globalId) const { return params.at(globalId).shortName; }
    // %g drops trailing zeros, so 77.0f becomes "77" and the expected logs can use whole numbers.
    static std::string fmt(float v) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        return b;
    }

    std::vector<std::string> modules;
    std::vector<ParameterInfo> params;
    std::vector<float> values;
    std::vector<std::string> log;
};

using MatrixLog = std::vector<std::string>;

} // namespace

TEST(AM_ModMatrixAccess, BindNeedsMatrixNameSourceViaAndFirstDestination) {
    struct Case {
        const char* name;
        std::vector<const char*> parameters;
        bool valid;
        int32_t slots;
    };
    const std::vector<const char*> full = {"Source", "Via", "Dest1", "Dest2"};
    // Validity and slot count are separate results: Osc1 with the full list is invalid and still
    // reports 2 slots. Without Dest1 the count is 0 even if Dest2 exists, because counting starts
    // at the first slot.
    const Case cases[] = {
        {"MM1", full, true, 2},
        {"MM1", {"Source", "Dest1", "Dest2"}, false, 2},
        {"MM1", {"Via", "Dest1", "Dest2"}, false, 2},
        {"MM1", {"Source", "Via", "Dest2"}, false, 0},
        {"MM1", {"Source", "Via", "Dest1", "Dest2", "Dest4"}, true, 2}, // counting stops at the gap
        {"MM1", {"Source", "Via", "Dest1"}, true, 1},
        {"MM01", full, true, 2},
        {"MM123", full, true, 2},
        {"MM", full, false, 2},
        {"MMa", full, false, 2},
        {"MM1a", full, false, 2},
        {"MM-1", full, false, 2},
        {"xMM1", full, false, 2},
        {"mm1", full, false, 2},
        {"Osc1", full, false, 2},
    };
    for (const Case& c : cases) {
        // A new view for each row, so that a module from an earlier row cannot satisfy the lookup.
        RecordingMatrixView view;
        const int32_t m = view.addModule(c.name);
        for (const char* p : c.parameters)
            view.addParameter(m, p);
        const AM_ModMatrixAccess access = AM_ModMatrixAccess::bind(&view, c.name);
        EXPECT_EQ(access.isValid(), c.valid) << c.name << " with " << c.parameters.size();
        EXPECT_EQ(access.getSlotCount(), c.slots) << c.name << " with " << c.parameters.size();
        EXPECT_EQ(access.getModuleName(), c.name);
    }
    RecordingMatrixView view;
    view.addMatrix("MM1", 2, 0.0f);
    EXPECT_FALSE(AM_ModMatrixAccess::bind(&view, nullptr).isValid());
    EXPECT_FALSE(AM_ModMatrixAccess::bind(&view, "").isValid());
    EXPECT_FALSE(AM_ModMatrixAccess::bind(nullptr, "MM1").isValid());
    EXPECT_FALSE(AM_ModMatrixAccess::bind(&view, "MM2").isValid()); // no such module
    // The same view binds under its right name, so the failures above come from the arguments and
    // not from the view.
    EXPECT_TRUE(AM_ModMatrixAccess::bind(&view, "MM1").isValid());
}

TEST(AM_ModMatrixAccess, SlotParametersAreNamedPrefixAndSlotNumberWithoutPadding) {
    RecordingMatrixView view;
    const int32_t m = view.addMatrix("MM7", 2, 0.0f);
    // Slots 3 to 11 get a Dest but none of the other six kinds. The count still reaches 11, which
    // shows that it follows Dest alone.
    for (int k = 3; k <= 11; ++k)
        view.addParameter(m, ("Dest" + std::to_string(k)).c_str());
    const AM_ModMatrixAccess access = AM_ModMatrixAccess::bind(&view, "MM7");
    ASSERT_TRUE(access.isValid());
    EXPECT_EQ(access.getSlotCount(), 11);

    const char* prefixes[] = {"Dest", "Depth", "Curve", "Qntze", "Rect", "Slew", "SH"};
    for (int32_t kind = 0; kind < 7; ++kind)
        for (int32_t slot = 0; slot < 2; ++slot) {
            // Slots count from 0 and names from 1, so slot 0 of kind 0 is Dest1. Both lookups must
            // return the same address, which stays stable because nothing is added to the view
            // after the bind.
            const ParameterInfo* p = access.getTargetParameter(kind, slot);
            ASSERT_NE(p, nullptr) << kind << " " << slot;
            EXPECT_EQ(std::string(p->shortName), prefixes[kind] + std::to_string(slot + 1));
            EXPECT_EQ(access.findParameter(prefixes[kind], slot), p);
        }
    ASSERT_NE(access.getTargetParameter(AM_ModMatrixAccess::kDest, 9), nullptr);
    EXPECT_STREQ(access.getTargetParameter(AM_ModMatrixAccess::kDest, 9)->shortName, "Dest10");
    EXPECT_STREQ(access.getTargetParameter(AM_ModMatrixAccess::kDest, 10)->shortName, "Dest11");
    // A slot within the count can still lack a kind: slot 9 has Dest10 but no Depth10. Slot 11
    // would be Dest12, one past the last.
    EXPECT_EQ(access.getTargetParameter(AM_ModMatrixAccess::kDepth, 9), nullptr);
    EXPECT_EQ(access.getTargetParameter(AM_ModMatrixAccess::kDest, 11), nullptr);
    for (int32_t kind : {-1, 7, 8, 100})
        EXPECT_EQ(access.getTargetParameter(kind, 0), nullptr) << kind;
    // The slot number is appended to the given prefix, so this asks for Via1, which does not exist
    // although Via does.
    EXPECT_EQ(access.findParameter("Via", 0), nullptr);
    EXPECT_EQ(AM_ModMatrixAccess().findParameter("Dest", 0), nullptr);
}

TEST(AM_ModMatrixAccess, SetTargetRecordsTheOldValueThenSetsTheDefault) {
    RecordingMatrixView view;
    view.addMatrix("MM1", 2, 0.0f);
    // 77 differs from the default of 12, so the log can tell the old value from the new one.
    view.value("MM1", "Depth2") = 77.0f;
    const AM_ModMatrixAccess access = AM_ModMatrixAccess::bind(&view, "MM1");
    access.setTargetParameter(AM_ModMatrixAccess::kDepth, 1);
    // The parentheses around the list are needed: braces alone do not stop the preprocessor from
    // splitting macro arguments at the commas.
    EXPECT_EQ(view.log, (MatrixLog{"undo 'Change Parameter' Depth2 77", "set Depth2 12"}));
    EXPECT_EQ(view.value("MM1", "Depth2"), 12.0f);

    // No such parameter: nothing recorded, nothing set.
    view.log.clear();
    // Kind 7 is one past the last, slot 2 would be Dest3 in a matrix of two slots, and the third
    // object is bound to nothing.
    access.setTargetParameter(7, 0);
    access.setTargetParameter(AM_ModMatrixAccess::kDest, 2);
    AM_ModMatrixAccess().setTargetParameter(AM_ModMatrixAccess::kDest, 0);
    EXPECT_TRUE(view.log.empty());
}

TEST(AM_ModMatrixAccess, ClearTargetResetsTheWholeSlotWithSevenUndoRecords) {
    RecordingMatrixView view;
    view.addMatrix("MM1", 2, 3.0f);
    const char* prefixes[] = {"Dest", "Depth", "Curve", "Qntze", "Rect", "Slew", "SH"};
    // Each value is its default plus 100, so old and new differ for every parameter: SH1 goes from
    // 161 to 61.
    for (int slot = 1; slot <= 2; ++slot)
        for (int kind = 0; kind < 7; ++kind)
            view.value("MM1", prefixes[kind] + std::to_string(slot)) = float(100 + 10 * kind + slot);
    const AM_ModMatrixAccess access = AM_ModMatrixAccess::bind(&view, "MM1");
    access.clearTarget(0);
    // The sequence is part of the expectation and differs from the kind numbers: Qntze comes
    // before Curve, and SH before Slew. Each undo record stands directly before its own set.
    EXPECT_EQ(
        view.log,
        (MatrixLog{"undo 'Change Parameter' Dest1 101", "set Dest1 1", "undo 'Change Parameter' Depth1 111",
                   "set Depth1 11", "undo 'Change Parameter' Qntze1 131", "set Qntze1 31",
                   "undo 'Change Parameter' Curve1 121", "set Curve1 21", "undo 'Change Parameter' Rect1 141",
                   "set Rect1 41", "undo 'Change Parameter' SH1 161", "set SH1 61",
                   "undo 'Change Parameter' Slew1 151", "set Slew1 51"}));
    for (int kind = 0; kind < 7; ++kind) {
        const std::string name = prefixes[kind];
        EXPECT_EQ(view.value("MM1", name + "1"), float(10 * kind + 1)) << name;
        EXPECT_EQ(view.value("MM1", name + "2"), float(100 + 10 * kind + 2)) << name; // other slot untouched
    }
    EXPECT_EQ(view.value("MM1", "Source"), 3.0f);
}

TEST(AM_ModMatrixAccess, MatrixListKeepsTheValidModulesInModuleOrder) {
    RecordingMatrixView view;
    view.addModule("PCore");
    view.addMatrix("MM2", 1, 0.0f);
    // MMx has the complete parameter set and is rejected for its name alone, whereas MM3 below has
    // a proper name but no Via.
    view.addMatrix("MMx", 2, 0.0f);
    const int32_t noVia = view.addModule("MM3");
    view.addParameter(noVia, "Source");
    view.addParameter(noVia, "Dest1");
    view.addMatrix("MM1", 3, 0.0f);
    const auto matrices = AM_ModMatrixAccess::collectMatrices(&view);
    ASSERT_EQ(matrices.size(), 2u);
    // MM2 was added before MM1, so the list follows the module index and not the number in the
    // name.
    EXPECT_EQ(matrices[0].getModuleName(), "MM2");
    EXPECT_EQ(matrices[0].getSlotCount(), 1);
    EXPECT_EQ(matrices[1].getModuleName(), "MM1");
    EXPECT_EQ(matrices[1].getSlotCount(), 3);
    EXPECT_EQ(matrices[1].getProvider(), &view);

    // A module set without matrices, as this product's, gives empty lists.
    RecordingMatrixView product;
    const int32_t osc = product.addModule("Osc1");
    product.addParameter(osc, "Pitch");
    // A Source parameter does not make a matrix of a module whose name does not fit.
    product.addParameter(osc, "Source");
    const auto none = AM_ModMatrixAccess::collectMatrices(&product);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(AM_ModMatrixAccess::findBySource(none, 0).empty());
    EXPECT_TRUE(AM_ModMatrixAccess::findByDestination(none, 0).empty());
    EXPECT_TRUE(AM_ModMatrixAccess::collectMatrices(nullptr).empty());
}

namespace {

// PCore, Osc1 (Pitch, Tune), Filt1 (Cutoff), then MM1 (source 5, 2 slots), MM2 (source 7, 3 slots),
// MM3 (source 5, 2 slots).
struct MatrixFixture {
    // The order of the calls fixes the IDs: Volume 0, Pitch 1, Tune 2, Cutoff 3. Volume occupies
    // 0, the value of an unused slot, which keeps the three searched IDs above it. Every Dest is
    // overwritten below, since the defaults 1, 2 and 3 from addSlots would point at Pitch, Tune
    // and Cutoff.
    MatrixFixture() {
        view.addParameter(view.addModule("PCore"), "Volume");
        const int32_t osc = view.addModule("Osc1");
        pitch = view.addParameter(osc, "Pitch");
        tune = view.addParameter(osc, "Tune");
        cutoff = view.addParameter(view.addModule("Filt1"), "Cutoff");
        view.addMatrix("MM1", 2, 5.0f);
        // 7.9 has to be found as source 7 and not as 8, so the fraction is cut off and not
        // rounded.
        view.addMatrix("MM2", 3, 7.9f);
        view.addMatrix("MM3", 2, 5.0f);
        view.value("MM1", "Dest1") = float(pitch);
        view.value("MM1", "Dest2") = 0.0f; // unused
        view.value("MM2", "Dest1") = float(pitch);
        view.value("MM2", "Dest2") = 0.0f;
        view.value("MM2", "Dest3") = float(cutoff);
        view.value("MM3", "Dest1") = 9999.0f; // names no parameter
        // This is 2.7, which must read as 2, Tune. Rounding would give 3 and list the slot under
        // Cutoff.
        view.value("MM3", "Dest2") = float(tune) + 0.7f;
        matrices = AM_ModMatrixAccess::collectMatrices(&view);
    }
    // A slot entry reduced to plain values, so that whole result lists can be compared and
    // printed. slot counts from 0, and destination is the parameter ID.
    struct Row {
        int32_t source;
        std::string matrix;
        int32_t slotCount, slot;
        std::string module;
        int32_t destination;
        std::string name;
        bool operator==(const Row&) const = default;
    };
    static std::vector<Row> rows(const std::vector<AM_ModMatrixSlotEntry>& entries) {
        std::vector<Row> out;
        for (const auto& e : entries)
            out.push_back({e.source, e.matrix.getModuleName(), e.slotCount, e.slot, e.destinationModule,
                           static_cast<int32_t>(e.destination.ParamID), e.destination.shortName});
        return out;
    }
    // The matrices refer to this view by address, so a copied fixture would go on searching the
    // view of the original.
    RecordingMatrixView view;
    int32_t pitch = 0, tune = 0, cutoff = 0;
    std::vector<AM_ModMatrixAccess> matrices;
};

// gtest finds this through argument-dependent lookup, so it must stay in the namespace of Row.
// Without it a failed comparison would print Row as raw bytes.
void PrintTo(const MatrixFixture::Row& r, std::ostream* os) {
    *os << "{" << r.source << " " << r.matrix << " " << r.slotCount << " " << r.slot << " " << r.module << " "
        << r.destination << " " << r.name << "}";
}

} // namespace

TEST(AM_ModMatrixAccess, FindBySourceListsUsedSlotsOfMatricesWithThatSource) {
    MatrixFixture f;
    ASSERT_EQ(f.matrices.size(), 3u);
    using Row = MatrixFixture::Row;
    // MM1 contributes slot 0 only, because its Dest2 is 0. MM3 contributes slot 1 only, because
    // its Dest1 names no parameter.
    EXPECT_EQ(MatrixFixture::rows(AM_ModMatrixAccess::findBySource(f.matrices, 5)),
              (std::vector<Row>{{5, "MM1", 2, 0, "Osc1", f.pitch, "Pitch"},
                                {5, "MM3", 2, 1, "Osc1", f.tune, "Tune"}}));
    EXPECT_EQ(MatrixFixture::rows(AM_ModMatrixAccess::findBySource(f.matrices, 7)),
              (std::vector<Row>{{7, "MM2", 3, 0, "Osc1", f.pitch, "Pitch"},
                                {7, "MM2", 3, 2, "Filt1", f.cutoff, "Cutoff"}}));
    EXPECT_TRUE(AM_ModMatrixAccess::findBySource(f.matrices, 8).empty());
    EXPECT_TRUE(AM_ModMatrixAccess::findBySource(f.matrices, 0).empty());
    const auto entries = AM_ModMatrixAccess::findBySource(f.matrices, 5);
    // ASSERT ends the test on an empty list, before entries[0] is read.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].matrix.getProvider(), &f.view);
}

TEST(AM_ModMatrixAccess, FindByDestinationListsSlotsPointingAtTheParameterWithTheirSource) {
    MatrixFixture f;
    using Row = MatrixFixture::Row;
    // The results keep the order of the matrices, and the source of MM2 appears as 7, cut from
    // 7.9.
    EXPECT_EQ(MatrixFixture::rows(AM_ModMatrixAccess::findByDestination(f.matrices, f.pitch)),
              (std::vector<Row>{{5, "MM1", 2, 0, "Osc1", f.pitch, "Pitch"},
                                {7, "MM2", 3, 0, "Osc1", f.pitch, "Pitch"}}));
    EXPECT_EQ(MatrixFixture::rows(AM_ModMatrixAccess::findByDestination(f.matrices, f.tune)),
              (std::vector<Row>{{5, "MM3", 2, 1, "Osc1", f.tune, "Tune"}}));
    EXPECT_EQ(MatrixFixture::rows(AM_ModMatrixAccess::findByDestination(f.matrices, f.cutoff)),
              (std::vector<Row>{{7, "MM2", 3, 2, "Filt1", f.cutoff, "Cutoff"}}));
    // A slot whose "Dest" names no parameter is left out rather than read.
    EXPECT_TRUE(AM_ModMatrixAccess::findByDestination(f.matrices, 9999).empty());
}
