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

// The type picker's entries in the order it lists them, with the host message that names each.
struct UdfFieldTypeEntry {
    int16_t code;
    int32_t nameMessage;
};
inline constexpr UdfFieldTypeEntry UdfFieldTypeEntries[] = {
    {UDFT_Text, 2708},
    {UDFT_DropDown, 2709},
    {UDFT_DropDownList, 2710},
    {UDFT_DropDownSortedAsc, 2711},
    {UDFT_DropDownSortedDesc, 2712},
    {UDFT_DropDownListSortedAsc, 2713},
    {UDFT_DropDownListSortedDesc, 2714},
    {UDFT_Date, 2945},
    {UDFT_Numeric, 2946},
    {UDFT_UniqueNumber, 2947},
    {UDFT_AutoUniqueNumber, 2948},
    {UDFT_AutoSequentialNumber, 2949},
    {UDFT_UniqueText, 2980},
};

// A caption colour as stored in UserDefinedFieldSetup.color: red in the low byte, then green, then
// blue, the high byte 0.
constexpr int32_t UdfColorValue(int red, int green, int blue) { return red | (green << 8) | (blue << 16); }

// The caption colours the setup offers, in picker order, with the host message that names each.
struct UDFColor {
    int32_t nameMessage;
    int32_t value;
};
inline constexpr UDFColor UDFColors[] = {
    {2715, UdfColorValue(0, 0, 0)},       {2716, UdfColorValue(0, 0, 128)},    {2717, UdfColorValue(0, 128, 0)},
    {2718, UdfColorValue(0, 128, 128)},   {2719, UdfColorValue(128, 0, 0)},    {2720, UdfColorValue(128, 0, 128)},
    {2721, UdfColorValue(128, 128, 0)},   {2722, UdfColorValue(192, 192, 192)}, {2723, UdfColorValue(128, 128, 128)},
    {2724, UdfColorValue(0, 0, 255)},     {2725, UdfColorValue(0, 255, 0)},    {2726, UdfColorValue(0, 255, 255)},
    {2727, UdfColorValue(255, 0, 0)},     {2728, UdfColorValue(255, 0, 255)},  {2729, UdfColorValue(255, 255, 0)},
    {2730, UdfColorValue(255, 255, 255)},
};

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

// Fields whose values belong to one person alone (unique) or are drawn by the system (automatic):
// never edited in person templates and never applied by group edit.
constexpr bool IsUniqueOrAutomaticFieldType(int type) { return type >= UDFT_UniqueNumber; }

// The classes the check of stored values tests after a change of types: dates, and the four kinds
// that hold numbers. Other kinds take any text.
constexpr bool IsDateFieldType(int type) { return type == UDFT_Date; }
constexpr bool IsNumericFieldType(int type) { return type >= UDFT_Numeric && type <= UDFT_AutoSequentialNumber; }

} // namespace setup
