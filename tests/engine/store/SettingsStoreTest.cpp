/*
 * Checks the settings store against real SQLite files: values across a reopen, file modes, damaged
 * databases, a folder that cannot be made, batches, failed writes and the choice of data folder. A
 * typical test opens the store in the fixture's fresh folder, sets values, closes and reopens it,
 * then looks at what the getters return or at what a second SQLite connection reads from the same
 * file. The store is one shared instance, so its state would leak between tests if the fixture did
 * not close it. Tests that change the environment or the file size limit put the old state back.
 */
#include "StoreFixture.h"

#include "engine/base/Product.h"
#include "engine/store/SqliteMemory.h"

#include <climits>
#include <csignal>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

int modeOf(const std::string& path)
{
    // Zeroed first, so a failed stat gives mode 0, which matches none of the modes expected here.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// Moved-aside files in the folder, by name.
std::vector<std::string> damagedFiles(const std::string& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".damaged-") != std::string::npos)
            out.push_back(e.path().filename().string());
    // A directory iterator has no defined order, so the names are sorted to give a stable result.
    std::sort(out.begin(), out.end());
    return out;
}

using SettingsStoreTest = StoreFixture;

TEST_F(SettingsStoreTest, ValuesSurviveReopening)
{
    // At 10000 bytes the text cannot fit in a single 4096-byte page, so the value has to be stored
    // across several.
    const std::string longText(10000, 'x');
    ASSERT_TRUE(store().open(m_dir));
    EXPECT_TRUE(store().isPersistent());
    store().setBoolForKey("SoundMusic", false);
    store().setBoolForKey("TutorialWatched", true);
    store().setIntegerForKey("Cash", 1234);
    store().setIntegerForKey("Min", INT_MIN);
    store().setIntegerForKey("Max", INT_MAX);
    store().setStringForKey("Achievements", "0;3;12;");
    store().setStringForKey("Empty", "");
    store().setStringForKey("Utf8", "Zürich 東京 🚗");
    // The length is given because a string built from the literal alone would stop at the NUL and
    // hold just "a".
    store().setStringForKey("Nul", std::string("a\0b", 3));
    store().setStringForKey("Long", longText);
    store().setIntegerForKey("Cash", 750); // the later value wins
    store().close();

    ASSERT_TRUE(store().open(m_dir));
    EXPECT_FALSE(store().getBoolForKey("SoundMusic", true));
    EXPECT_TRUE(store().getBoolForKey("TutorialWatched", false));
    EXPECT_EQ(store().getIntegerForKey("Cash"), 750);
    EXPECT_EQ(store().getIntegerForKey("Min"), INT_MIN);
    EXPECT_EQ(store().getIntegerForKey("Max"), INT_MAX);
    EXPECT_EQ(store().getStringForKey("Achievements"), "0;3;12;");
    EXPECT_EQ(store().getStringForKey("Empty", "default"), "");
    EXPECT_EQ(store().getStringForKey("Utf8"), "Zürich 東京 🚗");
    EXPECT_EQ(store().getStringForKey("Nul"), std::string("a\0b", 3));
    EXPECT_EQ(store().getStringForKey("Long"), longText);
    // Either nothing was logged, or there are as many "Store:" lines as "values in" lines, so an
    // extra warning from the store would break the balance.
    EXPECT_TRUE(m_log.empty() || logCount("Store:") == logCount("values in"));
}

TEST_F(SettingsStoreTest, MissingKeysGiveTheDefault)
{
    ASSERT_TRUE(store().open(m_dir));
    EXPECT_TRUE(store().getBoolForKey("SoundEffects", true));
    EXPECT_FALSE(store().getBoolForKey("SoundEffects", false));
    EXPECT_EQ(store().getIntegerForKey("ShopItem1count", 3), 3);
    EXPECT_EQ(store().getStringForKey("Achievements", "none"), "none");
    // The mismatch message contains "default", so this would catch a missing key being reported as
    // a value of the wrong type.
    EXPECT_EQ(logCount("default"), 0) << "a missing key is no error";
}

TEST_F(SettingsStoreTest, ValueOfAnotherTypeReadsAsTheDefaultWithALogLine)
{
    ASSERT_TRUE(store().open(m_dir));
    store().setIntegerForKey("Cash", 1);
    store().setBoolForKey("SoundMusic", true);
    store().setStringForKey("Achievements", "5;");
    EXPECT_TRUE(store().getBoolForKey("Cash", true));
    EXPECT_EQ(store().getIntegerForKey("SoundMusic", 7), 7);
    EXPECT_EQ(store().getIntegerForKey("Achievements", 9), 9);
    EXPECT_EQ(store().getStringForKey("Cash", "d"), "d");
    // One line for each mismatched read: Cash as a bool, SoundMusic and Achievements as integers,
    // Cash as a string.
    EXPECT_EQ(logCount("using the default"), 4);
    // The stored value itself is untouched.
    EXPECT_EQ(store().getIntegerForKey("Cash"), 1);
}

TEST_F(SettingsStoreTest, KeysAndValuesAreStoredVerbatimNeverAsSql)
{
    // Pasted into a quoted SQL literal, this text would end the literal and drop the table. It is
    // used as key and as value, so both paths are covered.
    const std::string evil = "x'); DROP TABLE settings; --\"";
    ASSERT_TRUE(store().open(m_dir));
    store().setIntegerForKey("Cash", 5);
    store().setStringForKey(evil, evil);
    // A percent sign matches any text in a LIKE pattern, so a lookup by pattern could return
    // another key's value here.
    store().setIntegerForKey("%", 1);
    store().close();
    ASSERT_TRUE(store().open(m_dir));
    EXPECT_EQ(store().getStringForKey(evil), evil);
    EXPECT_EQ(store().getIntegerForKey("Cash"), 5);
    EXPECT_EQ(store().getIntegerForKey("%"), 1);
    // Cash, the quoted text and the percent key make three rows, which also shows that the table
    // still exists.
    EXPECT_EQ(sql(dbPath(), "SELECT count(*) FROM settings"), std::vector<std::string>{"3"});
}

TEST_F(SettingsStoreTest, NewFolderAndFilesAreOwnerOnly)
{
    // Two levels are missing, and both must come out as 0700, not just the last one.
    std::string folder = m_dir + "/deep/dravello";
    ASSERT_TRUE(store().open(folder));
    // The write comes before the checks, and the store stays open, so that the -wal file exists
    // when its mode is read.
    store().setIntegerForKey("Cash", 1);
    EXPECT_EQ(modeOf(m_dir + "/deep"), 0700);
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(store().getDatabasePath()), 0600);
    EXPECT_EQ(modeOf(store().getDatabasePath() + "-wal"), 0600);
}

// Modes the player chose stay: a shared folder, a wider file, and the file a
// link points to.
TEST_F(SettingsStoreTest, ExistingFolderAndFilesKeepTheirModes)
{
    const std::string folder = m_dir + "/shared";
    // The umask can remove bits from the mode given to mkdir, so chmod sets the exact mode
    // afterwards.
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ::chmod(folder.c_str(), 01777);
    ASSERT_TRUE(store().open(folder));
    store().setIntegerForKey("Cash", 1);
    store().close();
    ::chmod((folder + "/settings.db").c_str(), 0644);
    ASSERT_TRUE(store().open(folder));
    EXPECT_EQ(store().getIntegerForKey("Cash"), 1);
    store().close();
    struct stat st {};
    ::stat(folder.c_str(), &st);
    // The mask is 07777 here because modeOf drops the sticky bit, which is part of 01777.
    EXPECT_EQ(st.st_mode & 07777, 01777);
    EXPECT_EQ(modeOf(folder + "/settings.db"), 0644);

    const std::string linked = m_dir + "/linked";
    ASSERT_EQ(::mkdir(linked.c_str(), 0700), 0);
    fs::rename(folder + "/settings.db", m_dir + "/elsewhere.db");
    // Companion files go by the database's name and would not follow it to its new place.
    // fs::remove just returns false for a missing file, so it does not matter whether close left
    // any.
    fs::remove(folder + "/settings.db-wal");
    fs::remove(folder + "/settings.db-shm");
    fs::create_symlink(m_dir + "/elsewhere.db", linked + "/settings.db");
    ASSERT_TRUE(store().open(linked));
    EXPECT_EQ(store().getIntegerForKey("Cash"), 1);
    store().setIntegerForKey("Cash", 2);
    store().close();
    // The mode is read from the link's target, after a write made through the link.
    EXPECT_EQ(modeOf(m_dir + "/elsewhere.db"), 0644);
}

// One way to spoil a closed database. The name appears in the test's name and in failure messages;
// apply changes the file in place or replaces it, and is a plain function pointer, so the lambdas
// given for it cannot capture anything.
struct Damage {
    const char* name;
    void (*apply)(const std::string& path);
};

class DamagedDatabase : public StoreFixture, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedDatabase, IsMovedAsideUnchangedAndTheGameStartsWithDefaults)
{
    // A good database with a value first, then the damage.
    ASSERT_TRUE(store().open(m_dir));
    store().setIntegerForKey("Cash", 999);
    store().close();
    // The damage is done after close, so the store has no open connection to the file. The bytes
    // are read after the damage, because it is the damaged content that must survive the move.
    GetParam().apply(dbPath());
    const std::string damagedBytes = readFile(dbPath());

    EXPECT_TRUE(store().open(m_dir)) << GetParam().name;
    EXPECT_TRUE(store().isPersistent());
    // 999 was saved before the damage, so getting -1 shows that nothing was carried over into the
    // fresh database.
    EXPECT_EQ(store().getIntegerForKey("Cash", -1), -1);

    std::string moved = store().getMovedAsidePath();
    ASSERT_FALSE(moved.empty());
    // regex_match needs the whole name to fit: the database name, ".damaged-", eight digits, a
    // hyphen and six digits, with nothing after them.
    EXPECT_TRUE(
        std::regex_match(fs::path(moved).filename().string(), std::regex(R"(settings\.db\.damaged-\d{8}-\d{6})")))
        << moved;
    EXPECT_TRUE(readFile(moved) == damagedBytes) << "moved, never rewritten";
    EXPECT_EQ(logCount(moved), 1) << "the log says where it went";

    // The fresh database works and lasts.
    store().setIntegerForKey("Cash", 5);
    store().close();
    ASSERT_TRUE(store().open(m_dir));
    EXPECT_EQ(store().getIntegerForKey("Cash"), 5);
    // Opening a sound database clears the path, so it tells about the latest open and not about an
    // earlier one.
    EXPECT_TRUE(store().getMovedAsidePath().empty());
}

// Overwrites count bytes from offset and leaves the file's length alone as long as the range lies
// inside it. Opening for both reading and writing matters, since an output stream opened for
// writing alone would truncate the file. The bytes vary with i: 0xA5 for 0, 0xBA for 1, 0x9B for
// 2.
void overwrite(const std::string& path, size_t offset, size_t count)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(offset));
    for (size_t i = 0; i < count; ++i)
        f.put(char(0xA5 ^ (i * 31)));
}

// The cases range from a file that is not SQLite at all to valid databases with the wrong content.
// With 4096-byte pages, offset 4096 + 8 lies in the second page, just past the 8-byte header of a
// leaf page, so the file header stays intact and the damage shows only when the table is read.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedDatabase,
    testing::Values(Damage{"text file", [](const std::string& p) { StoreFixture::writeFile(p, "not a database\n"); }},
                    Damage{"broken header", [](const std::string& p) { overwrite(p, 0, 100); }},
                    Damage{"broken table page", [](const std::string& p) { overwrite(p, 4096 + 8, 2000); }},
                    Damage{"foreign table",
                           [](const std::string& p) {
                               // Without the removal, CREATE TABLE would fail because the store's
                               // own settings table is still in the file. SQLite makes a new file
                               // on open.
                               fs::remove(p);
                               StoreFixture::sql(p, "CREATE TABLE settings(a, b); INSERT INTO settings VALUES(1, 2);");
                           }},
                    Damage{"another application",
                           [](const std::string& p) { StoreFixture::sql(p, "PRAGMA application_id=1234"); }}),
    [](const testing::TestParamInfo<Damage>& info) {
        std::string n = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, so "text file"
        // becomes "text_file".
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

TEST_F(SettingsStoreTest, CompanionFilesMoveWithTheDamagedFile)
{
    writeFile(dbPath(), "saved by another program");
    // Each companion holds its own suffix as content, so a mix-up between them would show as well
    // as a loss.
    for (const char* s : {"-wal", "-shm", "-journal"})
        writeFile(dbPath() + s, std::string("companion") + s);
    ASSERT_TRUE(store().open(m_dir));
    const std::string moved = store().getMovedAsidePath();
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(readFile(moved), "saved by another program");
    // A stale WAL left beside the new database would be replayed into it.
    for (const char* s : {"-wal", "-shm", "-journal"})
        EXPECT_EQ(readFile(moved + s), std::string("companion") + s) << s;
    // The new database may have a -wal of its own, so the content is compared and not the file's
    // existence. A missing file reads as empty and passes too.
    EXPECT_NE(readFile(dbPath() + "-wal"), "companion-wal");
    EXPECT_FALSE(fs::exists(dbPath() + "-journal"));
}

// The time in the name counts whole seconds, so two moves in quick succession can ask for the same
// name, and a plain rename would replace the first copy. If the clock ticks between them the names
// differ anyway, and the result must be the same.
TEST_F(SettingsStoreTest, DamageTwiceInOneSecondKeepsBothCopies)
{
    writeFile(dbPath(), "first");
    ASSERT_TRUE(store().open(m_dir));
    store().close();
    // This replaces the fresh database made by the first open, so the second open finds damage
    // again.
    writeFile(dbPath(), "second");
    ASSERT_TRUE(store().open(m_dir));
    auto files = damagedFiles(m_dir);
    ASSERT_EQ(files.size(), 2u);
    std::vector<std::string> contents;
    for (const auto& f : files)
        contents.push_back(readFile(m_dir + "/" + f));
    // Sorted by content, so the test does not depend on which copy got which name.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

TEST_F(SettingsStoreTest, UnwritableFolderKeepsValuesInMemoryAndSaysSoOnce)
{
    writeFile(m_dir + "/file", "x");
    const std::string folder = m_dir + "/file/dravello"; // under a file: no folder can be made
    EXPECT_FALSE(store().open(folder));
    // Open and persistent are separate states: a failed open still leaves a usable store that
    // holds its values in memory.
    EXPECT_TRUE(store().isOpen());
    EXPECT_FALSE(store().isPersistent());
    store().setIntegerForKey("Cash", 42);
    store().setBoolForKey("SoundMusic", false);
    store().beginBatch();
    store().setStringForKey("Achievements", "1;");
    store().commitBatch();
    EXPECT_EQ(store().getIntegerForKey("Cash"), 42);
    EXPECT_FALSE(store().getBoolForKey("SoundMusic", true));
    EXPECT_EQ(store().getStringForKey("Achievements"), "1;");
    EXPECT_EQ(logCount("will NOT be saved"), 1);
    // The single line comes from open. The two plain sets and the batch after it add none.
    EXPECT_EQ(m_log.size(), 1u) << "nothing more is logged per set";
}

TEST_F(SettingsStoreTest, BatchIsOneTransactionCommittedAtTheOutermostCommit)
{
    ASSERT_TRUE(store().open(m_dir));
    store().setIntegerForKey("Cash", 1);
    store().beginBatch();
    store().setIntegerForKey("Cash", 2);
    // Two begins need two commits: the first commitBatch closes only the inner batch, so Cash 2
    // and Car1 1 stay unseen by other connections until the second one.
    store().beginBatch();
    store().setIntegerForKey("Car1", 1);
    store().commitBatch();
    // Another reader still sees the state before the batch.
    EXPECT_EQ(sql(dbPath(), "SELECT key, value FROM settings ORDER BY key"), std::vector<std::string>{"Cash|1"});
    EXPECT_EQ(store().getIntegerForKey("Cash"), 2) << "the game sees its own values at once";
    store().commitBatch();
    EXPECT_EQ(sql(dbPath(), "SELECT key, value FROM settings ORDER BY key"),
              (std::vector<std::string>{"Car1|1", "Cash|2"}));
}

// A limit on the size of the files the process writes, as a full disk
// fails the same writes; lifted again at the end of the test.
class FileSizeLimit {
public:
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the store can handle. Limit and handler apply to
    // the whole process, so the object should live only as long as needed.
    explicit FileSizeLimit(std::uintmax_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        set(bytes);
    }
    // The limit goes back first, so the default handler is never active while the low limit still
    // holds.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldHandler);
    }
    // Can be called again to move the limit. Each call starts from the saved values and changes
    // only the soft limit; lowering the hard one could not be undone without privileges.
    void set(std::uintmax_t bytes)
    {
        rlimit limit = m_old;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// The disk fills while a purchase is saved: none of it is on disk. When room
// comes back for two small commits (not for the purchase saved key by key
// after another value), the next save stores the whole purchase with it.
TEST_F(SettingsStoreTest, AFailedBatchIsSavedAgainWholeNeverHalf)
{
    ASSERT_TRUE(store().open(m_dir));
    store().setIntegerForKey("Cash", 1000);
    store().setIntegerForKey("Car1", 0);
    const std::string query = "SELECT key, value FROM settings ORDER BY key";
    // Taken after both starting values are committed, so a limit of this size leaves no room to
    // append even one frame to the log.
    const std::uintmax_t walSize = fs::file_size(dbPath() + "-wal");
    {
        FileSizeLimit limit(walSize);
        store().beginBatch();
        store().setIntegerForKey("Cash", 500);
        store().setIntegerForKey("Car1", 1);
        store().commitBatch();
        // The reader sees the old pair. Cash at 500 with Car1 still 0 would mean that the player
        // paid and got nothing.
        EXPECT_EQ(sql(dbPath(), query), (std::vector<std::string>{"Car1|0", "Cash|1000"}));
        EXPECT_EQ(logCount("could not save"), 1);

        // One frame of a 4 KiB page and its header per commit.
        limit.set(walSize + 2 * (4096 + 24));
        // Two frames take 2 * (4096 + 24) = 8240 bytes. This one set must bring the failed
        // purchase along: saving SoundMusic, Cash and Car1 in separate commits would need three
        // frames and stop halfway.
        store().setBoolForKey("SoundMusic", false);
        EXPECT_EQ(sql(dbPath(), query), (std::vector<std::string>{"Car1|1", "Cash|500", "SoundMusic|0"}));
    }
    EXPECT_EQ(logCount("every value is saved"), 1);
    EXPECT_EQ(logCount("could not save"), 1);
}

TEST_F(SettingsStoreTest, UnbalancedCommitIsIgnoredWithALogLine)
{
    ASSERT_TRUE(store().open(m_dir));
    store().commitBatch();
    EXPECT_EQ(logCount("without beginBatch"), 1);
    store().setIntegerForKey("Cash", 3);
    // Read through another connection while the store is open: the stray commit must not leave it
    // believing that a batch is under way, which would hold this value back.
    EXPECT_EQ(sql(dbPath(), "SELECT value FROM settings WHERE key='Cash'"), std::vector<std::string>{"3"});
}

TEST_F(SettingsStoreTest, CloseFinishesAnOpenBatch)
{
    ASSERT_TRUE(store().open(m_dir));
    store().beginBatch();
    store().setIntegerForKey("Cash", 8);
    store().close();
    EXPECT_EQ(sql(dbPath(), "SELECT value FROM settings WHERE key='Cash'"), std::vector<std::string>{"8"});
}

TEST_F(SettingsStoreTest, UnreadableRowsGiveDefaults)
{
    ASSERT_TRUE(store().open(m_dir));
    store().setIntegerForKey("Cash", 1);
    store().close();
    // Added through a separate connection while the store is closed, so the next open meets them.
    // 1099511627776 is 2 to the power of 40, far above INT_MAX at 2147483647.
    sql(dbPath(), "INSERT INTO settings VALUES('Big', 2, 1099511627776);"
                  "INSERT INTO settings VALUES('Odd', 9, 1);"
                  "INSERT INTO settings VALUES('TextAsInt', 2, 'abc');");
    ASSERT_TRUE(store().open(m_dir));
    EXPECT_EQ(store().getIntegerForKey("Big", -1), -1);
    EXPECT_EQ(logCount("out of range"), 1);
    EXPECT_EQ(store().getIntegerForKey("Odd", -1), -1);
    EXPECT_EQ(store().getIntegerForKey("TextAsInt", -1), -1);
    // Big is counted under "out of range", which leaves Odd and TextAsInt for these two lines.
    EXPECT_EQ(logCount("unreadable value"), 2);
    EXPECT_EQ(store().getIntegerForKey("Cash"), 1);
    EXPECT_TRUE(store().getMovedAsidePath().empty()) << "a bad row is no reason to drop the file";
}

TEST_F(SettingsStoreTest, UseBeforeOpenReopensTheLastFolder)
{
    ASSERT_TRUE(store().open(m_dir));
    store().setIntegerForKey("Cash", 77);
    store().close();
    EXPECT_FALSE(store().isOpen());
    // The getter itself opens the store again, in the folder of the last open.
    EXPECT_EQ(store().getIntegerForKey("Cash"), 77);
    EXPECT_EQ(store().getDatabasePath(), dbPath());
}

struct FolderCase {
    const char* xdg; // nullptr: unset
    const char* home;
    const char* expected;
};

// Sets the environment for each case. Variables belong to the whole process, so they are saved
// before and restored after, or later tests would see the changed home folder.
class DataFolder : public testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override
    {
        saveEnv("XDG_DATA_HOME", m_xdg);
        saveEnv("HOME", m_home);
        // The game names the product; the folder is named after it.
        engine::setProductName("Dravello");
    }
    void TearDown() override
    {
        restoreEnv("XDG_DATA_HOME", m_xdg);
        restoreEnv("HOME", m_home);
    }
    // Leaves the slot empty if the variable is unset. The text is copied because a later setenv
    // may invalidate the pointer from getenv.
    static void saveEnv(const char* name, std::optional<std::string>& slot)
    {
        const char* v = std::getenv(name);
        if (v)
            slot = v;
    }
    // An empty slot removes the variable again, which is not the same as setting it to an empty
    // string.
    static void restoreEnv(const char* name, const std::optional<std::string>& slot)
    {
        if (slot)
            ::setenv(name, slot->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::optional<std::string> m_xdg, m_home;
};

TEST_P(DataFolder, FollowsTheXdgRules)
{
    const auto& c = GetParam();
    if (c.xdg)
        ::setenv("XDG_DATA_HOME", c.xdg, 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", c.home, 1);
    EXPECT_EQ(engine::SettingsStore::defaultDataFolder(), c.expected);
}

// Only an absolute XDG_DATA_HOME is used. Unset, empty and relative values all fall back to
// .local/share under HOME, and the product name ends up in lower case.
INSTANTIATE_TEST_SUITE_P(Env, DataFolder,
                         testing::Values(FolderCase{"/data/xdg", "/home/p", "/data/xdg/dravello"},
                                         FolderCase{nullptr, "/home/p", "/home/p/.local/share/dravello"},
                                         FolderCase{"", "/home/p", "/home/p/.local/share/dravello"},
                                         FolderCase{"relative/xdg", "/home/p", "/home/p/.local/share/dravello"}));

} // namespace

TEST_F(SettingsStoreTest, SqliteMemoryOfAClosedDatabaseIsAllBack)
{
    // Texts around every block size SQLite's memory comes in, and beyond the largest.
    ASSERT_TRUE(store().open(m_dir));
    // Opened and closed once before counting, so blocks that SQLite keeps after its first use are
    // already part of the starting number.
    store().close();
    ASSERT_TRUE(engine::sqlitememory::installed());
    const size_t before = engine::sqlitememory::blocksInUse();
    ASSERT_TRUE(store().open(m_dir));
    std::vector<std::string> texts;
    // Each size is half as large again as the last, rounded down: 16, 24, 36, 54, 81, 121 and so
    // on. The letter changes with the index, so neighbouring texts differ in content too.
    for (size_t n = 16; n <= 200000; n = n * 3 / 2)
        texts.push_back(std::string(n, static_cast<char>('a' + texts.size() % 26)));
    for (size_t i = 0; i < texts.size(); ++i)
        store().setStringForKey("Text" + std::to_string(i), texts[i]);
    store().close();
    ASSERT_TRUE(store().open(m_dir));
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(store().getStringForKey("Text" + std::to_string(i)), texts[i]) << i;
    store().close();
    EXPECT_EQ(engine::sqlitememory::blocksInUse(), before);
}
