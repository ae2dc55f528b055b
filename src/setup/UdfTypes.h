#pragma once
// The model of user-defined fields that every window showing, checking or storing a person's field
// values shares: the stored type codes and the limits of fields, captions and values.
#include <cstdint>

namespace setup {

// The codes stored in UserDefinedFieldSetup.Type. Code 1 is never given.
enum UdfFieldType : int16_t {
    UDFT_Text = -1,
    UDFT_DropDown = 0,
    UDFT_DropDownList = 2,
    UDFT_DropDownSortedAsc = 3,
    UDFT_DropDownSortedDesc = 4,
    UDFT_DropDownListSortedAsc = 5,
    UDFT_DropDownListSortedDesc = 6,
    UDFT_Date = 7,
    UDFT_Numeric = 8,
    UDFT_UniqueNumber = 9,
    UDFT_AutoUniqueNumber = 10,
    UDFT_AutoSequentialNumber = 11,
    UDFT_UniqueText = 12,
};

// Fields 1 to 14 stand on the General tab and are the people list's field columns; they are also the
// least number of fields a site has.
inline constexpr int GeneralTabUDFCount = 14;
inline constexpr int MaxUDFCount = 999;
// Tabs of further fields besides the General tab.
inline constexpr int UDFTabCount = 10;
inline constexpr int MaxUDFValueLength = 50;
inline constexpr int MaxUDFCaptionLength = 32;

// The kinds whose items come from ListDefaults.
constexpr bool IsListFieldType(int type)
{
    return type == UDFT_DropDown || (type >= UDFT_DropDownList && type <= UDFT_DropDownListSortedDesc);
}

// Pick-only lists: the operator chooses one of the items and types nothing.
constexpr bool IsPickOnlyFieldType(int type)
{
    return type == UDFT_DropDownList || type == UDFT_DropDownListSortedAsc || type == UDFT_DropDownListSortedDesc;
}

} // namespace setup
