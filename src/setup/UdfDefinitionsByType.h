#pragma once
// The defined user-defined fields of one type, as the windows that offer a choice of fields list them
// (the date fields an expiration may follow, the text fields a name may be parsed from).
#include <QString>
#include <QVector>
#include <cstdint>

namespace setup {

struct UdfDefinition {
    int32_t FieldNo = 0;
    QString Caption;
};

// The fields of that UserDefinedFieldSetup type by field number, read on the shared connection. A
// failure reaches the caller's error frame.
QVector<UdfDefinition> UdfDefinitionsOfType(int16_t type);

} // namespace setup
