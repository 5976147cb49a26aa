// A small ordered text map with a fixed capacity and its escaped one-line text form "k>v:k>v", used
// for the cables' colour map and the orphan check.
#include "patching/AM_WireKeyValueMap.h"

#include "foundation/AM_Log.h"

namespace {

void replaceAllWireText(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text. Starting at the same place would find the ">"
    // inside "\>" again and never end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Puts a backslash before both separators, so "a:b>c" becomes "a\:b\>c" and findSeparator passes
// over them.
std::string escapeWireText(std::string text) {
    replaceAllWireText(text, ">", "\\>");
    replaceAllWireText(text, ":", "\\:");
    return text;
}

std::string unescapeWireText(std::string text) {
    replaceAllWireText(text, "\\>", ">");
    replaceAllWireText(text, "\\:", ":");
    return text;
}

} // namespace

int AM_WireKeyValueMap::findSeparator(const std::string& text, char c) {
    // Starts at 1 because the character before is examined; a separator at the very start is
    // therefore not reported.
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] == c && text[i - 1] != '\\') return static_cast<int>(i);
    return -1;
}

std::string AM_WireKeyValueMap::encode() const {
    std::string out;
    for (const auto& [key, value] : entries) {
        // Between entries only, so two entries read "a>1:b>2" with no trailing colon.
        if (!out.empty()) out += ':';
        out += escapeWireText(key);
        out += '>';
        out += escapeWireText(value);
    }
    return out;
}

std::string AM_WireKeyValueMap::encode(std::size_t maxLength) const {
    std::string out;
    for (const auto& [key, value] : entries) {
        std::string entry = escapeWireText(key) + '>' + escapeWireText(value);
        // The joining colon is part of the entry's length for the limit below.
        if (!out.empty()) entry.insert(entry.begin(), ':');
        if (out.size() + entry.size() > maxLength) {
            AM_printMessage("wire colour map full (%d characters), dropping %s", static_cast<int>(maxLength),
                            key.c_str());
            // An entry is dropped whole, and later ones may still fit: with a limit of 7, a>1,
            // bb>22 and c>3 give "a>1:c>3".
            continue;
        }
        out += entry;
    }
    return out;
}

void AM_WireKeyValueMap::parse(const std::string& text) {
    // The text replaces the old content; nothing is merged.
    entries.clear();
    std::string rest = text;
    for (int i = findSeparator(rest, ':'); i >= 0; i = findSeparator(rest, ':')) {
        // Still escaped at this point; parseEntry removes the backslashes after splitting. A bad
        // entry is logged and skipped, and the rest is still read.
        parseEntry(rest.substr(0, static_cast<std::size_t>(i)));
        rest.erase(0, static_cast<std::size_t>(i) + 1);
        // A trailing colon ends the text without an error.
        if (rest.empty()) return;
    }
    if (!rest.empty()) parseEntry(rest);
}

void AM_WireKeyValueMap::parseEntry(const std::string& entry) {
    // The first unescaped '>' splits, so "a>b>c" gives the key "a" and the value "b>c".
    const int j = findSeparator(entry, '>');
    if (j < 0) {
        AM_printMessage("parser error: can't find '>' in string %s", entry.c_str());
        return;
    }
    const std::string key = entry.substr(0, static_cast<std::size_t>(j));
    const std::string value = entry.substr(static_cast<std::size_t>(j) + 1);
    // An entry such as "a>" is refused, although set() itself accepts empty texts.
    if (key.empty() || value.empty()) {
        AM_printMessage("error: key or value is empty!");
        return;
    }
    set(unescapeWireText(key), unescapeWireText(value));
}

bool AM_WireKeyValueMap::set(const std::string& key, const std::string& value) {
    auto found = entries.find(key);
    if (found != entries.end()) {
        found->second = value;
        return true;
    }
    // The limit applies to new keys only; an existing key can be changed even when the map is
    // full.
    if (static_cast<int>(entries.size()) >= capacity) {
        AM_printMessage("can't add new entry. max size of %d entries reached.", capacity);
        return false;
    }
    entries.emplace(key, value);
    return true;
}

bool AM_WireKeyValueMap::containsValue(const std::string& value) const {
    for (const auto& entry : entries)
        if (entry.second == value) return true;
    return false;
}

std::vector<std::string> AM_WireKeyValueMap::keys() const {
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (const auto& entry : entries)
        out.push_back(entry.first);
    return out;
}

std::string AM_WireKeyValueMap::get(const std::string& key) const {
    auto found = entries.find(key);
    // An unknown key and a stored empty value look the same to the caller.
    return found == entries.end() ? std::string() : found->second;
}

// Removes the entries that lead to the value directly or through other entries. With a>s, b>a, c>b
// and d>x, removing "s" takes a, then b, then c, and leaves d.
void AM_WireKeyValueMap::removeChainsOf(const std::string& value) {
    // A work list instead of recursion: a cyclic map (a>b, b>a) must end too.
    std::vector<std::string> pending{value};
    while (!pending.empty()) {
        const std::string v = pending.back();
        pending.pop_back();
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->second == v) {
                // The key is copied before the erase destroys it. Each text added costs the map
                // one entry, so the work list runs out.
                pending.push_back(it->first);
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
    }
}
