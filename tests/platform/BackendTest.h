// A fixture with the private Xvfb and the editor's X connection, and a read by another client on
// a thread of its own while this thread serves the editor's side.
#pragma once

#include <gtest/gtest.h>

#include "XPeer.h"
#include "platform/x11/AM_X11Backend.h"

#include <future>
#include <optional>
#include <string>

namespace ktest {

class BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(ensureXvfb(&why)) << why;
        backend = AM_X11::Backend::acquire();
        ASSERT_NE(backend, nullptr);
    }
    void TearDown() override { AM_X11::Backend::release(); }

    std::optional<std::string> peerRead(XPeer& peer, const std::string& target) {
        auto result = std::async(std::launch::async, [&] { return peer.read(target); });
        backend->waitUntil(
            [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 4000);
        return result.get();
    }

    AM_X11::Backend* backend = nullptr;
};

} // namespace ktest
