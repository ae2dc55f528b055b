#pragma once
// Screen customisation: sites change the captions and the layout of the windows.
//
// Two outside controls do the work: the localizer (PelmarkLocalizer::Localizer), which loads and applies
// a window's stored changes and runs the designer, and the sizing handle (StretchLib::MhStretch) that the
// designer places around the control being changed. The stored changes live in the table
// LocalizerCustomizations, one row per window and control (controls are named by their objectName).
//
// Every customisable window holds one core::ScreenCustomization: it loads the customisation when the
// host has it switched on, follows the designer in and out of design mode, and, while design mode is on,
// hands a clicked control to the designer instead of letting it run its command. The hand-over is one
// event filter over the controls the window registers, so the windows' own handlers never test for
// design mode.
#include "platform/adodb/Adodb.h"

#include <QAbstractButton>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QShortcut;

namespace StretchLib {

// The sizing handle: a frame with a grip that the designer puts around the chosen control. Dragging it
// moves the control, dragging its lower right corner resizes it, a double click lets the designer change
// the caption. Outside design mode it is parked off-screen, hidden and disabled.
class MhStretch : public QWidget {
    Q_OBJECT
public:
    explicit MhStretch(QWidget* container);

    // Moves the handle into the container of the chosen control.
    void setContainer(QWidget* container);
    QWidget* Container() const { return parentWidget(); }
    // Integer property number 5: 0 while it holds a label.
    int LabelMode() const { return labelMode_; }
    void setLabelMode(int mode) { labelMode_ = mode; }
    int Left() const;                 // twips
    void setLeft(int twips);

    // The designer places the handle around a control of its container.
    void wrap(QWidget* target);
    QWidget* target() const { return target_; }

signals:
    void ResizeFinished();            // the handle finished moving or resizing its control
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void follow();
    QPointer<QWidget> target_;
    int labelMode_ = 1;
    enum class Drag { None, Move, Resize } drag_ = Drag::None;
    QPoint pressAt_;
    QRect startGeometry_;
};

} // namespace StretchLib

namespace PelmarkLocalizer {

// The localizer of one window. LoadCustomizations applies the stored captions and layout of the window
// FormId names; while Active, the designer's key (Ctrl+Alt+D) on the window starts and ends design mode,
// which the localizer announces with EnterDesignMode and ExitDesignMode. In design mode the controls the
// window hands over can be moved, resized and recaptioned; FinishDesign stores the changes.
class Localizer : public QObject {
    Q_OBJECT
public:
    explicit Localizer(QWidget* form);
    ~Localizer() override;

    void setConnection(adodb::ConnectionPtr connection) { connection_ = std::move(connection); }
    adodb::ConnectionPtr Connection() const { return connection_; }
    void setAppVersion(const QString& version) { appVersion_ = version; }
    QString AppVersion() const { return appVersion_; }
    void setFormId(int32_t id) { formId_ = id; }
    int32_t FormId() const { return formId_; }

    void LoadCustomizations();
    bool Active() const { return active_; }
    void setActive(bool active) { active_ = active; }

    void SelectControl(QWidget* control, StretchLib::MhStretch* handle);
    void SelectLabel(QWidget* label, StretchLib::MhStretch* handle);
    // The handle finished moving or resizing; the window keeps the reference that comes back.
    void ControlResized(QPointer<QWidget>& selectedLabel, StretchLib::MhStretch* handle);
    void DetachForm(int32_t windowHandle);
    void FinishDesign();

    // The designer: design mode of this window.
    void BeginDesign();
    void EndDesign();
    // Design mode that reaches this window from the window it is embedded in.
    void JoinDesign();
    bool Designing() const { return designing_; }
    bool Attached() const { return attached_; }
    QWidget* SelectedControl() const { return selected_; }
    // A caption changed by the designer: applied now, stored by FinishDesign.
    void ChangeCaption(QWidget* control, const QString& caption);

    // Puts a control back where the stored customisation, or the designer in this session, placed and
    // sized it; false when nothing of its place or size is stored. A window that lays its controls out
    // again after the customisation was loaded (on a resize) calls this last, so the site's layout wins.
    bool ApplyStoredLayout(QWidget* control) const;

    // What a control shows as its caption, and setting it (buttons, labels, frames, the window itself).
    static QString captionOf(const QWidget* control);
    static bool setCaptionOf(QWidget* control, const QString& caption);

signals:
    void EnterDesignMode();
    void ExitDesignMode();

private:
    struct Change {
        std::optional<QString> caption;
        std::optional<QRect> twips;   // left, top, width, height
    };
    struct Layout {                   // twips; either half may be missing from a stored row
        std::optional<QPoint> place;
        std::optional<QSize> size;
    };
    QString keyOf(const QWidget* control) const;
    QWidget* controlByKey(const QString& key) const;
    void recordGeometry(QWidget* control);
    void editCaption();
    void store();

    QPointer<QWidget> form_;
    adodb::ConnectionPtr connection_;
    QString appVersion_;
    int32_t formId_ = 0;
    bool active_ = false;
    bool attached_ = false;
    bool designing_ = false;
    QPointer<QWidget> selected_;
    QPointer<StretchLib::MhStretch> handle_;
    QPointer<QShortcut> designKey_;
    QHash<QString, Change> pending_;
    QHash<QString, Layout> layout_;
};

} // namespace PelmarkLocalizer

namespace core {

// The component's version as the localizer is told it: major.minor.revision.
QString AppVersionText();

// The key of each customisable window in the stored customisations.
namespace CustomizationFormId {
inline constexpr int32_t frmCredential = 8, frmCredentialTemplate = 373, frmCredentialPopupMenu = 9, frmMainView = 16,
                         frmFindCard = 21, frmPerson = 30, frmCredentialTemplateList = 34, frmUDFSetup = 40,
                         frmBatchEnroll = 44, frmAssignPersonToCredential = 46, frmCredentialsFromMultiplePeople = 47,
                         frmDefineFunction = 87, frmFindAndAssignCard = 335, frmPersonTemplate = 344,
                         frmPersonTemplateList = 345, frmGroupEdit = 346, frmBadgePrintConfirmation = 352,
                         dlgPrompt = 361, frmAddEditRelativeTime = 362, frmConcatenateUDFs = 363,
                         frmLinkedTemplateConfirmation = 364, frmPreferences = 365, frmReIssueCredential = 366,
                         frmSetExpirationDate = 367, frmShowList = 368, frmExistingUDFValidation = 379;
}

// How the windows differ in their share of the customisation.
struct CustomizationTraits {
    int32_t formId = 0;
    const char* window = "";
    bool designMode = false;        // follows the designer in and out of design mode
    bool sizingHandle = false;      // has MhStretch1
    bool reportsResizes = false;    // passes the handle's resizes to the localizer
    bool embedsPersonEditor = false;// relays design mode to its person editor panel
    bool refreshOnExit = true;      // refreshes itself when design mode ends
};
// The traits of a window by its id; a window without customisation gives formId 0.
CustomizationTraits CustomizationTraitsOf(int32_t formId);

class ScreenCustomization : public QObject {
    Q_OBJECT
public:
    // `windowName` names the window in error reports ("frmShowList"); `formId` gives its traits.
    ScreenCustomization(QWidget* form, QString windowName, int32_t formId);
    ~ScreenCustomization() override;

    // The controls a designer may pick: windowed controls, and labels (chosen with SelectLabel).
    // A control registered with chooseOnFocus is also picked when it takes the focus.
    void addControl(QWidget* control, bool chooseOnFocus = false);
    void addLabel(QWidget* label);
    // A frame the designer may pick by a click on the frame itself; the controls inside it keep their own
    // behaviour (registered or not).
    void addFrame(QWidget* frame);
    // The button that Esc presses wherever the focus is; Enter presses the default button among the
    // registered ones (in design mode both pick their button instead).
    void setCancelButton(QAbstractButton* button);
    // Steps of the window's own when design mode starts (after DesignMode is set) and ends (first, before
    // the handle is parked): the windows that embed a person editor panel pass design mode on to it.
    // Errors there are reported as "<window>.Localizer_EnterDesignMode" / "….Localizer_ExitDesignMode".
    void setDesignModeRelay(std::function<void()> enter, std::function<void()> exit);
    // See Localizer::ApplyStoredLayout.
    bool applyStoredLayout(QWidget* control) const { return Localizer && Localizer->ApplyStoredLayout(control); }

    // Loads the stored customisation when the host has it switched on; the localizer is made Active
    // unless `activateWhen` says otherwise. Errors are reported as "<window>.LoadCustomResources".
    void LoadCustomResources(int32_t formId, std::function<bool()> activateWhen = {});
    // The window closes: detach from the designer.
    void ReleaseLocalizer();
    void Localizer_EnterDesignMode();
    void Localizer_ExitDesignMode();

    // For a command that a signal (not a click) starts, such as a text change: runs it outside
    // design mode; in design mode the control is handed to the designer instead.
    template <class F>
    void command(QWidget* control, F&& fn)
    {
        if (DesignMode) choose(control);
        else fn();
    }

    PelmarkLocalizer::Localizer* Localizer = nullptr;
    StretchLib::MhStretch* MhStretch1 = nullptr;    // null on windows without a sizing handle
    bool DesignMode = false;
    QPointer<QWidget> SelectedLabel;
    // Picking a windowed control forgets the label picked before it, so a later resize of the handle is
    // not reported for that label.
    bool forgetLabelOnControl = false;
    int32_t CustomizationFormId = 0;

    const CustomizationTraits& traits() const { return traits_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* widget, QWidget* control, bool withInner = true);
    void choose(QWidget* control);
    void park();

    QPointer<QWidget> form_;
    QString windowName_;
    CustomizationTraits traits_;
    struct Registered {
        QWidget* control;
        bool label;
        bool chooseOnFocus;
    };
    QHash<QObject*, Registered> watched_;   // the control and its inner widgets (a list's viewport …)
    QHash<QWidget*, Registered> controls_;
    QPointer<QAbstractButton> cancelButton_;
    QPointer<QShortcut> escape_;
    std::function<void()> relayEnter_, relayExit_;
};

} // namespace core
