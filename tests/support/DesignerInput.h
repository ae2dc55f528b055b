#pragma once
// The operator's hand on the screen designer in tests.
#include "core/Customization.h"

#include <QPoint>
#include <QTest>

namespace testsupport {

// Drags the designer's sizing handle from its middle by the offset, as the operator moves the control
// it holds.
inline void dragDesignHandle(StretchLib::MhStretch& handle, QPoint by)
{
    const QPoint inside(handle.width() / 2, handle.height() / 2);
    QTest::mousePress(&handle, Qt::LeftButton, {}, inside);
    QTest::mouseMove(&handle, inside + by);
    QTest::mouseRelease(&handle, Qt::LeftButton, {}, inside + by);
}

} // namespace testsupport
