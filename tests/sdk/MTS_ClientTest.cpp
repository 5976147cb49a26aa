// The MTS-ESP client loads a real master library built with the tests, and reports no master
// when none can be found or the library found is no master.
#include "sdk/mts/MTS_Client.h"
#include "support/MtsMasterScope.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using ktest::MtsMasterScope;

TEST(MTS_Client, LoadsTheMasterLibraryAndAnswersItsRetuning) {
    MtsMasterScope scope(MtsMasterScope::testMaster());
    MTSClient* client = MTS_RegisterClient();
    ASSERT_TRUE(MTS_HasMaster(client));
    EXPECT_EQ(std::string(MTS_LibraryPath(client)), MtsMasterScope::testMaster());
    for (char key : {char(0), char(60), char(69), char(127)}) {
        EXPECT_NEAR(MTS_RetuningInSemitones(client, key, -1), 0.5, 1e-9) << int(key);
        EXPECT_NEAR(MTS_RetuningInSemitones(client, key, 3), 0.5, 1e-9)
            << int(key); // no channel tables: the global one
    }
    // The master counts its clients: registering told it, deregistering tells it again.
    void* self = dlopen(MtsMasterScope::testMaster().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(self, nullptr);
    auto count = reinterpret_cast<int (*)()>(dlsym(self, "MTSLib_TestClientCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 1);
    MTSClient* second = MTS_RegisterClient();
    EXPECT_EQ(count(), 2);
    MTS_DeregisterClient(second);
    EXPECT_EQ(count(), 1);
    dlclose(self);
    MTS_DeregisterClient(client);
}

TEST(MTS_Client, WithoutALibraryThereIsNoMasterAndNoRetuning) {
    MtsMasterScope scope("");
    MTSClient* client = MTS_RegisterClient();
    EXPECT_FALSE(MTS_HasMaster(client));
    EXPECT_EQ(MTS_RetuningInSemitones(client, 60, -1), 0.0);
    EXPECT_STREQ(MTS_LibraryPath(client), "");
    MTS_DeregisterClient(client);
    EXPECT_FALSE(MTS_HasMaster(nullptr));
    MTS_DeregisterClient(nullptr);
}

TEST(MTS_Client, ALibraryWithoutTheMasterEntryPointsIsPassedOver) {
    // The C library loads but offers no tuning: no master, and nothing left loaded by us.
    MtsMasterScope scope("libc.so.6");
    MTSClient* client = MTS_RegisterClient();
    EXPECT_FALSE(MTS_HasMaster(client));
    EXPECT_STREQ(MTS_LibraryPath(client), "");
    MTS_DeregisterClient(client);
}
