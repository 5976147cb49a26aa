// Points the MTS-ESP client at the tests' master library (or at nothing) for one scope.
#pragma once

#include <cstdlib>
#include <string>

namespace ktest {

class MtsMasterScope {
public:
    // path: the library to offer; empty offers none (a path that does not exist).
    explicit MtsMasterScope(const std::string& path) {
        if (const char* old = std::getenv(kVariable)) previous = old, hadPrevious = true;
        ::setenv(kVariable, path.empty() ? "/nonexistent/libMTS.so" : path.c_str(), 1);
    }
    ~MtsMasterScope() {
        if (hadPrevious)
            ::setenv(kVariable, previous.c_str(), 1);
        else
            ::unsetenv(kVariable);
    }
    MtsMasterScope(const MtsMasterScope&) = delete;
    MtsMasterScope& operator=(const MtsMasterScope&) = delete;

#ifdef KORVANE_MTS_TEST_MASTER
    static std::string testMaster() {
        return KORVANE_MTS_TEST_MASTER;
    }
#endif

private:
    static constexpr const char* kVariable = "MTS_ESP_LIBRARY";
    std::string previous;
    bool hadPrevious = false;
};

} // namespace ktest
