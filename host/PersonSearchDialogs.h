#pragma once
// The windows of the host's person search: the search dialog (conditions over names and user-defined
// field values) and the list of saved searches. Both are shown modal through ui::ShowModal, so a test
// script may fill and answer them.
#include "host/PersonSearchImpl.h"

#include <QDialog>
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace host {

class dlgPersonSearch : public QDialog {
    Q_OBJECT
public:
    static constexpr int ConditionRows = 5;

    // `fields`: the choices of the field boxes (field number or kind, caption).
    dlgPersonSearch(QWidget* owner, const QString& title, const QVector<std::pair<int, QString>>& fields, bool refine);

    // The conditions as filled in: rows without a value are left out, except "is empty".
    PersonSearchDefinition definition() const;
    void setDefinition(const PersonSearchDefinition& definition);

    // Asked by Save Search... with the name the operator gave; answers true when it was stored.
    std::function<bool(const QString& name, const PersonSearchDefinition& definition)> onSave;

    std::array<QComboBox*, ConditionRows> cmbField{};
    std::array<QComboBox*, ConditionRows> cmbComparison{};
    std::array<QLineEdit*, ConditionRows> txtValue{};
    QRadioButton* optMatchAll = nullptr;
    QRadioButton* optMatchAny = nullptr;
    QLabel* lblScope = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdSave_Click();

private:
    void updateRow(int row);
};

class dlgSavedPersonSearches : public QDialog {
    Q_OBJECT
public:
    dlgSavedPersonSearches(QWidget* owner, bool refine);

    // The names to list; refreshed after a deletion.
    std::function<QStringList()> names;
    // Deletes a saved search after the operator confirmed.
    std::function<void(const QString& name)> onDelete;

    void Reload();
    QString SelectedName() const;

    QListWidget* lstSearches = nullptr;
    QPushButton* cmdRun = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdClose = nullptr;

    void cmdDelete_Click();

private:
    void updateButtons();
};

} // namespace host
