#pragma once
// The items of the main window's menus, by index, and the windows they open that are connected as
// those windows become part of the component.
#include <cstdint>

class frmMainView;

namespace mainview {

namespace FileItem {
inline constexpr int BatchEnroll = 0, Close = 1;
}
namespace ViewItem {
inline constexpr int LastAccess = 0, UDFSummary = 1, LastDoorName = 2;
}
namespace ToolItem {
inline constexpr int FindPerson = 0, FindCredential = 1, ReportManager = 3, BadgeDesigner = 4, PersonFilters = 6,
                     UserDefinedFields = 8, DeviceConfiguration = 10, Preferences = 12;
inline constexpr int Count = 13;
}
namespace PersonPopupItem {
inline constexpr int EditPersons = 0, DisplayCredentials = 2, RemoveFromGroup = 4, RemoveFromFolder = 5,
                     DeleteFromSystem = 7;
inline constexpr int Count = 8;
inline bool isSeparator(int index) { return index == 1 || index == 3 || index == 6; }
}

// The credential search window (frmFindCard): the Tools item stays disabled while it is not available.
bool FindCredentialWindowAvailable();
void OpenFindCredentialWindow(frmMainView& parent, int32_t operatorUserId);

} // namespace mainview
