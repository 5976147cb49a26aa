// Texts from the editor through InterCom, as an engaged engine receives them: delivered message
// texts, the "iMSG" parameter with any bytes, and posted messages with any fields. The ring keeps
// at most its slots, every text read back ends inside its slot.
#include "FuzzFiles.h"
#include "engine/AM_InterCom.h"
#include "engine/EngineRig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Rig {
    Rig() {
        engine.build = [this](ktest::TestEngine& e) {
            target = new ktest::NamedModule(&e, "Tgt: Target");
            e.addModule(target);
        };
        engine.setPluginId(0x49436f46);
        engine.engage();
    }
    ktest::TestEngine engine;
    ktest::NamedModule* target = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    if (size == 0) return 0;
    AM_InterComObject* ic = rig.engine.getInterCom();
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0:
        ic->deliver(text.c_str());
        break;
    case 1: {
        // The editor's message parameter: bytes of any length, not always terminated.
        std::vector<std::uint8_t> bytes(data + 1, data + size);
        std::int32_t index = AM_InterComObject::kMessage;
        ic->setParameterComplex(index, bytes.data(), static_cast<std::int32_t>(bytes.size()));
        break;
    }
    default: {
        const std::size_t a = text.find('\x01');
        const std::size_t b = a == std::string::npos ? a : text.find('\x01', a + 1);
        const std::string to = text.substr(0, a);
        const std::string subject = a == std::string::npos ? "" : text.substr(a + 1, b - a - 1);
        const std::string body = b == std::string::npos ? "" : text.substr(b + 1);
        ic->post(to.c_str(), subject.c_str(), body.c_str());
        break;
    }
    }
    rig.target->commands.clear(); // what the module was told is not kept over the run
    if (ic->getQueuedCount() < 0 || ic->getQueuedCount() > AM_InterComObject::kMaxQueued) std::abort();
    static char texts[AM_InterComObject::kMaxQueued][AM_InterComObject::kSlotSize];
    const std::int32_t n = ic->takeMessages(texts, AM_InterComObject::kMaxQueued);
    for (std::int32_t i = 0; i < n; ++i)
        if (!std::memchr(texts[i], '\0', AM_InterComObject::kSlotSize)) std::abort();
    return 0;
}
