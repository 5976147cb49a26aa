// The base of every framework object: a host to talk through and the message classes it listens to.
#pragma once

#include <cstdint>

class AM_ObjectHost;

class AM_Object {
public:
    // Message kinds every object understands.
    static constexpr int32_t kMsgHostGone = 0;    // data is the dying host; the object forgets it
    static constexpr int32_t kMsgReplyAsked = 33; // answer the sender with kind = index, index = 33

    AM_Object() = default;
    virtual ~AM_Object();
    AM_Object(const AM_Object&) = delete;
    AM_Object& operator=(const AM_Object&) = delete;

    // Leaves the current host (if any) and registers with the new one (if not nullptr). Calling it
    // with the current host registers again, which moves the entry to the end of the host's table.
    virtual void setHost(AM_ObjectHost* newHost);
    // Broadcasts through the host with this object as sender; nothing happens without a host.
    virtual void sendToHost(uint32_t mask, int32_t kind, int32_t index, void* data);
    // Handles kinds 0 and 33 and ignores the rest. Overrides pass kinds they do not handle here.
    virtual void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data);
    // Type or instance name; never nullptr.
    virtual const char* getName() const { return "Object"; }

    AM_ObjectHost* getHost() const { return host; }
    uint32_t getMessageMask() const { return messageMask; }

protected:
    // Set by the subclass constructor (audio modules 0x2, editor objects 0x100400). The host copies
    // it at registration, so a later change only counts from the next setHost.
    uint32_t messageMask = 0;

private:
    friend class AM_ObjectHost;
    AM_ObjectHost* host = nullptr; // not owned
};
