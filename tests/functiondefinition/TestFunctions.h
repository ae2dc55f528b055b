/*
 * Builds credential functions in memory: makeFunction copies plain values into a TestFunction,
 * appends one shared entry per controller in the order listed, and returns the function by shared
 * pointer. Saving answers false and loading changes nothing, so a test sees just the fields set
 * here.
 */
#pragma once
// Credential functions made in the tests, without the host's storage.
#include "hostapi/CredentialFunction.h"

#include <QString>
#include <initializer_list>
#include <memory>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace functiondefinition_test {

class TestFunction : public hostapi::CredentialFunction {
public:
    bool Save() override { return false; }
    void Load(int32_t, const QString&, bool) override {}
};

struct TestEntry {
    int32_t controller;
    const char* controllerName;
    int zone;
    const char* zoneName;
    int32_t deadman = 0;
};

inline std::shared_ptr<TestFunction> makeFunction(const QString& key, int16_t index, const QString& name, int32_t groupId = 0,
                                                  const QString& groupName = {}, std::initializer_list<TestEntry> entries = {})
{
    auto f = std::make_shared<TestFunction>();
    f->Key = key;
    f->FunctionIndex = index;
    f->FunctionName = name;
    f->GroupId = groupId;
    f->GroupName = groupName;
    for (const auto& e : entries) {
        auto entry = std::make_shared<hostapi::FunctionControllerEntry>();
        entry->ControllerID = e.controller;
        entry->ControllerName = QString::fromUtf8(e.controllerName);
        // The cast keeps the low eight bits: 192 passes unchanged, while 256 would become 0.
        entry->Zone = uint8_t(e.zone);
        entry->ZoneName = QString::fromUtf8(e.zoneName);
        // A TestEntry written with four values takes 0 here from its default member initialiser.
        entry->DeadmanTime = e.deadman;
        f->Controllers().append(entry);
    }
    return f;
}

} // namespace functiondefinition_test
