// The table of every routing that uses one watched modulation source: one row per source
// selector whose value equals the watched source, with the depth of its routing.
#pragma once

#include "patching/AM_View_AbstractTableControl.h"

#include <string>
#include <vector>

struct AM_ViewModuleRecord;
struct ParameterInfo;

class AM_View_ModulationTable : public AM_View_AbstractTableControl {
public:
    static constexpr const char* kTypeName = "ModulationTable";
    static constexpr int kRefreshEvery = 16;

    struct Row {
        const ParameterInfo* selector = nullptr;
        const ParameterInfo* depth = nullptr;
        const AM_ViewModuleRecord* module = nullptr;
        float cachedDepth = 0.0f;
    };

    explicit AM_View_ModulationTable(AM_IViewMan* viewMan, const AM_Rect& rect = {0, 0, 300, 300});
    ~AM_View_ModulationTable() override;
    const char* getTypeName() const override { return kTypeName; }

    void parseParameterList(std::vector<Row>& list);
    void updateRows();
    int getRowCount() override { return static_cast<int>(rows.size()); }
    void refreshRows() override { updateRows(); }
    void setSlaveTable(AM_View_AbstractTableControl* table) override;
    void timer() override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    void writeProperties(std::FILE* file) override;

    // Row access of the interactions; row == getRowCount() is the adding row.
    const Row* rowAt(int32_t row) const;
    float getDepth(int32_t row);
    void setDepth(int32_t row, float value);
    // Sets the row's selector to 0 in one undo step.
    void deleteRow(int32_t row);
    // Sets the selector to the watched source in one undo step.
    void assignSelector(const ParameterInfo* selector);
    // The depth of a selector: the parameter of its module named by the selector's unit text.
    virtual const ParameterInfo* findDepthParameter(const ParameterInfo& selector,
                                                    const AM_ViewModuleRecord* module);
    std::string cellText(int32_t row) const;
    // The popup of the adding row: per active module its candidate selectors; a selector in use
    // by another source is shown with that source and cannot be chosen.
    void openSourceChooser(float x, float y);
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;

    static constexpr uint32_t kMenuCommand = 5;
    static constexpr uint32_t kSourceItem = (1u << 16) | kMenuCommand;
    static constexpr uint32_t kSelectorItem = (2u << 16) | kMenuCommand;
    static constexpr int32_t kEditMenuContext = 0x7fffffff;

    int32_t getWatched() const { return watched; }
    const std::vector<Row>& getCandidates() const { return candidates; }
    const std::vector<std::string>& getSourceNames() const { return sourceNames; }
    static int getInstantCounter() { return instantCounter; }

private:
    void setWatched(int32_t value);
    void setParameterWithUndo(const ParameterInfo* parameter, float value);

    std::vector<Row> candidates, rows;
    int32_t watched = -1;
    std::vector<std::string> sourceNames;
    int32_t sourceMin = 0, sourceMax = 0;
    int32_t refreshCounter = 0;
    static int instantCounter;
};
