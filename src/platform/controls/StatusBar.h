#pragma once
// A status bar of panels found by 1-based index or key, each with text, tool tip, width and
// auto-size mode. With Align set to bottom it keeps itself at the bottom edge of its parent.
#include "platform/controls/Control.h"

#include <QMetaType>
#include <QVariant>
#include <memory>

namespace controls {

class StatusBar;
namespace detail { struct PanelData; }

enum PanelAutoSize { sbrNoAutoSize = 0, sbrSpring = 1, sbrContents = 2 };
enum PanelStyle { sbrText = 0, sbrCaps = 1, sbrNum = 2, sbrIns = 3, sbrScrl = 4, sbrTime = 5, sbrDate = 6 };
enum ControlAlign { vbAlignNone = 0, vbAlignTop = 1, vbAlignBottom = 2 };

// A status bar panel: a reference, compared by identity; a removed panel raises 35605 on use.
class StatusPanel {
public:
    StatusPanel() = default;
    bool isNull() const { return !d_; }
    explicit operator bool() const { return d_ != nullptr; }
    bool operator==(const StatusPanel& o) const { return d_ == o.d_; }

    int Index() const;                       // 1-based
    QString Key() const;
    QString Text() const;
    void setText(const QString& text);
    QString ToolTipText() const;
    void setToolTipText(const QString& text);
    int Width() const;                       // twips (the size it is drawn with)
    void setWidth(int twips);
    int MinWidth() const;                    // twips; springs and contents never go below it
    void setMinWidth(int twips);
    PanelAutoSize AutoSize() const;
    void setAutoSize(PanelAutoSize mode);    // spring: shares the free width; contents: fits the text
    Alignment TextAlignment() const;
    void setTextAlignment(Alignment alignment);
    PanelStyle Style() const;                // only text panels are drawn with their text
    bool Visible() const;
    void setVisible(bool visible);
    QVariant Tag() const;
    void setTag(const QVariant& tag);

private:
    friend class PanelsCollection;
    friend class StatusBar;
    explicit StatusPanel(std::shared_ptr<detail::PanelData> d) : d_(std::move(d)) {}
    detail::PanelData& live() const;
    std::shared_ptr<detail::PanelData> d_;
};

class PanelsCollection {
public:
    // Adds a panel at 1-based `index` (0: at the end), default width 1440 twips, no auto-size.
    // A duplicate non-empty key raises 35602.
    StatusPanel Add(int index = 0, const QString& key = {}, const QString& text = {}, PanelStyle style = sbrText);
    StatusPanel Item(int index) const;       // 1-based; 35600 when out of range
    StatusPanel Item(const QString& key) const;   // 35601 when unknown
    bool Exists(const QString& key) const;
    int Count() const;
    void Remove(int index);
    void Remove(const QString& key);
    void Clear();

private:
    friend class StatusBar;
    explicit PanelsCollection(StatusBar* owner) : owner_(owner) {}
    StatusBar* owner_;
};

class StatusBar : public Control {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);
    ~StatusBar() override;

    PanelsCollection& Panels() { return panels_; }
    const PanelsCollection& Panels() const { return panels_; }

    // vbAlignBottom: the bar spans its parent's width at the bottom edge and follows its resizes.
    ControlAlign Align() const;
    void setAlign(ControlAlign align);

signals:
    void PanelClick(controls::StatusPanel panel);

private:
    friend class StatusPanel;
    friend class PanelsCollection;
    struct Impl;
    std::unique_ptr<Impl> d;
    PanelsCollection panels_{this};
};

} // namespace controls
Q_DECLARE_METATYPE(controls::StatusPanel)
