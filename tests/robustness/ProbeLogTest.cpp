// The kill and full-disk tests trust the probe log's reading of what must be
// on disk; these cases pin that reading down, including the ones that must
// be refused (a confirmed value missing, half a batch, an uncommitted value).
#include "ProbeLog.h"
#include "Launch.h"

#include <gtest/gtest.h>

namespace {

using settingsfile::Rows;

// Replacing Cash with kind 2 and value 5 must read back as "2:5". The earlier value is "2:1", so
// old and new can't be confused.
const char* const kWriteCash5 = "W\tINSERT OR REPLACE INTO settings(key, kind, value) VALUES('Cash', 2, 5)\n";
// The doubled quote is SQL's escape for one quote, and %0A stands for a newline, which written raw
// would split this one-line record. The reader must undo both, giving "3:it's\n1;".
const char* const kWriteText = "W\tINSERT OR REPLACE INTO settings(key, kind, value) VALUES('Achievements', 3, "
                               "'it''s%0A1;')\n";
const char* const kWriteOil = "W\tINSERT OR REPLACE INTO settings(key, kind, value) VALUES('ShopItem4count', 2, 3)\n";

// One probe log, the rows the file is supposed to hold after it, and whether the log permits those
// rows.
struct Case {
    const char* name;
    std::string log;
    Rows actual;
    bool allowed;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ProbeLogReading : public testing::TestWithParam<Case> {};

TEST_P(ProbeLogReading, AllowsExactlyWhatTheWritesPermit)
{
    TempFolder dir;
    const std::string path = dir / "probe.log";
    settingsfile::writeBytes(path, GetParam().log);
    // The values held before the log starts. They must stay equal to kOld, which the cases use for
    // "nothing was stored".
    const Rows before{{"Cash", "2:1"}, {"ShopItem4count", "2:2"}};
    const ProbeOutcome o = readProbeLog(path, before);
    // Refused cases must parse without error too, so that a refusal comes from the comparison and
    // not from a malformed log.
    ASSERT_EQ(o.error, "");
    // An empty comparison result means the rows are accepted, so its emptiness must match the
    // expected verdict in both directions.
    EXPECT_EQ(compareWithProbe(o, GetParam().actual).empty(), GetParam().allowed)
        << compareWithProbe(o, GetParam().actual);
}

const Rows kOld{{"Cash", "2:1"}, {"ShopItem4count", "2:2"}};
const Rows kNewCash{{"Cash", "2:5"}, {"ShopItem4count", "2:2"}};
const Rows kBoth{{"Cash", "2:5"}, {"ShopItem4count", "2:3"}};
// Half of the batch: the oil went from 2 to 3 but Cash is still 1. No order of whole commits gives
// this.
const Rows kOnlyOil{{"Cash", "2:1"}, {"ShopItem4count", "2:3"}};

// B opens a batch, C marks its commit as begun and c carries the result. With C but no c, kOld and
// kBoth are both accepted but kOnlyOil is not; after "c 0" even kNewCash is refused, as the oil is
// missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeLogReading,
    testing::Values(
        Case{"ConfirmedWriteMustBeThere", std::string(kWriteCash5) + "R\t101\t1\n", kNewCash, true},
        Case{"ConfirmedWriteMissing", std::string(kWriteCash5) + "R\t101\t1\n", kOld, false},
        Case{"WriteInFlightMayBeThere", kWriteCash5, kNewCash, true},
        Case{"WriteInFlightMayBeMissing", kWriteCash5, kOld, true},
        Case{"FailedWriteMustNotBeThere", std::string(kWriteCash5) + "R\t778\t1\n", kNewCash, false},
        Case{"UncommittedBatchMustNotBeThere",
             std::string("B\t0\n") + kWriteCash5 + "R\t101\t0\n" + kWriteOil + "R\t101\t0\n", kBoth, false},
        Case{"UncommittedBatchLeavesTheOldValues",
             std::string("B\t0\n") + kWriteCash5 + "R\t101\t0\n" + kWriteOil + "R\t101\t0\n", kOld, true},
        Case{"CommitInFlightWhole", std::string("B\t0\n") + kWriteCash5 + "R\t101\t0\n" + kWriteOil + "R\t101\t0\nC\n",
             kBoth, true},
        Case{"CommitInFlightNone", std::string("B\t0\n") + kWriteCash5 + "R\t101\t0\n" + kWriteOil + "R\t101\t0\nC\n",
             kOld, true},
        Case{"CommitInFlightHalf", std::string("B\t0\n") + kWriteCash5 + "R\t101\t0\n" + kWriteOil + "R\t101\t0\nC\n",
             kOnlyOil, false},
        Case{"CommittedBatchMustBeWhole",
             std::string("B\t0\n") + kWriteCash5 + "R\t101\t0\n" + kWriteOil + "R\t101\t0\nC\nc\t0\n", kNewCash, false},
        Case{"FailedCommitLeavesTheOldValues",
             std::string("B\t0\n") + kWriteCash5 + "R\t101\t0\n" + kWriteOil + "R\t101\t0\nC\nc\t10\nX\n", kOld, true},
        Case{"TextWithQuotesAndEscapes", std::string(kWriteText) + "R\t101\t1\n",
             Rows{{"Cash", "2:1"}, {"ShopItem4count", "2:2"}, {"Achievements", "3:it's\n1;"}}, true},
        Case{"AValueNeverWritten", "", Rows{{"Cash", "2:1"}, {"ShopItem4count", "2:2"}, {"HighScore", "2:9"}}, false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
