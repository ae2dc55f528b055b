#pragma once
// The credential editor over a small site (three controllers with their zones, door groups, a master
// door group, function groups, the function catalogue): credentials with stored functions arranged by
// each test, the rows and the host's batches read back.
#include "credentialeditor/CredentialEditorFixture.h"

#include "credential/CredentialRecord.h"
#include "host/Operators.h"
#include "host/StandInSupport.h"
#include "hostapi/CredentialFunction.h"

#include <QPushButton>
#include <initializer_list>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace credentialfunctions_test {

using credentialeditor_test::RecordingParent;

struct Entry {
    int32_t controller;
    int zone;
    int32_t deadman = 0;
};

// One stored command set, as the host's batch holds it.
struct Sent {
    int32_t controller;
    QString command;
    int32_t credential;
    bool operator==(const Sent& o) const { return controller == o.controller && command == o.command && credential == o.credential; }
    friend void PrintTo(const Sent& s, std::ostream* os)
    {
        *os << "{" << s.controller << ", " << s.command.toStdString() << ", " << s.credential << "}";
    }
};

class CredentialFunctionsTest : public credentialeditor_test::CredentialEditorTest {
protected:
    void SetUp() override
    {
        CredentialEditorTest::SetUp();
        if (HasFatalFailure()) return;
        // The host's side of the site, as the demo has it.
        for (const auto& [order, fill] : host::demoFillers())
            if (order == 2) fill(hostDb(), host::DemoOptions{});
        // The host decides activation by the same clock as the component.
        host::SetSupportClockForTests([] { return QDateTime(QDate(2027, 3, 15), QTime(8, 30, 0)); });
    }
    void TearDown() override
    {
        host::SetSupportClockForTests({});
        CredentialEditorTest::TearDown();
    }

    // A credential (IDF 1: a keypad code of no digits, so OK asks nothing of card or code).
    int32_t credential(bool activated = true, const QString& description = QStringLiteral("Card"), int idf = 1)
    {
        return addRow({{QStringLiteral("HostUserId"), 5}, {QStringLiteral("HostDescription"), description},
                       {QStringLiteral("IDF"), idf}, {QStringLiteral("HostIsActivated"), activated ? 1 : 0},
                       {QStringLiteral("HostActivationDate"), activated ? QDateTime(QDate(2027, 1, 2), QTime(9, 15))
                                                                      : QDateTime(QDate(2027, 9, 1), QTime(9, 15))}});
    }
    int32_t credentialTemplate(const QString& description = QStringLiteral("Staff"))
    {
        return addRow({{QStringLiteral("IsTemplate"), 1}, {QStringLiteral("HostUserId"), 0},
                       {QStringLiteral("HostDescription"), description}, {QStringLiteral("IDF"), 1},
                       {QStringLiteral("HostActivationDate"), QDateTime(QDate(2027, 1, 2), QTime(9, 15))}});
    }
    // A stored function with its controller rows; answers its id.
    int32_t addFunction(int32_t credentialId, int function, int hostZone = -1, int masterDoorGroup = -1,
                        std::initializer_list<Entry> entries = {})
    {
        const int32_t id = hostDb()
                               .ExecuteScalar(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone,"
                                                             " MasterDoorGroupID) values (?, ?, ?, ?) returning CredentialFunctionId"),
                                              {credentialId, function, hostZone, masterDoorGroup})
                               .toInt();
        for (const Entry& e : entries)
            hostDb().Execute(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, EntryFlags,"
                                            " DeadmanTime) values (?, ?, ?, 0, ?)"),
                             {id, e.controller, e.zone, e.deadman > 32767 ? e.deadman - 65536 : e.deadman});
        return id;
    }

    void edit(int32_t id)
    {
        request([&](auto& c) { c.EditCredential(5, id, QStringLiteral("Card")); }, parentWindow);
        ASSERT_TRUE(editorShown()) << boxes.texts().join('\n').toStdString();
    }
    void editTemplate(int32_t id)
    {
        request([&](auto& c) { c.EditCredentialTemplate(id, QStringLiteral("Staff")); }, parentWindow);
        ASSERT_TRUE(editorShown());
    }
    void addFromTemplate(int32_t templateId)
    {
        request([&](auto& c) { c.AddCredential(5, templateId, QStringLiteral("New")); }, parentWindow);
        ASSERT_TRUE(editorShown());
    }
public:
    frmCredentialState& s() { return frmCredential::state(); }
    hostapi::CredentialFunctionPtr function(int i) { return s().m_CredentialFunctions->Item(i); }

protected:
    // OK pressed: true when the editor saved and closed.
    bool ok()
    {
        editor()->CmdOK->click();
        return !frmCredential::isLoaded();
    }

    // ---- Read back ----
    struct FunctionRow {
        int32_t id, function, hostZone, masterDoorGroup;
        bool operator==(const FunctionRow& o) const
        {
            return id == o.id && function == o.function && hostZone == o.hostZone && masterDoorGroup == o.masterDoorGroup;
        }
        friend void PrintTo(const FunctionRow& r, std::ostream* os)
        {
            *os << "{" << r.id << ", " << r.function << ", " << r.hostZone << ", " << r.masterDoorGroup << "}";
        }
    };
    QVector<FunctionRow> functionRows(int32_t credentialId)
    {
        QVector<FunctionRow> rows;
        for (auto rs = hostDb().Execute(QStringLiteral("select CredentialFunctionId, Function, HostZone, MasterDoorGroupID"
                                                       " from UserCredentialFunctions where CredentialId = ? order by CredentialFunctionId"),
                                        {credentialId});
             !rs.EOF_(); rs.MoveNext())
            rows.append({rs.Fields(0).toInt(), rs.Fields(1).toInt(), rs.Fields(2).toInt(), rs.Fields(3).toInt()});
        return rows;
    }
    // Controller, zone and stored deadman time of each controller row of the function.
    QVector<QVector<int>> panelRows(int32_t functionId)
    {
        QVector<QVector<int>> rows;
        for (auto rs = hostDb().Execute(QStringLiteral("select ControllerID, Zone, DeadmanTime, EntryFlags from PanelCredentials"
                                                       " where CredentialFunctionId = ? order by ControllerID"),
                                        {functionId});
             !rs.EOF_(); rs.MoveNext())
            rows.append({rs.Fields(0).toInt(), rs.Fields(1).toInt(), rs.Fields(2).toInt(), rs.Fields(3).toInt()});
        return rows;
    }
    int batchCount() { return host->batches().size(); }
    // The command sets of the batches submitted since the count given.
    QVector<Sent> sentSince(int batches)
    {
        QVector<Sent> out;
        const auto all = host->batches();
        for (int i = batches; i < all.size(); ++i)
            for (const auto& c : all[i].commands) out.append({c.controllerId, c.command, c.credentialId});
        return out;
    }
    QVector<host::StandInHost::AuditEvent> events(int32_t code)
    {
        QVector<host::StandInHost::AuditEvent> out;
        for (const auto& e : host->auditEvents())
            if (e.eventCode == code) out.append(e);
        return out;
    }
    QStringList detailLog()
    {
        QStringList out;
        for (const auto& d : host->detailLog()) out << d.actionTaken;
        return out;
    }
    void detailedLogging(bool on)
    {
        hostDb().Execute(QStringLiteral("update MiscProperties set Value = ? where Name = 'EnableDetailedLogging'"),
                         {on ? QStringLiteral("1") : QStringLiteral("0")});
    }
};

// A controller entry as the definition dialog makes it.
inline hostapi::FunctionControllerEntryPtr entry(int32_t controller, int zone, int32_t deadman = 0)
{
    auto e = std::make_shared<hostapi::FunctionControllerEntry>();
    e->ControllerID = controller;
    e->Zone = uint8_t(zone);
    e->DeadmanTime = deadman;
    return e;
}

} // namespace credentialfunctions_test
