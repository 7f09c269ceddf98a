#pragma once

#include "tests/support/GameTestBase.h"

// A fresh launch for every test: Conf at its initial values, an empty
// settings database in a folder of its own, a pinned clock, captured log.
class StateTest : public GameTestBase {
protected:
    StateTest() : GameTestBase("state", {2024, 6, 15, 12, 0, 0}) {}

    void SetUp() override
    {
        GameTestBase::SetUp();
        openStore();
        ASSERT_TRUE(store().isPersistent());
        conf().reset();
        m_log.clear();
    }

    // Like the next launch: Conf fresh, values read back from the database.
    void relaunch()
    {
        reopenStore();
        conf().reset();
        conf().getDefaults();
    }
};
