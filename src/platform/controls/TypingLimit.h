#pragma once
// A text box's maximum length as the operator meets it: typing and pasting stop at the limit, while a
// text the program sets is kept whole (QLineEdit's own maximum cuts every text it is given, so a check
// on a set text would only ever see its first characters). A box holding a longer text set by the
// program may still lose characters; it only cannot grow.
class QLineEdit;

namespace controls {

void LimitTyping(QLineEdit& box, int maxLength);

} // namespace controls
