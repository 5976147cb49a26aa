// The modulation matrices of the instance as the modulation assigner reads them: every module the
// matrix accessor accepts, found once and kept for the life of the view interface.
#include "gui/AM_View_Interface.h"

#include "params/ParameterInfo.h"
#include "voices/AM_IModMatrixProvider.h"
#include "voices/AM_ModMatrixAccess.h"

#include <cstring>

// The view interface seen through the matrix helpers' provider interface.
class AM_View_Interface::MatrixProvider : public AM_IModMatrixProvider {
public:
    explicit MatrixProvider(AM_View_Interface& owner_) : owner(owner_) {}
    const ParameterInfo* getParameterInfo(std::int32_t globalId) override {
        return owner.getParameterInfo(globalId, false);
    }
    float getParameterValue(std::int32_t globalId) override { return owner.getParameterFloat(globalId); }
    void view_setParameter(std::int32_t globalId, float value) override {
        owner.view_setParameter(globalId, &value);
    }
    const ParameterInfo* findParameterByName(const char* moduleName, const char* parameterName) override {
        return owner.findParameterByName(moduleName, parameterName);
    }
    std::int32_t getModuleCount() override { return owner.getNumModules(); }
    const char* getModuleName(std::int32_t moduleIndex) override {
        const AM_ViewModuleRecord* record = owner.getModuleRecord(moduleIndex);
        return record ? record->shortName : nullptr;
    }
    void collectParameterUndo(const char* undoText, const ParameterInfo& parameter) override {
        owner.collectParameterUndo(undoText, parameter);
    }

    AM_View_Interface& owner;
    std::vector<AM_ModMatrixAccess> matrices;
    bool valid = false;
};

void AM_View_Interface::MatrixCacheDeleter::operator()(MatrixProvider* provider) const {
    delete provider;
}

const std::vector<AM_ModMatrixAccess>& AM_View_Interface::getModulationTargets() {
    if (!matrixCache) matrixCache.reset(new MatrixProvider(*this));
    if (!matrixCache->valid) {
        matrixCache->matrices = AM_ModMatrixAccess::collectMatrices(matrixCache.get());
        matrixCache->valid = true;
    }
    return matrixCache->matrices;
}
