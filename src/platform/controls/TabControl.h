#pragma once
// The tabbed dialog control: tabs by 0-based position whose captions stay readable while a tab is hidden
// (the host's tab permissions are keyed by caption), and the tab shown.
#include <QTabWidget>

namespace controls {

class TabControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TabControl(QWidget* parent = nullptr) : QTabWidget(parent) {}
    int Tabs() const { return count(); }
    QString TabCaption(int index) const { return tabText(index); }
    int Tab() const { return currentIndex(); }
    void setTab(int index) { setCurrentIndex(index); }
};

} // namespace controls
