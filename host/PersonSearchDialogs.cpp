/*
 * Builds the two modal windows of the person search and translates between their controls and a
 * PersonSearchDefinition. Neither window reaches the database itself: the owner sets the callbacks
 * (onSave, or names and onDelete), shows the window, and after acceptance reads definition() or
 * SelectedName() and runs the search. The list window stays empty until Reload() is called, which
 * needs names to be set first. Saving and deleting leave the window open, so the operator can go
 * on to run a search.
 */
#include "host/PersonSearchDialogs.h"

#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace host {

namespace {
// The position of a text is stored as item data and later cast to PersonSearchComparison, so the
// order here must follow the numbers of that enum. A new comparison also needs the loop bound of 4
// in the constructor raised.
const char* const kComparisons[] = {"contains", "begins with", "is", "is empty"};
}

// Every field box gets the same choices, with the field number as item data, so definition() never
// depends on the captions. The refine flag changes only the wording of the scope label.
dlgPersonSearch::dlgPersonSearch(QWidget* owner, const QString& title, const QVector<std::pair<int, QString>>& fields,
                                 bool refine)
    : QDialog(owner)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("dlgPersonSearch"));
    setWindowTitle(title);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    lblScope = new QLabel(refine ? QStringLiteral("Look among the persons found by the previous search.")
                                 : QStringLiteral("Look among the persons of the selected scope."),
                          this);
    layout->addWidget(lblScope);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Field"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Condition"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Value"), this), 0, 2);
    for (int row = 0; row < ConditionRows; ++row) {
        cmbField[row] = new QComboBox(this);
        for (const auto& [field, caption] : fields) cmbField[row]->addItem(caption, field);
        cmbComparison[row] = new QComboBox(this);
        for (int c = 0; c < 4; ++c) cmbComparison[row]->addItem(QString::fromLatin1(kComparisons[c]), c);
        txtValue[row] = new QLineEdit(this);
        txtValue[row]->setMaxLength(80);
        grid->addWidget(cmbField[row], row + 1, 0);
        grid->addWidget(cmbComparison[row], row + 1, 1);
        grid->addWidget(txtValue[row], row + 1, 2);
        // Connected after the box is filled, so adding the items does not call updateRow(). None
        // is needed then: the first item, "contains", takes a value and a new line edit is
        // enabled.
        connect(cmbComparison[row], &QComboBox::currentIndexChanged, this, [this, row] { updateRow(row); });
    }
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    auto* match = new QHBoxLayout;
    optMatchAll = new QRadioButton(QStringLiteral("Match all conditions"), this);
    optMatchAny = new QRadioButton(QStringLiteral("Match any condition"), this);
    optMatchAll->setChecked(true);
    match->addWidget(optMatchAll);
    match->addWidget(optMatchAny);
    match->addStretch();
    layout->addLayout(match);

    auto* buttons = new QHBoxLayout;
    cmdSave = new QPushButton(QStringLiteral("Save Search..."), this);
    cmdSearch = new QPushButton(QStringLiteral("Search"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdSearch->setDefault(true);
    buttons->addWidget(cmdSave);
    buttons->addStretch();
    buttons->addWidget(cmdSearch);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);

    // Accepting only closes the window, without checking the rows. The caller reads definition()
    // afterwards, and a definition without conditions is a valid search.
    connect(cmdSearch, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdSave, &QPushButton::clicked, this, &dlgPersonSearch::cmdSave_Click);
    resize(560, sizeHint().height());
}

// Disables the value box for "is empty" but keeps its text, so switching back to another
// comparison brings the value back. definition() leaves such leftover text out.
void dlgPersonSearch::updateRow(int row)
{
    const bool needsValue = cmbComparison[row]->currentData().toInt() != int(PersonSearchComparison::IsEmpty);
    txtValue[row]->setEnabled(needsValue);
}

PersonSearchDefinition dlgPersonSearch::definition() const
{
    PersonSearchDefinition d;
    d.matchAll = !optMatchAny->isChecked();
    for (int row = 0; row < ConditionRows; ++row) {
        PersonSearchCondition c;
        c.field = cmbField[row]->currentData().toInt();
        c.comparison = PersonSearchComparison(cmbComparison[row]->currentData().toInt());
        c.value = txtValue[row]->text().trimmed();
        // Untouched rows stand on "contains" with no value and drop out here, as does a row
        // holding only spaces. With "Smith" in row 1 and "is empty" in row 3, the result has two
        // conditions, and their row numbers are not kept.
        if (c.comparison != PersonSearchComparison::IsEmpty && c.value.isEmpty()) continue;
        if (c.comparison == PersonSearchComparison::IsEmpty) c.value.clear();
        d.conditions.append(c);
    }
    return d;
}

// Fills the rows from the top and resets the rest to a default condition with no value, so nothing
// of an earlier definition remains. Conditions beyond ConditionRows are not shown.
void dlgPersonSearch::setDefinition(const PersonSearchDefinition& definition)
{
    optMatchAll->setChecked(definition.matchAll);
    optMatchAny->setChecked(!definition.matchAll);
    for (int row = 0; row < ConditionRows; ++row) {
        const bool used = row < definition.conditions.size();
        const PersonSearchCondition c = used ? definition.conditions[row] : PersonSearchCondition{};
        const int fieldIndex = cmbField[row]->findData(c.field);
        // A field that is not among the choices falls back to the first one, as findData() then
        // gives -1 and that index would leave the box without a selection.
        cmbField[row]->setCurrentIndex(fieldIndex < 0 ? 0 : fieldIndex);
        cmbComparison[row]->setCurrentIndex(cmbComparison[row]->findData(int(c.comparison)));
        txtValue[row]->setText(used ? c.value : QString());
        updateRow(row);
    }
}

void dlgPersonSearch::cmdSave_Click()
{
    const PersonSearchDefinition d = definition();
    if (d.conditions.isEmpty()) {
        ui::MsgBox(QStringLiteral("Enter at least one condition before saving the search."), ui::vbInformation,
                   windowTitle());
        return;
    }
    const QString name = ui::InputBox(QStringLiteral("Name of the saved search:"), windowTitle()).trimmed();
    if (name.isEmpty() || !onSave) return;
    // The name is cut before it is handed over, so the owner looks for an existing search under
    // the same name it will store.
    onSave(name.left(50), d);
}

dlgSavedPersonSearches::dlgSavedPersonSearches(QWidget* owner, bool refine) : QDialog(owner)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("dlgSavedPersonSearches"));
    setWindowTitle(refine ? QStringLiteral("Saved Searches - Refine Previous Search") : QStringLiteral("Saved Searches"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    lstSearches = new QListWidget(this);
    layout->addWidget(lstSearches);
    auto* buttons = new QHBoxLayout;
    cmdDelete = new QPushButton(QStringLiteral("Delete"), this);
    cmdRun = new QPushButton(QStringLiteral("Run"), this);
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdRun->setDefault(true);
    buttons->addWidget(cmdDelete);
    buttons->addStretch();
    buttons->addWidget(cmdRun);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);

    connect(cmdRun, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdDelete, &QPushButton::clicked, this, &dlgSavedPersonSearches::cmdDelete_Click);
    connect(lstSearches, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(lstSearches, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    updateButtons();
}

// Reads the names afresh, so after a deletion the list shows what is really stored. The first row
// is made current to have Run usable at once; the closing updateButtons() also covers an empty
// list, where no row becomes current.
void dlgSavedPersonSearches::Reload()
{
    lstSearches->clear();
    if (names) lstSearches->addItems(names());
    if (lstSearches->count() > 0) lstSearches->setCurrentRow(0);
    updateButtons();
}

// Still answers after the window was accepted, as long as the object exists; empty when no row is
// current.
QString dlgSavedPersonSearches::SelectedName() const
{
    auto* item = lstSearches->currentItem();
    return item ? item->text() : QString();
}

void dlgSavedPersonSearches::cmdDelete_Click()
{
    const QString name = SelectedName();
    if (name.isEmpty()) return;
    if (ui::MsgBox(QStringLiteral("Delete the saved search \"%1\"?").arg(name), ui::vbYesNo | ui::vbQuestion,
                   windowTitle()) != ui::vbYes)
        return;
    // Reached only after a Yes; any other answer leaves both the stored search and the list as
    // they are.
    if (onDelete) onDelete(name);
    Reload();
}

void dlgSavedPersonSearches::updateButtons()
{
    const bool any = lstSearches->currentItem() != nullptr;
    cmdRun->setEnabled(any);
    cmdDelete->setEnabled(any);
}

} // namespace host
