#include "engine/base/Product.h"

#include <cctype>

namespace engine {

namespace {
struct Names {
    std::string name = "engine";
    std::string fileName = "engine";
};
// Built on first use, so a name given during static initialisation is kept.
Names& names()
{
    static Names n;
    return n;
}
} // namespace

void setProductName(const std::string& name)
{
    if (name.empty())
        return;
    Names& n = names();
    n.name = name;
    n.fileName.clear();
    for (char c : name)
        n.fileName += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

const std::string& productName() { return names().name; }

const std::string& productFileName() { return names().fileName; }

} // namespace engine
