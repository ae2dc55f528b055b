#pragma once
// The check of stored values after a change of field types: the values persons hold in fields that
// are now dates or numbers and do not read as such are listed, so the operator can clear them or copy
// the list before the new types are saved. A stored date in the host's date pattern instead of the
// stored form is rewritten at once and not listed. Person templates never take part; empty values are
// never listed. "Is a number" and "is a date" are those of the person editor (UdfValueCodec), so the
// check lists nothing the editor accepts.
//
// One shared window, loaded by the setup for each save attempt, shown modally only when it lists
// something; Close hides it and keeps the list, the caller reads GetListCount and unloads it.
#include <QDialog>
#include <QPointer>
#include <QVector>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
namespace controls { class ListView; }
namespace core { class ScreenCustomization; }

class frmExistingUDFValidation : public QDialog {
    Q_OBJECT
public:
    static frmExistingUDFValidation& instance();   // loads the window on first use
    static bool isLoaded();
    static void Unload();

    // The fields to test: decimal field numbers joined by ", " (either list may be empty).
    void SetValidationFields(const QString& NumericInClause, const QString& DateInClause);
    // Empties the list, rewrites the dates that read in the host's pattern and lists the rest. False
    // after a reported error (the check did not run to its end).
    bool LoadNonConformingData();
    int32_t GetListCount() const;
    void SetColCaptions(const QString& c1, const QString& c2, const QString& c3, const QString& c4);
    void SetColWidths(int32_t w1, int32_t w2, int32_t w3, int32_t w4);
    // Shows the window modally, owned by `owner`, until Close, Escape or the close box.
    void ShowModal(QWidget* owner);

    QLabel* Label1 = nullptr;
    controls::ListView* ListView1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QPushButton* cmdClear = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* cmdCopyToClipboard = nullptr;
    QPushButton* cmdClose = nullptr;
    core::ScreenCustomization* Customization = nullptr;   // Localizer, MhStretch1, DesignMode

    void cmdClear_Click();
    void cmdCopyToClipboard_Click();
    void cmdClose_Click();
    // Escape: as Close.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    frmExistingUDFValidation();
    void Form_Load();
    void Form_Unload();
    void AddRow(const QString& FieldNo, const QString& PersonId, const QString& Reason, const QString& Value);

    // A listed value as it was read, so Clear empties it only while it is still stored so.
    struct Listed {
        int32_t fieldNo;
        int32_t userId;
        QString value;
    };
    QString m_NumericInClause;
    QString m_DateInClause;
    QVector<Listed> m_Listed;
    static inline QPointer<frmExistingUDFValidation> s_instance;
};
