/*
 * Lets a designer move, resize and recaption a window's controls at run time, and keeps the result
 * per window and control in LocalizerCustomizations. ScreenCustomization watches the registered
 * controls and, in design mode, turns clicks and keys into selections. The Localizer wraps the
 * selected control in the MhStretch handle, collects the changes under the control's key and
 * writes them in one transaction when design mode ends. LoadCustomizations must run first: it
 * applies the stored rows and allows designing to start. Geometry is stored in twips and converted
 * to pixels only where a widget is placed.
 */
#include "core/Customization.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

namespace {

using platform::window::pixelsToTwipsX;
using platform::window::pixelsToTwipsY;
using platform::window::twipsToPixelsX;
using platform::window::twipsToPixelsY;

constexpr int kHandleMargin = 3;   // pixels of frame around the control
constexpr int kGripSize = 8;       // pixels of the resize grip in the lower right corner
// In twips, so far to the left that a parked handle lies outside its container.
constexpr int kParkedLeft = -700000;

// Width and height are converted by themselves, not derived from converted corners, so a control's
// size in twips does not depend on where it stands.
QRect toTwips(const QRect& px)
{
    return {pixelsToTwipsX(px.x()), pixelsToTwipsY(px.y()), pixelsToTwipsX(px.width()), pixelsToTwipsY(px.height())};
}

// A Null that still carries the integer type; store() relies on it, as its coalesce keeps the
// stored column where the new value is Null.
QVariant intOrNull(bool has, int value) { return has ? QVariant(value) : QVariant(QMetaType(QMetaType::Int)); }

} // namespace

// ---------------------------------------------------------------------------------------------------
namespace StretchLib {

// The handle starts in the same state that park() returns it to: hidden, disabled and far left. It
// appears only when wrap() gives it a control.
MhStretch::MhStretch(QWidget* container) : QWidget(container)
{
    setObjectName(QStringLiteral("MhStretch1"));
    setCursor(Qt::SizeAllCursor);
    hide();
    setEnabled(false);
    setLeft(kParkedLeft);
}

void MhStretch::setContainer(QWidget* container)
{
    if (!container || container == parentWidget()) return;
    // setParent hides a widget, so the handle's own visibility is read before the move and
    // restored after it. isVisibleTo also answers true when only the container is hidden at the
    // moment.
    const bool visible = isVisibleTo(parentWidget());
    setParent(container);
    if (visible) show();
}

int MhStretch::Left() const { return pixelsToTwipsX(x()); }
void MhStretch::setLeft(int twips) { move(twipsToPixelsX(twips), y()); }

// Puts the handle around a control. The handle must share the control's parent before follow()
// runs, because geometry() is relative to the parent; in another container the frame would land in
// the wrong place. raise() brings it above the control, so that the mouse reaches the handle and
// not the control.
void MhStretch::wrap(QWidget* target)
{
    target_ = target;
    if (!target) return;
    if (target->parentWidget()) setContainer(target->parentWidget());
    follow();
    setEnabled(true);
    show();
    raise();
}

// Lays the frame 3 pixels outside the control on each side: a control at (100, 50) sized 80 x 20
// gets a handle at (97, 47) sized 86 x 26.
void MhStretch::follow()
{
    if (target_) setGeometry(target_->geometry().adjusted(-kHandleMargin, -kHandleMargin, kHandleMargin, kHandleMargin));
}

void MhStretch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QPen pen(palette().color(QPalette::Highlight));
    pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    // drawRect paints one pixel beyond the given width and height, so the rectangle is made
    // smaller by one to keep the right and bottom lines visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.fillRect(QRect(width() - kGripSize, height() - kGripSize, kGripSize, kGripSize), palette().color(QPalette::Highlight));
}

void MhStretch::mousePressEvent(QMouseEvent* event)
{
    if (!target_ || event->button() != Qt::LeftButton) return;
    // The global position is kept because the handle itself moves during the drag; a position
    // relative to it would shift along with it.
    pressAt_ = event->globalPosition().toPoint();
    startGeometry_ = target_->geometry();
    const QPoint at = event->position().toPoint();
    // Only a press within the 8 x 8 pixels of the lower right corner resizes; anywhere else on the
    // handle it moves the control.
    drag_ = (at.x() >= width() - kGripSize && at.y() >= height() - kGripSize) ? Drag::Resize : Drag::Move;
}

// Each step is worked out from the geometry at the press, not from the previous step, so rounding
// or a size limit met on the way leaves no trace. Neither side gets below 8 pixels: from 80 x 20,
// a drag by (-100, 5) gives 8 x 25.
void MhStretch::mouseMoveEvent(QMouseEvent* event)
{
    if (drag_ == Drag::None || !target_) return;
    const QPoint delta = event->globalPosition().toPoint() - pressAt_;
    QRect g = startGeometry_;
    if (drag_ == Drag::Move) g.moveTopLeft(startGeometry_.topLeft() + delta);
    else g.setSize(QSize(std::max(kGripSize, startGeometry_.width() + delta.x()), std::max(kGripSize, startGeometry_.height() + delta.y())));
    target_->setGeometry(g);
    follow();
}

void MhStretch::mouseReleaseEvent(QMouseEvent*)
{
    // A click that leaves the control where it was reports nothing, so merely selecting a control
    // records no change.
    const bool changed = drag_ != Drag::None && target_ && target_->geometry() != startGeometry_;
    drag_ = Drag::None;
    if (changed) emit ResizeFinished();
}

// Replaces the default handling, which would treat the second press as a new mousePressEvent and
// start a drag.
void MhStretch::mouseDoubleClickEvent(QMouseEvent*) { emit DoubleClicked(); }

} // namespace StretchLib

// ---------------------------------------------------------------------------------------------------
namespace PelmarkLocalizer {

Localizer::Localizer(QWidget* form) : QObject(form), form_(form) { setObjectName(QStringLiteral("Localizer")); }

// The shortcut is a child of the window, not of the Localizer, so it has to be deleted here or it
// would outlive the object that its action uses.
Localizer::~Localizer() { delete designKey_.data(); }

QString Localizer::captionOf(const QWidget* control)
{
    if (!control) return {};
    if (control->isWindow()) return control->windowTitle();
    if (auto* b = qobject_cast<const QAbstractButton*>(control)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(control)) return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(control)) return g->title();
    return {};
}

// Answers false for a control of a kind that has no caption here, which editCaption() uses as its
// test. The window test comes first, so a top-level widget of any class is recaptioned through its
// title.
bool Localizer::setCaptionOf(QWidget* control, const QString& caption)
{
    if (!control) return false;
    if (control->isWindow()) control->setWindowTitle(caption);
    else if (auto* b = qobject_cast<QAbstractButton*>(control)) b->setText(caption);
    else if (auto* l = qobject_cast<QLabel*>(control)) l->setText(caption);
    else if (auto* g = qobject_cast<QGroupBox*>(control)) g->setTitle(caption);
    else return false;
    return true;
}

// The key names the control in the table, in layout_ and in pending_, so the controls of one
// window need distinct object names; two with the same name would share one entry.
QString Localizer::keyOf(const QWidget* control) const
{
    return control == form_ ? QStringLiteral(".") : control->objectName();
}

QWidget* Localizer::controlByKey(const QString& key) const
{
    if (!form_) return nullptr;
    if (key == QStringLiteral(".")) return form_;
    // The search goes through nested children too, so controls inside frames are found by name
    // alone.
    return form_->findChild<QWidget*>(key);
}

// Applies the window's stored rows and makes the Localizer ready for design mode. The connection
// and the form id must be set before; without a connection error 91 is raised. Rows whose control
// no longer exists are skipped.
void Localizer::LoadCustomizations()
{
    if (!connection_)
        throw platform::ComError(91, QStringLiteral("Object variable or With block variable not set"), QStringLiteral("PelmarkLocalizer"));
    adodb::Recordset rs = connection_->Execute(
        QStringLiteral("select ControlName, Caption, LeftTwips, TopTwips, WidthTwips, HeightTwips "
                       "from LocalizerCustomizations where FormId = ?"),
        {formId_});
    layout_.clear();
    while (!rs.EOF_()) {
        const QString key = rs.Fields(0).toString();
        if (QWidget* control = controlByKey(key)) {
            if (!rs.Fields(1).isNull()) setCaptionOf(control, rs.Fields(1).toString());
            Layout stored;
            // A place counts only with both left and top, a size only with both width and height.
            // A row with LeftTwips 1200 and TopTwips Null therefore moves nothing, though its size
            // may still apply.
            if (!rs.Fields(2).isNull() && !rs.Fields(3).isNull()) stored.place = QPoint(rs.Fields(2).toInt(), rs.Fields(3).toInt());
            if (!rs.Fields(4).isNull() && !rs.Fields(5).isNull()) stored.size = QSize(rs.Fields(4).toInt(), rs.Fields(5).toInt());
            if (stored.place || stored.size) {
                // The entry goes into layout_ before the call, because ApplyStoredLayout looks the
                // control up there.
                layout_.insert(key, stored);
                ApplyStoredLayout(control);
            }
        }
        rs.MoveNext();
    }
    rs.Close();
    attached_ = true;
    // The designer's key, on a window of its own only: an embedded panel follows its host's design mode.
    if (form_ && form_->isWindow() && !designKey_) {
        designKey_ = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+D")), form_);
        designKey_->setContext(Qt::WindowShortcut);
        connect(designKey_, &QShortcut::activated, this, [this]() { designing_ ? EndDesign() : BeginDesign(); });
    }
}

// Puts a control back to its stored geometry and can be called again whenever the window has laid
// itself out. The answer tells whether an entry exists, not whether anything moved: for the window
// itself a stored place is ignored and the answer is still true.
bool Localizer::ApplyStoredLayout(QWidget* control) const
{
    if (!control) return false;
    const auto it = layout_.constFind(keyOf(control));
    if (it == layout_.cend()) return false;
    // The window itself keeps the place its host gives it.
    if (it->place && control != form_)
        control->move(twipsToPixelsX(it->place->x()), twipsToPixelsY(it->place->y()));
    if (it->size) control->resize(twipsToPixelsX(it->size->width()), twipsToPixelsY(it->size->height()));
    return true;
}

// Starts designing only after LoadCustomizations and setActive(true). The flag is set before the
// signal, so listeners that select a control at once are not refused by SelectControl.
void Localizer::BeginDesign()
{
    if (!attached_ || !active_ || designing_) return;
    designing_ = true;
    emit EnterDesignMode();
}

// Enters the designing state without the signal and without asking for active_. After BeginDesign
// it changes nothing; it matters where EnterDesignMode is handled without BeginDesign having run
// on this Localizer.
void Localizer::JoinDesign()
{
    if (attached_) designing_ = true;
}

void Localizer::EndDesign()
{
    if (!designing_) return;
    emit ExitDesignMode();
    // A window that does not follow design mode leaves the designer running: end it here.
    if (designing_) FinishDesign();
}

void Localizer::SelectControl(QWidget* control, StretchLib::MhStretch* handle)
{
    if (!designing_ || !control) return;
    selected_ = control;
    // The signals are connected only when the handle changes. Selecting ten controls with one
    // handle would otherwise connect ten times, and one double click would ask for the caption ten
    // times.
    if (handle && handle != handle_) {
        if (handle_) disconnect(handle_, nullptr, this, nullptr);
        handle_ = handle;
        connect(handle, &StretchLib::MhStretch::ResizeFinished, this, [this]() {
            if (handle_) recordGeometry(handle_->target());
        });
        connect(handle, &StretchLib::MhStretch::DoubleClicked, this, &Localizer::editCaption);
    }
    if (handle) handle->wrap(control);
}

void Localizer::SelectLabel(QWidget* label, StretchLib::MhStretch* handle) { SelectControl(label, handle); }

// The control inside the handle comes first; the selected label is used only when the handle holds
// none. The Localizer's own connection may already have recorded the same geometry, which does no
// harm as the entry is simply written again.
void Localizer::ControlResized(QPointer<QWidget>& selectedLabel, StretchLib::MhStretch* handle)
{
    if (handle && handle->target()) recordGeometry(handle->target());
    else if (selectedLabel) recordGeometry(selectedLabel);
}

// Notes the control's present geometry for the next store. Only the twips half of the pending
// change is set, so a caption changed earlier in the session stays with it, and a later drag
// replaces an earlier one.
void Localizer::recordGeometry(QWidget* control)
{
    if (!designing_ || !control) return;
    const QRect twips = toTwips(control->geometry());
    pending_[keyOf(control)].twips = twips;
    // Where the designer left it holds for the rest of the session, too, when the window lays out again.
    layout_[keyOf(control)] = Layout{twips.topLeft(), twips.size()};
}

// Shows the new caption at once and notes it for the next store; a control without a caption
// leaves no pending change.
void Localizer::ChangeCaption(QWidget* control, const QString& caption)
{
    if (!designing_ || !control) return;
    if (setCaptionOf(control, caption)) pending_[keyOf(control)].caption = caption;
}

void Localizer::editCaption()
{
    QWidget* control = selected_;
    if (!control || !designing_) return;
    // Writing the caption the control already has changes nothing visible, but the answer tells
    // whether it can have one.
    if (!setCaptionOf(control, captionOf(control))) return;   // no caption to change
    const QString caption = ui::InputBox(QStringLiteral("Caption of ") + control->objectName() + QLatin1Char(':'),
                                         QStringLiteral("Screen designer"), captionOf(control));
    // An empty answer leaves the caption alone, so a caption cannot be blanked from this box.
    if (!caption.isEmpty() && caption != captionOf(control)) ChangeCaption(control, caption);
}

// Ends the session and stores what it collected. A ComError is shown to the designer and not
// passed on, so leaving design mode still completes. pending_ is emptied in either case: after a
// failed store the screen keeps the changes, but the next session does not try them again.
void Localizer::FinishDesign()
{
    designing_ = false;
    selected_ = nullptr;
    if (!pending_.isEmpty()) {
        try {
            store();
        } catch (const platform::ComError& e) {
            ui::MsgBox(QStringLiteral("The screen changes could not be stored.\n\n") + e.Description(), ui::vbCritical,
                       QStringLiteral("Screen designer"));
        }
    }
    pending_.clear();
}

// Writes all pending changes or none. A control with only a new caption sends Null for its four
// numbers, so a row stored with LeftTwips 1200 keeps 1200; a control that was only moved sends a
// Null caption in the same way.
void Localizer::store()
{
    if (!connection_) return;
    connection_->BeginTrans();
    try {
        for (auto it = pending_.cbegin(); it != pending_.cend(); ++it) {
            const Change& c = it.value();
            const QRect r = c.twips.value_or(QRect());
            const bool has = c.twips.has_value();
            // A change keeps what an earlier session stored for the other half (caption or place).
            connection_->Execute(
                QStringLiteral("insert into LocalizerCustomizations "
                               "(FormId, ControlName, Caption, LeftTwips, TopTwips, WidthTwips, HeightTwips, AppVersion) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?) "
                               "on conflict (FormId, ControlName) do update set "
                               "Caption = coalesce(excluded.Caption, LocalizerCustomizations.Caption), "
                               "LeftTwips = coalesce(excluded.LeftTwips, LocalizerCustomizations.LeftTwips), "
                               "TopTwips = coalesce(excluded.TopTwips, LocalizerCustomizations.TopTwips), "
                               "WidthTwips = coalesce(excluded.WidthTwips, LocalizerCustomizations.WidthTwips), "
                               "HeightTwips = coalesce(excluded.HeightTwips, LocalizerCustomizations.HeightTwips), "
                               "AppVersion = excluded.AppVersion"),
                {formId_, it.key(), c.caption ? QVariant(*c.caption) : QVariant(QMetaType(QMetaType::QString)),
                 intOrNull(has, r.x()), intOrNull(has, r.y()), intOrNull(has, r.width()), intOrNull(has, r.height()),
                 appVersion_});
        }
        connection_->CommitTrans();
    } catch (...) {
        // An error from the rollback is dropped so that the caller gets the one that made the
        // store fail.
        core::IgnoreErrors([&] { connection_->RollbackTrans(); });
        throw;
    }
}

// Ends the Localizer's work for its window and ignores the handle of any other. Pending changes
// are discarded, not stored, so EndDesign has to come first where they should be kept. Designing
// can start again only after another LoadCustomizations.
void Localizer::DetachForm(int32_t windowHandle)
{
    if (form_ && windowHandle != platform::window::handleOf(form_)) return;
    designing_ = false;
    attached_ = false;
    selected_ = nullptr;
    pending_.clear();
    delete designKey_.data();
}

} // namespace PelmarkLocalizer

// ---------------------------------------------------------------------------------------------------
namespace core {

// Goes into AppVersion with each stored change; the column holds at most 20 characters.
QString AppVersionText() { return QStringLiteral("1.0.0"); }

// Looks up what a window takes part in; an id not in the table gets a default entry. The flags
// decide what the ScreenCustomization constructor creates and connects. frmDefineFunction, for
// example, has a handle but no resize reports, so its drags are recorded through the connection
// made in SelectControl alone.
CustomizationTraits CustomizationTraitsOf(int32_t formId)
{
    namespace id = CustomizationFormId;
    //                      id                                   window                       design handle resizes panel refresh
    static const CustomizationTraits table[] = {
        {id::frmCredential, "frmCredential", true, true, true, false, true},
        {id::frmCredentialTemplate, "frmCredential", true, true, true, false, true},
        {id::frmCredentialPopupMenu, "frmCredentialPopupMenu", false, false, false, false, true},
        {id::frmMainView, "frmMainView", true, false, false, true, true},
        {id::frmFindCard, "frmFindCard", true, true, true, false, true},
        {id::frmPerson, "frmPerson", true, true, true, false, true},
        {id::frmCredentialTemplateList, "frmCredentialTemplateList", true, true, true, false, true},
        {id::frmUDFSetup, "frmUDFSetup", true, true, true, false, true},
        {id::frmBatchEnroll, "frmBatchEnroll", true, true, true, false, true},
        {id::frmAssignPersonToCredential, "frmAssignPersonToCredential", true, true, true, false, true},
        {id::frmCredentialsFromMultiplePeople, "frmCredentialsFromMultiplePeople", true, false, false, false, false},
        {id::frmDefineFunction, "frmDefineFunction", true, true, false, false, true},
        {id::frmFindAndAssignCard, "frmFindAndAssignCard", true, true, true, false, true},
        {id::frmPersonTemplate, "frmPersonTemplate", true, true, true, true, true},
        {id::frmPersonTemplateList, "frmPersonTemplateList", true, true, true, false, true},
        {id::frmGroupEdit, "frmGroupEdit", true, true, true, true, true},
        {id::frmBadgePrintConfirmation, "frmBadgePrintConfirmation", false, true, false, false, true},
        {id::dlgPrompt, "dlgPrompt", true, true, false, false, true},
        {id::frmAddEditRelativeTime, "frmAddEditRelativeTime", true, true, false, false, true},
        {id::frmConcatenateUDFs, "frmConcatenateUDFs", true, true, false, false, true},
        {id::frmLinkedTemplateConfirmation, "frmLinkedTemplateConfirmation", true, true, false, false, true},
        {id::frmPreferences, "frmPreferences", true, true, false, false, true},
        {id::frmReIssueCredential, "frmReIssueCredential", true, true, false, false, true},
        {id::frmSetExpirationDate, "frmSetExpirationDate", true, true, false, false, true},
        {id::frmShowList, "frmShowList", true, true, false, false, true},
        {id::frmExistingUDFValidation, "frmExistingUDFValidation", true, true, false, false, true},
    };
    for (const auto& t : table)
        if (t.formId == formId) return t;
    return {};
}

// The traits come from the id given here and stay, even when LoadCustomResources later sets
// another form id. The Localizer and the handle are children of the window and go with it.
ScreenCustomization::ScreenCustomization(QWidget* form, QString windowName, int32_t formId)
    : QObject(form), CustomizationFormId(formId), form_(form), windowName_(std::move(windowName)),
      traits_(CustomizationTraitsOf(formId))
{
    Localizer = new PelmarkLocalizer::Localizer(form);
    if (traits_.sizingHandle) MhStretch1 = new StretchLib::MhStretch(form);
    if (traits_.designMode) {
        connect(Localizer, &PelmarkLocalizer::Localizer::EnterDesignMode, this, [this]() { Localizer_EnterDesignMode(); });
        connect(Localizer, &PelmarkLocalizer::Localizer::ExitDesignMode, this, [this]() { Localizer_ExitDesignMode(); });
        // The window is watched for the Enter key only; its controls are watched once they are
        // registered.
        form->installEventFilter(this);
    }
    if (traits_.reportsResizes && MhStretch1) {
        connect(MhStretch1, &StretchLib::MhStretch::ResizeFinished, this, [this]() {
            if (Localizer && MhStretch1) Localizer->ControlResized(SelectedLabel, MhStretch1);
        });
    }
}

ScreenCustomization::~ScreenCustomization() = default;

void ScreenCustomization::addControl(QWidget* control, bool chooseOnFocus)
{
    if (!control) return;
    const Registered r{control, false, chooseOnFocus};
    // The entry must exist before watch() runs, which copies it to each widget it watches.
    controls_.insert(control, r);
    watch(control, control);
}

void ScreenCustomization::addLabel(QWidget* label)
{
    if (!label) return;
    const Registered r{label, true, false};
    controls_.insert(label, r);
    watch(label, label);
}

// Only the frame itself is watched, so a click on a control inside it picks that control and not
// the frame.
void ScreenCustomization::addFrame(QWidget* frame)
{
    if (!frame) return;
    const Registered r{frame, false, false};
    controls_.insert(frame, r);
    watch(frame, frame, false);
}

// Lets events of a control's inner widgets count for the control: a click into the line edit of a
// combo box picks the combo box. A widget that is already watched keeps its first owner. Inner
// widgets created after this call are not watched.
void ScreenCustomization::watch(QWidget* widget, QWidget* control, bool withInner)
{
    const Registered r = controls_.value(control);
    const QList<QWidget*> inner = withInner ? widget->findChildren<QWidget*>() : QList<QWidget*>();
    for (QWidget* w : QList<QWidget*>{widget} + inner) {
        if (watched_.contains(w)) continue;
        watched_.insert(w, r);
        w->installEventFilter(this);
        // Without this the maps would keep entries for deleted widgets, and eventFilter walks
        // through them.
        connect(w, &QObject::destroyed, this, [this, w]() {
            watched_.remove(w);
            controls_.remove(w);
        });
    }
}

void ScreenCustomization::setCancelButton(QAbstractButton* button)
{
    cancelButton_ = button;
    // A later call only exchanges the button; the one shortcut reads cancelButton_ when it is
    // pressed.
    if (escape_ || !form_) return;
    // Esc presses the cancel button wherever the focus is (a list keeps the keys it gets); in design
    // mode it picks the button instead.
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), form_, nullptr, nullptr, Qt::WindowShortcut);
    connect(escape_, &QShortcut::activated, this, [this]() {
        QAbstractButton* b = cancelButton_;
        if (!b || !b->isVisible() || !b->isEnabled()) return;
        // click() sends no mouse or key event that the filter could stop, so design mode has to be
        // tested here.
        if (DesignMode) choose(b);
        else b->click();
    });
}

// The enter function runs after this window has joined design mode; the exit function runs before
// the handle is parked and the changes are stored.
void ScreenCustomization::setDesignModeRelay(std::function<void()> enter, std::function<void()> exit)
{
    relayEnter_ = std::move(enter);
    relayExit_ = std::move(exit);
}

// Loads the stored customizations when the host connection allows them; otherwise only the form id
// is taken over. The three setters come before LoadCustomizations, which needs the connection and
// the id.
void ScreenCustomization::LoadCustomResources(int32_t formId, std::function<bool()> activateWhen)
{
    ErrorFrame frame(windowName_ + QStringLiteral(".LoadCustomResources"));
    frame.run([&](Step& step) {
        step(1);
        CustomizationFormId = formId;
        if (!g_NTConnection || g_NTConnection->EnableCustomize() != true) return;
        step(2);
        Localizer->setConnection(g_DBConnection);
        Localizer->setAppVersion(AppVersionText());
        Localizer->setFormId(formId);
        Localizer->LoadCustomizations();
        step(3);
        if (form_) form_->update();
        step(4);
        // When activateWhen answers false, the stored captions and places still apply, but
        // BeginDesign refuses to start.
        if (!activateWhen || activateWhen()) Localizer->setActive(true);
    });
}

// Unstored changes are lost here, as DetachForm drops them. Clearing DesignMode gives the watched
// controls their normal input back.
void ScreenCustomization::ReleaseLocalizer()
{
    if (Localizer) Localizer->DetachForm(platform::window::handleOf(form_));
    DesignMode = false;
    SelectedLabel = nullptr;
}

void ScreenCustomization::Localizer_EnterDesignMode()
{
    DesignMode = true;
    Localizer->JoinDesign();
    if (relayEnter_) {
        ErrorFrame frame(windowName_ + QStringLiteral(".Localizer_EnterDesignMode"));
        frame.run([&](Step& step) { step(1); relayEnter_(); });
    }
}

// Parks the handle and then has the Localizer store the changes. If a step fails before
// FinishDesign, the Localizer is still designing, which is what EndDesign tests after its signal.
void ScreenCustomization::Localizer_ExitDesignMode()
{
    ErrorFrame frame(windowName_ + QStringLiteral(".Localizer_ExitDesignMode"));
    frame.run([&](Step& step) {
        step(1);
        if (relayExit_) relayExit_();
        step(2);
        park();
        step(3);
        if (traits_.refreshOnExit && form_) form_->update();
        Localizer->FinishDesign();
        DesignMode = false;
    });
    // The flag follows the designer also when a step above failed.
    DesignMode = false;
}

// The handle keeps its target; the next wrap() places, enables and shows it again.
void ScreenCustomization::park()
{
    if (!MhStretch1) return;
    MhStretch1->setEnabled(false);
    MhStretch1->hide();
    MhStretch1->setLeft(kParkedLeft);
}

// Selects a control for designing. Its registration tells whether it is a label; one that was
// never registered, as a cancel button may be, is judged by its class. SelectedLabel is kept when
// another control is picked unless forgetLabelOnControl is set.
void ScreenCustomization::choose(QWidget* control)
{
    if (!control || !Localizer) return;
    const auto it = controls_.constFind(control);
    const bool label = it != controls_.cend() ? it->label : qobject_cast<QLabel*>(control) != nullptr;
    if (label) {
        if (MhStretch1) {
            MhStretch1->setLabelMode(0);
            MhStretch1->setContainer(control->parentWidget());
        }
        SelectedLabel = control;
        Localizer->SelectLabel(control, MhStretch1);
    } else {
        if (forgetLabelOnControl) SelectedLabel = nullptr;
        if (MhStretch1) MhStretch1->setContainer(control->parentWidget());
        Localizer->SelectControl(control, MhStretch1);
    }
}

// Outside design mode every event passes untouched. In design mode, true holds an event back from
// the control, so that picking a button does not also press it.
bool ScreenCustomization::eventFilter(QObject* watched, QEvent* event)
{
    if (!DesignMode) return false;
    const QEvent::Type type = event->type();

    if (watched == form_) {
        // Enter presses the default button; in design mode it picks it instead.
        if (type != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            for (const Registered& r : std::as_const(controls_)) {
                auto* b = qobject_cast<QPushButton*>(r.control);
                if (b && b->isDefault() && b->isVisible() && b->isEnabled()) {
                    choose(b);
                    return true;
                }
            }
        }
        return false;
    }

    const auto it = watched_.constFind(watched);
    if (it == watched_.cend()) return false;
    QWidget* control = it->control;
    const bool button = qobject_cast<QAbstractButton*>(control) != nullptr;
    switch (type) {
    case QEvent::MouseButtonPress:
        choose(control);
        return true;
    // The press was held back, so what follows it is held back too; otherwise the control would
    // act or open its menu.
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
        return true;
    case QEvent::Shortcut:   // the control's mnemonic
        choose(control);
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Other controls keep their keys. A button loses only the keys that would press it, so Tab
        // still moves the focus; the press picks the button and the release is merely held back.
        if (!button) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Select) return false;
        if (type == QEvent::KeyPress) choose(control);
        return true;
    }
    case QEvent::FocusIn:
        // Reaching such a control with the keyboard picks it too; the event passes on so that the
        // control really gets the focus.
        if (it->chooseOnFocus) choose(control);
        return false;
    default:
        return false;
    }
}

} // namespace core
