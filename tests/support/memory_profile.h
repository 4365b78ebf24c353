#pragma once

#include <map>
#include <string>

#include "platform/profile.h"

// A profile in memory that remembers whether each value was written as text or as a number,
// as the registry does: a text value does not read as a number, nor a number as text.
class CMemoryProfile : public IProfile {
public:
    struct Value {
        bool isNumber = false;
        std::string text;
        int number = 0;
        bool operator==(const Value&) const = default;
    };
    std::map<std::string, Value> values; // under "Section/Key"

    std::string GetString(const std::string& section, const std::string& key) const override {
        auto it = values.find(section + "/" + key);
        return it == values.end() || it->second.isNumber ? std::string() : it->second.text;
    }
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value) override {
        values[section + "/" + key] = {false, value, 0};
    }
    int GetInt(const std::string& section, const std::string& key,
               int defaultValue) const override {
        auto it = values.find(section + "/" + key);
        return it == values.end() || !it->second.isNumber ? defaultValue : it->second.number;
    }
    void WriteInt(const std::string& section, const std::string& key, int value) override {
        values[section + "/" + key] = {true, {}, value};
    }
    void Remove(const std::string& section, const std::string& key) override {
        values.erase(section + "/" + key);
    }

    void SetText(const std::string& name, const std::string& text) {
        values[name] = {false, text, 0};
    }
    void SetNumber(const std::string& name, int number) { values[name] = {true, {}, number}; }
    std::string Text(const std::string& name) const {
        auto it = values.find(name);
        return it == values.end() ? "<absent>" : it->second.isNumber ? "<number>" : it->second.text;
    }
    // -1 when absent or written as text.
    int Number(const std::string& name) const {
        auto it = values.find(name);
        return it == values.end() || !it->second.isNumber ? -1 : it->second.number;
    }
};
