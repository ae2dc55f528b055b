#pragma once
// What the fuzz targets share: a Qt application for the targets that need one, the check that stops a
// run on a broken promise, and the texts a target makes of its input.
#include "platform/ui/Ui.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace fuzz {

// A broken promise: says which, with the values, then aborts so that libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, const QString& detail = QString());
inline void check(bool ok, const char* what, const QString& detail = QString())
{
    if (!ok) fail(what, detail);
}

// Called first for every input. The first call makes the Qt application (widgets on the offscreen
// platform), points the trace log at a folder of the run's own and installs a box script that answers
// every operator box; each call forgets the boxes of the input before, and the trace log is started
// afresh now and then, so that a long run grows neither.
ui::BoxScript& prepare();

// The workstation's locale for the rest of the run: "en_US" (month first) or "en_GB" (day first).
void setLocale(const char* name);

// A text of the input's bytes: UTF-8 when they are, else Latin-1, so that every byte counts.
QString text(const std::string& bytes);

// An input read from its start, in the order a target asks, so that a seed is written the same way: a
// value of n bytes is n bytes (little-endian), a text runs to a NUL byte or to the end. Past the end
// everything reads as zero or empty.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    template <typename T> T integral()
    {
        std::make_unsigned_t<T> v = 0;
        for (size_t i = 0; i < sizeof(T) && at_ < size_; ++i) v |= std::make_unsigned_t<T>(data_[at_++]) << (8 * i);
        return static_cast<T>(v);
    }
    bool flag() { return integral<uint8_t>() & 1; }
    // One byte's choice among count.
    int choice(int count) { return integral<uint8_t>() % count; }
    QString nextText();
    std::string rest();
    QString restText() { return text(rest()); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

} // namespace fuzz
