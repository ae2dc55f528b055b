#pragma once
// The quick-find box that sits above a people list: the operator types the beginning of a name and
// picks one of the matching persons from a drop-down. The persons come from the scope the window
// gives it (the From and Where of the list's own query, with their bound values), so the box finds
// only persons the list can show. The typed text reaches the database only as a bound value.
#include "platform/adodb/Adodb.h"
#include "platform/controls/Control.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>

class QCompleter;
class QLineEdit;
class QStandardItemModel;

namespace PelmarkQuickFindControl {

class PelmarkQuickFind : public controls::Control {
    Q_OBJECT
public:
    explicit PelmarkQuickFind(QWidget* parent = nullptr);
    ~PelmarkQuickFind() override;

    // Binds the box to the database: the connection to search on, the number of entries of the drop-down,
    // the column it searches and shows ("Users.Lastname") and the key it answers ("Users.HostUserID").
    // The two by-reference arguments are left as they were; the box never opens a connection of its own.
    // A column name that is not a plain (table.)column name raises 380.
    void Initialize(adodb::ConnectionPtr& connection, int16_t& querySize, const QString& displayField,
                    const QString& keyField);

    // The columns that tell persons of one last name apart in the drop-down: an entry then reads
    // "Last, First M" (the first letter of the middle name). Plain (table.)column names; empty leaves
    // the entry the display field alone. A name that is not a plain column name raises 380.
    void setNameFields(const QString& firstNameField, const QString& middleNameField);

    // Entries of the drop-down (at least one is shown).
    int16_t QuerySize() const { return querySize_; }
    void setQuerySize(int16_t size) { querySize_ = size; }

    // The scope of the next ApplyScope: the From (with its joins) and the Where (with or without its
    // keyword) of a query, and the values of their placeholders in order.
    void SetScope(const QString& from, const QString& where, const QVariantList& parameters = {});
    // Searches within the scope last set from now on: the text and the drop-down are cleared and the
    // search is enabled.
    void ApplyScope();
    // Disabled, the box takes no text (a scope with nothing to find); the text and the drop-down are cleared.
    void EnableSearch(bool enable);
    bool SearchEnabled() const { return enabled_; }
    // Shows the drop-down for the current text, or hides it.
    void ShowResultList(bool show);
    bool ResultListVisible() const;

    // The entries found for the current text, as shown, and their keys.
    QStringList ResultTexts() const;
    QStringList ResultKeys() const;
    // The failure of the last search, empty when it succeeded.
    QString LastError() const { return lastError_; }

    QLineEdit* textBox() const { return edit_; }
    QCompleter* completer() const { return completer_; }

signals:
    // The operator chose a person: the key of the entry (the HostUserId) as text.
    void OnResult(const QString& key);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void search(const QString& text);
    void choose(int row);

    QLineEdit* edit_;
    QCompleter* completer_;
    QStandardItemModel* model_;
    adodb::ConnectionPtr connection_;
    int16_t querySize_ = 10;
    QString displayField_;
    QString keyField_;
    QString firstNameField_, middleNameField_;
    QString pendingFrom_, pendingWhere_;
    QVariantList pendingParameters_;
    QString from_, where_;
    QVariantList parameters_;
    bool scoped_ = false;
    bool enabled_ = false;
    QString lastError_;
};

} // namespace PelmarkQuickFindControl
