/*
 * Replays the store probe's records in order to work out which settings rows the file must hold
 * after the game ended or was killed. readProbeLog starts from the rows before the launch, gathers
 * the writes of an open transaction in a batch, and moves them to the durable rows when the commit
 * succeeds. Whatever had begun without a result becomes inFlight. compareWithProbe then checks the
 * rows really found against that outcome; callers should look at `error` first, since reading
 * stops at a record that is not understood.
 */
#include "ProbeLog.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace {

// The values of SQLITE_OK and SQLITE_DONE, which the probe logs as plain numbers.
constexpr int kSqliteOk = 0;
constexpr int kSqliteDone = 101;

std::string unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The probe writes '%' itself as %25, and the two digits are skipped after decoding, so
        // "%2509" comes back as the text "%09" and not as a tab.
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// One SQL literal at `pos`: 'quoted text' or an integer; skips what follows up
// to the next ',' or ')'.
std::optional<std::string> literal(const std::string& s, size_t& pos, bool& isText)
{
    while (pos < s.size() && s[pos] == ' ')
        ++pos;
    std::string out;
    isText = pos < s.size() && s[pos] == '\'';
    if (isText) {
        for (++pos; pos < s.size(); ++pos) {
            if (s[pos] == '\'') {
                // SQL doubles a quote inside a text: 'it''s' is read as it's. A single quote ends
                // the literal.
                if (pos + 1 < s.size() && s[pos + 1] == '\'') {
                    out += '\'';
                    ++pos;
                    continue;
                }
                break;
            }
            out += s[pos];
        }
        if (pos >= s.size())
            return std::nullopt;
        ++pos;
    } else {
        while (pos < s.size() && s[pos] != ',' && s[pos] != ')' && s[pos] != ' ')
            out += s[pos++];
        if (out.empty())
            return std::nullopt;
    }
    while (pos < s.size() && s[pos] == ' ')
        ++pos;
    if (pos >= s.size() || (s[pos] != ',' && s[pos] != ')'))
        return std::nullopt;
    // Leaves pos behind the separator, where the next call expects its literal to begin.
    ++pos;
    return out;
}

// Key and "<kind>:<value>" of an expanded settings write.
bool parseWrite(const std::string& sql, std::string& key, std::string& value)
{
    // For example, VALUES('Cash',0,500) gives the key Cash and the value "0:500". Each literal is
    // read only if the one before it was, so a malformed statement fails as a whole.
    size_t pos = sql.find("VALUES(");
    if (pos == std::string::npos)
        return false;
    pos += 7;
    bool text = false;
    auto k = literal(sql, pos, text);
    auto kind = k ? literal(sql, pos, text) : std::nullopt;
    auto v = kind ? literal(sql, pos, text) : std::nullopt;
    if (!v)
        return false;
    key = *k;
    value = *kind + ":" + *v;
    return true;
}

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, '\t'))
        out.push_back(part);
    return out;
}

} // namespace

ProbeOutcome readProbeLog(const std::string& path, const settingsfile::Rows& before)
{
    ProbeOutcome o;
    o.durable = before;
    settingsfile::Rows batch; // written inside the open transaction
    std::optional<std::pair<std::string, std::string>> write;
    // `write` is set between a W and its R, `committing` between a C and its c. What is still set
    // when the log ends shows where the process died.
    bool inTransaction = false, committing = false;

    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        auto f = fields(line);
        if (f.empty())
            continue;
        const std::string& tag = f[0];
        if (tag == "W" && f.size() == 2) {
            std::string key, value;
            if (!parseWrite(unescape(f[1]), key, value)) {
                // The rows gathered so far are returned with the error, and they cover only the
                // log up to this line.
                o.error = "unreadable write: " + line;
                return o;
            }
            write.emplace(key, value);
        } else if (tag == "R" && f.size() == 3 && write) {
            const int rc = std::atoi(f[1].c_str());
            // Autocommit on after the step means the write was its own transaction and is durable
            // at once; inside BEGIN it is off, and the value waits in the batch. So "R 101 1"
            // changes durable and "R 101 0" changes batch.
            const bool autocommit = f[2] == "1";
            if (rc == kSqliteDone) {
                ++o.writes;
                (autocommit ? o.durable : batch)[write->first] = write->second;
            } else {
                ++o.failures;
            }
            write.reset();
        } else if (tag == "B" && f.size() == 2) {
            // After a BEGIN that failed no transaction is open, so a write cut off later counts as
            // one of its own.
            inTransaction = std::atoi(f[1].c_str()) == kSqliteOk;
            batch.clear();
        } else if (tag == "C") {
            committing = true;
        } else if (tag == "c" && f.size() == 2) {
            committing = false;
            // Only a successful commit moves the batch over; a later value for the same key
            // replaces the earlier one.
            if (std::atoi(f[1].c_str()) == kSqliteOk) {
                ++o.commits;
                for (auto& [k, v] : batch)
                    o.durable[k] = v;
            } else {
                ++o.failures;
            }
            batch.clear();
            inTransaction = false;
        } else if (tag == "X") {
            batch.clear();
            inTransaction = false;
        } else if (tag == "w") {
            ++o.walWrites;
        } else if (tag == "T") {
            o.torn = true;
        } else if (tag == "K") {
            // Only counted. A kill from the WAL hook comes before the commit's c record, so that
            // batch ends up in flight although it reached the disk.
            ++o.durableCommits;
        } else if (tag == "S") {
            // stopped for the test; nothing changes
        } else {
            o.error = "unknown record: " + line;
            return o;
        }
    }
    // The process died inside a commit (the whole batch) or inside a write
    // of its own; a write inside a batch is nothing until the commit.
    if (committing)
        o.inFlight = batch;
    else if (write && !inTransaction)
        o.inFlight[write->first] = write->second;
    return o;
}

std::string compareWithProbe(const ProbeOutcome& outcome, const settingsfile::Rows& actual)
{
    if (actual == outcome.durable)
        return "";
    // In-flight values are laid over the durable ones all together. With two in flight, a file
    // that holds just one new value matches neither set and is reported.
    settingsfile::Rows withFlight = outcome.durable;
    for (const auto& [k, v] : outcome.inFlight)
        withFlight[k] = v;
    if (!outcome.inFlight.empty() && actual == withFlight)
        return "";

    // The rows differ here, so the text below is never empty: a key is missing, changed or extra,
    // or the note on values in flight is added.
    std::ostringstream out;
    for (const auto& [k, v] : outcome.durable) {
        auto it = actual.find(k);
        if (it == actual.end())
            out << k << " missing (written " << v << "); ";
        else if (it->second != v) {
            auto f = outcome.inFlight.find(k);
            out << k << " = " << it->second << ", written " << v
                << (f != outcome.inFlight.end() ? " (in flight " + f->second + ")" : std::string()) << "; ";
        }
    }
    // The loop above sees only keys that should exist; this one finds rows that no finished write
    // explains.
    for (const auto& [k, v] : actual)
        if (!outcome.durable.count(k))
            out << k << " = " << v << " was never written" << (outcome.inFlight.count(k) ? " durably (in flight)" : "")
                << "; ";
    if (!outcome.inFlight.empty())
        out << "(" << outcome.inFlight.size() << " values in flight: all or none may be there)";
    return out.str();
}
