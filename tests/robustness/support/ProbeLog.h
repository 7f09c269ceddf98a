#pragma once

#include "SettingsFile.h"

#include <string>

// What the store probe saw a game process write, turned into what the file
// must hold afterwards. A value counts as written once SQLite said so: a
// single write that returned in autocommit mode, or a batch whose COMMIT
// returned. The one write or commit that had begun when the process died is
// in flight: its values may be there, all of them or none.
struct ProbeOutcome {
    settingsfile::Rows durable;  // the rows before the process, then every value written
    settingsfile::Rows inFlight; // all or none of these may have reached the file
    int writes = 0;              // settings writes that returned with success
    int commits = 0;             // batches committed
    int failures = 0;            // writes or commits that failed
    int walWrites = 0;           // writes into the -wal file
    int durableCommits = 0;      // transactions SQLite's WAL hook saw reach the disk
    bool torn = false;           // the probe tore a -wal write and killed the process
    std::string error;           // a record the reader did not understand
};

ProbeOutcome readProbeLog(const std::string& path, const settingsfile::Rows& before);

// "" when `actual` is what `outcome` allows, else what differs.
std::string compareWithProbe(const ProbeOutcome& outcome, const settingsfile::Rows& actual);
