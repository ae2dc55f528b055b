#pragma once
// The tab strip as the editors use it: keyed tabs added at a position and removed, their captions,
// the selected tab, BeforeClick raised before the selection changes (it may cancel the change) and
// Click after it changed. The strip draws only its tabs and its frame; the windows lay their own
// containers over its client area.
#include "platform/controls/Control.h"

#include <QString>
#include <memory>

class QTabBar;

namespace controls {

class TabStrip;

// A reference to a tab: copyable, null when "Nothing"; a removed tab raises 35605 when used.
class Tab {
public:
    Tab() = default;
    bool isNull() const { return !strip_; }
    explicit operator bool() const { return !isNull(); }
    bool operator==(const Tab& other) const { return strip_ == other.strip_ && id_ == other.id_; }

    QString Key() const;
    QString Caption() const;
    void setCaption(const QString& caption);
    int Index() const;          // 1-based position
    bool Selected() const;

private:
    friend class TabStrip;
    friend class TabsCollection;
    Tab(const TabStrip* strip, quint64 id) : strip_(strip), id_(id) {}
    int position() const;       // 0-based; raises 35605 once removed
    const TabStrip* strip_ = nullptr;
    quint64 id_ = 0;
};

class TabsCollection {
public:
    // Adds a tab at a 1-based position (0: after the last). A duplicate non-empty key raises 35602,
    // a position beyond the end 35600.
    Tab Add(int index = 0, const QString& key = {}, const QString& caption = {});
    Tab Item(const QString& key) const;     // 35601 when unknown
    Tab Item(int index) const;              // 35600 when out of range
    Tab Find(const QString& key) const;     // null when unknown
    bool Exists(const QString& key) const { return !Find(key).isNull(); }
    int Count() const;
    void Remove(const QString& key);
    void Remove(int index);
    void Clear();

private:
    friend class TabStrip;
    explicit TabsCollection(TabStrip* owner) : owner_(owner) {}
    TabStrip* owner_;
};

class TabStrip : public Control {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);
    ~TabStrip() override;

    TabsCollection& Tabs() { return tabs_; }
    const TabsCollection& Tabs() const { return tabs_; }

    Tab SelectedItem() const;               // null when the strip has no tabs
    // Selects a tab as a click would: BeforeClick first (a cancel leaves the selection), then Click.
    // Selecting the tab already selected raises Click only.
    void setSelectedItem(const Tab& tab);
    // The height of the row of tabs, in twips: the windows start their containers below it.
    int TabRowHeight() const;

    QTabBar* bar() const;                   // the Qt widget inside, for tests

signals:
    void BeforeClick(bool* cancel);
    void Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;   // Left, Right, Home, End select another tab
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class Tab;
    friend class TabsCollection;
    struct Impl;
    std::unique_ptr<Impl> d;
    TabsCollection tabs_{this};
    void select(int position);
};

} // namespace controls
