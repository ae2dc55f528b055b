#pragma once
// The person editor tests: the component connected to a fresh database with the small demo site, a panel
// of the test's own embedded in a host container, a parent that records what the panel sends, and rows of
// the test's own (groups, folders, persons with field values) with known ids.
#include "support/ComponentHelpers.h"
#include "support/HostFixture.h"

#include "host/Operators.h"
#include "person/frmPerson.h"

#include <QLocale>
#include <QMap>
#include <QStringList>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace personeditor_test {

using testsupport::reportedProcedures;

class RecordingEditorParent : public PersonEditorParent {
public:
    struct Call { QString component; int32_t id; QString operation; };
    void Callback(const QString& component, int32_t id, const QString& operation, const QString&) override
    {
        calls.append({component, id, operation});
    }
    void Callback_SetTemplateName(const QString& name) override { templateName = name; }
    QVector<Call> calls;
    QString templateName;
};

// Replaces a stored procedure for the length of a scope.
class ProcedureOverride {
public:
    ProcedureOverride(const QString& name, adodb::ProcedureFn fn);
    ~ProcedureOverride();
private:
    QString name_;
    adodb::ProcedureFn original_;
};

class PersonEditorTest : public HostFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A panel embedded the way a dialog host does: parent set, loaded, moved into a container, hidden.
    std::unique_ptr<frmPerson> makePanel();
    frmPerson& panel() { return *panel_; }

    int32_t addGroup(const QString& name);
    int32_t addFolder(const QString& name, int32_t groupId, int32_t parentFolderId = 0);
    // A person in Everyone, the given groups and folders, with values of the given fields.
    int32_t addPerson(const QString& last, const QString& first, const QVector<int32_t>& groups = {},
                      const QVector<int32_t>& folders = {}, const QMap<int, QString>& values = {});
    void defineField(int fieldNo, int type, const QString& listDefaults = {}, const QString& caption = {});
    void setRights(int16_t componentType, host::operators::Rights rights);
    // The persons this workstation holds the lock of.
    QVector<int32_t> personLocksHere();
    // Texts of the entries of a combo, in order.
    static QStringList itemsOf(const QComboBox& combo);
    QString text(int32_t message);

    std::unique_ptr<QWidget> container;
    RecordingEditorParent editorParent;
    std::unique_ptr<frmPerson> panel_;
    int32_t nextId_ = 5000;
};

} // namespace personeditor_test
