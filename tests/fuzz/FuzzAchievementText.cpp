// The achievement text under "Achievements", as a damaged or edited store may
// hold it: loading never fails, and the set it gives is written back in the
// game's own form (ascending decimal numbers, each ended by ";"), which loads
// to the same set.
#include "StoredState.h"

#include "engine/base/Log.h"
#include "engine/store/SettingsStore.h"
#include "game/state/Conf.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The form achievementText() promises: "0;3;12;".
void checkForm(const std::string& text, const std::set<uint32_t>& set)
{
    std::string expected;
    for (uint32_t n : set)
        expected += std::to_string(n) + ";";
    if (text != expected)
        fail("achievement text \"" + text.substr(0, 80) + "\" is not the set in ascending order");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& store = engine::SettingsStore::getInstance();
    static const bool opened = [&] {
        engine::setLogQuiet(true);
        return store.open(fuzzStoreFolder("achievement-text"));
    }();
    if (!opened)
        fail("the fuzzer's store is not persistent");

    const std::string text(reinterpret_cast<const char*>(data), size);
    store.setStringForKey("Achievements", text);
    const StoredState loaded = loadFromStore();

    // Pieces between ";" become numbers; there can be no more numbers than pieces.
    size_t pieces = 1;
    for (char ch : text)
        pieces += ch == ';';
    if (loaded.achieved.size() > pieces)
        fail(std::to_string(loaded.achieved.size()) + " numbers from " + std::to_string(pieces) + " pieces");

    Conf* conf = Conf::getInstance();
    const std::string written = conf->achievementText();
    checkForm(written, loaded.achieved);
    conf->setAchievements();
    if (store.getStringForKey("Achievements", "?") != written)
        fail("setAchievements stored something else than achievementText");

    const StoredState again = loadFromStore();
    if (again.achieved != loaded.achieved)
        fail("the written achievement text \"" + written.substr(0, 80) + "\" loads to another set");
    return 0;
}
