// What the preferences need of the engine's InterCom module: queue a text message for the editor
// and broadcast a framework message through the module's object host.
#pragma once

#include <cstdint>

class AM_IInterComSender {
public:
    virtual ~AM_IInterComSender() = default;

    // Queues "\@addressees\#subject\+body" for the editor. Any thread.
    virtual void send(const char* addressees, const char* subject, const char* body) = 0;
    // As AM_Object::sendToHost: delivered to the registered objects whose mask shares a bit with mask.
    virtual void sendToHost(uint32_t mask, int32_t kind, int32_t index, void* data) = 0;
};
