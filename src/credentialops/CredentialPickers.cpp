/*
 * Fills shared combo boxes from a fixed name array, from host messages and from the card-format
 * library. Only the library picker runs in an error frame, which reports a failure and leaves the
 * formats added so far in the combo.
 */
#include "credentialops/CredentialPickers.h"

#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/Reports.h"
#include "credentialops/IDFStrings.h"
#include "hostapi/CardFormats.h"
#include "hostapi/OutsideObjects.h"

#include <QComboBox>

namespace mPublic {

namespace {
constexpr int kFormatNameLength = 40;
}

void LoadIDFCombo(QComboBox& Combo)
{
    FillComboFromArray(Combo, QStringList(IDFNames.begin(), IDFNames.end()), IDFCount);
    Combo.setCurrentIndex(1);
}

void LoadStatusCommentCombo(QComboBox& Combo)
{
    Combo.clear();
    for (int32_t id : {656, 657, 658}) Combo.addItem(GetResourceString(id));
    for (int32_t id = 3050; id <= 3056; ++id) {
        const QString text = GetResourceString(id);
        // Nine is the length of "<reserved", so a longer text that starts with it is skipped too.
        if (text.isEmpty() || text.left(9).compare(QStringLiteral("<reserved"), Qt::CaseInsensitive) == 0) continue;
        Combo.addItem(text);
    }
    if (Combo.count() > 0) Combo.setCurrentIndex(0);
}

void InitCardFormatCombo(QComboBox& Combo)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.InitCardFormatCombo"));
    frame.run([&](core::Step& step) {
        step(1);
        auto library = hostapi::CreateObject<hostapi::Lumet32>();
        const int16_t n = library->lmt_GetNumberOfFormats();
        step(2);
        for (int16_t i = 0; i < n; ++i) {
            // The library writes the name into this buffer of 40 characters. The text ends at the
            // first NUL, or fills the whole buffer when there is none.
            QByteArray buffer(kFormatNameLength, ' ');
            // The library counts formats from 1: i = 0 asks for format 1, and the same number
            // becomes the item data.
            library->lmt_GetFormatString(int16_t(i + 1), kFormatNameLength, buffer);
            const int end = buffer.indexOf('\0');
            const QString name = QString::fromLatin1(end < 0 ? buffer : buffer.left(end));
            // The text and its number go in together, so the number stays with its entry wherever a
            // sorted combo puts it.
            Combo.addItem(name, int32_t(i + 1));
        }
    });
}

} // namespace mPublic
