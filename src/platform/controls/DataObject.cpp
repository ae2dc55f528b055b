/*
 * Stores drag values by format number and lets the file list answer for its format while no valid
 * value is stored there.
 */
#include "platform/controls/DataObject.h"

namespace controls {

bool DataObject::GetFormat(int format) const
{
    if (format == vbCFFiles && !files_.isEmpty()) return true;
    return data_.contains(format);
}

QVariant DataObject::GetData(int format) const
{
    // A null value declares the format but does not hide the list.
    if (format == vbCFFiles && !data_.value(format).isValid()) return files_.isEmpty() ? QVariant() : QVariant(files_);
    return data_.value(format);
}

void DataObject::SetData(const QVariant& value, int format) { data_.insert(format, value); }

void DataObject::Clear()
{
    data_.clear();
    files_.clear();
}

} // namespace controls
