/*
 * Wraps a QToolBar whose buttons are each a QAction paired with a shared record, and hands out
 * handles to those records. The record vector follows the order of the actions in the bar. A
 * user's click travels from the action's triggered signal to ButtonClick with a handle to the
 * button. Changes to captions, to the image list or to the set of buttons end in fitHeight(),
 * which fixes the control's height to that of the inner bar. Removal clears the pointers in the
 * record, so handles kept by callers raise an error from then on.
 */
#include "platform/controls/Toolbar.h"

#include "platform/controls/ImageList.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolBar>

namespace controls {

namespace {
const QString kSource = QStringLiteral("Toolbar");
}

namespace detail {
struct ButtonData {
    Toolbar* owner = nullptr;    // null once removed
    // Created as a child of the inner bar; Remove() deletes it and sets this to null.
    QAction* action = nullptr;
    QString key;
    // Kept as the caller gave it and looked up again at each icon refresh, so it can be set before
    // there is an image list.
    QVariant image;
    ButtonStyle style = tbrDefault;
    QVariant tag;
};
} // namespace detail

using detail::ButtonData;

struct Toolbar::Impl {
    Toolbar* q;
    QToolBar* bar = nullptr;
    // Not owned; the pointer turns null by itself if the list is deleted elsewhere.
    QPointer<ImageList> images;
    std::vector<std::shared_ptr<ButtonData>> buttons;
    bool showTips = true;

    explicit Impl(Toolbar* owner) : q(owner) {}

    // Without an image list the button gets an empty icon, which also clears one left from an
    // earlier list.
    void refreshIcon(ButtonData& b)
    {
        if (b.action) b.action->setIcon(images ? images->iconOf(b.image) : QIcon());
    }
    // The toolbar is as high as its buttons; windows read that height to size what lies around it.
    void fitHeight()
    {
        // The choice depends on whether a list is attached, not on the images of single buttons,
        // and comes first because it affects the size measured below.
        bar->setToolButtonStyle(images ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
        bar->adjustSize();
        q->setFixedHeight(bar->sizeHint().height());
    }
    // Gives a 0-based position, or -1; buttons with an empty key are never found by key and never
    // clash.
    int find(const QString& key) const
    {
        if (key.isEmpty()) return -1;
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->key == key) return static_cast<int>(i);
        return -1;
    }
};

Toolbar::Toolbar(QWidget* parent) : Control(parent), d(std::make_unique<Impl>(this))
{
    d->bar = new QToolBar(this);
    d->bar->setMovable(false);
    d->bar->setFloatable(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->bar);
    // Gives even an empty toolbar a defined height.
    d->fitHeight();
}

Toolbar::~Toolbar()
{
    // Handles may outlive the toolbar; with these pointers null, live() raises ControlDeleted for
    // them.
    for (auto& b : d->buttons) {
        b->owner = nullptr;
        b->action = nullptr;
    }
}

ImageList* Toolbar::ImageListOf() const { return d->images; }

void Toolbar::setImageList(ImageList* images)
{
    // Without this the old list would go on refreshing the icons, and setting the same list twice
    // would connect it twice.
    if (d->images) disconnect(d->images, nullptr, this, nullptr);
    d->images = images;
    if (images) {
        // The icon size is read only here, when the list is attached.
        d->bar->setIconSize(QSize(images->ImageWidth(), images->ImageHeight()));
        // With this as context, the connection ends when the toolbar is destroyed.
        connect(images, &ImageList::changed, this, [this]() {
            for (auto& b : d->buttons) d->refreshIcon(*b);
        });
    }
    // Also runs for a null list, where it removes the icons; fitHeight() then goes back to text
    // only.
    for (auto& b : d->buttons) d->refreshIcon(*b);
    d->fitHeight();
}

QString Toolbar::ToolTipText() const { return toolTip(); }
void Toolbar::setToolTipText(const QString& text) { setToolTip(text); }
bool Toolbar::ShowTips() const { return d->showTips; }
void Toolbar::setShowTips(bool on)
{
    d->showTips = on;
    // The text itself stays in the action's tipText property, so it can be put back when tips are
    // turned on again.
    for (auto& b : d->buttons)
        if (b->action) b->action->setToolTip(on ? b->action->property("tipText").toString() : QString());
}

QToolBar* Toolbar::view() const { return d->bar; }

// ---------------------------------------------------------------- Button

ButtonData& Button::live() const
{
    if (!d_) throwError(err::ObjectNotSet, kSource);
    // The handle had a button once, but that button or its toolbar is gone.
    if (!d_->owner || !d_->action) throwError(err::ControlDeleted, kSource);
    return *d_;
}

// Compares records by address; separators and placeholders are in the same vector and count too.
int Button::Index() const
{
    const ButtonData& b = live();
    const auto& all = b.owner->d->buttons;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == &b) return static_cast<int>(i) + 1;
    return 0;
}

QString Button::Key() const { return live().key; }
QString Button::Caption() const { return live().action->text(); }
void Button::setCaption(const QString& caption)
{
    ButtonData& b = live();
    b.action->setText(caption);
    b.owner->d->fitHeight();
}
// Read from the property and not from the action's tool tip, so it gives the full text even while
// tips are off.
QString Button::ToolTipText() const { return live().action->property("tipText").toString(); }
void Button::setToolTipText(const QString& text)
{
    ButtonData& b = live();
    b.action->setProperty("tipText", text);
    b.action->setToolTip(b.owner->d->showTips ? text : QString());
}
QVariant Button::Image() const { return live().image; }
void Button::setImage(const QVariant& image)
{
    ButtonData& b = live();
    b.image = image;
    b.owner->d->refreshIcon(b);
}
ButtonStyle Button::Style() const { return live().style; }
bool Button::Enabled() const { return live().action->isEnabled(); }
void Button::setEnabled(bool enabled) { live().action->setEnabled(enabled); }
bool Button::Visible() const { return live().action->isVisible(); }
void Button::setVisible(bool visible) { live().action->setVisible(visible); }
// A button that is not checkable reads as tbrUnpressed.
ButtonValue Button::Value() const { return live().action->isChecked() ? tbrPressed : tbrUnpressed; }
void Button::setValue(ButtonValue value)
{
    ButtonData& b = live();
    // A button without a pressed state accepts tbrUnpressed as a no-op and refuses tbrPressed.
    if (!b.action->isCheckable()) {
        if (value == tbrPressed) throwError(err::InvalidPropertyValue, kSource);
        return;
    }
    // ButtonClick depends on triggered, which setChecked() does not emit; the blocker also holds
    // back toggled and changed until the method returns.
    const QSignalBlocker quiet(b.action);
    b.action->setChecked(value == tbrPressed);
}
QVariant Button::Tag() const { return live().tag; }
void Button::setTag(const QVariant& tag) { live().tag = tag; }
QAction* Button::action() const { return live().action; }

// ---------------------------------------------------------------- Buttons

Button ButtonsCollection::Add(int index, const QString& key, const QString& caption, ButtonStyle style, const QVariant& image)
{
    auto* d = owner_->d.get();
    const int count = static_cast<int>(d->buttons.size());
    // Position and key are checked before the action is created, so a refused call changes
    // nothing.
    if (index < 0 || index > count + 1) throwError(err::IndexOutOfBounds, kSource);
    if (d->find(key) >= 0) throwError(err::KeyNotUnique, kSource);
    auto data = std::make_shared<ButtonData>();
    data->owner = owner_;
    data->key = key;
    data->image = image;
    data->style = style;
    const int at = index == 0 ? count : index - 1;
    // insertAction() puts the new action before this one, and null means at the end. With two
    // buttons, index 1 gives offset 0 and the first button's action; index 0 gives offset 2 and
    // null.
    QAction* before = at < count ? d->buttons[static_cast<size_t>(at)]->action : nullptr;
    QAction* action = new QAction(caption, d->bar);
    // A placeholder is shown as a separator as well; Style() still tells the two apart.
    if (style == tbrSeparator || style == tbrPlaceholder) action->setSeparator(true);
    if (style == tbrCheck || style == tbrButtonGroup) action->setCheckable(true);
    d->bar->insertAction(before, action);
    data->action = action;
    // The connection holds only a weak reference, so it does not keep the record alive by itself.
    std::weak_ptr<ButtonData> weak = data;
    QObject::connect(action, &QAction::triggered, owner_, [owner = owner_, weak]() {
        // Nothing is emitted if the record is gone or its owner has been cleared.
        if (auto b = weak.lock(); b && b->owner) emit owner->ButtonClick(Button(b));
    });
    d->buttons.insert(d->buttons.begin() + at, data);
    // Needs data->action, which was set above; without it refreshIcon() does nothing.
    d->refreshIcon(*data);
    d->fitHeight();
    return Button(data);
}

Button ButtonsCollection::Item(int index) const
{
    const auto& all = owner_->d->buttons;
    if (index < 1 || index > static_cast<int>(all.size())) throwError(err::IndexOutOfBounds, kSource);
    return Button(all[static_cast<size_t>(index - 1)]);
}

Button ButtonsCollection::Item(const QString& key) const
{
    const int i = owner_->d->find(key);
    if (i < 0) throwError(err::ElementNotFound, kSource);
    return Button(owner_->d->buttons[static_cast<size_t>(i)]);
}

bool ButtonsCollection::Exists(const QString& key) const { return owner_->d->find(key) >= 0; }
int ButtonsCollection::Count() const { return static_cast<int>(owner_->d->buttons.size()); }

void ButtonsCollection::Remove(int index)
{
    auto* d = owner_->d.get();
    if (index < 1 || index > static_cast<int>(d->buttons.size())) throwError(err::IndexOutOfBounds, kSource);
    // Keeps the record alive past the erase, so that its pointers can be cleared for handles still
    // in use.
    auto b = d->buttons[static_cast<size_t>(index - 1)];
    d->buttons.erase(d->buttons.begin() + (index - 1));
    // A deleted action also leaves the bar, so fitHeight() below measures only the remaining
    // buttons.
    delete b->action;
    b->action = nullptr;
    b->owner = nullptr;
    d->fitHeight();
}

// An unknown key raises ElementNotFound in Item(), before any button is touched.
void ButtonsCollection::Remove(const QString& key) { Remove(Item(key).Index()); }

// Removes from the end, so no other button shifts; each step also fits the height again.
void ButtonsCollection::Clear()
{
    while (Count() > 0) Remove(Count());
}

} // namespace controls
