// Our declaration of the SDK's effect-parameters base: the parameter manager (owned parameters in
// the order they were added), the packet dispatcher's registrations, the controller, and the
// virtual operations a host calls on an instance's data model, in the SDK's names. The base
// answers with neutral results; the plug-in overrides what it supports.
#pragma once

#include "sdk/aax/AAX.h"
#include "sdk/aax/AAX_CParameter.h"
#include "sdk/aax/AAX_IController.h"

#include <memory>
#include <string>
#include <vector>

class AAX_CParameterManager {
public:
    AAX_CParameterManager() = default;
    AAX_CParameterManager(const AAX_CParameterManager&) = delete;
    AAX_CParameterManager& operator=(const AAX_CParameterManager&) = delete;

    // Takes the parameter; its position is the host's parameter index.
    void AddParameter(AAX_IParameter* parameter);
    void RemoveAllParameters() { parameters_.clear(); }
    std::int32_t NumParameters() const { return static_cast<std::int32_t>(parameters_.size()); }
    // nullptr out of range / for an unknown id.
    AAX_IParameter* GetParameter(std::int32_t index) const;
    AAX_IParameter* GetParameterByID(AAX_CParamID id) const;
    std::int32_t GetParameterIndex(AAX_CParamID id) const;

private:
    std::vector<std::unique_ptr<AAX_IParameter>> parameters_;
};

// Which parameter's value goes to which data-in port as a single-value packet.
class AAX_CPacketDispatcher {
public:
    struct Registration {
        std::string parameterId;
        AAX_CFieldIndex field = 0;
    };
    void RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field) {
        registrations_.push_back({id != nullptr ? id : "", field});
    }
    const std::vector<Registration>& Registrations() const { return registrations_; }

private:
    std::vector<Registration> registrations_;
};

class AAX_CEffectParameters {
public:
    AAX_CEffectParameters() = default;
    virtual ~AAX_CEffectParameters() = default;
    AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
    AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

    // Keeps the controller and runs EffectInit.
    virtual AAX_Result Initialize(AAX_IController* controller);
    virtual AAX_Result Uninitialize();
    virtual AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, std::uint32_t size);

    virtual AAX_Result GetNumberOfParameters(std::int32_t* count) const;
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                                      AAX_EUpdateSource source);
    virtual AAX_Result GenerateCoefficients() { return AAX_SUCCESS; }
    virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, std::uint32_t size);
    virtual AAX_Result GetNumberOfChanges(std::int32_t* changes) const;

    virtual AAX_Result GetNumberOfChunks(std::int32_t* count) const;
    virtual AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id);
    virtual AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size);
    virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk);
    virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk);
    virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* equal);

    // written: bytes written into data (size bytes long).
    virtual AAX_Result GetCustomData(AAX_CTypeID block, std::uint32_t size, void* data,
                                     std::uint32_t* written);
    virtual AAX_Result SetCustomData(AAX_CTypeID block, std::uint32_t size, const void* data);

    // The editor's parameter calls: a value set through here reaches the parameter and the
    // plug-in's update, as the host would relay it; touch and release bracket a gesture.
    virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value);
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const;
    virtual AAX_Result TouchParameter(AAX_CParamID id);
    virtual AAX_Result ReleaseParameter(AAX_CParamID id);
    std::int32_t TouchedParameters() const { return mTouched; }

    AAX_CParameterManager& ParameterManager() { return mParameterManager; }
    const AAX_CPacketDispatcher& PacketDispatcher() const { return mPacketDispatcher; }

protected:
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }
    AAX_IController* Controller() const { return mController; }

    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;
    std::int32_t mNumPlugInChanges = 0;
    std::int32_t mTouched = 0;

private:
    AAX_IController* mController = nullptr;
};
