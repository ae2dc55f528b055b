#pragma once
// A toolbar of keyed buttons with caption, tool tip and picture; check buttons keep a pressed state.
#include "platform/controls/Control.h"

#include <QMetaType>
#include <QVariant>
#include <memory>

class QAction;
class QToolBar;

namespace controls {

class ImageList;
class Toolbar;
namespace detail { struct ButtonData; }

enum ButtonStyle { tbrDefault = 0, tbrCheck = 1, tbrButtonGroup = 2, tbrSeparator = 3, tbrPlaceholder = 4 };
enum ButtonValue { tbrUnpressed = 0, tbrPressed = 1 };

// A toolbar button: a reference, compared by identity; a removed button raises 35605 on use.
class Button {
public:
    Button() = default;
    bool isNull() const { return !d_; }
    explicit operator bool() const { return d_ != nullptr; }
    bool operator==(const Button& o) const { return d_ == o.d_; }

    int Index() const;                       // 1-based
    QString Key() const;
    QString Caption() const;
    void setCaption(const QString& caption);
    QString ToolTipText() const;
    void setToolTipText(const QString& text);
    QVariant Image() const;                  // key or 1-based index in the toolbar's image list
    void setImage(const QVariant& image);
    ButtonStyle Style() const;
    bool Enabled() const;
    void setEnabled(bool enabled);
    bool Visible() const;
    void setVisible(bool visible);
    // Pressed state of a check button (tbrPressed / tbrUnpressed). Setting it raises no ButtonClick.
    ButtonValue Value() const;
    void setValue(ButtonValue value);
    QVariant Tag() const;
    void setTag(const QVariant& tag);

    QAction* action() const;                 // the Qt action behind the button, for tests

private:
    friend class ButtonsCollection;
    friend class Toolbar;
    explicit Button(std::shared_ptr<detail::ButtonData> d) : d_(std::move(d)) {}
    detail::ButtonData& live() const;
    std::shared_ptr<detail::ButtonData> d_;
};

class ButtonsCollection {
public:
    // Adds a button at 1-based `index` (0: at the end). A duplicate non-empty key raises 35602.
    Button Add(int index = 0, const QString& key = {}, const QString& caption = {}, ButtonStyle style = tbrDefault,
               const QVariant& image = {});
    Button Item(int index) const;            // 1-based; 35600 when out of range
    Button Item(const QString& key) const;   // 35601 when unknown
    bool Exists(const QString& key) const;
    int Count() const;
    void Remove(int index);
    void Remove(const QString& key);
    void Clear();

private:
    friend class Toolbar;
    explicit ButtonsCollection(Toolbar* owner) : owner_(owner) {}
    Toolbar* owner_;
};

class Toolbar : public Control {
    Q_OBJECT
public:
    explicit Toolbar(QWidget* parent = nullptr);
    ~Toolbar() override;

    ButtonsCollection& Buttons() { return buttons_; }
    const ButtonsCollection& Buttons() const { return buttons_; }

    ImageList* ImageListOf() const;
    void setImageList(ImageList* images);
    QString ToolTipText() const;
    void setToolTipText(const QString& text);
    bool ShowTips() const;
    void setShowTips(bool on);

    // The toolbar sizes itself to its buttons: Height (twips, from Control) follows the buttons.
    QToolBar* view() const;

signals:
    // The operator clicked a button; a check button's Value has already changed.
    void ButtonClick(controls::Button button);

private:
    friend class Button;
    friend class ButtonsCollection;
    struct Impl;
    std::unique_ptr<Impl> d;
    ButtonsCollection buttons_{this};
};

} // namespace controls

Q_DECLARE_METATYPE(controls::Button)
