#pragma once
// The host's function definition controller: the outside object behind the function definition dialog.
// The dialog is a shell that hands the controller its controls; the controller fills them, follows the
// operator's clicks, checks the definition and writes it into the credential function it was given.
// A new controller is made for every opening of the dialog.
#include "hostapi/CredentialFunctionCollection.h"
#include "hostapi/NTConnection.h"
#include "platform/adodb/Adodb.h"

#include <QVariant>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;
namespace controls { class ListView; }

namespace hostapi {


// The controls of the dialog, in the order the dialog hands them over (the function combo before the
// category combo).
struct FunctionDefinitionControls {
    QComboBox* CmbFunction = nullptr;               // CmbFunctionDef(1)
    QComboBox* CmbCategory = nullptr;               // CmbFunctionDef(0)
    QComboBox* cmbControlZone = nullptr;
    QComboBox* cmbController = nullptr;
    QComboBox* CmbOptionalParm = nullptr;
    QComboBox* cmbSingleParmIndexedCmd = nullptr;
    controls::ListView* lvwZones = nullptr;
    QListWidget* lstSelectedControllers = nullptr;  // lstControllers(0)
    QListWidget* lstAllControllers = nullptr;       // lstControllers(1)
    QComboBox* cmbsingleParmThreatLevel = nullptr;
    QLineEdit* txtDeadmantime = nullptr;
    QLineEdit* txtOptionalParm = nullptr;
    QLabel* lblOptionalParm = nullptr;
    QLabel* lblDeadmanTime = nullptr;
    QLabel* lblSingleParm = nullptr;
    QFrame* fraControlZone = nullptr;
    QFrame* fraSingleParm = nullptr;
    QFrame* fraSingleParmController = nullptr;
    QFrame* fraSingleParmThreatLevel = nullptr;
};

class FunctionDefinitionController {
public:
    virtual ~FunctionDefinitionController() = default;

    // Set while the dialog's own members are set, before it loads.
    virtual void setCurrentFunction(CredentialFunctionPtr function) = 0;
    virtual void setExistingFunctionCollection(std::shared_ptr<CredentialFunctionCollection> functions) = 0;
    virtual void setIsNew(bool isNew) = 0;
    virtual bool IsNew() const = 0;

    // At the dialog's load, in this order.
    virtual void setDBConnection(adodb::ConnectionPtr connection) = 0;
    virtual void setNTConnection(NTConnectionPtr host) = 0;
    virtual void setForm(QWidget* form) = 0;
    virtual void BindControls(QWidget* form, const FunctionDefinitionControls& controls) = 0;
    // Shows the function's present definition (an empty one for a new function).
    virtual bool Initialize(bool isFunctionGroup, int32_t functionGroupId) = 0;

    // The operator's clicks.
    virtual void FunctionCategoryClick() = 0;
    virtual void FunctionClick() = 0;
    virtual void ControllerClick() = 0;
    virtual void OptionalParmClick() = 0;
    virtual void AddZone() = 0;
    virtual void RemoveZone() = 0;
    virtual void SelectControllers() = 0;     // from "All Controllers" to "Selected Controllers"
    virtual void DeselectControllers() = 0;

    // True once the definition is complete and written into the function; False leaves it as it was.
    virtual bool Apply() = 0;
    // Passed through from the dialog unchanged.
    virtual void Callback(QVariant& component, QVariant& id, QVariant& action, QVariant& name) = 0;
};

} // namespace hostapi
