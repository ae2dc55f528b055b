#pragma once
// The display names of the credential types (IDF codes 0 to 7), loaded once per process from the
// database's customisable texts, and the shared data the list procedures keep: the main window.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

namespace mPublic {

inline constexpr int IDFCount = 8;

// The names by code; empty until loaded, and empty for a code the database has no row for.
inline std::array<QString, IDFCount> IDFNames;

// The main window, as the shared list procedures reach it; null before InitSharedData was given one.
inline QPointer<QWidget> g_MainView;

// Keeps the main window when one is given; the first call of the process also loads IDFNames.
// A load that failed is not tried again in that process.
void InitSharedData(QWidget* MainView);

// Fills IDFNames: the customised text when the host has customisation on and the text is not empty,
// else the default text.
void LoadIDFStrings();

// The display name of the code; a code outside 0 to 7 raises error 9 for the caller's frame.
QString GetIDFString(int16_t IDF);

} // namespace mPublic
