// The activation and expiration frame: the activation picker with its shortcuts and, for a template, the
// cover that marks a relative activation; the Expire box with its question about "Disable"; the
// expiration text with its dialog and the dialog's answer; the action at expiration.
#include "credential/frmCredential.h"

#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "lifecycle/frmSetExpirationDate.h"
#include "platform/controls/DatePicker.h"
#include "platform/ui/Ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int kMoveToGroup = 2;

QString shownDatePattern() { return core::ToQtDateTimeFormat(mPublic::GetDateFormat(true)); }

// Runs `pressed` on every mouse press on the watched widget, before the widget acts on it.
class MousePressFilter : public QObject {
public:
    MousePressFilter(QWidget* widget, std::function<void()> pressed) : QObject(widget), pressed_(std::move(pressed))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) pressed_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> pressed_;
};

} // namespace

void frmCredential::connectDates()
{
    // Only the operator's choice of a shortcut applies it; the list is filled without one chosen.
    connect(cmbDateHelper[1], qOverload<int>(&QComboBox::activated), this, [this] { cmbDateHelper_Click(1); });
    connect(DTPicker1[1], &controls::DatePicker::Change, this, [this] { DTPicker1_Change(1); });
    new MousePressFilter(DTPicker1[1], [this] { DTPicker1_MouseDown(1); });
    connect(txtDateOverlay, &QLineEdit::textChanged, this, [this] { txtDateOverlay_Change(); });
    connect(chkExpires, &QCheckBox::toggled, this, [this] { chkExpires_Click(); });
    for (int i = 0; i < 4; ++i)
        connect(optExpireFunction[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optExpireFunction_Click(i);
        });
    connect(cmdExpirationDate, &QPushButton::clicked, this, [this] { cmdExpirationDate_Click(); });
    txtExpirationDateOrUDF->setEnabled(false);
}

void frmCredential::cmbDateHelper_Click(int Index)
{
    frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.cmbDateHelper_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        QComboBox* helper = cmbDateHelper[Index];
        if (helper->currentIndex() >= 0) {
            const int16_t slot = int16_t(helper->currentData().toInt());
            step(2);
            {
                // The shortcut's moment is no typed date: the shortcut stays chosen.
                m_SettingActivation = true;
                core::OnExit done([this] { m_SettingActivation = false; });
                mPublic::ApplyDateHelperToPicker(slot, *DTPicker1[Index]);
            }
            // A shortcut changes the activation as a typed date does, so a save of a credential that
            // becomes active today refreshes the host's schedule.
            s.m_DatesChanged = true;
            step(3);
            if (s.IsTemplate) {
                txtDateOverlay->show();
                txtDateOverlay->raise();
                QString intervalName, display;
                mPublic::GetRelativeTimeShortcutInfo(slot, s.m_ActivationInterval, intervalName, s.m_ActivationOffset, display);
            }
        }
        step(4);
        MarkChanged();
    });
}

void frmCredential::DTPicker1_Change(int Index)
{
    if (m_SettingActivation || state().m_Loading) return;
    state().m_DatesChanged = true;
    cmbDateHelper[Index]->setCurrentIndex(-1);
    MarkChanged();
}

void frmCredential::DTPicker1_MouseDown(int)
{
    // From the first press on the picker its own date is the activation.
    txtDateOverlay->hide();
    txtDateOverlay->lower();
}

void frmCredential::txtDateOverlay_Change() { MarkChanged(); }

void frmCredential::chkExpires_Click()
{
    frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.chkExpires_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        MarkChanged();
        step(2);
        EnableExpirationControls();
        step(3);
        if (!s.m_Loading) s.m_DatesChanged = true;
        step(4);
        if (!chkExpires->isChecked() && chkDisableCredential->isChecked()) {
            const QString question =
                mPublic::GetResourceString(1701) + QStringLiteral("\r\n\n") + mPublic::GetResourceString(1702);
            if (ui::MsgBox(question, ui::vbQuestion | ui::vbYesNo, core::ProductBoxTitle) == ui::vbYes)
                chkDisableCredential->setChecked(false);
        }
    });
}

void frmCredential::EnableExpirationControls()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.EnableExpirationControls"));
    frame.run([&](core::Step& step) {
        step(1);
        const bool expires = chkExpires->checkState() != Qt::Unchecked;
        step(2);
        txtExpirationDateOrUDF->setEnabled(false);
        step(3);
        cmdExpirationDate->setEnabled(expires);
        step(4);
        if (cmbIDF->currentIndex() == 0) {
            for (QRadioButton* option : optExpireFunction) option->setEnabled(false);
        } else if (fraActivateExpire->isEnabled()) {
            // The frame is closed while a linked template governs the dates: the options then stay as they are.
            for (QRadioButton* option : optExpireFunction) option->setEnabled(expires);
        }
        step(5);
        cmbExpireGAZ->setEnabled(expires && optExpireFunction[kMoveToGroup]->isChecked());
    });
}

void frmCredential::optExpireFunction_Click(int Index)
{
    frmCredentialState& s = state();
    cmbExpireGAZ->setEnabled(Index == kMoveToGroup);
    if (s.m_Loading) return;
    s.m_DatesChanged = true;
    s.m_DataChanged = true;
}

void frmCredential::cmdExpirationDate_Click()
{
    frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.cmdExpirationDate_Click"));
    frame.run([&](core::Step& step) {
        QDateTime expireDate = core::Now();
        int16_t interval = -1;
        QString offset;
        step(1);
        if (s.m_ExpirationUDFIndex > 0) {
            // The dialog opens on the date field the expiration follows.
        } else if (s.m_ExpirationInterval > 0) {
            step(2);
            interval = s.m_ExpirationInterval;
            offset = s.m_ExpirationOffset;
        } else {
            step(3);
            expireDate = core::dateTimeOf(txtExpirationDateOrUDF->text(), shownDatePattern());
            if (!expireDate.isValid())
                throw platform::ComError(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch"),
                                         QStringLiteral("Tessivar"));
        }
        frmSetExpirationDate::instance().ShowForm(this, expireDate, s.m_ExpirationUDFIndex, s.IsTemplate, interval, offset);
        step(4);
        MarkChanged();
    });
}

void frmCredential::ExpirationDateCallback(const QString& expirationDate, int16_t udfIndex, const QString& udfDescription,
                                           int16_t interval, const QString& offsetOrTime)
{
    frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.ExpirationDateCallback"));
    frame.run([&](core::Step& step) {
        step(1);
        s.m_ExpirationOffset = offsetOrTime;
        s.m_ExpirationInterval = interval;
        s.m_ExpirationUDFIndex = udfIndex;
        // A date chosen here changes the expiration as the Expire box does, so a save of a credential that
        // expires today refreshes the host's schedule.
        s.m_DatesChanged = true;
        step(2);
        if (udfIndex != 0)
            txtExpirationDateOrUDF->setText(QStringLiteral("UDF") + QString::number(udfIndex) + QStringLiteral(": ") +
                                            udfDescription);
        else
            txtExpirationDateOrUDF->setText(expirationDate);
    });
}
