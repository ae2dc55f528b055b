// The editor's share of screen customisation: the credential and template layouts are stored apart,
// the designer is only offered while every tab is shown, and in design mode a click on one of the
// controls below hands it to the designer instead of running its command.
#include "credential/frmCredential.h"

#include "core/Customization.h"
#include "platform/controls/DatePicker.h"
#include "platform/controls/FlexGrid.h"
#include "platform/controls/ListView.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/UpDown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

void frmCredential::registerDesignControls()
{
    Customization = new core::ScreenCustomization(this, QStringLiteral("frmCredential"),
                                                  core::CustomizationFormId::frmCredential);
    Customization->forgetLabelOnControl = true;
    // After design mode the tab shown at the load is shown again.
    Customization->setDesignModeRelay({}, [this] { sstabCredential->setCurrentIndex(m_SavedTab); });

    auto add = [this](std::initializer_list<QWidget*> widgets, bool chooseOnFocus = false) {
        for (QWidget* w : widgets) Customization->addControl(w, chooseOnFocus);
    };
    // The controls inside the frames first: a frame is picked only by a click on the frame itself.
    for (QLineEdit* box : txtCard) add({box});
    for (QLineEdit* box : txtCode) add({box});
    add({txtCount, txtCredentialDescription, txtIssueCount, txtIssueMax, txtPrintCount, txtPrintAttempts, txtPrintMax});
    add({cmbBadgeTemplate[0], cmbCardType, cmbDateHelper[1], cmbExpireGAZ, cmbIDF, cmbLinkedTemplate, cmbStatusComment,
         cmbThreatLevel, DTPicker1[1]},
        true);
    for (QRadioButton* option : optExpireFunction) add({option});
    for (QRadioButton* option : optLimit) add({option});
    // The arrows are picked by a press; their steps then do not run.
    add({updCode[0], updCode[1], updCount});
    add({grdAccess, grdControl, lvwIssueLog});
    add({chkDisplayPrintConfirmation, chkDeleteOnLimit, chkDisableCredential, chkExecOverride, chkSNUX[0], chkSNUX[1],
         chkTagAlert[0], chkTagAlert[1], chkLinkNew, chkLinkTo, chkExpires, chkEnableIssueControl, chkEnablePrintControl});
    add({cmdAutoGenCode, cmdConcatenateUDF, cmdReissue, cmdFunction[0], cmdFunction[1], cmdFunction[2], CmdOK, cmdCancel,
         CmdHelp});
    for (QLabel* label : Label1)
        if (label) Customization->addLabel(label);
    Customization->addLabel(lblCredentialID);
    // The captions beside the card, code, date, limit, print and issue controls move with them; the
    // biometrics tab keeps its own layout.
    const char* const frameLabels[] = {"lblCard_0", "lblCard_1", "lblCard_2", "lblVorkaDigits", "lblCardType",
                                       "lblCode_0", "lblCode_1", "lblCode_2", "lblLengthRange", "lblDuressRange",
                                       "lblDuressNote", "lblActivate", "lblOnExpiration", "lblCount", "lblPrint_0",
                                       "lblPrint_1", "lblPrint_2", "lblIssueCount", "lblIssueMax"};
    for (const char* name : frameLabels)
        if (auto* label = findChild<QLabel*>(QLatin1String(name))) Customization->addLabel(label);
    for (QGroupBox* frame : {fraCard, fraKeypad, fraActivateExpire, fraFunctions, frmISsueControl})
        Customization->addFrame(frame);
    for (QGroupBox* frame : Frame5) Customization->addFrame(frame);

    // These two are picked and still mark the editor changed, in design mode too.
    connect(chkApplyGlobally, &QCheckBox::clicked, this, [this] { Customization->command(chkApplyGlobally, [] {}); });
    for (QRadioButton* option : opt2Person)
        connect(option, &QRadioButton::pressed, this, [this, option] { Customization->command(option, [] {}); });
}

void frmCredential::LoadCustomResources(controls::TabControl& TabControl, int32_t FormId)
{
    m_SavedTab = uint8_t(std::max(0, TabControl.currentIndex()));
    // A tab the operator may not view keeps the designer off: the layout would be designed without it.
    Customization->LoadCustomResources(FormId, [&TabControl] {
        for (int i = 0; i < TabControl.count(); ++i)
            if (!TabControl.isTabVisible(i)) return false;
        return true;
    });
}

void frmCredential::ReleaseLocalizer() { Customization->ReleaseLocalizer(); }

bool frmCredential::DesignMode() const { return Customization && Customization->DesignMode; }
