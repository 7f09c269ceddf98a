/*
 * Tests that a Recording survives writeRecording followed by parseRecording unchanged, and that
 * parseRecording refuses text with a bad header or a bad event line.
 */
#include "launcher/automation/Recording.h"

#include <gtest/gtest.h>

TEST(RecordingTest, WrittenRecordingReadsBackExactly)
{
    Recording r;
    r.clock = "2026-02-28T10:00:00";
    r.width = 800;
    r.height = 480;
    // Two events share frame 12, which must be allowed, and 123.456789f comes back equal only if
    // enough digits are written.
    r.events = {{12, RecordedEvent::Kind::Down, 0, 123.456789f, 0.1f, 0},
                {12, RecordedEvent::Kind::Up, 0, 123.456789f, 0.1f, 0},
                {40, RecordedEvent::Kind::Press, 0, 0, 0, 0x40001000},
                {41, RecordedEvent::Kind::Release, 0, 0, 0, -7}};
    std::string err;
    auto back = parseRecording(writeRecording(r), err);
    ASSERT_TRUE(back) << err;
    EXPECT_EQ(back->clock, r.clock);
    EXPECT_EQ(back->width, 800);
    EXPECT_EQ(back->height, 480);
    EXPECT_EQ(back->events, r.events);
}

TEST(RecordingTest, DamagedRecordingsAreRefused)
{
    const char* head = "dravello-recording 1\nclock 2026-01-01T00:00:00\nwindow 1280x720\n";
    // In order: a missing coordinate, frame 9 followed by frame 3, a frame that is no number, an
    // unknown event, an infinite coordinate and a word too many.
    for (std::string body :
         {std::string("5 down 0 1\n"), std::string("9 press 1\n3 press 1\n"), std::string("x down 0 1 2\n"),
          std::string("1 jump 0 1 2\n"), std::string("1 down 0 inf 2\n"), std::string("1 press 1 extra\n")}) {
        std::string err;
        EXPECT_FALSE(parseRecording(head + body, err)) << body;
        EXPECT_FALSE(err.empty());
    }
    std::string err;
    EXPECT_FALSE(parseRecording("", err));
    EXPECT_FALSE(parseRecording("dravello-recording 2\n", err));
    EXPECT_FALSE(parseRecording("dravello-recording 1\n1 press 3\n", err)); // no clock or window
}
