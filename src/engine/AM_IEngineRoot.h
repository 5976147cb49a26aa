// What the voice layer asks of the engine root that owns it: the note counter, the host's thread
// pool, the reset state, name look-ups, internal MIDI and module registration. The engine root
// (one folder up) implements it, so the voices never include the root itself.
#pragma once

#include <cstdint>

class AM_AudioObject;
class AM_MainLoopCircuit;
struct AM_NoteCounter;
struct ParameterInfo;

class AM_IEngineRoot {
public:
    using ClusterTask = void (*)(void* target, std::uint32_t taskIndex);

    virtual ~AM_IEngineRoot() = default;

    // The voice circuit's note counter, kept by the MIDI input; nullptr: notes are not counted.
    virtual void setNoteCounter(AM_NoteCounter* counter) = 0;
    virtual AM_NoteCounter* getNoteCounter() const = 0;

    // The host's thread pool (audio thread): true when the host ran taskCount tasks.
    virtual bool hasThreadPoolRequest() const = 0;
    virtual bool requestThreadPool(std::uint32_t taskCount) = 0;
    virtual void setClusterTask(ClusterTask task, void* target) = 0;
    virtual bool hasClusterTask(const void* target) const = 0;

    // True while the engine resets (audio thread).
    virtual bool isResetting() const = 0;

    virtual ParameterInfo* findParameterByName(const char* name) = 0;
    virtual std::int32_t findModSource(const char* name) = 0;
    // An event the voices make themselves (internal notes and wheels).
    virtual void receiveMidiEvent(std::int32_t type, std::int32_t id, float field1, float field2,
                                  std::int32_t timestamp) = 0;

    virtual void addModule(AM_AudioObject* module) = 0;
    virtual AM_MainLoopCircuit* getMainLoopCircuit() const = 0;
};
