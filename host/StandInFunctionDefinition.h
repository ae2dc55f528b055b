#pragma once
// The host's function definition controller over the site's tables: the categories and functions of
// HostUserFunctions, the door groups and master door groups, the controllers with their control and
// master control zones, the threat levels and the function groups.
//
// The catalogue's rules, by function:
// - function 32 executes a function group: the optional parameter frame with "Function Group:" and the
//   site's function groups; the group is kept in HostZone (GroupId 0).
// - the door-group functions (FunctionSupport.IsDoorGroupFunction): the optional parameter frame with
//   "Door Group:", the door groups the operator may use, then the master door groups ("(Master) " before
//   the name); the choice is kept in GroupId with IsMasterDoorGroup.
// - function 28 (deadman): controller and zone pairs, and one deadman time of 0 to 65000 seconds that
//   every entry carries.
// - function 29 (indexed command): a list of controllers and one of the indexed commands 1 to 12, kept
//   as the zone number of every entry.
// - function 41 (threat level): a list of controllers and one threat level, its ThreatID (1 to 255)
//   kept as the zone number of every entry.
// - every other function: controller and zone pairs (control zones below 192, master control zones
//   from 192), at most one zone per controller.
// Only the controllers, door groups and master door groups the operator may use are offered.
//
// Apply refuses, saying why in a box, a definition without a function, without its group, pairs,
// controllers or parameter, with a deadman time that is no number of 0 to 65000, and one that repeats
// another function of the credential: the same function on the same group, or sharing a controller and
// zone with it.
#include "hostapi/FunctionDefinitionController.h"

#include <QHash>
#include <QVector>

namespace host {

class StandInFunctionDefinitionController : public hostapi::FunctionDefinitionController {
public:
    void setCurrentFunction(hostapi::CredentialFunctionPtr function) override { function_ = std::move(function); }
    void setExistingFunctionCollection(std::shared_ptr<hostapi::CredentialFunctionCollection> functions) override
    {
        functions_ = std::move(functions);
    }
    void setIsNew(bool isNew) override { isNew_ = isNew; }
    bool IsNew() const override { return isNew_; }
    void setDBConnection(adodb::ConnectionPtr connection) override { db_ = std::move(connection); }
    void setNTConnection(hostapi::NTConnectionPtr host) override { host_ = std::move(host); }
    void setForm(QWidget* form) override { form_ = form; }
    void BindControls(QWidget* form, const hostapi::FunctionDefinitionControls& controls) override;
    // Fills the category combo and shows the function's present definition. The credential editor always
    // defines a credential's own function, so the function-group arguments are not used.
    bool Initialize(bool isFunctionGroup, int32_t functionGroupId) override;

    void FunctionCategoryClick() override;
    void FunctionClick() override;
    void ControllerClick() override;
    void OptionalParmClick() override {}
    void AddZone() override;
    void RemoveZone() override;
    void SelectControllers() override;
    void DeselectControllers() override;

    bool Apply() override;
    void Callback(QVariant&, QVariant&, QVariant&, QVariant&) override {}

    enum class Kind { FunctionGroup, DoorGroup, Deadman, IndexedCommand, ThreatLevel, ControlZones };
    static Kind KindOf(int16_t functionIndex);

private:
    struct Function {
        int16_t index = 0;
        int32_t category = 0;
        QString name;
    };
    struct Entry {
        int32_t controllerId = 0;
        QString controllerName;
        int zone = 0;
        QString zoneName;
    };
    adodb::Connection& db();
    QString text(int32_t id, const QString& fallback, const QString& s1 = {});
    bool refuse(int32_t id, const QString& fallback);
    void loadCatalogue();
    const Function* selectedFunction() const;
    void showFrameOf(const Function* function);
    void fillGroups(Kind kind);
    void fillControllerLists(const QVector<int32_t>& selected);
    void fillSingleParameter(Kind kind);
    void showPresentDefinition();
    void addPair(const Entry& entry);
    QVector<Entry> pairs() const;
    QVector<Entry> chosenControllers() const;
    QVector<int32_t> allowed(int32_t listType);

    hostapi::CredentialFunctionPtr function_;
    std::shared_ptr<hostapi::CredentialFunctionCollection> functions_;
    bool isNew_ = false;
    adodb::ConnectionPtr db_;
    hostapi::NTConnectionPtr host_;
    QWidget* form_ = nullptr;
    hostapi::FunctionDefinitionControls c_;
    QHash<int32_t, int> zones_;   // the zone of each controller in the pairs list
    QVector<std::pair<int32_t, QString>> categories_;
    QVector<Function> catalogue_;
};

// Makes the stand-in the class the component creates.
void RegisterFunctionDefinitionClass();

} // namespace host
