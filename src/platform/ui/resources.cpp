// Icons and strings registered by the program's resource module.
#include <map>

#include "platform/ui/dialog.h"

namespace {

// Function-local statics, so each map is built at its first use.
std::map<int, QIcon>& Icons()
{
    static std::map<int, QIcon> icons;
    return icons;
}
std::map<int, std::string>& Strings()
{
    static std::map<int, std::string> strings;
    return strings;
}

}  // namespace

// Registering an id again replaces its entry.
void RegisterIconResource(int id, const QIcon& icon) { Icons()[id] = icon; }
void RegisterStringResource(int id, const std::string& text) { Strings()[id] = text; }

// Points into the map, or null for an id never registered.
QIcon* LoadIconResource(int id)
{
    auto it = Icons().find(id);
    return it == Icons().end() ? nullptr : &it->second;
}

// An unknown id gives an empty string, the same as text registered empty.
std::string LoadStringResource(int id)
{
    auto it = Strings().find(id);
    return it == Strings().end() ? std::string() : it->second;
}
