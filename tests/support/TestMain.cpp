// Test entry: HOME and the XDG folders point at a temporary folder, so no test touches the real home.
#include "foundation/AM_Memory.h"
#include "support/TempDir.h"
#include "support/UseHome.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path& home = ktest::testHome();
    ktest::useHome(home);
    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    // The tracker's closing line is logged now, not by a static destructor after the folder is
    // gone, which would make the log's folders in it again.
    AM_MemoryRecord::closeDown();
    std::error_code ec;
    fs::remove_all(home, ec);
    return rc;
}
