/*
 * Sets up a connected host, a container widget and a panel for the tests of the person editor, and
 * writes their data straight into the host's database. Groups, folders and persons draw their ids
 * from one counter, so no two of them in a test share an id. Tests usually add their rows first
 * and then call makePanel, which leaves the panel loaded but hidden. An override swaps a stored
 * procedure for as long as it lives. TearDown takes things apart in reverse, the panel before its
 * container and the host last.
 */
#include "PersonEditorFixture.h"

#include "core/AppState.h"
#include "person/UdfValues.h"

namespace personeditor_test {

ProcedureOverride::ProcedureOverride(const QString& name, adodb::ProcedureFn fn) : name_(name)
{
    // Looks the original up in the host's own table, ignoring case as procedure names may be
    // written either way. What gets restored later is thus the host's version, not an earlier
    // override.
    for (const auto& [registered, original] : host::procedures())
        if (registered.compare(name, Qt::CaseInsensitive) == 0) original_ = original;
    adodb::RegisterProcedure(name, std::move(fn));
}

ProcedureOverride::~ProcedureOverride()
{
    // A name that the host does not know has no original, and then nothing is registered here.
    if (original_) adodb::RegisterProcedure(name_, original_);
}

void PersonEditorTest::SetUp()
{
    HostFixture::SetUp();
    if (HasFatalFailure()) return;
    // Short dates on the panel follow the default locale, so it is fixed to keep them the same on
    // each computer.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    connectComponent();
    core::AllowedPersonGroupIds = {1, 2, 3, 4, 5, 6};
    // Marks the list above as ready for use; addGroup appends to it later.
    core::AllowedPersonGroupIdsFilled = true;
    container = std::make_unique<QWidget>();
    container->resize(900, 600);
}

void PersonEditorTest::TearDown()
{
    // The panel's controls sit inside the container, and unloading may still need the host to
    // release a lock, so the panel goes first.
    panel_.reset();
    container.reset();
    core::SetUdfRandomForTests({});
    QLocale::setDefault(QLocale::c());
    HostFixture::TearDown();
}

std::unique_ptr<frmPerson> PersonEditorTest::makePanel()
{
    auto p = std::make_unique<frmPerson>();
    // Set before Load, so that the panel has its parent form from the start.
    p->setParentForm(&editorParent);
    p->Load();
    p->ReassignParentWindow(container.get());
    p->HidePerson();
    p->InitTabContainers();
    return p;
}

int32_t PersonEditorTest::addGroup(const QString& name)
{
    const int32_t id = nextId_++;
    hostDb().Execute(QStringLiteral("insert into PersonGroups (PersonGroupId, GroupName) values (?, ?)"), {id, name});
    // Keeps the list of allowed groups in step with the table, as SetUp fills it with 1 to 6 only.
    core::AllowedPersonGroupIds.append(id);
    return id;
}

// The group is stored as given and is not taken from the parent folder, so the caller has to pass
// the parent's group for a subfolder.
int32_t PersonEditorTest::addFolder(const QString& name, int32_t groupId, int32_t parentFolderId)
{
    const int32_t id = nextId_++;
    hostDb().Execute(QStringLiteral("insert into PersonFolders (PersonFolderID, FolderName, ParentFolderID, GroupID) values (?, ?, ?, ?)"),
                     {id, name, parentFolderId, groupId});
    return id;
}

int32_t PersonEditorTest::addPerson(const QString& last, const QString& first, const QVector<int32_t>& groups,
                                    const QVector<int32_t>& folders, const QMap<int, QString>& values)
{
    const int32_t id = nextId_++;
    hostDb().Execute(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, MiddleName, Title, Suffix, PhotoID,"
                                    " SignatureId, LastUpdated, IsPersonTemplate, TemplateName)"
                                    " values (?, ?, ?, '', '', '', 1, 2, ?, 0, '')"),
                     {id, last, first, QDateTime(QDate(2024, 3, 7), QTime(9, 30))});
    // Group 1 is added for everyone, so callers list only the other groups: {group} gives two
    // rows.
    for (int32_t g : QVector<int32_t>{1} + groups)
        hostDb().Execute(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (?, ?)"), {g, id});
    for (int32_t f : folders)
        hostDb().Execute(QStringLiteral("insert into PersonFoldersToPersons (PersonFolderID, HostUserID) values (?, ?)"), {f, id});
    // Writes 14 rows whatever was passed. With {{3, "Guest"}} field 3 gets "Guest" and the other
    // 13 get a null string.
    for (int field = 1; field <= 14; ++field)
        hostDb().Execute(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value) values (?, ?, ?)"),
                         {id, field, values.value(field)});
    return id;
}

// Only updates, so the field must already be defined. Without a caption field 3 is called "Field
// 3".
void PersonEditorTest::defineField(int fieldNo, int type, const QString& listDefaults, const QString& caption)
{
    hostDb().Execute(QStringLiteral("update UserDefinedFieldSetup set Type = ?, ListDefaults = ?, caption = ? where FieldNo = ?"),
                     {type, listDefaults, caption.isEmpty() ? QStringLiteral("Field %1").arg(fieldNo) : caption, fieldNo});
}

void PersonEditorTest::setRights(int16_t componentType, host::operators::Rights rights)
{
    host::operators::setRights(hostDb(), options.settings.operatorId, componentType, rights);
}

QVector<int32_t> PersonEditorTest::personLocksHere()
{
    QVector<int32_t> rows;
    // Leaves out locks of other workstations and other components.
    for (const auto& l : host->locks())
        if (l.componentId == hostapi::HostComponentType::Person && l.workStationName == options.settings.computerName)
            rows << l.rowId;
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList PersonEditorTest::itemsOf(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
    return items;
}

// Lets tests name a message by its number, whatever its wording.
QString PersonEditorTest::text(int32_t message) { return host->GRS(message, {}, {}, {}, {}, {}, {}, {}, {}, {}); }

} // namespace personeditor_test
