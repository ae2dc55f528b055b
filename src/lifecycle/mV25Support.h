#pragma once
// The credential editor's two function summaries: the access summary (functions that apply to a door
// group, and the function group function) and the control summary (functions that apply to controllers
// and zones). Every data row ends with a hidden column holding the function's Key, through which the
// editor finds the function behind a row and removes a function's rows. An empty summary has exactly
// its one fixed heading row.
#include <QString>
#include <cstdint>

namespace controls { class FlexGrid; }
namespace hostapi { class CredentialFunction; }

namespace mV25Support {

// "Function", "Group Name", "InternalFunctionKey"; the name column takes the rest of the grid's width.
void InitAccessSummaryGridHeader(controls::FlexGrid& grid);
// Host messages 2089 to 2091 and "InternalFunctionKey"; equal function names of neighbouring rows merge.
void InitControlSummaryGridHeader(controls::FlexGrid& grid);
// Appends the function's rows: one access row for a group function, else one control row per
// controller entry (one with empty zone and controller when it has none). The layout follows from the
// function alone, whatever grid it is given.
void AddFunctionSummaryToGrid(const hostapi::CredentialFunction& function, controls::FlexGrid& grid);
// Removes every data row whose cell in KeyColumn equals Key exactly.
void RemoveSummaryFunctionFromGrid(controls::FlexGrid& grid, int16_t KeyColumn, const QString& Key);
void RemoveAllFunctionsFromGrid(controls::FlexGrid& grid);

} // namespace mV25Support
