// The person editor's tab strip: the thirteen built-in tabs rebuilt for every record with the site's
// captions, the tabs the operator may see, the additional-images tab that only stored records show,
// switching tabs, and the panel's share of screen customisation.
#include "person/frmPerson.h"

#include "core/AppState.h"
#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "platform/controls/TabStrip.h"
#include "setup/UdfTypes.h"

#include <QPushButton>
#include <QLabel>
#include <algorithm>
#include <QTabBar>

namespace {
constexpr int kGroupsTab = 11, kAdditionalImagesTab = 12;
const QString kAdditionalImagesKey = QStringLiteral("k12");
const QString kAdditionalImagesName = QStringLiteral("Additional Images");

int16_t componentTypeOf(bool templateMode)
{
    return templateMode ? hostapi::HostComponentType::PersonTemplate : hostapi::HostComponentType::Person;
}
} // namespace

// The tab's number: the digits after the first letter of its key.
int frmPerson::tabNumberOf(const controls::Tab& tab) { return tab.Key().mid(1).toInt(); }

void frmPerson::CacheTabPermissionNames(controls::TabStrip& strip)
{
    TabPermissionNames.clear();
    for (int i = 1; i <= strip.Tabs().Count(); ++i) TabPermissionNames << strip.Tabs().Item(i).Caption();
}

void frmPerson::CacheDefaultTabCaptions(controls::TabStrip& strip)
{
    DefaultTabCaptions.clear();
    for (int i = 1; i <= strip.Tabs().Count(); ++i) DefaultTabCaptions << strip.Tabs().Item(i).Caption();
}

void frmPerson::ReInitTabs(controls::TabStrip& strip)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.ReInitTabs"));
    frame.run([&](core::Step& step) {
        step(1);
        for (int i = strip.Tabs().Count(); i >= 1; --i) strip.Tabs().Remove(i);
        step(2);
        for (int i = 1; i <= TabCount; ++i)
            strip.Tabs().Add(i, QStringLiteral("k%1").arg(i - 1), DefaultTabCaptions.value(i - 1));
    });
}

void frmPerson::EnableAdditionalImageTab(bool Enable)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.EnableAdditionalImageTab"));
    frame.run([&](core::Step& step) {
        controls::TabStrip& strip = *tabsPerson;
        if (Enable) {
            step(1);
            auto& security = core::Host().security();
            security.setComponentType(componentTypeOf(s_.IsTemplateMode));
            if (!security.SubPermissions(kAdditionalImagesName).CanView) return;
            step(2);
            if (strip.Tabs().Exists(kAdditionalImagesKey)) return;
            step(3);
            strip.Tabs().Add(0, kAdditionalImagesKey, GetCustomizedTabCaption(13));
        } else {
            step(4);
            for (int i = strip.Tabs().Count(); i >= 1; --i)
                if (strip.Tabs().Item(i).Key() == kAdditionalImagesKey) strip.Tabs().Remove(i);
        }
    });
}

int16_t frmPerson::ApplyTabstripPermissionsEx(controls::TabStrip& strip, const QStringList& PermissionNames)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.ApplyTabstripPermissionsEx"));
    return frame.run(int16_t(0), [&](core::Step& step) -> int16_t {
        step(1);
        auto& security = core::Host().security();
        security.setComponentType(componentTypeOf(s_.IsTemplateMode));
        step(2);
        int left = strip.Tabs().Count();
        for (int i = strip.Tabs().Count(); i >= 1; --i) {
            const int n = tabNumberOf(strip.Tabs().Item(i));
            if (!security.SubPermissions(PermissionNames.value(n)).CanView) {
                strip.Tabs().Remove(i);
                --left;
            }
        }
        step(3);
        if (left <= 0) ShowPersonTab(false);
        return static_cast<int16_t>(left);
    });
}

std::optional<frmPerson::TabCaptionRow> frmPerson::fetchTabCaption(int16_t TabNumber)
{
    // General asks for 1, tab n for n + 1, the additional-images tab (13) for 14.
    auto rs = core::DB().ExecuteProcedure(QStringLiteral("qrv_FetchPersonFormTabCaption"),
                                          {TabNumber + 1, core::AppVersionText()});
    if (rs.EOF_()) return std::nullopt;
    // A null customised caption counts as none.
    const QString custom = rs.Fields(QStringLiteral("NewValue")).toString();
    return TabCaptionRow{custom.isEmpty() || !core::Host().EnableCustomize() ? QString() : custom,
                         rs.Fields(QStringLiteral("ResourceDefault")).toString()};
}

QString frmPerson::GetCustomizedTabCaption(int16_t TabNumber)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.GetCustomizedTabCaption"));
    return frame.run(QString(), [&](core::Step& step) {
        step(2);
        if (const auto row = fetchTabCaption(TabNumber)) return row->customised.isEmpty() ? row->resourceDefault : row->customised;
        step(4);
        if (TabNumber == 0) return QStringLiteral("General");
        if (TabNumber == 13) return kAdditionalImagesName;
        return QStringLiteral("Tab %1").arg(TabNumber);
    });
}

void frmPerson::tabsPerson_BeforeClick()
{
    // The grid of the tab being left keeps what its open editor holds; the switch itself goes on.
    const controls::Tab tab = tabsPerson->SelectedItem();
    if (tab) LeaveCellEdit(tabNumberOf(tab));
}

// ---- Screen customisation ----

void frmPerson::LoadCustomResources(controls::TabStrip& strip, int32_t FormId)
{
    // The localizer is switched on only over the whole set of built-in tabs.
    Customization->LoadCustomResources(FormId, [&strip] { return strip.Tabs().Count() == TabCount; });
    core::ErrorFrame frame(QStringLiteral("frmPerson.LoadCustomResources"));
    frame.run([&](core::Step& step) {
        step(1);
        if (!core::Host().EnableCustomize()) return;
        step(2);
        // The site's own names of the General tab, the field tabs and the additional-images tab, from the
        // store that also names the tabs elsewhere; the tabs keep their designed names for the rights.
        for (int i = 1; i <= strip.Tabs().Count(); ++i) {
            controls::Tab tab = strip.Tabs().Item(i);
            const int n = tabNumberOf(tab);
            if (n == kGroupsTab) continue;
            const auto row = fetchTabCaption(static_cast<int16_t>(n == kAdditionalImagesTab ? 13 : n));
            if (row && !row->customised.isEmpty()) tab.setCaption(row->customised);
        }
    });
}

void frmPerson::ReleaseLocalizer() { Customization->ReleaseLocalizer(); }

void frmPerson::EnterDesignMode() { Customization->Localizer_EnterDesignMode(); }
void frmPerson::ExitDesignMode() { Customization->Localizer_ExitDesignMode(); }
bool frmPerson::DesignMode() const { return Customization && Customization->DesignMode; }

// The labels and controls a designer may pick on the panel; in design mode a click on one of them (a
// title or suffix box: taking the focus) hands it to the designer and runs nothing of its own.
void frmPerson::registerDesignControls()
{
    for (const auto& label : std::as_const(Label1)) Customization->addLabel(label);
    // The five captions over the name fields stand for the one name caption a site may move.
    for (auto& label : lblNameCaption) Customization->addLabel(label);
    for (int n = 1; n <= setup::GeneralTabUDFCount; ++n) Customization->addLabel(lblUserdefined[n]);
    for (auto& box : txtPersonName) Customization->addControl(box);
    for (int n = 1; n <= setup::GeneralTabUDFCount; ++n) Customization->addControl(txtPersonField[n]);
    for (QPushButton* b : {cmdApply.data(), cmdUndo.data(), cmdScan.data(), cmdOK[0].data(), cmdOK[1].data(),
                           cmdCancel.data(), cmdHelp.data()})
        Customization->addControl(b);
    for (auto& combo : cmbPersonName) Customization->addControl(combo, true);
}

// After design mode the tab strip comes first in the panel's tab order, wherever the designer left it:
// the panel's other tab stops follow it in their order.
void frmPerson::putTabStripFirstInTabOrder()
{
    QWidget* strip = tabsPerson;
    QWidget* window = strip->window();
    QList<QWidget*> stops;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w == strip || strip->isAncestorOf(w) || !ownsWidget(w) || !(w->focusPolicy() & Qt::TabFocus)) continue;
        // A compound control (an editable combo's text) moves with its control.
        if (std::any_of(stops.cbegin(), stops.cend(), [w](const QWidget* s) { return s->isAncestorOf(w); })) continue;
        stops << w;
    }
    QWidget* previous = strip;
    for (QWidget* w : stops) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

bool frmPerson::ownsWidget(const QWidget* w) const
{
    for (const QWidget* top : panelWindows())
        if (top && (w == top || top->isAncestorOf(w))) return true;
    return false;
}

QList<QWidget*> frmPerson::panelWindows() const
{
    QList<QWidget*> windows{tabsPerson, picCommonFooter, txtUDFOverlay, cmbDropdownOverlay, cmbDropDownListOverlay};
    for (const auto& c : picContainer) windows << c;
    return windows;
}
