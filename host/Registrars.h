#pragma once
// How each area of the stand-in host adds its schema steps, stored procedures, message texts and demo
// data without touching the others' files: a static registrar in the area's own .cpp file.
//
//   static host::Migration m{ 130, "main window profiles", [](adodb::Connection& c) { c.Execute("create table …"); } };
//   static host::Procedure p{ "sp_FetchWorkStationByName", [](adodb::ProcedureCall& call) { … return rs; } };
//   static host::Messages t{ { {221, "You do not have permission to open this window."}, … } };
//   static host::DemoFiller d{ 140, [](adodb::Connection& c, const host::DemoOptions& o) { … } };
//
// Migrations run in version order, each once per database (the applied versions are recorded), so a
// later version adds tables to an existing database without breaking it. Version ranges by area:
// 1-99 host core and catalogue, 110-119 locks/permissions/preferences, 120-129 customisation and dialogs,
// 130-139 main window and tree, 140-149 people and credential lists; later areas take the next free hundred.
#include "platform/adodb/Adodb.h"

#include <QString>
#include <QVector>
#include <functional>
#include <utility>

namespace host {

struct Migration {
    Migration(int version, QString name, std::function<void(adodb::Connection&)> apply);
    int version;
    QString name;
    std::function<void(adodb::Connection&)> apply;
};

struct Procedure {
    Procedure(QString name, adodb::ProcedureFn fn);
};

struct MessageText {
    int32_t id;
    const char* text;
};
struct Messages {
    Messages(std::initializer_list<MessageText> texts);
};

struct DemoOptions {
    int personCount = 300;  // persons to create
    bool small = false;     // tests: a handful of rows only
};
struct DemoFiller {
    DemoFiller(int order, std::function<void(adodb::Connection&, const DemoOptions&)> fill);
};

// Used by the host itself.
const QVector<const Migration*>& migrations();
QVector<std::pair<QString, adodb::ProcedureFn>> procedures();
QVector<MessageText> messageTexts();
// Numbers registered more than once with different texts (there should be none).
QVector<int32_t> conflictingMessageIds();
QVector<std::pair<int, std::function<void(adodb::Connection&, const DemoOptions&)>>> demoFillers();

} // namespace host
