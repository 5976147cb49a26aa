// The effect-parameters base: parameter manager and neutral answers.
#include "sdk/aax/AAX_CEffectParameters.h"

#include <cstring>

void AAX_CParameterManager::AddParameter(AAX_IParameter* parameter) {
    // The manager takes ownership, so the caller must not delete the parameter. Null is ignored,
    // and the order of adding sets the index.
    if (parameter != nullptr) parameters_.emplace_back(parameter);
}

AAX_IParameter* AAX_CParameterManager::GetParameter(std::int32_t index) const {
    // The negative test comes before the cast to an unsigned index. GetParameterByID relies on it:
    // an unknown id arrives here as -1 and becomes null.
    if (index < 0 || index >= NumParameters()) return nullptr;
    return parameters_[static_cast<std::size_t>(index)].get();
}

std::int32_t AAX_CParameterManager::GetParameterIndex(AAX_CParamID id) const {
    if (id == nullptr) return -1;
    // Compares the text, not the pointer, and letter case counts. If two parameters share an
    // identifier, the first added is found.
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        if (std::strcmp(parameters_[i]->Identifier(), id) == 0) return static_cast<std::int32_t>(i);
    return -1;
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) const {
    return GetParameter(GetParameterIndex(id));
}

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller) {
    // Set before EffectInit, so that the effect's own set-up can already use the controller. Its
    // result is passed on as the result of the whole initialisation.
    mController = controller;
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize() {
    // Pointers obtained from the manager earlier must not be used after this.
    mParameterManager.RemoveAllParameters();
    return AAX_SUCCESS;
}

// The base accepts any notification and does nothing with it.
AAX_Result AAX_CEffectParameters::NotificationReceived(AAX_CTypeID, const void*, std::uint32_t) {
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(std::int32_t* count) const {
    if (count == nullptr) return AAX_ERROR_NULL_OBJECT;
    *count = mParameterManager.NumParameters();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                                                 AAX_EUpdateSource) {
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
    parameter->SetNormalizedValue(value);
    // Counts accepted updates, not differences: setting a parameter to the value it already has
    // counts too. An unknown id returns earlier and is not counted.
    ++mNumPlugInChanges;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value) {
    if (mParameterManager.GetParameterByID(id) == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
    // Takes the same path as an update from outside, so the value is stored at once and the change
    // is counted there.
    return UpdateParameterNormalizedValue(id, value, AAX_eUpdateSource_Parameter);
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const {
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    // An unknown id and a null value get the same answer, and nothing is written.
    if (parameter == nullptr || value == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
    *value = parameter->GetNormalizedValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id) {
    if (mParameterManager.GetParameterByID(id) == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
    // One counter for all parameters together, so it does not tell which one is held. Every touch
    // needs its own release.
    ++mTouched;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id) {
    if (mParameterManager.GetParameterByID(id) == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
    --mTouched;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* data, std::uint32_t size) {
    // Clears the field's bytes to zero whatever the field index. Null data is skipped and still
    // answered with success.
    if (data != nullptr) std::memset(data, 0, size);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges(std::int32_t* changes) const {
    if (changes == nullptr) return AAX_ERROR_NULL_OBJECT;
    *changes = mNumPlugInChanges;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(std::int32_t* count) const {
    if (count == nullptr) return AAX_ERROR_NULL_OBJECT;
    *count = 1;
    return AAX_SUCCESS;
}

// The base refuses every index and leaves the id unwritten.
AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(std::int32_t, AAX_CTypeID*) {
    return AAX_ERROR_INVALID_CHUNK_INDEX;
}
// Answers success without writing the size, so the caller's variable keeps its value.
AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, std::uint32_t*) {
    return AAX_SUCCESS;
}
AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk*) {
    return AAX_SUCCESS;
}
AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*) {
    return AAX_SUCCESS;
}
// The result flag is not written either; the caller's initial value stands.
AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk*, bool*) {
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetCustomData(AAX_CTypeID, std::uint32_t, void*, std::uint32_t* written) {
    // Zero bytes written tells the caller that there is no custom data, although the call
    // succeeds.
    if (written != nullptr) *written = 0;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetCustomData(AAX_CTypeID, std::uint32_t, const void*) {
    return AAX_SUCCESS;
}
