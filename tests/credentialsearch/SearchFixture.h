#pragma once
// The credential search windows on a fresh database: an operator with every right who sees one person
// group, people inside and outside it, and credentials arranged by each test.
#include "credentialmenu/CredentialMenuFixture.h"

#include "core/AppState.h"
#include "credentialops/CredentialResultList.h"
#include "hostapi/KeypadCodeConverter.h"
#include "hostapi/OutsideObjects.h"
#include "support/ComponentHelpers.h"

#include <map>

class SearchFixture : public CredentialMenuFixture {
protected:
    static constexpr int32_t kOutsider = 501;   // a person of a group the operator does not see

    void SetUp() override
    {
        CredentialMenuFixture::SetUp();
        if (HasFatalFailure()) return;
        core::FunctionSupportObject()->Initialize(core::g_DBConnection, host);
        exec(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, IsPersonTemplate) values (?, 'Roe', 'Rick', 0)"),
             {kOutsider});
        exec(QStringLiteral("insert into PersonGroups (PersonGroupId, GroupName) values (8, 'Visitors')"));
        exec(QStringLiteral("insert into PersonGroups (PersonGroupId, GroupName) values (9, 'Board')"));
        exec(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (8, ?)"), {kPerson});
        exec(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (9, ?)"), {kOutsider});
        core::AllowedPersonGroupIds = {8};
        core::AllowedPersonGroupIdsFilled = true;
    }
    void TearDown() override
    {
        testsupport::processDeferredDeletes();
        CredentialMenuFixture::TearDown();
    }

    // A credential with the columns given (the others at their defaults).
    int32_t credential(const std::map<QString, QVariant>& columns) { return addRow(columns); }
    static QString stored(const QString& pin) { return hostapi::CreateObject<hostapi::KeypadCodeConverter>()->ToStored(pin); }

    static QList<int32_t> tags(controls::ListView& list)
    {
        QList<int32_t> ids;
        for (int i = 1; i <= list.ListItems().Count(); ++i) ids << list.ListItems().Item(i).Tag().toInt();
        return ids;
    }
};
