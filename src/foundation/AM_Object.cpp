// The base of every framework object: joining and leaving a host, sending through it, and the default
// answers to the host-gone and reply-asked messages.
#include "foundation/AM_Object.h"

#include "foundation/AM_ObjectHost.h"

AM_Object::~AM_Object() {
    if (host) host->unregisterObject(this);
}

void AM_Object::setHost(AM_ObjectHost* newHost) {
    if (host) host->unregisterObject(this); // also clears host
    host = newHost;
    if (host) host->registerObject(this); // clears host again when the table refuses the object
}

void AM_Object::sendToHost(uint32_t mask, int32_t kind, int32_t index, void* data) {
    if (host) host->broadcast(this, mask, kind, index, data);
}

void AM_Object::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    switch (kind) {
    case kMsgHostGone:
        host = nullptr; // the host is being destroyed: do not call it
        break;
    case kMsgReplyAsked:
        // An index of 33 would make the answer another request, and two objects would answer each
        // other until the stack runs out; such a request is not answered.
        if (sender && index != kMsgReplyAsked) sender->receiveMessage(this, index, kMsgReplyAsked, data);
        break;
    default:
        break;
    }
}
