/*
 * Copies credential functions so that the copy shares no controller entry with its source and
 * either side can be edited alone. The collection copy builds a new function for each one in the
 * source and has the single copy fill it.
 */
#include "credentialops/CredentialFunctionCopies.h"

#include "core/ErrorFrame.h"
#include "hostapi/OutsideObjects.h"

#include <memory>

namespace mPublic {

void CopyCredentialFunction(hostapi::CredentialFunction& Target, const hostapi::CredentialFunction& Source)
{
    Target.CredentialFunctionId = Source.CredentialFunctionId;
    Target.CredentialId = Source.CredentialId;
    Target.GroupId = Source.GroupId;
    Target.GroupName = Source.GroupName;
    Target.HostZone = Source.HostZone;
    Target.FunctionIndex = Source.FunctionIndex;
    Target.FunctionName = Source.FunctionName;
    // The mark is only ever set: a Target already marked as deleted stays so.
    if (Source.IsDeleted()) Target.Delete();
    Target.IsMasterDoorGroup = Source.IsMasterDoorGroup;
    Target.Key = Source.Key;
    // Entries are appended to those Target already has, so a Target with an empty controller list
    // is needed for a true copy.
    for (const auto& entry : Source.Controllers()) {
        auto copy = hostapi::CreateObject<hostapi::FunctionControllerEntry>();
        copy->ControllerID = entry->ControllerID;
        copy->ControllerName = entry->ControllerName;
        copy->DeadmanTime = entry->DeadmanTime;
        copy->Zone = entry->Zone;
        copy->ZoneName = entry->ZoneName;
        Target.Controllers().append(copy);
    }
}

void CopyCredentialFunctionCollection(hostapi::CredentialFunctionCollection& Target,
                                      const hostapi::CredentialFunctionCollection& Source)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.CopyCredentialFunctionCollection"));
    frame.run([&](core::Step& step) {
        step(1);
        // Target is emptied before Source is read, so the two must be different collections.
        Target.Clear();
        step(2);
        for (const auto& function : Source.functions()) {
            auto copy = hostapi::CreateObject<hostapi::CredentialFunction>();
            CopyCredentialFunction(*copy, *function);
            Target.Add(copy, QString());
        }
    });
}

} // namespace mPublic
