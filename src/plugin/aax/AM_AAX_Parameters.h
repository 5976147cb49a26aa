// The AAX data model of one plug-in instance. It owns the instance's engine root (from EffectInit
// to Uninitialize), publishes the engine's published parameters after a master bypass, keeps
// values flowing both ways, saves and restores the host state as one chunk of preset text, hands
// the engine to the real-time algorithm through the algorithm's private data, and answers the
// editor through custom-data blocks.
//
// Host parameter ids: "MasterBypassID", then the published id in lower-case hexadecimal; meters
// are not listed, so positions are looked up, never computed.
//
// Threads. Everything here runs on the host's main thread (the creating thread until told
// otherwise); each entry checks its thread and the life-cycle state and logs a bad call with its
// name and value. The algorithm (AM_AAX_Algorithm.h) runs on the real-time thread and reaches
// the engine only through the private-data field.
//
// Files: AM_AAX_Parameters.cpp (life cycle, parameters, notifications, coefficients, field data),
// AM_AAX_ParametersState.cpp (chunks and custom data).
#pragma once

#include "sdk/aax/AAX_CEffectParameters.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class Korvane_AudioMan;

// What the editor registers through custom data so that changes the host does not see reach it.
class AM_AAX_EditorLink {
public:
    virtual ~AM_AAX_EditorLink() = default;
    // A parameter without a published id changed (internal index, engine value).
    virtual void extern_setParameter(std::int32_t index, float value) = 0;
    virtual void presentPresetChanged() = 0;
};

// The plug-in information block (1000004) the editor reads: names, then the channel layout,
// latency and version.
struct AM_AAX_PluginInfoBlock {
    char pluginName[32];
    char maker[32];
    char component[32];
    char product[32];
    std::int32_t inputCount, channelRenderMode, outputCount, latency, version;
};

// Parses a parameter id as hexadecimal (0-9, A-F, a-f until the first other character); no
// digit gives 0.
std::int32_t AM_AAX_parseHexId(const char* id);

class AM_AAX_Parameters : public AAX_CEffectParameters {
public:
    static constexpr AAX_CTypeID kChunkId = AAX_FourCC("tavr");
    static constexpr AAX_CTypeID kManufacturerId = AAX_FourCC("TQfX");
    static constexpr std::int32_t kChunkVersion = 1;
    static constexpr const char* kMasterBypassId = "MasterBypassID";
    static constexpr AAX_CFieldIndex kBypassField = 0;
    static constexpr AAX_CFieldIndex kEngineField = 4;
    static constexpr std::int32_t kSampleDelayLength = 4096;
    static constexpr std::uint32_t kParamInfoBytes = 224; // one parameter record of the editor's list
    static constexpr std::uint32_t kModuleInfoBytes = 68;
    static constexpr std::uint32_t kValueTextBytes = 40; // index, value, then 32 bytes of text
    static constexpr std::uint32_t kPluginInfoBytes = 1240;

    enum CustomBlock : std::uint32_t {
        kPropertySize = 1000000,
        kParamInfoList = 1000001,
        kModuleList = 1000002,
        kValueText = 1000003,
        kPluginInfo = 1000004,
        kState = 1000005,
        kEditorInterface = 1000006,
        kEngine = 1000007,
        kProcessId = 1000008,
    };

    using WallClock = std::int64_t (*)(); // whole seconds
    // Process-wide; nullptr restores the system clock. For tests.
    static void setWallClock(WallClock clock);
    // Instances alive in the process (the library may unload at 0).
    static std::int32_t liveInstances() { return instances.load(); }

    // definitionIndex: the plug-in definition record this instance is made for.
    explicit AM_AAX_Parameters(std::int32_t definitionIndex);
    ~AM_AAX_Parameters() override;

    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, std::uint32_t size) override;
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                              AAX_EUpdateSource source) override;
    AAX_Result GenerateCoefficients() override;
    AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, std::uint32_t size) override;
    AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) override;
    AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) override;
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) override;
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
    AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* equal) override;
    AAX_Result GetCustomData(AAX_CTypeID block, std::uint32_t size, void* data,
                             std::uint32_t* written) override;
    AAX_Result SetCustomData(AAX_CTypeID block, std::uint32_t size, const void* data) override;

    // Copies every published value into the host's parameters.
    void UpdateParametersInHost();
    // Tells the host the engine's latency.
    void setLatency();
    static void handleEngineCallback(std::int32_t kind, std::int32_t index, void* user, std::int32_t value2);

    Korvane_AudioMan* getEngine() const { return engine.get(); }
    std::uint32_t getChangeCounter() const { return changeCounter; }
    bool isBypassChangePending() const { return bypassChanged; }
    // The host's parameter position of a published id; -1 when it has none (meters, unknown ids).
    std::int32_t positionOfPublished(std::int32_t publishedId) const;
    void setMainThread(std::thread::id id) { mainThread = id; }
    // The registered editor link, or none. Main thread. When it returns, no engine notification is
    // still inside the link it replaced, so the caller may free that link.
    void setEditorLink(AM_AAX_EditorLink* link);

protected:
    AAX_Result EffectInit() override;

private:
    static std::int64_t nowSeconds();
    bool mainThreadCall(const char* call, std::int64_t value);
    bool engineCall(const char* call, std::int64_t value);
    void addPublishedParameters();
    void setHostValue(std::int32_t position, std::int32_t publishedId);
    std::uint32_t getPropertySize(std::uint32_t block);
    bool writeBlock(const char* name, const void* source, std::uint32_t bytes, std::uint32_t size, void* data,
                    std::uint32_t* written);

    static std::atomic<std::int32_t> instances;

    std::string masterBypassId;
    bool bypassChanged = false;
    std::int32_t definitionIndex = 0;
    std::int32_t pluginId = 0;
    std::unique_ptr<Korvane_AudioMan> engine;
    std::int64_t creationTime = 0;
    std::uint32_t changeCounter = 0;
    // The state text of the last "k_State" size query: our own copy, since the engine's text only
    // lives until its next state call.
    std::string stateCache;
    bool stateCacheValid = false;
    // Engine notifications may come from the audio thread: they enter (editorUsers), read the link,
    // call it and leave without waiting; setEditorLink swaps the link and waits until none is inside.
    template <class F> void withEditor(F&& call);
    std::atomic<AM_AAX_EditorLink*> editor{nullptr};
    std::atomic<std::int32_t> editorUsers{0};
    // By published id: the host's parameter position, -1 for none.
    std::vector<std::int32_t> positions;
    std::vector<std::int32_t> publishedAt; // by position - 1: the published id
    std::thread::id mainThread;
};
