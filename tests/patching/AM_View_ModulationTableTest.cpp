// The modulation table over a small engine of two selectors and a depth: candidates, rows that
// follow the selector values, deleting and depth drags, and the watched source in the script.
#include "patching/AM_View_ModulationTable.h"

#include "gui/OverlayRig.h"
#include "params/ParameterInfo.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace modtabletest {

// "PCore" parameters with two source selectors; the first names its depth "Dep1". Value texts
// are "Page <n>", so the source names hold a blank.
class SelectorInterface : public koverlay::OverlayInterface {
public:
    SelectorInterface() {
        for (const char* n : {"Sel1", "Sel2"}) {
            ParameterInfo* s = add(n, AM_ParamKind::kInteger, 0.0f, n[3] == '1' ? 8.0f : 3.0f);
            s->flags |= AM_ParamFlag::kModSource;
            s->moduleIndex = 5;
        }
        std::snprintf(records["Sel1"]->unit, sizeof records["Sel1"]->unit, "Dep1");
        add("Dep1", AM_ParamKind::kFloat, -1.0f, 1.0f)->moduleIndex = 5;
        std::snprintf(module.shortName, sizeof module.shortName, "PCore");
        std::snprintf(module.longName, sizeof module.longName, "LFO 1");
        module.moduleNumber = 5;
    }
    std::int32_t getNumParameters(bool) override { return static_cast<std::int32_t>(records.size()) + 1; }
    const AM_ViewModuleRecord* getModuleRecord(std::int32_t number) override { return number == 5 ? &module : nullptr; }
    void set(const char* n, float v) { floats[idOf(n)] = v; }
    float get(const char* n) { return floats[idOf(n)]; }
    AM_ViewModuleRecord module;
};

// The offscreen editor over that interface, with one table.
struct Rig {
    Rig() {
        manager = std::make_unique<kinit::InitViewMan>(&vi);
        AM_ViewPluginDescription d;
        d.product = kviewman::product();
        d.instanceKey = "modtable-tests";
        manager->setPluginDescription(d);
        manager->initialize(AM_Rect{0.0f, 0.0f, 500.0f, 400.0f});
        top = new AM_View_Pane(manager.get(), {0.0f, 0.0f, 500.0f, 400.0f});
        manager->registerControl(top, nullptr);
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        table = new AM_View_ModulationTable(manager.get());
        table->setName("Mods");
        top->addChild(table, AM_ViewControl::kAllLayers, false);
        table->setVisible(true, AM_ViewControl::kAllLayers, false);
    }
    ~Rig() {
        manager->beforeDelete();
        manager.reset();
    }
    // Source "Page 3" watched and routed through Sel1.
    void watchPage3WithSel1() {
        table->readProperty("watchedModSource", 0, "Page 3");
        vi.set("Sel1", 3.0f);
        table->updateRows();
    }
    std::string script() {
        char buffer[4096] = {};
        std::FILE* f = fmemopen(buffer, sizeof buffer, "w");
        table->writeProperties(f);
        std::fclose(f);
        return buffer;
    }
    kviewman::DataFolder data;
    SelectorInterface vi;
    std::unique_ptr<kinit::InitViewMan> manager;
    AM_View_Pane* top = nullptr;
    AM_View_ModulationTable* table = nullptr;
};

} // namespace modtabletest

using modtabletest::Rig;

TEST(AM_View_ModulationTable, CandidatesFollowTheWatchedSource) {
    Rig r;
    EXPECT_EQ(r.table->getWatched(), -1);
    EXPECT_EQ(r.table->getCandidates().size(), 2u);
    EXPECT_EQ(r.table->getRowCount(), 0);
    ASSERT_EQ(r.table->getSourceNames().size(), 8u); // the widest selector, 0..8
    EXPECT_EQ(r.table->getSourceNames()[3], "Page 3");

    // The whole name is matched, though it has a blank; Sel2 (maximum 3) cannot select it.
    r.table->readProperty("watchedModSource", 0, "Page 3");
    EXPECT_EQ(r.table->getWatched(), 3);
    ASSERT_EQ(r.table->getCandidates().size(), 1u);
    EXPECT_STREQ(r.table->getCandidates()[0].selector->shortName, "Sel1");
    {
        ktest::LogCapture log;
        r.table->readProperty("watchedModSource", 0, "Nothing here");
        EXPECT_TRUE(log.contains("ERROR: mod source 'Nothing' not found.. that's suboptimal.."));
        EXPECT_EQ(r.table->getWatched(), 3);
    }
}

TEST(AM_View_ModulationTable, RowsFollowTheSelectorValues) {
    Rig r;
    r.watchPage3WithSel1();
    ASSERT_EQ(r.table->getRowCount(), 1);
    EXPECT_EQ(r.table->cellText(0), "LFO 1:Sel1");
    EXPECT_EQ(r.table->cellText(1), "-click to assign-");

    // Changed elsewhere: the row goes at the 16th timer call.
    r.vi.set("Sel1", 2.0f);
    ktest::LogCapture log;
    for (int i = 0; i < 15; ++i) r.table->timer();
    EXPECT_EQ(r.table->getRowCount(), 1);
    r.table->timer();
    EXPECT_EQ(r.table->getRowCount(), 0);
    EXPECT_TRUE(log.contains("removing LFO 1 Sel1"));
}

TEST(AM_View_ModulationTable, DeleteClearsTheSelectorAndDepthDragsSetTheDepth) {
    Rig r;
    r.watchPage3WithSel1();
    ASSERT_EQ(r.table->getRowCount(), 1);

    AbstractTableColumnInteraction* depth = r.table->getColumns()[1]->getInteraction();
    depth->beginPress({0, 0}, 0, 0);
    EXPECT_TRUE(depth->onMouseDrag({10, 0}, {10, 0})); // right raises
    depth->endPress();
    EXPECT_NEAR(r.vi.get("Dep1"), 0.05f, 1e-5f);
    depth->doubleClick({0, 0}, 0); // back to the default, 0
    EXPECT_FLOAT_EQ(r.vi.get("Dep1"), 0.0f);

    AbstractTableColumnInteraction* del = r.table->getColumns()[3]->getInteraction();
    del->beginPress({0, 0}, 0, 0);
    del->endPress();
    EXPECT_FLOAT_EQ(r.vi.get("Sel1"), 0.0f);
    EXPECT_EQ(r.table->getRowCount(), 0);
}

TEST(AM_View_ModulationTable, TheWatchedSourceIsWrittenByItsWholeName) {
    Rig r;
    EXPECT_EQ(r.script().find("watchedModSource"), std::string::npos);
    r.table->readProperty("watchedModSource", 0, "Page 0");
    EXPECT_EQ(r.table->getWatched(), 0);
    EXPECT_EQ(r.script().find("watchedModSource"), std::string::npos);
    r.table->readProperty("watchedModSource", 0, "Page 5");
    EXPECT_NE(r.script().find("\nPROPERTY control='Mods' name='watchedModSource' id='1' value='Page 5'"),
              std::string::npos);
}
