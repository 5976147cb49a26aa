// Records what is sent through the InterCom interface.
#pragma once

#include "foundation/AM_IInterComSender.h"

#include <mutex>
#include <string>
#include <vector>

namespace ktest {

// Flattens both kinds of message into strings in one list, so a test can check contents and
// relative order together. Appends hold the mutex, but the list is public: a reader must take it
// while senders may still run.
class FakeInterCom : public AM_IInterComSender {
public:
    void send(const char* to, const char* subject, const char* body) override {
        std::lock_guard<std::mutex> guard(mutex);
        sent.push_back(std::string(to) + "|" + subject + "|" + body);
    }
    void sendToHost(uint32_t mask, int32_t kind, int32_t index, void* data) override {
        std::lock_guard<std::mutex> guard(mutex);
        // Mask 1, kind 2, index 3 with non-null data gives "host|1|2|3|data"; the data itself is
        // not read.
        sent.push_back("host|" + std::to_string(mask) + "|" + std::to_string(kind) + "|" +
                       std::to_string(index) + (data ? "|data" : ""));
    }
    std::vector<std::string> sent;
    std::mutex mutex;
};

} // namespace ktest
