/*
 * Gives engine tests one shared director that is reset on both sides of each test, so no scene or
 * frame count carries over, and moves it by hand in fixed steps of 1/60 second.
 */
#pragma once

#include "engine/base/Log.h"
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

// A clean director with a 1280x720 design area for every test.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::setLogQuiet(true);
        engine::Director::getInstance().reset();
        engine::Director::getInstance().setFrameSize({1280, 720});
        engine::Director::getInstance().setDesignResolutionSize(1280, 720);
    }
    void TearDown() override { engine::Director::getInstance().reset(); }

    static void stepFrames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine::Director::getInstance().update(1.f / 60);
    }
};
