/*
 * Drives the form that defines one function of a credential: it fills the choices, follows the
 * clicks and writes the result into function_. Initialize() loads the catalogue; a category click
 * fills the functions, a function click opens the frame for its Kind, and the user then picks a
 * group, controller and zone pairs, or controllers with one parameter. Apply() checks the entries,
 * looks for a repeat among the credential's other functions and only then changes function_.
 * BindControls() and the database connection must come before Initialize(), which uses both.
 */
#include "host/StandInFunctionDefinition.h"

#include "host/StandInSupport.h"
#include "hostapi/CredentialFunction.h"
#include "hostapi/OutsideObjects.h"
#include "platform/controls/ListView.h"
#include "platform/ui/Ui.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

namespace host {

namespace {

constexpr int16_t kFunctionGroupFunction = 32;
constexpr int16_t kDeadmanFunction = 28;
constexpr int kFirstMasterZone = 192;
constexpr int kDeadmanMaximum = 65000;

// Data roles of the items: the id, whether it is a master door group, and the name without any
// display prefix. The list widgets use kIdRole for the controller id as well.
constexpr int kIdRole = Qt::UserRole;
constexpr int kMasterRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;

const QString kBoxTitle = QStringLiteral("Pelmark Electronics");

// Appends an item and attaches its three data values. A null name means that the text is the name;
// a name that is empty but not null is kept as empty. Qt makes the first item of an empty combo
// box the current one, which is why the callers set the index to -1 after filling.
void addItem(QComboBox& combo, const QString& text, int32_t id, bool master = false, const QString& name = {})
{
    combo.addItem(text);
    const int i = combo.count() - 1;
    combo.setItemData(i, id, kIdRole);
    combo.setItemData(i, master, kMasterRole);
    combo.setItemData(i, name.isNull() ? text : name, kNameRole);
}

// 0 stands for no selection, but a zone can have the number 0 too, so the callers that need a
// choice test currentIndex() as well.
int32_t idOf(const QComboBox& combo) { return combo.currentIndex() < 0 ? 0 : combo.currentData(kIdRole).toInt(); }

void show(QWidget* w, bool visible)
{
    if (w) w->setVisible(visible);
}

} // namespace

// The four fixed numbers are tested before the door group question, so they win whatever
// IsDoorGroupFunction() answers. Any number left over is treated as a function on controller
// zones.
StandInFunctionDefinitionController::Kind StandInFunctionDefinitionController::KindOf(int16_t functionIndex)
{
    if (functionIndex == kFunctionGroupFunction) return Kind::FunctionGroup;
    if (functionIndex == kDeadmanFunction) return Kind::Deadman;
    if (functionIndex == kIndexedCommandFunction) return Kind::IndexedCommand;
    if (functionIndex == kThreatLevelFunction) return Kind::ThreatLevel;
    if (StandInFunctionSupport().IsDoorGroupFunction(functionIndex)) return Kind::DoorGroup;
    return Kind::ControlZones;
}

adodb::Connection& StandInFunctionDefinitionController::db()
{
    if (!db_)
        throw platform::ComError(platform::errnum::AutomationException, QStringLiteral("DBConnection is not set."),
                                 QStringLiteral("FunctionDefinitionController"));
    return *db_;
}

// Asks the host for the text with this id and falls back to the given wording when there is no
// host or its text is empty. The fallback gets s1 in place of its marker: Category %1 with 7
// becomes Category 7.
QString StandInFunctionDefinitionController::text(int32_t id, const QString& fallback, const QString& s1)
{
    QString t = host_ ? host_->GRS(id, s1, {}, {}, {}, {}, {}, {}, {}, {}) : QString();
    if (t.isEmpty()) t = QString(fallback).replace(QStringLiteral("%1"), s1);
    return t;
}

bool StandInFunctionDefinitionController::refuse(int32_t id, const QString& fallback)
{
    ui::MsgBox(text(id, fallback), ui::vbExclamation, kBoxTitle);
    return false;
}

QVector<int32_t> StandInFunctionDefinitionController::allowed(int32_t listType)
{
    // Without a host the list stays empty, and the combo boxes filtered by it then offer nothing.
    QVector<int32_t> ids;
    if (host_) host_->PermissionsGranted(listType, ids);
    return ids;
}

void StandInFunctionDefinitionController::BindControls(QWidget* form, const hostapi::FunctionDefinitionControls& controls)
{
    form_ = form;
    c_ = controls;
    for (QFrame* f : {c_.fraControlZone, c_.fraSingleParm, c_.fraSingleParmController}) show(f, false);
}

void StandInFunctionDefinitionController::loadCatalogue()
{
    categories_.clear();
    catalogue_.clear();
    StandInFunctionSupport names;
    names.Initialize(db_, host_);
    for (auto rs = db().Execute(QStringLiteral("select FunctionIndex, FunctionCategory from HostUserFunctions order by FunctionIndex"));
         !rs.EOF_(); rs.MoveNext()) {
        const auto index = int16_t(rs.Fields(0).toInt());
        catalogue_.append({index, rs.Fields(1).toInt(), QString()});
    }
    // Names are looked up after the record loop has finished, and the categories need the finished
    // catalogue to tell which of them are in use.
    for (Function& f : catalogue_) f.name = names.GetFunctionName(f.index);
    QVector<std::pair<int32_t, int32_t>> resources;
    for (auto rs = db().Execute(QStringLiteral("select CategoryIndex, Resourceid from HostUSerFunctionCategories order by CategoryIndex"));
         !rs.EOF_(); rs.MoveNext())
        resources.append({rs.Fields(0).toInt(), rs.Fields(1).toInt()});
    // Only the categories that hold a function are offered.
    for (const auto& [category, resource] : resources) {
        const int32_t wanted = category;   // a structured binding is not captured by every compiler
        const bool used = std::any_of(catalogue_.begin(), catalogue_.end(), [&](const Function& f) { return f.category == wanted; });
        if (used) categories_.append({category, text(resource, QStringLiteral("Category %1"), QString::number(category))});
    }
}

// Neither parameter is used. Starts from a blank form and then replays the present definition when
// function_ already has a function number, so the same form serves for new and existing functions.
bool StandInFunctionDefinitionController::Initialize(bool, int32_t)
{
    loadCatalogue();
    c_.CmbCategory->clear();
    for (const auto& [category, name] : categories_) addItem(*c_.CmbCategory, name, category);
    c_.CmbCategory->setCurrentIndex(-1);
    c_.CmbFunction->clear();
    c_.txtDeadmantime->setText(QStringLiteral("0"));
    showFrameOf(nullptr);
    if (function_ && function_->FunctionIndex > 0) showPresentDefinition();
    return true;
}

const StandInFunctionDefinitionController::Function* StandInFunctionDefinitionController::selectedFunction() const
{
    // The returned pointer leads into catalogue_ and is valid until loadCatalogue() fills it
    // again.
    if (c_.CmbFunction->currentIndex() < 0) return nullptr;
    const auto index = int16_t(idOf(*c_.CmbFunction));
    for (const Function& f : catalogue_)
        if (f.index == index) return &f;
    return nullptr;
}

void StandInFunctionDefinitionController::FunctionCategoryClick()
{
    // A new category drops the function chosen before and closes its frame, so Apply() refuses
    // until a function is chosen again.
    c_.CmbFunction->clear();
    const int32_t category = idOf(*c_.CmbCategory);
    if (c_.CmbCategory->currentIndex() >= 0)
        for (const Function& f : catalogue_)
            if (f.category == category) addItem(*c_.CmbFunction, f.name, f.index);
    c_.CmbFunction->setCurrentIndex(-1);
    showFrameOf(nullptr);
}

void StandInFunctionDefinitionController::FunctionClick() { showFrameOf(selectedFunction()); }

void StandInFunctionDefinitionController::showFrameOf(const Function* function)
{
    // All three frames are hidden first, so at most one is open afterwards; null leaves none open.
    for (QFrame* f : {c_.fraControlZone, c_.fraSingleParm, c_.fraSingleParmController}) show(f, false);
    if (!function) return;
    const Kind kind = KindOf(function->index);
    switch (kind) {
    case Kind::FunctionGroup:
    case Kind::DoorGroup:
        c_.lblOptionalParm->setText(kind == Kind::FunctionGroup ? QStringLiteral("Function Group:") : QStringLiteral("Door Group:"));
        show(c_.txtOptionalParm, false);
        show(c_.CmbOptionalParm, true);
        fillGroups(kind);
        show(c_.fraSingleParm, true);
        break;
    case Kind::Deadman:
    case Kind::ControlZones: {
        show(c_.lblDeadmanTime, kind == Kind::Deadman);
        show(c_.txtDeadmantime, kind == Kind::Deadman);
        c_.cmbController->clear();
        const QVector<int32_t> ids = allowed(hostapi::HostObjectListType::Controllers);
        for (auto rs = db().Execute(QStringLiteral("select Controller_Id, Name from Controllers order by lower(Name), Controller_Id"));
             !rs.EOF_(); rs.MoveNext()) {
            const int32_t id = rs.Fields(0).toInt();
            if (!ids.contains(id)) continue;
            const QString name = rs.Fields(1).toString();
            addItem(*c_.cmbController, name.isEmpty() ? QStringLiteral("Controller %1").arg(id) : name, id);
        }
        c_.cmbController->setCurrentIndex(-1);
        c_.cmbControlZone->clear();
        // Only the rows are cleared. Entries left in zones_ have no effect, since pairs() goes by
        // the rows and addPair() overwrites the zone of a controller it adds.
        c_.lvwZones->ListItems().Clear();
        show(c_.fraControlZone, true);
        break;
    }
    case Kind::IndexedCommand:
    case Kind::ThreatLevel:
        c_.lblSingleParm->setText(kind == Kind::IndexedCommand ? QStringLiteral("Indexed Command:") : QStringLiteral("Threat Level:"));
        show(c_.cmbSingleParmIndexedCmd, kind == Kind::IndexedCommand);
        show(c_.fraSingleParmThreatLevel, kind == Kind::ThreatLevel);
        fillSingleParameter(kind);
        fillControllerLists({});
        show(c_.fraSingleParmController, true);
        break;
    }
}

// Door groups and master door groups share one list and are limited to what the host permits;
// function groups are listed without that filter.
void StandInFunctionDefinitionController::fillGroups(Kind kind)
{
    QComboBox& combo = *c_.CmbOptionalParm;
    combo.clear();
    if (kind == Kind::FunctionGroup) {
        for (auto rs = db().Execute(QStringLiteral("select FunctionGroupID, FunctionGroupName from FunctionGroups"
                                                   " order by lower(FunctionGroupName), FunctionGroupID"));
             !rs.EOF_(); rs.MoveNext())
            addItem(combo, rs.Fields(1).toString(), rs.Fields(0).toInt());
    } else {
        const QVector<int32_t> doors = allowed(hostapi::HostObjectListType::DoorGroups);
        for (auto rs = db().Execute(QStringLiteral("select DoorGroupId, DoorGroupName from DoorGroups order by lower(DoorGroupName), DoorGroupId"));
             !rs.EOF_(); rs.MoveNext())
            if (doors.contains(rs.Fields(0).toInt())) addItem(combo, rs.Fields(1).toString(), rs.Fields(0).toInt());
        const QVector<int32_t> masters = allowed(hostapi::HostObjectListType::MasterDoorGroups);
        for (auto rs = db().Execute(QStringLiteral("select MasterDoorGroupId, MasterDoorGroupName from MasterDoorGroups"
                                                   " order by lower(MasterDoorGroupName), MasterDoorGroupId"));
             !rs.EOF_(); rs.MoveNext()) {
            // The prefix is for display only. The bare name goes in as the name value, so Apply()
            // stores GroupName without it. The two tables may use the same id, and the master flag
            // tells such items apart.
            const QString name = rs.Fields(1).toString();
            if (masters.contains(rs.Fields(0).toInt()))
                addItem(combo, QStringLiteral("(Master) ") + name, rs.Fields(0).toInt(), true, name);
        }
    }
    combo.setCurrentIndex(-1);
}

void StandInFunctionDefinitionController::fillSingleParameter(Kind kind)
{
    if (kind == Kind::IndexedCommand) {
        QComboBox& combo = *c_.cmbSingleParmIndexedCmd;
        combo.clear();
        // The id of each command is its number, 1 to 12, which Apply() later writes as the zone of
        // each entry.
        for (int n = 1; n <= 12; ++n)
            addItem(combo, IndexedCommandName(host_.get(), n), n);
        combo.setCurrentIndex(-1);
    } else {
        QComboBox& combo = *c_.cmbsingleParmThreatLevel;
        combo.clear();
        for (auto rs = db().Execute(QStringLiteral("select ThreatID, Name from ThreatLevels order by ThreatID")); !rs.EOF_(); rs.MoveNext())
            addItem(combo, rs.Fields(1).toString(), rs.Fields(0).toInt());
        combo.setCurrentIndex(-1);
    }
}

void StandInFunctionDefinitionController::fillControllerLists(const QVector<int32_t>& selected)
{
    c_.lstSelectedControllers->clear();
    c_.lstAllControllers->clear();
    const QVector<int32_t> ids = allowed(hostapi::HostObjectListType::Controllers);
    for (auto rs = db().Execute(QStringLiteral("select Controller_Id, Name from Controllers order by Controller_Id")); !rs.EOF_();
         rs.MoveNext()) {
        const int32_t id = rs.Fields(0).toInt();
        // A controller already in the function is shown even without a permission for it.
        // Otherwise Apply(), which rebuilds the entries from the selected list, would drop it
        // unnoticed.
        if (!ids.contains(id) && !selected.contains(id)) continue;
        const QString name = rs.Fields(1).toString();
        auto* item = new QListWidgetItem(name.isEmpty() ? QStringLiteral("Controller %1").arg(id) : name);
        item->setData(kIdRole, id);
        (selected.contains(id) ? c_.lstSelectedControllers : c_.lstAllControllers)->addItem(item);
    }
}

void StandInFunctionDefinitionController::ControllerClick()
{
    QComboBox& zones = *c_.cmbControlZone;
    zones.clear();
    if (c_.cmbController->currentIndex() < 0) return;
    const int32_t controller = idOf(*c_.cmbController);
    auto add = [&](adodb::Recordset rs, bool master) {
        for (; !rs.EOF_(); rs.MoveNext()) {
            const int zone = rs.Fields(0).toInt();
            // Numbers below 192 are taken only from the control zones and 192 to 255 only from the
            // master zones: 200 in the first table is skipped, as 5 would be in the second. Above
            // 255 a number does not fit the zone byte.
            if ((zone >= kFirstMasterZone) != master || zone > 255) continue;
            const QString name = rs.Fields(1).toString();
            addItem(zones, name.isEmpty() ? QStringLiteral("Zone %1").arg(zone) : name, zone);
        }
    };
    add(db().Execute(QStringLiteral("select ControlZoneIndex, Name from ControllerControlZones where ControllerID = ?"
                                    " order by ControlZoneIndex"),
                     {controller}),
        false);
    add(db().Execute(QStringLiteral("select MasterControlZoneIndex, Name from ControllerMasterControlZones where ControllerID = ?"
                                    " order by MasterControlZoneIndex"),
                     {controller}),
        true);
    zones.setCurrentIndex(-1);
}

// A controller takes one zone per function: adding another zone of it replaces the first.
void StandInFunctionDefinitionController::addPair(const Entry& entry)
{
    auto& rows = c_.lvwZones->ListItems();
    // The tag is the controller id, which makes it the key of the row and of zones_. With
    // controller 5 listed for zone 3, adding zone 7 finds that row, changes its text and sets
    // zones_[5] to 7.
    controls::ListItem row = rows.FindByTag(entry.controllerId);
    if (!row) row = rows.Add(0, QString(), entry.controllerName);
    row.setText(entry.controllerName);
    row.setSubItems(1, entry.zoneName);
    row.setTag(entry.controllerId);
    zones_[entry.controllerId] = entry.zone;
}

void StandInFunctionDefinitionController::AddZone()
{
    if (c_.cmbController->currentIndex() < 0 || c_.cmbControlZone->currentIndex() < 0) return;
    addPair({idOf(*c_.cmbController), c_.cmbController->currentText(), idOf(*c_.cmbControlZone), c_.cmbControlZone->currentText()});
}

void StandInFunctionDefinitionController::RemoveZone()
{
    for (const controls::ListItem& row : c_.lvwZones->SelectedItems()) {
        // The tag has to be read while the row still exists.
        zones_.remove(row.Tag().toInt());
        c_.lvwZones->ListItems().Remove(row);
    }
}

QVector<StandInFunctionDefinitionController::Entry> StandInFunctionDefinitionController::pairs() const
{
    QVector<Entry> out;
    const auto& rows = c_.lvwZones->ListItems();
    // The rows count from 1. They decide which pairs exist and supply the names, while the zone
    // number comes from zones_ by the controller id in the tag.
    for (int i = 1; i <= rows.Count(); ++i) {
        const controls::ListItem row = rows.Item(i);
        const int32_t id = row.Tag().toInt();
        out.append({id, row.Text(), zones_.value(id), row.SubItems(1)});
    }
    return out;
}

namespace {
void moveSelected(QListWidget& from, QListWidget& to)
{
    // A copy of the selection is walked, because taking items changes it. takeItem() hands the
    // item over without deleting it, and addItem() makes the other list its owner.
    const QList<QListWidgetItem*> chosen = from.selectedItems();
    for (QListWidgetItem* item : chosen) to.addItem(from.takeItem(from.row(item)));
}
} // namespace

void StandInFunctionDefinitionController::SelectControllers() { moveSelected(*c_.lstAllControllers, *c_.lstSelectedControllers); }
void StandInFunctionDefinitionController::DeselectControllers() { moveSelected(*c_.lstSelectedControllers, *c_.lstAllControllers); }

QVector<StandInFunctionDefinitionController::Entry> StandInFunctionDefinitionController::chosenControllers() const
{
    QVector<Entry> out;
    for (int i = 0; i < c_.lstSelectedControllers->count(); ++i) {
        const QListWidgetItem* item = c_.lstSelectedControllers->item(i);
        out.append({item->data(kIdRole).toInt(), item->text(), 0, QString()});
    }
    return out;
}

// Sets the form as if the user had clicked through it. The order matters: the category must be set
// before FunctionCategoryClick() can fill the functions, and showFrameOf() must fill the lists
// before an item in them can be selected. A function number missing from the catalogue leaves the
// form blank.
void StandInFunctionDefinitionController::showPresentDefinition()
{
    const hostapi::CredentialFunction& f = *function_;
    const Function* known = nullptr;
    for (const Function& g : catalogue_)
        if (g.index == f.FunctionIndex) known = &g;
    if (!known) return;
    c_.CmbCategory->setCurrentIndex(c_.CmbCategory->findData(known->category, kIdRole));
    FunctionCategoryClick();
    c_.CmbFunction->setCurrentIndex(c_.CmbFunction->findData(known->index, kIdRole));
    showFrameOf(known);
    const Kind kind = KindOf(known->index);
    switch (kind) {
    case Kind::FunctionGroup:
        c_.CmbOptionalParm->setCurrentIndex(c_.CmbOptionalParm->findData(f.HostZone, kIdRole));
        break;
    case Kind::DoorGroup:
        // Compared by hand, not by findData(), because a door group and a master door group can
        // share an id.
        for (int i = 0; i < c_.CmbOptionalParm->count(); ++i)
            if (c_.CmbOptionalParm->itemData(i, kIdRole).toInt() == f.GroupId &&
                c_.CmbOptionalParm->itemData(i, kMasterRole).toBool() == f.IsMasterDoorGroup)
                c_.CmbOptionalParm->setCurrentIndex(i);
        break;
    case Kind::Deadman:
    case Kind::ControlZones:
        for (const auto& e : f.Controllers()) addPair({e->ControllerID, e->ControllerName, int(e->Zone), e->ZoneName});
        // Apply() gives each entry the same deadman time, so the first one speaks for all.
        if (kind == Kind::Deadman && !f.Controllers().isEmpty())
            c_.txtDeadmantime->setText(QString::number(f.Controllers().first()->DeadmanTime));
        break;
    case Kind::IndexedCommand:
    case Kind::ThreatLevel: {
        QVector<int32_t> ids;
        for (const auto& e : f.Controllers()) ids.append(e->ControllerID);
        fillControllerLists(ids);
        if (!f.Controllers().isEmpty()) {
            QComboBox* combo = kind == Kind::IndexedCommand ? c_.cmbSingleParmIndexedCmd : c_.cmbsingleParmThreatLevel;
            // The parameter is the same in each entry as well. If it is not in the list,
            // findData() returns -1 and the combo box shows no choice.
            combo->setCurrentIndex(combo->findData(int(f.Controllers().first()->Zone), kIdRole));
        }
        break;
    }
    }
}

// Returns true after function_ has been changed. Each refusal comes before the first change, so a
// false leaves function_ as it was and the user can correct the form and apply again.
bool StandInFunctionDefinitionController::Apply()
{
    const Function* fn = selectedFunction();
    if (!fn) return refuse(90310, QStringLiteral("Select a function."));
    if (!function_)
        throw platform::ComError(91, QStringLiteral("Object variable or With block variable not set"),
                                 QStringLiteral("FunctionDefinitionController"));
    const Kind kind = KindOf(fn->index);
    // The fields that the chosen kind does not use keep these values and overwrite what an earlier
    // definition left in function_, such as the GroupId of a former door group.
    int32_t groupId = 0, hostZone = 0, deadman = 0;
    bool master = false;
    QString groupName;
    QVector<Entry> entries;
    switch (kind) {
    case Kind::FunctionGroup:
    case Kind::DoorGroup: {
        QComboBox& combo = *c_.CmbOptionalParm;
        if (combo.currentIndex() < 0)
            return kind == Kind::FunctionGroup ? refuse(90311, QStringLiteral("Select a function group."))
                                               : refuse(90312, QStringLiteral("Select a door group."));
        groupName = combo.currentData(kNameRole).toString();
        if (kind == Kind::FunctionGroup) {
            hostZone = idOf(combo);
        } else {
            groupId = idOf(combo);
            master = combo.currentData(kMasterRole).toBool();
        }
        break;
    }
    case Kind::Deadman:
    case Kind::ControlZones: {
        entries = pairs();
        if (entries.isEmpty()) return refuse(90313, QStringLiteral("Add at least one controller and zone."));
        if (kind == Kind::Deadman) {
            const QString t = c_.txtDeadmantime->text();
            // The digits are checked first because toInt() would also take a sign or surrounding
            // spaces. A number too long for an int turns ok to false and is refused like one above
            // 65000.
            bool ok = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); });
            deadman = ok ? t.toInt(&ok) : 0;
            if (!ok || deadman > kDeadmanMaximum)
                return refuse(90314, QStringLiteral("Enter a deadman time of 0 to 65000 seconds."));
        }
        break;
    }
    case Kind::IndexedCommand:
    case Kind::ThreatLevel: {
        entries = chosenControllers();
        if (entries.isEmpty()) return refuse(90315, QStringLiteral("Select at least one controller."));
        QComboBox& combo = kind == Kind::IndexedCommand ? *c_.cmbSingleParmIndexedCmd : *c_.cmbsingleParmThreatLevel;
        if (combo.currentIndex() < 0)
            return kind == Kind::IndexedCommand ? refuse(90316, QStringLiteral("Select an indexed command."))
                                                : refuse(90317, QStringLiteral("Select a threat level."));
        // The controllers take the parameter as a zone number of one byte.
        const int parameter = idOf(combo);
        // Outside 1 to 255 the later cast to a byte would change the number: threat level 300
        // would become 44.
        if (parameter < 1 || parameter > 255) return refuse(90318, QStringLiteral("This threat level cannot be sent to the controllers."));
        for (Entry& e : entries) {
            e.zone = parameter;
            e.zoneName = combo.currentText();
        }
        break;
    }
    }

    // A repeat: the same function on the same group, or sharing a controller and zone.
    if (functions_) {
        for (const hostapi::CredentialFunctionPtr& other : functions_->functions()) {
            // The function itself is skipped, or applying an unchanged definition would count as a
            // repeat; deleted functions no longer count.
            if (!other || other == function_ || other->IsDeleted() || other->FunctionIndex != fn->index) continue;
            bool repeat = false;
            // For functions on controllers one shared pair is enough. Command 3 on controllers 5
            // and 6 repeats command 3 on 6 and 7, while command 4 on 6 does not.
            if (kind == Kind::FunctionGroup) repeat = other->HostZone == hostZone;
            else if (kind == Kind::DoorGroup) repeat = other->GroupId == groupId && other->IsMasterDoorGroup == master;
            else
                for (const auto& o : other->Controllers())
                    for (const Entry& e : entries)
                        if (o->ControllerID == e.controllerId && int(o->Zone) == e.zone) repeat = true;
            if (repeat)
                return refuse(90319, QStringLiteral("The credential already has this function for the same group or controller and zone."));
        }
    }

    hostapi::CredentialFunction& f = *function_;
    f.FunctionIndex = fn->index;
    f.FunctionName = fn->name;
    f.GroupId = groupId;
    f.IsMasterDoorGroup = master;
    f.HostZone = hostZone;
    f.GroupName = groupName;
    f.Controllers().clear();
    for (const Entry& e : entries) {
        auto entry = std::make_shared<hostapi::FunctionControllerEntry>();
        entry->ControllerID = e.controllerId;
        entry->ControllerName = e.controllerName;
        entry->Zone = uint8_t(e.zone);
        entry->ZoneName = e.zoneName;
        entry->DeadmanTime = kind == Kind::Deadman ? deadman : 0;
        f.Controllers().append(entry);
    }
    return true;
}

void RegisterFunctionDefinitionClass()
{
    hostapi::RegisterClass<hostapi::FunctionDefinitionController>([] { return std::make_shared<StandInFunctionDefinitionController>(); });
}

namespace {
// The host's classes are known from the start, as class registration makes them.
const bool registered = [] {
    // The constant exists only so that its initialisation makes this call.
    RegisterFunctionDefinitionClass();
    return true;
}();
} // namespace

} // namespace host
