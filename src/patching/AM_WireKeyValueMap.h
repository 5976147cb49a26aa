// A small ordered text map with a fixed capacity and its one-line text form ("k>v:k>v", with '>'
// and ':' escaped by a backslash). The cables' colour map and their orphan check use it.
#pragma once

#include <map>
#include <string>
#include <vector>

class AM_WireKeyValueMap {
public:
    explicit AM_WireKeyValueMap(int capacity) : capacity(capacity) {}

    std::string encode() const;
    // The same within maxLength characters: entries that would not fit are left out and logged.
    std::string encode(std::size_t maxLength) const;
    // Replaces the whole content with the entries of the text.
    void parse(const std::string& text);
    // One entry written as key '>' value; a bad entry is logged and skipped.
    void parseEntry(const std::string& entry);
    // Inserts or replaces; a new key is refused (and logged) once the map is full.
    bool set(const std::string& key, const std::string& value);
    void remove(const std::string& key) { entries.erase(key); }
    bool containsValue(const std::string& value) const;
    std::vector<std::string> keys() const;
    // Erases every entry whose value is v and, recursively, the entries that lead to those.
    void removeChainsOf(const std::string& value);

    std::size_t count(const std::string& key) const { return entries.count(key); }
    // Empty when the key is missing.
    std::string get(const std::string& key) const;
    std::size_t size() const { return entries.size(); }
    int getCapacity() const { return capacity; }
    void clear() { entries.clear(); }

    // First position above 0 where c stands without a backslash before it; -1 when none.
    static int findSeparator(const std::string& text, char c);

private:
    std::map<std::string, std::string> entries;
    int capacity;
};
